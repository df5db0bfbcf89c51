#pragma once
#include <string>

// The length `path` would have in 8.3 form: "\\?\" is not counted, each separator counts one,
// each part at most 12 (a name with characters outside 7-bit ASCII counts 8 as a short name).
size_t ShortFormLength(const std::string& path);

// [Settings] "LimitDestPath": the maximum (0: none), whether the 8.3 measure is used and the
// message to show (empty: the default one).
struct DestinationLimit {
    int nMaximum = 0;
    bool bShortNames = false;
    std::string strMessage;
};

// Whether `path` is within the limit.
bool IsWithinLimit(const std::string& path, const DestinationLimit& limit);

// What a path over the limit shows: the configured text with each backslash-n a line feed, or
// the default text with the maximum.
std::string LimitMessage(const DestinationLimit& limit);

// "/" separators as "\".
std::string WithBackslashes(std::string path);
