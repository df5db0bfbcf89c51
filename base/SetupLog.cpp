/*
 * Writes the run's log as indented text and can carry this run's part over to another file. Most
 * writers end in Write, which puts the indent before a line's first text and flushes;
 * m_bLineStarted remembers between calls whether a line is open, so several calls can build one
 * line. With no file open, they write nothing. MoveTo closes the log, has AppendOrCopyFile copy it
 * from m_nRunStart on and, if asked, opens the log again for appending.
 */
#include "base/SetupLog.h"

#include <windows.h>

#include <cstdarg>
#include <vector>

namespace {
const int kMaxIndent = 259;
const size_t kMaxPrintf = 1023;
}

SetupLog::~SetupLog() { Close(); }

bool SetupLog::Open(const char* path, bool append)
{
    Close();
    // Text mode: the C runtime turns each LF into CR LF.
    m_pFile = std::fopen(path, append ? "at" : "wt");
    if (!m_pFile)
        return false;
    m_strFileName = path;
    // The seek makes ftell report the file's end, which is where this run begins: 500 when 500
    // bytes were there before.
    std::fseek(m_pFile, 0, SEEK_END);
    m_nRunStart = append ? std::ftell(m_pFile) : 0;
    if (m_strFileName.size() > MAX_PATH - 1)
        m_strFileName.resize(MAX_PATH - 1);
    return true;
}

void SetupLog::Close()
{
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_strFileName.clear();
}

void SetupLog::WriteRaw(const char* data, size_t size)
{
    if (!m_pFile || size == 0)
        return;
    std::fwrite(data, 1, size, m_pFile);
}

SetupLog& SetupLog::Write(const char* text)
{
    if (!m_pFile || !text)
        return *this;
    const char* part = text;
    for (;;) {
        const char* end = part;
        while (*end && *end != '\n')
            ++end;
        // Only a part with text gets the indent, so empty lines stay free of trailing spaces.
        if (end != part) {
            if (!m_bLineStarted) {
                WriteRaw(m_strIndent.data(), m_strIndent.size());
                m_bLineStarted = true;
            }
            WriteRaw(part, static_cast<size_t>(end - part));
        }
        if (*end != '\n')
            break;
        WriteRaw("\n", 1);
        m_bLineStarted = false;
        part = end + 1;
    }
    // Flushed at once so that the log is complete even if the process dies.
    std::fflush(m_pFile);
    return *this;
}

SetupLog& SetupLog::WriteChar(char c)
{
    char text[2] = {c, 0};
    return Write(text);
}

SetupLog& SetupLog::WriteInt(long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return Write(text);
}

SetupLog& SetupLog::WriteUnsigned(unsigned long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lu", value);
    return Write(text);
}

SetupLog& SetupLog::Printf(const char* format, ...)
{
    char text[kMaxPrintf + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[kMaxPrintf] = 0;
    return Write(text);
}

SetupLog& SetupLog::TimeStamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[64];
    int n = std::snprintf(text, sizeof text, "(%02u:%02u %02u/%02u/%u)", now.wHour, now.wMinute, now.wDay,
                          now.wMonth, now.wYear);
    if (n > 0 && m_pFile) {
        WriteRaw(text, static_cast<size_t>(n));
        std::fflush(m_pFile);
    }
    return *this;
}

void SetupLog::Indent(Direction direction)
{
    // Steps of two, held between 0 and 259: from 258 a step in gives 259, and the next step out
    // 257.
    if (direction == Direction::In)
        m_nIndent = m_nIndent + 2 > kMaxIndent ? kMaxIndent : m_nIndent + 2;
    else
        m_nIndent = m_nIndent - 2 < 0 ? 0 : m_nIndent - 2;
    m_strIndent.assign(static_cast<size_t>(m_nIndent), ' ');
}

bool AppendOrCopyFile(const char* from, const char* to, long long offset)
{
    if (GetFileAttributesA(from) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // TRUE makes CopyFileA fail instead of overwriting a target that appeared since the check.
    if (offset == 0 && GetFileAttributesA(to) == INVALID_FILE_ATTRIBUTES)
        return CopyFileA(from, to, TRUE) != FALSE;

    // Both files are opened as binary: the line ends are already CR LF on disk, and a text-mode
    // write would add a second CR.
    FILE* in = std::fopen(from, "rb");
    if (!in)
        return false;
    if (offset > 0 && std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0) {
        std::fclose(in);
        return false;
    }
    FILE* out = std::fopen(to, "ab");
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::vector<char> chunk(64 * 1024);
    bool ok = true;
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
        if (std::fwrite(chunk.data(), 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    if (std::ferror(in))
        ok = false;
    std::fclose(in);
    // Closing writes out the last buffered bytes, so a full disk may show only here.
    if (std::fclose(out) != 0)
        ok = false;
    return ok;
}

bool SetupLog::MoveToAndContinue(const std::string& path)
{
    if (MoveTo(path.c_str(), true))
        return true;
    Printf("Can't move the log to \"%s\" (error %lu)\n", path.c_str(), static_cast<unsigned long>(GetLastError()));
    return false;
}

bool SetupLog::MoveTo(const char* path, bool reopen)
{
    if (!m_strFileName.empty() && lstrcmpiA(path, m_strFileName.c_str()) == 0) {
        if (!reopen)
            Close();
        return true;
    }
    if (!m_pFile)
        return false;
    // Name and start are saved first, because Close clears the name and Open sets a new start.
    std::string old = m_strFileName;
    long long runStart = m_nRunStart;
    Close();
    // This run's part begins where the target ends now.
    long long targetStart = 0;
    WIN32_FILE_ATTRIBUTE_DATA target;
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &target))
        targetStart = (static_cast<long long>(target.nFileSizeHigh) << 32) | target.nFileSizeLow;
    bool copied = AppendOrCopyFile(old.c_str(), path, runStart);
    if (reopen) {
        Open(copied ? path : old.c_str(), true);
        // Open has just put the start at the file's end, behind the part copied. With a target
        // that held 300 bytes it goes back to 300, so that a later move takes this run's whole
        // part along; after a failed copy the old start holds again.
        m_nRunStart = copied ? targetStart : runStart;
    }
    return copied;
}
