// A stand-in for another vendor's package. It appends its whole command line, one line each
// start, to the file named by REDIST_STANDIN_LOG (else "<its own path>.log"), and ends with the
// exit code its file name carries after its last "_" ("vcrt_3010.exe" gives 3010), else the
// number in "<its own path>.exitcode", else 0.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {
std::string OwnPath()
{
    char path[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : 0);
}

std::string FileText(const std::string& path)
{
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[64];
    DWORD got = 0;
    if (ReadFile(file, buffer, sizeof buffer, &got, nullptr))
        text.assign(buffer, got);
    CloseHandle(file);
    return text;
}

DWORD ExitCodeFor(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    std::string stem = name.substr(0, name.find_last_of('.'));
    size_t underscore = stem.find_last_of('_');
    if (underscore != std::string::npos && underscore + 1 < stem.size() &&
        stem.find_first_not_of("0123456789", underscore + 1) == std::string::npos)
        return std::strtoul(stem.c_str() + underscore + 1, nullptr, 10);
    return std::strtoul(FileText(path + ".exitcode").c_str(), nullptr, 10);
}

void AppendLine(const std::string& path, const std::string& line)
{
    // Several starts may write in turn: each takes the file for its one line.
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(file);
            return;
        }
        Sleep(20);
    }
}
} // namespace

int main()
{
    const std::string self = OwnPath();
    char log[MAX_PATH] = "";
    DWORD length = GetEnvironmentVariableA("REDIST_STANDIN_LOG", log, MAX_PATH);
    std::string logPath = length > 0 && length < MAX_PATH ? std::string(log) : self + ".log";
    AppendLine(logPath, std::string(GetCommandLineA()) + "\r\n");
    return static_cast<int>(ExitCodeFor(self));
}
