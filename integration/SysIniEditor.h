#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Edits the driver lines of system.ini for one request at a time: the "device=" line of the
// virtual device driver in [386Enh] and the "drivers=" line of the driver DLL in [boot]. The
// whole file is copied once before the first change so that a failed edit can put it back.
class SysIniEditor {
public:
    // What an edit throws.
    enum eError { kSectionTooLarge = 1, kWriteFailed = 3 };
    enum class Kind { kDrivers = 1, kDevice = 2 };

    SysIniEditor();

    void Configure(bool add, const std::string& dllPath, const std::string& vxdPath);
    bool Backup();
    bool Restore();
    // Throws eError.
    void Apply();
    void EditSection(const char* section, Kind kind);

    const std::string& IniPath() const { return m_strIniPath; }
    const std::string& BackupPath() const { return m_strBackupPath; }

    // The rewrite of one section's lines for the configured request; false when nothing is to
    // be written (a removal from an empty section).
    bool RewriteLines(const std::vector<std::string>& lines, Kind kind, std::vector<std::string>& out) const;
    static std::string FileNameOf(const std::string& path);

private:
    bool TakeDriversLine(const std::string& line, std::string& replacement) const;
    bool TakeDeviceLine(const std::string& line, std::string& replacement) const;
    std::string NewLine(Kind kind) const;

    std::string m_strWindowsFolder;
    std::string m_strIniPath;
    std::string m_strBackupPath;
    bool m_bAdd = false;
    std::string m_strDllPath, m_strDllName;
    std::string m_strVxdPath, m_strVxdName;
};

// The system's text for an error in a box captioned "Error".
void ShowSystemError(DWORD error);
