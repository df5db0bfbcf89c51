#include "InfCursor.h"

#include <vector>

InfCursor::InfCursor(HINF inf, const std::string& section, const char* key)
{
    m_bKeyed = key != nullptr;
    m_strKey = key ? key : "";
    m_bValid = inf != INVALID_HANDLE_VALUE && inf && SetupFindFirstLineA(inf, section.c_str(), key, &m_context);
}

void InfCursor::Next()
{
    if (m_bValid)
        m_bValid = (m_bKeyed ? SetupFindNextMatchLineA(&m_context, m_strKey.c_str(), &m_context)
                             : SetupFindNextLine(&m_context, &m_context)) != FALSE;
}

int InfCursor::FieldCount() const
{
    return m_bValid ? static_cast<int>(SetupGetFieldCount(const_cast<INFCONTEXT*>(&m_context))) : 0;
}

std::string InfCursor::Text(int field) const
{
    if (!m_bValid)
        return std::string();
    DWORD size = 0;
    auto* context = const_cast<INFCONTEXT*>(&m_context);
    if (!SetupGetStringFieldA(context, static_cast<DWORD>(field), nullptr, 0, &size) || size == 0)
        return std::string();
    std::vector<char> text(size + 1);
    if (!SetupGetStringFieldA(context, static_cast<DWORD>(field), text.data(), size + 1, nullptr))
        return std::string();
    return text.data();
}

bool InfCursor::Number(int field, int& value) const
{
    INT number = 0;
    if (!m_bValid || !SetupGetIntField(const_cast<INFCONTEXT*>(&m_context), static_cast<DWORD>(field), &number))
        return false;
    value = number;
    return true;
}

std::string InfCursor::Key() const
{
    std::string key = Text(0);
    return key.empty() ? Text(1) : key;
}
