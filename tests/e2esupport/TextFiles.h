#pragma once
#include <optional>
#include <string>

namespace e2e {

enum class Encoding { Utf8, Cp1251 };

std::string Utf8ToCp1251(const std::string& utf8);
std::string Cp1251ToUtf8(const std::string& cp1251);

// Writes `utf8` as it is or converted to cp1251 (what the product's scripts are written in).
bool WriteTextFile(const std::string& path, const std::string& utf8, Encoding encoding = Encoding::Utf8);
bool WriteBytes(const std::string& path, const std::string& bytes);
// The whole file as bytes; nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// The system's own text for an error code in this prefix, as UTF-8 and without the line end it
// comes with; empty when it has none.
std::string SystemErrorText(unsigned long code);

}  // namespace e2e
