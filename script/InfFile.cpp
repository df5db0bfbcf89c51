#include "script/InfFile.h"

#include "base/AnsiText.h"
#include "base/Prompt.h"

#include <cstdio>
#include <cstring>

InfFile::~InfFile() { CloseScript(); }

std::string ScriptIdentity(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; p = CharNextA(p))
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return ToLowerAnsi(name);
}

bool InfFile::OpenScript(const char* path)
{
    CloseScript();
    UINT errorLine = 0;
    HINF inf = SetupOpenInfFileA(path, nullptr, INF_STYLE_WIN4, &errorLine);
    if (inf == INVALID_HANDLE_VALUE) {
        m_dwOpenError = GetLastError();
        m_nOpenErrorLine = errorLine;
        return false;
    }
    m_hInf.reset(inf);
    m_dwOpenError = 0;
    m_strFileName = ScriptIdentity(path);
    if (!LoadSettings()) {
        CloseScript();
        return false;
    }
    return true;
}

void InfFile::CloseScript()
{
    m_hInf.reset();
    m_bContext = false;
}

bool InfFile::FindLine(const char* section, const char* key)
{
    m_bContext = false;
    if (!m_hInf)
        return false;
    if (!SetupFindFirstLineA(m_hInf.get(), section, key, &m_context))
        return false;
    m_bContext = true;
    return true;
}

bool InfFile::NextLine()
{
    if (!m_bContext)
        return false;
    INFCONTEXT next;
    if (!SetupFindNextLine(&m_context, &next))
        return false;
    m_context = next;
    return true;
}

const char* InfFile::GetString(int field, const char* defaultText)
{
    if (!m_bContext || field < 0)
        return defaultText;
    DWORD required = 0;
    if (!SetupGetStringFieldA(&m_context, static_cast<DWORD>(field), m_szFieldBuffer, kFieldBufferSize, &required))
        return defaultText;
    m_szFieldBuffer[kFieldBufferSize - 1] = 0;
    return m_szFieldBuffer;
}

bool InfFile::GetStringInto(char* buffer, DWORD size, int field)
{
    if (!m_bContext || field < 0 || !buffer || size == 0)
        return false;
    DWORD required = 0;
    if (!SetupGetStringFieldA(&m_context, static_cast<DWORD>(field), buffer, size, &required))
        return false;
    buffer[size - 1] = 0;
    return true;
}

int InfFile::GetInt(int field, int defaultValue)
{
    if (!m_bContext || field < 0)
        return defaultValue;
    INT value = 0;
    if (!SetupGetIntField(&m_context, static_cast<DWORD>(field), &value))
        return defaultValue;
    return value;
}

const char* InfFile::GetSettingString(const char* section, const char* key, int field, const char* defaultText)
{
    if (!FindLine(section, key))
        return defaultText;
    return GetString(field, defaultText);
}

bool InfFile::GetSettingStringInto(const char* section, const char* key, char* buffer, DWORD size, int field)
{
    if (!FindLine(section, key))
        return false;
    return GetStringInto(buffer, size, field);
}

int InfFile::GetSettingInt(const char* section, const char* key, int field, int defaultValue)
{
    if (!FindLine(section, key))
        return defaultValue;
    return GetInt(field, defaultValue);
}

bool InfFile::FieldIsNonEmpty(int field)
{
    if (!m_bContext || field < 0)
        return false;
    char one[1];
    DWORD required = 0;
    if (SetupGetStringFieldA(&m_context, static_cast<DWORD>(field), one, 1, &required))
        return false; // only the terminating zero fitted: empty
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER || required > 1;
}

int InfFile::FieldCount() const
{
    return m_bContext ? static_cast<int>(SetupGetFieldCount(const_cast<INFCONTEXT*>(&m_context))) : 0;
}

std::string InfFile::FieldError(int lineNumber, const char* fieldText)
{
    int line = lineNumber < 0 ? (m_bContext ? static_cast<int>(m_context.Line) : 0) : lineNumber;
    int section = m_bContext ? static_cast<int>(m_context.Section) : 0;
    char key[200] = "";
    if (!fieldText) {
        GetStringInto(key, sizeof key, 0);
        fieldText = key;
    }
    char text[512];
    std::snprintf(text, sizeof text, "Error in file %s (Line: %d of %d section ; Field : \"%s\") !",
                  m_strFileName.c_str(), line, section, fieldText);
    return text;
}

void InfFile::ShowFieldError()
{
    PromptQuestion question;
    question.strText = FieldError();
    question.strCaption = "INF Error";
    RunPrompt().Ask(question);
}

const char* InfErrorText(DWORD code)
{
    switch (code) {
    case ERROR_EXPECTED_SECTION_NAME: return "A section name was expected, and not found.";
    case ERROR_BAD_SECTION_NAME_LINE: return "The section name was not of the correct format.";
    case ERROR_SECTION_NAME_TOO_LONG: return "The section name exceeded the maximum length of MAX_SECT_NAME_LEN";
    case ERROR_GENERAL_SYNTAX: return "The general syntax is incorrect.";
    case ERROR_WRONG_INF_STYLE: return "The INF is not of the type specified in the function call.";
    case ERROR_SECTION_NOT_FOUND: return "The section was not found in the INF file.";
    case ERROR_LINE_NOT_FOUND: return "The line was not found in the INF section.";
    default: return "Unknown Scode";
    }
}

void InfFile::ErrorText(DWORD code, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    char* system = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<LPSTR>(&system), 0, nullptr);
    if (n && system) {
        std::snprintf(buffer, size, "%s", system);
        LocalFree(system);
        return;
    }
    std::snprintf(buffer, size, "%s (0x%lx)", InfErrorText(code), static_cast<unsigned long>(code));
}

std::string InfFile::ErrorText(DWORD code)
{
    char text[1024];
    ErrorText(code, text, sizeof text);
    return text;
}
