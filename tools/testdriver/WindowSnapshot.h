#pragma once
#include "AnswerPicker.h"
#include "ListControls.h"
#include "Transcript.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testdriver {

// One visible control and the window behind it.
struct SnapshotControl {
    HWND window = nullptr;
    TranscriptControl record;
    ListReading list;         // list-like controls: what the record's items came from
    bool enabledChain = true; // the control and every window above it up to the box take input
};

// What a top-level window shows at one moment, read from outside its process.
struct WindowSnapshot {
    HWND window = nullptr;
    bool isDialog = false;     // class "#32770": message boxes and dialogs
    std::string windowClass;
    std::string caption;       // UTF-8
    std::string text;          // visible static, edit and rich edit texts, one a line
    std::vector<DialogButton> buttons;
    std::string icon;          // error, warning, information, question, none or unknown
    int defaultId = 0;
    int iconControlId = 0;     // the static showing the icon, 0 for none
    bool enabled = true;       // false while the window waits on a modal box of its own
    std::vector<SnapshotControl> controls; // every visible control, in tab order
    int focusId = 0;                       // the control with the keyboard focus, 0 when it is not in the window

    // The first visible control with this id, or null.
    const SnapshotControl* Control(int id) const;

    // Equal signatures: the user sees the same box.
    std::string Signature() const;
};

WindowSnapshot ReadWindowSnapshot(HWND window);

}  // namespace testdriver
