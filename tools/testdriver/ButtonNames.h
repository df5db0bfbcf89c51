#pragma once
#include <optional>
#include <string>

namespace testdriver {

// The standard dialog command ids by the names scripts and transcripts use (OK, Cancel, ..., and the
// wizard's Back, Next, Finish).
std::optional<int> StandardButtonId(const std::string& name);
// "Retry" for 4; the plain number for ids without a standard name.
std::string ButtonName(int id);

// A key a script may press on a control: its virtual key and the character it types (0 for none).
struct KeyName {
    int virtualKey = 0;
    wchar_t character = 0;
    bool extended = false; // the arrows and the keys above them: the extended bit of the key message
};
// "Space", "Enter", "Escape", "Tab", "Backspace", "Up", "Down", "Left", "Right", "Home", "End",
// "PageUp", "PageDown", "Insert", "Delete", "F1" to "F12" (any case).
std::optional<KeyName> KeyByName(const std::string& name);

}  // namespace testdriver
