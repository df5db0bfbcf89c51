#pragma once
#include "UniqueHandle.h"

#include <string>

namespace testdriver {

// Where transcript blocks go as soon as they are complete, so a killed run still leaves them.
class TranscriptFile {
public:
    // Empty path: standard output.
    bool Open(const std::string& path);
    void Write(const std::string& utf8);

private:
    UniqueFile m_file;
    HANDLE m_target = INVALID_HANDLE_VALUE;
};

}  // namespace testdriver
