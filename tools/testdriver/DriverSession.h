#pragma once
#include "AnswerPicker.h"
#include "DriverOptions.h"
#include "IconProbe.h"
#include "Transcript.h"
#include "TranscriptFile.h"
#include "WindowSnapshot.h"

#include <windows.h>

#include <map>

namespace testdriver {

// The driver's own results, chosen far from what programs return.
const DWORD kTimeoutExitCode = 0x7FFF0001;
const DWORD kUsageExitCode = 0x7FFF0002;
const DWORD kStartFailedExitCode = 0x7FFF0003;
const DWORD kCrashExitCode = 0x7FFF0004;

// One run of the program under test: starts it, answers its boxes, records everything.
class DriverSession {
public:
    DriverSession(const DriverOptions& options, std::vector<AnswerRule> rules, TranscriptFile& transcript);

    // The program's exit code, or one of the driver's own codes above (a crash is never the
    // program's own code: under Wine that is 0).
    DWORD Run();

private:
    // Acting: the rule's control actions are done; the box is given time to show their effect
    // before the rule's button is pressed.
    enum class State { Settling, Waiting, Acting, Pressed, Left, Recorded };
    struct Tracked {
        State state = State::Settling;
        DWORD firstSeen = 0;
        DWORD actedAt = 0;
        std::string lastSignature;
        TranscriptBox box;
        const AnswerRule* rule = nullptr; // Acting: the rule whose actions were done
        bool sawDisabled = false;         // Acting, Pressed: the window waited on a modal box meanwhile
    };

    void Poll(DWORD now);
    void Step(HWND window, Tracked& tracked, DWORD now);
    void Describe(TranscriptBox& box, const WindowSnapshot& snapshot);
    void Decide(Tracked& tracked, const WindowSnapshot& snapshot, DWORD now);
    bool DoActions(Tracked& tracked, const AnswerRule& rule, const WindowSnapshot& snapshot);
    void PressOrLeave(Tracked& tracked, const WindowSnapshot& snapshot, DWORD now);
    void TakePicture(TranscriptBox& box, HWND window);
    void Press(HWND dialog, int id);
    void Finish(Tracked& tracked, const std::string& answer);
    void FinishPending();

    DriverOptions m_options;
    AnswerPicker m_picker;
    TranscriptFile& m_transcript;
    IconProbe m_iconProbe;
    std::map<HWND, Tracked> m_windows;
    int m_boxCount = 0;
    bool m_bBlankPicturesNoted = false;
    int m_windowCount = 0;
};

}  // namespace testdriver
