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

// One entry of a list, combo box, list view or tree view.
struct TranscriptItem {
    std::vector<std::string> cells; // a report view's columns; a single cell elsewhere
    int depth = 0;                  // tree views: 0 for a root item
    std::string Text() const;       // the cells joined by '|'
};

// One visible control of a box, as the user sees it.
struct TranscriptControl {
    int id = 0;       // -1 for the unnamed ones
    std::string kind; // static, button, check, radio, group, edit, password, richedit, listview,
                      // treeview, combobox, listbox, picture, or the window class
    bool hasText = false;
    std::string text; // as the control holds it ('&' kept); never a password edit's contents
    bool checked = false;
    bool indeterminate = false;
    bool disabled = false;
    bool readOnly = false;
    bool isDefault = false; // the default push button
    bool filled = false;    // a password edit that is not empty
    bool focused = false;
    bool hasItems = false;
    std::vector<TranscriptItem> items;
    std::vector<int> selected; // indexes into items
    std::vector<int> states;   // per item: the state image (check boxes: 1 clear, 2 ticked); empty if none has one
    std::vector<int> images;   // per item: its picture in the control's image list; empty without one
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
    std::vector<TranscriptControl> controls; // in tab order
    bool hasFocus = false;                   // a "focus:" line was written
    int focus = 0;                           // the focused control's id; 0 when the focus is outside the box
    std::vector<std::string> actions;        // what the rule did, in script words
    std::string picture;                     // file name of the box's picture, when pictures are taken

    // The first control with this id, or null.
    const TranscriptControl* Control(int id) const;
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
// "control: 2047 edit \"Иван\" focused" without the line end; ParseControlLine reads the part after "control: ".
std::string FormatControl(const TranscriptControl& control);
bool ParseControlLine(const std::string& value, TranscriptControl& control);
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
