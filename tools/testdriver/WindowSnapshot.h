#pragma once
#include "AnswerPicker.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testdriver {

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

    // Equal signatures: the user sees the same box.
    std::string Signature() const;
};

WindowSnapshot ReadWindowSnapshot(HWND window);

}  // namespace testdriver
