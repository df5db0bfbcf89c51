#include "Findings.h"

void Findings::Add(const std::string& file, int line, Severity severity, const std::string& text)
{
    bool error = severity == Severity::kError;
    m_lines.push_back(file + ":" + std::to_string(line < 0 ? 0 : line) + (error ? ": error: " : ": warning: ") + text);
    ++(error ? m_nErrors : m_nWarnings);
}

std::string Findings::Summary() const
{
    return "checkdist: " + std::to_string(m_nErrors) + " error(s), " + std::to_string(m_nWarnings) + " warning(s)";
}

int Findings::ExitCode() const { return m_nErrors ? 2 : m_nWarnings ? 1 : 0; }
