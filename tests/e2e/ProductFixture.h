#pragma once
#include "SetupRun.h"

#include <string>

namespace e2e {

// A small real product in a distribution: a main script with a readme, a required core with a
// configuration file, an optional client and an optional tools component, each with its files
// in a folder of its own.
struct ProductFiles {
    static const char* const kCoreData;
    static const char* const kClientData;
};

void WriteProduct(const Distribution& d, const std::string& extraCore = "", const std::string& extraSettings = "");

// Installation instructions; `components` empty means no [Components] section.
std::string Instructions(int setupType, const std::string& components = "", const std::string& more = "");

// The product folder's file as bytes, or "<missing>".
std::string FileOrMissing(const std::string& path);

// The product record value, or "<missing>".
std::string RecordValue(const char* name);

} // namespace e2e
