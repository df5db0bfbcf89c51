#pragma once
#include <string>

class Component;

// One [Settings] key that some part of setup reads, and the form of its fields.
struct SettingsKeyRule {
    const char* szName;
    bool bMainScriptOnly;   // read from setup.inf alone
    unsigned nNumberFields; // bit n: field n is a number
    unsigned nRootFields;   // bit n: field n names a registry root
    unsigned nColourFields; // bit n: field n is a colour part (0 to 255)
};

// The rule of a key (any case); null for a key setup does not know.
const SettingsKeyRule* FindSettingsKey(const std::string& name);

// The instructions file's [Install] keys setup reads, and which of them are numbers.
bool IsInstructionsKey(const std::string& name);
bool IsNumericInstructionsKey(const std::string& name);
// 1, 2, 4, 16, 32 or 64.
bool IsSetupTypeValue(int value);
// "Typical", "Minimal", "Custom", else the number.
std::string SetupTypeName(int type);

// Why the selection of `component`'s subtree is not valid, in the words of the findings; empty
// when it is valid. Follows Component::IsSelectionValid, which has the last word.
std::string SelectionProblem(const Component& component);
