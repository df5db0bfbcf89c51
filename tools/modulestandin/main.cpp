// Appends "<command line>|<current folder>" as one line to modulestandin.log in the Windows
// folder, then ends with the exit code written in "<its own file name>.exit" there (0 without).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string WindowsFile(const std::string& name)
{
    char folder[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return std::string(folder) + "\\" + name;
}

std::string OwnFileName()
{
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path, n < MAX_PATH ? n : 0);
    size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

int ChosenExitCode()
{
    FILE* file = std::fopen(WindowsFile(OwnFileName() + ".exit").c_str(), "rb");
    if (!file)
        return 0;
    char text[32] = "";
    size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = 0;
    return std::atoi(text);
}
} // namespace

int main()
{
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, current);
    std::string line = std::string(GetCommandLineA()) + "|" + current + "\r\n";
    FILE* log = std::fopen(WindowsFile("modulestandin.log").c_str(), "ab");
    if (log) {
        std::fwrite(line.data(), 1, line.size(), log);
        std::fclose(log);
    }
    return ChosenExitCode();
}
