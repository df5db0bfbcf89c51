#pragma once
#include <windows.h>

#include <string>

namespace testdriver {

std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToCodePage(const std::wstring& text, UINT codePage);
std::wstring CodePageToWide(const std::string& text, UINT codePage);

}  // namespace testdriver
