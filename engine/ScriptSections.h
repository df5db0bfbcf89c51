#pragma once
#include <windows.h>
#include <setupapi.h>

#include <string>

// A section the script does not have is nothing to do, not a failure.
inline bool SectionExists(HINF inf, const std::string& section)
{
    return SetupGetLineCountA(inf, section.c_str()) >= 0;
}
