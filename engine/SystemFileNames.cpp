#include "engine/SystemFileNames.h"

#include "base/AnsiText.h"

void SystemFileNames::Load(HINF script, const char* section)
{
    m_names.clear();
    INFCONTEXT line;
    if (script == INVALID_HANDLE_VALUE || !SetupFindFirstLineA(script, section, nullptr, &line))
        return;
    do {
        char name[MAX_PATH];
        if (SetupGetStringFieldA(&line, 1, name, sizeof name, nullptr) && name[0])
            m_names.insert(NameKey(name));
    } while (SetupFindNextLine(&line, &line));
}

bool SystemFileNames::Contains(const std::string& path) const
{
    return !m_names.empty() && m_names.count(NameKey(path)) != 0;
}

std::string SystemFileNames::NameKey(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return ToLowerAnsi(slash == std::string::npos ? path : path.substr(slash + 1));
}
