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
    return i == a.size() && !b[i];
}

}  // namespace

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
    return std::to_string(id);
}

}  // namespace testdriver
