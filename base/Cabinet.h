#pragma once
#include <string>

class SetupLog;

// Extracts one member of a cabinet into a folder; true when the file was written.
bool ExtractFromCabinet(const std::string& cabinet, const std::string& member, const std::string& targetFolder,
                        SetupLog* log);
