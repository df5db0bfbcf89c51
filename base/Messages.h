#pragma once
#include <windows.h>

#include <string>

// The caption of every message box of the run: the application title, which the background
// window's title replaces once it is known.
void SetMessageCaption(const std::string& caption);
const std::string& MessageCaption();

// A text of the string table; empty when the number has none.
std::string LoadResourceString(UINT id);

// A string-table text used as a printf format with one or two texts.
std::string FormatResourceString(UINT id, const char* first, const char* second = nullptr);
