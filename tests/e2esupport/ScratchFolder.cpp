#include "ScratchFolder.h"

#include "WindowsPath.h"
#include "testdriver/UniqueHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace e2e {

namespace {

// What a folder that could not be made is called: a name no call can create or open, so that
// nothing a test writes "into" it lands anywhere else (a relative path would be the build tree).
const char kNoFolder[] = "C:\\<no scratch folder>";

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix) : m_path(kNoFolder)
{
    const std::string why = Create(prefix);
    if (!why.empty())
        ADD_FAILURE() << "cannot create a scratch folder \"" << prefix << "...\": " << why;
}

std::string ScratchFolder::Create(const std::string& prefix)
{
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length > MAX_PATH)
        return "no temporary folder, error " + std::to_string(GetLastError());
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string candidate = JoinPath(temp, prefix + std::to_string(GetCurrentProcessId()) + "_" +
                                                         std::to_string(GetTickCount()) + "_" +
                                                         std::to_string(++counter));
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            m_path = candidate;
            m_valid = true;
            return std::string();
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return "CreateDirectory " + candidate + ", error " + std::to_string(error);
    }
    return "every name tried under " + std::string(temp) + " exists";
}

ScratchFolder::~ScratchFolder()
{
    if (m_valid)
        RemoveFolderTree(m_path);
}

std::string ScratchFolder::PathOf(const std::string& relative) const { return JoinPath(m_path, relative); }

bool ScratchFolder::CreateFolder(const std::string& relative) const { return CreateFolderTree(PathOf(relative)); }

bool ScratchFolder::WriteText(const std::string& relative, const std::string& utf8, Encoding encoding) const
{
    return WriteBytes(relative, encoding == Encoding::Cp1251 ? Utf8ToCp1251(utf8) : utf8);
}

bool ScratchFolder::WriteBytes(const std::string& relative, const std::string& bytes) const
{
    const std::string path = PathOf(relative);
    const size_t slash = path.rfind('\\');
    if (slash != std::string::npos && !CreateFolderTree(path.substr(0, slash)))
        return false;
    return e2e::WriteBytes(path, bytes);
}

std::optional<std::string> ScratchFolder::ReadBytes(const std::string& relative) const
{
    return ReadFileBytes(PathOf(relative));
}

bool CreateFolderTree(const std::string& path)
{
    if (path.empty() || FolderExists(path))
        return true;
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos && slash > 2 && !CreateFolderTree(path.substr(0, slash)))
        return false;
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool RemoveFolderTree(const std::string& path)
{
    WIN32_FIND_DATAA found;
    testdriver::UniqueFind search(FindFirstFileA(JoinPath(path, "*").c_str(), &found));
    if (search) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string child = JoinPath(path, name);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveFolderTree(child);
            } else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search.get(), &found));
    }
    search.reset();
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryA(path.c_str()) || !FolderExists(path);
}

}  // namespace e2e
