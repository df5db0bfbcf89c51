#pragma once
#include <string>

// Wine asks for the medium again and again when the first file of a medium is missing: each
// answer "go on" brings another start of copy and another request for the same file. Once the
// same source is asked for after its copy has started, the request is a missing source.
class MediaLoopGuard {
public:
    // True when this request repeats the one whose copy already started.
    bool OnNeedMedia(const std::string& source);
    void OnStartCopy();
    // The copy ended, failed or was given up.
    void OnCopyEnded();

private:
    std::string m_strSource;
    bool m_bStarted = false;
};
