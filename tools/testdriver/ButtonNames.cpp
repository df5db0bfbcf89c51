/*
 * Turns button and key names into numbers, and button ids back into names, through two fixed
 * tables searched from the top. Both name lookups ignore case and return nullopt for an unknown
 * word, so the caller decides what that means. Function keys are computed rather than listed.
 */
#include "ButtonNames.h"

#include <cctype>

namespace testdriver {
namespace {

struct NamedId {
    const char* name;
    int id;
};
const NamedId kStandardButtons[] = {
    {"OK", 1},
    {"Cancel", 2},
    {"Abort", 3},
    {"Retry", 4},
    {"Ignore", 5},
    {"Yes", 6},
    {"No", 7},
    {"Close", 8},
    {"Help", 9},
    {"TryAgain", 10},
    {"Continue", 11},
    // The platform's own wizard buttons (the property sheet's ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH).
    {"Back", 0x3023},
    {"Next", 0x3024},
    {"Finish", 0x3025},
};

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings have to end together, so a mere prefix such as "Can" does not match "Cancel".
    return i == a.size() && !b[i];
}

struct NamedKey {
    const char* name;
    KeyName key;
};
const NamedKey kKeys[] = {
    {"Space", {0x20, L' ', false}},
    {"Enter", {0x0D, L'\r', false}},
    {"Escape", {0x1B, 0x1B, false}},
    {"Tab", {0x09, L'\t', false}},
    {"Backspace", {0x08, 0x08, false}},
    {"PageUp", {0x21, 0, true}},
    {"PageDown", {0x22, 0, true}},
    {"End", {0x23, 0, true}},
    {"Home", {0x24, 0, true}},
    {"Left", {0x25, 0, true}},
    {"Up", {0x26, 0, true}},
    {"Right", {0x27, 0, true}},
    {"Down", {0x28, 0, true}},
    {"Insert", {0x2D, 0, true}},
    {"Delete", {0x2E, 0, true}},
};

}  // namespace

std::optional<KeyName> KeyByName(const std::string& name)
{
    for (const NamedKey& k : kKeys)
        if (EqualsIgnoringCase(name, k.name))
            return k.key;
    // F1 to F12: VK_F1 is 0x70.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        int number = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            // Testing the number before another digit is added keeps a long run of digits from
            // overflowing: "F99999" reaches 99 and is refused at its third digit.
            if (name[i] < '0' || name[i] > '9' || number > 12)
                return std::nullopt;
            number = number * 10 + (name[i] - '0');
        }
        // A leading zero is refused, so "F01" is no key while "F5" gives 0x70 + 5 - 1 = 0x74.
        if (number >= 1 && number <= 12 && name[1] != '0')
            return KeyName{0x70 + number - 1, 0, false};
    }
    return std::nullopt;
}

std::optional<int> StandardButtonId(const std::string& name)
{
    for (const NamedId& b : kStandardButtons)
        if (EqualsIgnoringCase(name, b.name))
            return b.id;
    return std::nullopt;
}

std::string ButtonName(int id)
{
    for (const NamedId& b : kStandardButtons)
        if (b.id == id)
            return b.name;
    // An id outside the table still gives usable text: 2047 becomes "2047".
    return std::to_string(id);
}

}  // namespace testdriver
