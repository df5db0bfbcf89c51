#include "Mnemonics.h"

namespace testdriver {

std::string RemoveMnemonics(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (++i == text.size())
                break;
        }
        result += text[i];
    }
    return result;
}

}  // namespace testdriver
