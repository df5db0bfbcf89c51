#pragma once
#include <optional>
#include <string>
#include <vector>

namespace testdriver {

struct TranscriptButton {
    int id = 0;
    std::string text;
    bool enabled = true;
};

// One dialog the program showed, as recorded and answered.
struct TranscriptBox {
    int number = 0;
    std::string caption;
    std::string text;
    std::vector<TranscriptButton> buttons;
    std::string icon;          // error, warning, information, question, none or unknown
    std::string answer;        // button name pressed ("Retry", "6", ...) or "none"
    bool unanswered = false;   // no rule applied; the driver pressed `answer` itself
    int rule = 0;              // script line of the rule used, 0 for none
};

// A top-level window that is not a dialog; recorded, never answered.
struct TranscriptWindow {
    int number = 0;
    std::string windowClass;
    std::string caption;
};

// The exception that ended the program: nobody handled it, not even at its second chance.
struct TranscriptCrash {
    unsigned long code = 0;          // the exception code, 0xC0000005 and the like
    unsigned long long address = 0;  // where it was raised
    std::string place;               // "module+0xOFFSET", or empty when no module holds the address
};

struct Transcript {
    std::vector<TranscriptBox> boxes;
    std::vector<TranscriptWindow> windows;
    std::vector<std::string> notes;
    bool timedOut = false;
    std::optional<TranscriptCrash> crash;
    std::optional<long long> exitCode;
};

// Keeps every field on one line: \ \n \r \t are written as \\ \n \r \t, and | as \| where asked.
std::string EscapeField(const std::string& value, bool escapeBar = false);
std::string UnescapeField(const std::string& value);

std::string FormatBox(const TranscriptBox& box);
std::string FormatWindow(const TranscriptWindow& window);
std::string FormatNote(const std::string& note);
std::string FormatTimeout();
// "crash: 0xC0000005 at 0x0040152E boxes.exe+0x152E"; CrashText is the part after "crash: ".
std::string FormatCrash(const TranscriptCrash& crash);
std::string CrashText(const TranscriptCrash& crash);
bool ParseCrashText(const std::string& text, TranscriptCrash& crash);
std::string FormatExit(long long code);

// Reads what the Format* functions wrote; unknown lines are skipped. False if a block is malformed.
bool ParseTranscript(const std::string& text, Transcript& transcript, std::string* error = nullptr);

}  // namespace testdriver
