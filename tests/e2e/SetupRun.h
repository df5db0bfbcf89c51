#pragma once
#include "e2esupport/DriverRun.h"
#include "e2esupport/ScratchFolder.h"

#include <string>
#include <vector>

namespace e2e {

// A small distribution in a scratch folder: scripts written in cp1251 as the product ships
// them, and the setup program under test copied beside them.
class Distribution {
public:
    Distribution();
    const std::string& Path() const { return m_folder.Path(); }
    std::string PathOf(const std::string& relative) const { return m_folder.PathOf(relative); }
    // A script with a [Version] section in front of `body` (UTF-8 here).
    void Script(const std::string& name, const std::string& body) const;
    void Text(const std::string& relative, const std::string& utf8) const;
    void Bytes(const std::string& relative, const std::string& bytes) const;
    std::string SetupExe() const { return PathOf("setup.exe"); }

private:
    ScratchFolder m_folder;
};

struct SetupResult {
    int exitCode = 0;
    DriverResult driver;
    std::vector<const TranscriptBox*> Boxes(const std::string& substring) const
    {
        return BoxesContaining(driver.transcript, substring);
    }
};

// Runs a setup.exe with arguments under the test driver and the answer script; a run that
// times out or crashes fails the test.
SetupResult RunSetup(const std::string& setupExe, const std::string& arguments, const std::string& script,
                     const std::string& workingFolder = std::string(), double timeoutSeconds = 120);

// The Windows folder's collecting log of failed runs, as UTF-8; empty when there is none.
std::string FailedRunsLog();
void DeleteFailedRunsLog();
// A cp1251 text file as UTF-8; empty when missing.
std::string ReadAnsiText(const std::string& path);

std::string Quote(const std::string& path);
const char* const kProductKey = "Software\\Morvalen\\Setup\\Products\\Morvalen-Gate";

// The texts of the string table the tests look for.
namespace texts {
const char kAnotherSetup[] = "Обнаружена другая программа установки";
const char kCannotOpen[] = "Программа установки не может открыть файл \"setup.inf\".";
const char kUnsupported[] =
    "Для запуска программы требуется операционная система Windows 98SE/ME или Windows NT/2000/XP/2003";
const char kRunning[] = "в данный момент запущено.";
const char kFound[] = "Найдена установленная версия продукта";
const char kNotFound[] = "Программа установки не может найти предыдущей установки продукта";
} // namespace texts

} // namespace e2e
