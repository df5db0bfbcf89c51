// extractor: a stand-in for the distribution's self-extracting program.
//
//   <dir>\<name>.exe -x:"<folder>"
//
// copies everything in the folder <dir>\<name>.payload\ (sub-folders too) into <folder>, creating
// <folder> when it is missing, and exits with the number written in <dir>\<name>.exitcode
// (default 1: the setup program counts a non-zero exit code as success). So a test makes a
// distribution with dist.exe (a copy of this program), dist.payload\ and, when it wants another
// exit code, dist.exitcode holding for example "0".
//
// Exit code 0 also reports the extractor's own failures: arguments other than one "-x:<folder>",
// no payload folder, or a file that could not be copied (existing files are overwritten).
// <folder> is used only as the target folder; nothing of it is interpreted.
#include "ExtractorRules.h"
#include "base/Handles.h"
#include "base/ModulePath.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
std::string Join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '\\')
        return folder + name;
    return folder + "\\" + name;
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder and whatever is missing above it.
bool CreateFolderChain(const std::string& folder)
{
    if (folder.empty() || IsFolder(folder))
        return !folder.empty();
    size_t slash = folder.find_last_of('\\');
    if (slash != std::string::npos && slash > 0 && folder[slash - 1] != ':' && folder[slash - 1] != '\\')
        CreateFolderChain(folder.substr(0, slash));
    return CreateDirectoryA(folder.c_str(), nullptr) || IsFolder(folder);
}

bool CopyTree(const std::string& from, const std::string& to)
{
    if (!CreateFolderChain(to))
        return false;
    WIN32_FIND_DATAA entry;
    UniqueFindHandle find(FindFirstFileA(Join(from, "*").c_str(), &entry));
    if (!find)
        return false;
    bool result = true;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string source = Join(from, name), target = Join(to, name);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            result = CopyTree(source, target) && result;
        else
            result = CopyFileA(source.c_str(), target.c_str(), FALSE) && result;
    } while (FindNextFileA(find.get(), &entry));
    return result;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::vector<std::string> arguments(__argv + 1, __argv + __argc);
    std::string folder = TargetFolderFromArguments(arguments);
    if (folder.empty())
        return kFailureExitCode;

    const std::string self = ModulePath();
    if (self.empty())
        return kFailureExitCode;
    std::string base = PathWithoutExtension(self);
    std::string payload = base + ".payload";
    if (!IsFolder(payload) || !CopyTree(payload, folder))
        return kFailureExitCode;
    return ExitCodeFromText(ReadText(base + ".exitcode"), kDefaultExitCode);
}
