#pragma once
#include "base/Handles.h"

#include <string>

// One open setup script (Windows INF format), read through SetupAPI. Each object has its own
// line context, so walking one script never disturbs another.
class InfFile {
public:
    static const int kFieldBufferSize = 512;

    InfFile() = default;
    virtual ~InfFile();
    InfFile(const InfFile&) = delete;
    InfFile& operator=(const InfFile&) = delete;

    virtual bool OpenScript(const char* path);
    virtual void CloseScript();
    // Runs right after a successful open; false closes the script again.
    virtual bool LoadSettings() { return true; }

    bool IsOpen() const { return static_cast<bool>(m_hInf); }
    HINF Handle() const { return m_hInf.get(); }
    // Lower-case file name without folder: the script's identity.
    const std::string& FileName() const { return m_strFileName; }
    // Why the last OpenScript failed (Win32 or SetupAPI code) and on which line, if known.
    DWORD OpenError() const { return m_dwOpenError; }
    UINT OpenErrorLine() const { return m_nOpenErrorLine; }

    bool FindLine(const char* section, const char* key = nullptr);
    bool NextLine();
    const char* GetString(int field, const char* defaultText);
    bool GetStringInto(char* buffer, DWORD size, int field);
    int GetInt(int field, int defaultValue);
    const char* GetSettingString(const char* section, const char* key, int field, const char* defaultText);
    bool GetSettingStringInto(const char* section, const char* key, char* buffer, DWORD size, int field);
    int GetSettingInt(const char* section, const char* key, int field, int defaultValue);
    bool FieldIsNonEmpty(int field);
    int FieldCount() const;

    // "Error in file ... (Line: n of m section ; Field : "...") !" for the current line.
    std::string FieldError(int lineNumber = -1, const char* fieldText = nullptr);
    void ShowFieldError();

    static std::string ErrorText(DWORD code);
    static void ErrorText(DWORD code, char* buffer, size_t size);

protected:
    const INFCONTEXT* Context() const { return m_bContext ? &m_context : nullptr; }

private:
    UniqueInf m_hInf;
    INFCONTEXT m_context = {};
    bool m_bContext = false;
    char m_szFieldBuffer[kFieldBufferSize] = {};
    std::string m_strFileName;
    DWORD m_dwOpenError = 0;
    UINT m_nOpenErrorLine = 0;
};

// The text SetupAPI's own INF error codes get when the system has none for them.
const char* InfErrorText(DWORD code);

// Script file name as the components are known by it: the last part of a path, in lower case.
std::string ScriptIdentity(const char* path);
