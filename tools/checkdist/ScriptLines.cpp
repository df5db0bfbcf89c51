#include "ScriptLines.h"

#include "base/AnsiText.h"
#include "base/Handles.h"

#include <windows.h>

bool ScriptLines::Load(const std::string& path)
{
    m_sections.clear();
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return false;
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    Parse(text);
    return true;
}

namespace {
// The part of a line before its comment (a ";" outside double quotes), without the spaces around it.
std::string Meaningful(const std::string& line)
{
    bool quoted = false;
    size_t end = line.size();
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted) {
            end = i;
            break;
        }
    }
    std::string text = line.substr(0, end);
    size_t first = text.find_first_not_of(" \t\r\x1a");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r\x1a");
    return text.substr(first, last - first + 1);
}
} // namespace

void ScriptLines::Parse(const std::string& text)
{
    m_sections.clear();
    Section* current = nullptr;
    bool continued = false;
    int number = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Meaningful(text.substr(at, end - at));
        ++number;
        at = end + 1;
        if (line.empty()) {
            continued = false;
            continue;
        }
        bool continues = line.back() == '\\';
        if (continued) {
            continued = continues;
            continue;
        }
        continued = continues;
        if (line.front() == '[') {
            size_t close = line.find(']');
            std::string name = ToLowerAnsi(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = &m_sections[name];
            if (!current->nHeader)
                current->nHeader = number;
            continued = false;
            continue;
        }
        if (current)
            current->lines.push_back(number);
    }
}

int ScriptLines::LineOf(const std::string& section, unsigned index) const
{
    auto it = m_sections.find(ToLowerAnsi(section));
    if (it == m_sections.end() || index >= it->second.lines.size())
        return 0;
    return it->second.lines[index];
}

int ScriptLines::HeaderOf(const std::string& section) const
{
    auto it = m_sections.find(ToLowerAnsi(section));
    return it == m_sections.end() ? 0 : it->second.nHeader;
}
