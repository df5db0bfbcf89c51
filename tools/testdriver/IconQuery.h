#pragma once

// How the driver asks the hook in the program under test which standard icon a box shows:
// icon handles are private to a process under Wine, so only that process can compare them.
namespace testdriver {

const char kIconQueryMessage[] = "TestDriver.IdentifyIcon";  // wParam: the icon control's id
const char kIconKindProperty[] = "TestDriver.IconKind";      // set on the dialog, an IconKindCode
const char kIconHookProcedure[] = "IconQueryHook";
const char kIconHookLibrary[] = "testdriverhook.dll";

enum IconKindCode { kIconError = 1, kIconWarning, kIconInformation, kIconQuestion, kIconNone, kIconOther };

inline const char* IconKindName(int code)
{
    switch (code) {
    case kIconError: return "error";
    case kIconWarning: return "warning";
    case kIconInformation: return "information";
    case kIconQuestion: return "question";
    case kIconNone: return "none";
    default: return "unknown";
    }
}

}  // namespace testdriver
