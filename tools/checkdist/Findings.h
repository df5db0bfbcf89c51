#pragma once
#include <string>
#include <vector>

// What the checker found, one line each, in the order found.
class Findings {
public:
    enum class Severity { kWarning, kError };

    void Add(const std::string& file, int line, Severity severity, const std::string& text);
    void Error(const std::string& file, int line, const std::string& text) { Add(file, line, Severity::kError, text); }
    void Warning(const std::string& file, int line, const std::string& text)
    {
        Add(file, line, Severity::kWarning, text);
    }

    int ErrorCount() const { return m_nErrors; }
    int WarningCount() const { return m_nWarnings; }
    // "<file>:<line>: error: <text>" or "... warning: ...", in the order found.
    const std::vector<std::string>& Lines() const { return m_lines; }
    // "checkdist: <n> error(s), <m> warning(s)"
    std::string Summary() const;
    // 0 nothing found, 1 warnings only, 2 errors.
    int ExitCode() const;

private:
    std::vector<std::string> m_lines;
    int m_nErrors = 0;
    int m_nWarnings = 0;
};
