#pragma once
#include <string>

// Wine asks for the medium again and again when the first file of a medium is missing: each
// answer "go on" brings another start of copy and another request for the same file. Once the
// same source is asked for after its copy has started, the request is a missing source.
class MediaLoopGuard {
public:
    // True when this request repeats the one whose copy already started; `startedTarget` then
    // receives that copy's target.
    bool OnNeedMedia(const std::string& source, std::string* startedTarget);
    void OnStartCopy(const std::string& target);
    // The copy ended, failed or was given up.
    void OnCopyEnded();

private:
    std::string m_strSource;
    std::string m_strTarget;
    bool m_bStarted = false;
};
