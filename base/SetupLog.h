#pragma once
#include <cstdio>
#include <string>

// The setup log: one plain-text file that every step of a run writes to. Each line feed is
// stored as CR LF, each write is flushed at once, nested steps are indented by two spaces.
class SetupLog {
public:
    enum class Direction { In, Out };

    SetupLog() = default;
    ~SetupLog();
    SetupLog(const SetupLog&) = delete;
    SetupLog& operator=(const SetupLog&) = delete;

    bool Open(const char* path, bool append);
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }
    const std::string& FileName() const { return m_strFileName; }

    SetupLog& Write(const char* text);
    SetupLog& Write(const std::string& text) { return Write(text.c_str()); }
    SetupLog& WriteChar(char c);
    SetupLog& WriteInt(long value);
    SetupLog& WriteUnsigned(unsigned long value);
    SetupLog& Printf(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
    SetupLog& EndLine() { return Write("\n"); }
    SetupLog& TimeStamp();
    void Indent(Direction direction);
    int Indentation() const { return m_nIndent; }

    // Moves the log by copying this run's part of it (appending to an existing target): a log
    // that follows the product carries the earlier runs above this one's, and a move out of it
    // must not take their text along again.
    bool MoveTo(const char* path, bool reopen);
    // MoveTo with reopening; a failure is written to the log where it goes on.
    bool MoveToAndContinue(const std::string& path);

private:
    void WriteRaw(const char* data, size_t size);

    FILE* m_pFile = nullptr;
    std::string m_strFileName;
    int m_nIndent = 0;
    std::string m_strIndent;
    bool m_bLineStarted = false;
    // Where this run's text begins in the file.
    long long m_nRunStart = 0;
};

// Keeps the log indented for the lifetime of a step, whichever way the step is left.
class LogIndent {
public:
    explicit LogIndent(SetupLog& log) : m_log(log) { m_log.Indent(SetupLog::Direction::In); }
    ~LogIndent() { m_log.Indent(SetupLog::Direction::Out); }
    LogIndent(const LogIndent&) = delete;
    LogIndent& operator=(const LogIndent&) = delete;

private:
    SetupLog& m_log;
};

// Copies `from` (from byte `offset` on) to `to`: a new file when `to` is missing, else appended to
// its end in 64 KiB chunks. Fails with ERROR_FILE_NOT_FOUND when `from` does not exist.
bool AppendOrCopyFile(const char* from, const char* to, long long offset = 0);
