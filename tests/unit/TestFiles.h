#pragma once
#include "base/OsVersion.h"
#include "e2esupport/ScratchFolder.h"

#include <string>

// A fresh folder under the temporary folder, removed with its contents at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_folder.Path(); }
    std::string File(const std::string& name) const { return Path() + "\\" + name; }
    // Writes UTF-8 text converted to the ANSI code page (1251 here), as the product's scripts are.
    std::string WriteAnsi(const std::string& name, const std::string& utf8) const;
    std::string WriteBytes(const std::string& name, const std::string& bytes) const;

private:
    e2e::ScratchFolder m_folder;
};

std::string ReadFileBytes(const std::string& path);
std::string Utf8ToAnsi(const std::string& utf8);
std::string AnsiToUtf8(const std::string& ansi);
// A file or a folder.
bool FileExists(const std::string& path);

// A version as the system would report it, for the version rules.
OsVersion TestOsVersion(unsigned long platform, unsigned long major, unsigned long minor, unsigned long build);
