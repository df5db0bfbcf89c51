#pragma once
#include <string>

namespace testdriver {

// What the user reads on a control whose text may carry '&' mnemonics: "&&" is a plain '&'.
std::string RemoveMnemonics(const std::string& text);

}  // namespace testdriver
