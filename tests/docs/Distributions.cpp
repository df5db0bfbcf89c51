#include "Distributions.h"

#include "e2esupport/FolderWalk.h"
#include "e2esupport/Registry.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace docs {

namespace {
// Gives the extension with its dot and with A to Z lowered, so "Docs\A.TXT" gives ".txt". A dot
// before the last backslash belongs to a folder: "v1.2\readme" has no extension.
std::string LowerExtension(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('\\');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Copies a program named on the command line to the target and creates the target's folder first,
// since CopyFileA does not create folders. An existing target is overwritten. A program that was
// not passed fails the test and copies nothing.
bool CopyBinary(const std::string& name, const std::string& target)
{
    std::string program = e2e::BinaryPath(name);
    EXPECT_FALSE(program.empty()) << "pass --" << name << "=<path>";
    size_t slash = target.find_last_of('\\');
    if (slash != std::string::npos)
        e2e::CreateFolderTree(target.substr(0, slash));
    bool copied = !program.empty() && CopyFileA(program.c_str(), target.c_str(), FALSE);
    EXPECT_TRUE(copied) << program << " -> " << target;
    return copied;
}
} // namespace

std::string SourceRoot()
{
    std::string root = e2e::BinaryPath("source");
    EXPECT_FALSE(root.empty()) << "pass --source=<the repository>";
    return root;
}

std::string RepositoryFile(const std::string& relative)
{
    std::string path = e2e::JoinPath(SourceRoot(), relative);
    // Guides write paths with "/", so "sample/core.inf" is turned into a Windows path before it is
    // read.
    for (char& c : path)
        if (c == '/')
            c = '\\';
    auto bytes = e2e::ReadFileBytes(path);
    // A file that cannot be read and an empty file both give an empty string.
    return bytes ? *bytes : std::string();
}

bool MakeDistribution(const std::string& source, const std::string& distribution)
{
    bool ok = e2e::CreateFolderTree(distribution);
    EXPECT_TRUE(ok) << distribution;
    int files = 0;
    e2e::WalkFolder(source, [&](const e2e::FolderEntry& entry) {
        std::string target = e2e::JoinPath(distribution, entry.strRelative);
        if (entry.IsFolder()) {
            // The folder is created before the earlier result is looked at. With "ok" first, one
            // failure would stop all later folders from being made.
            ok = e2e::CreateFolderTree(target) && ok;
            return;
        }
        std::string ext = LowerExtension(entry.strRelative);
        // The user list is compared by its whole relative path, in either case, so this leaves out
        // the one at the top of the source and not a file of that name in a subfolder.
        if (ext == ".md" || lstrcmpiA(entry.strRelative.c_str(), "base-users.txt") == 0)
            return;
        auto bytes = e2e::ReadFileBytes(entry.strPath);
        bool written = bytes && (ext == ".inf" || ext == ".ini" || ext == ".txt"
                                     ? e2e::WriteTextFile(target, *bytes, e2e::Encoding::Cp1251)
                                     : e2e::WriteBytes(target, *bytes));
        EXPECT_TRUE(written) << entry.strPath << " -> " << target;
        ok = written && ok;
        // Counts product files that were tried, not folders or files left behind. A wrong source
        // path would otherwise give an empty distribution without a failure.
        ++files;
    });
    EXPECT_GT(files, 0) << "no product files in " << source;
    // setup.exe is copied first in this expression, so it is tried even when a file before it
    // failed.
    return CopyBinary("setup", e2e::JoinPath(distribution, "setup.exe")) && files > 0 && ok;
}

bool AddSamplePrograms(const std::string& d)
{
    bool ok = CopyBinary("servicestandin", e2e::JoinPath(d, "Core\\gatesvc.exe"));
    ok = CopyBinary("comstandin", e2e::JoinPath(d, "Client\\gategrid.ocx")) && ok;
    ok = CopyBinary("loginstandin", e2e::JoinPath(d, "Logon\\load_kov.dll")) && ok;
    ok = CopyBinary("modulestandin", e2e::JoinPath(d, "Core\\KestrelSrv.exe")) && ok;
    ok = CopyBinary("rediststandin", e2e::JoinPath(d, "redist\\runtime.exe")) && ok;
    return CopyBinary("redistcab", e2e::JoinPath(d, "redist1.cab")) && ok;
}

// Reads the Program Files folder from the registry, so the result fits the machine's own drive and
// language. A missing value fails the test and leaves the folder part empty.
std::string ProgramsFolder(const std::string& subfolder)
{
    std::string programs = e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                                   "ProgramFilesDir")
                               .value_or("");
    EXPECT_FALSE(programs.empty());
    return e2e::JoinPath(programs, subfolder);
}

std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    e2e::WalkFolder(folder, [&](const e2e::FolderEntry& entry) {
        // The closing backslash tells a folder from a file without an extension. The order is that
        // of the walk; nothing is sorted here.
        files.push_back(entry.strRelative + (entry.IsFolder() ? "\\" : ""));
    });
    return files;
}

} // namespace docs
