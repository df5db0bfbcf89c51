#include "TranscriptFile.h"

namespace testdriver {

bool TranscriptFile::Open(const std::string& path)
{
    if (path.empty()) {
        m_target = GetStdHandle(STD_OUTPUT_HANDLE);
        return true;
    }
    m_file.reset(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    m_target = m_file.get();
    return static_cast<bool>(m_file);
}

void TranscriptFile::Write(const std::string& utf8)
{
    if (m_target == INVALID_HANDLE_VALUE || m_target == nullptr || utf8.empty())
        return;
    DWORD written = 0;
    WriteFile(m_target, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    if (m_file)
        FlushFileBuffers(m_target);
}

}  // namespace testdriver
