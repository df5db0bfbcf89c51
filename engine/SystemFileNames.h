#pragma once
#include <windows.h>
#include <setupapi.h>

#include <string>
#include <unordered_set>

// The file names a script lists as Windows' own ("Copy.files.System"): read once, looked up per
// copied file by name and extension, without folder and without regard to case.
class SystemFileNames {
public:
    // Field 1 of every line of the section; a missing section leaves the list empty.
    void Load(HINF script, const char* section);
    bool Contains(const std::string& path) const;
    bool Empty() const { return m_names.empty(); }

    // The lower-case name and extension of a path.
    static std::string NameKey(const std::string& path);

private:
    std::unordered_set<std::string> m_names;
};
