#include "TestArguments.h"

#include "WindowsPath.h"

#include <windows.h>

#include <cstdlib>

namespace e2e {

std::optional<std::string> FindTestArgument(const std::string& name)
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < __argc; ++i) {
        const std::string argument = __argv[i];
        if (argument.compare(0, prefix.size(), prefix) == 0)
            return argument.substr(prefix.size());
    }
    return std::nullopt;
}

std::string EnvironmentValue(const std::string& name)
{
    char buffer[32768];
    DWORD length = GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string BinaryPath(const std::string& name)
{
    if (std::optional<std::string> path = FindTestArgument(name))
        return ToWindowsPath(*path);
    const std::string folder = EnvironmentValue("SETUP_BIN_DIR");
    return folder.empty() ? std::string() : JoinPath(folder, name + ".exe");
}

}  // namespace e2e
