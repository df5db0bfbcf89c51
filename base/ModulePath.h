#pragma once
#include <windows.h>

#include <string>

// The full path of a loaded module's file, the running program's by default; empty when the
// system cannot give it whole. Kept in the header so that the tools, which link no layer, share it.
inline std::string ModulePath(HMODULE module = nullptr)
{
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

// The folder the running program lies in, without a trailing separator; empty as ModulePath.
inline std::string RunningProgramFolder()
{
    const std::string path = ModulePath();
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
