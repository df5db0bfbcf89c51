#pragma once
#include "base/Handles.h"
#include "engine/Installer.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// A small real distribution in a scratch folder: "setup.inf", a source folder with the files
// and an empty destination folder; the whole folder goes at the end of the test.
class Distribution {
public:
    struct File {
        std::string name;
        std::string bytes;
        int disk; // 0: listed but not present in the source folder
    };

    Distribution();
    ~Distribution();
    Distribution(const Distribution&) = delete;
    Distribution& operator=(const Distribution&) = delete;

    const std::string& Root() const { return m_root; }
    const std::string& Source() const { return m_source; }
    const std::string& Destination() const { return m_destination; }
    std::string SourceFile(const std::string& name) const { return m_source + "\\" + name; }
    std::string Target(const std::string& name) const { return m_destination + "\\" + name; }
    std::string LogPath() const { return m_root + "\\setup.log"; }

    // "setup.inf" copying `files` (in order) to the destination with [DefaultInstall]; disk 1
    // is "Main disk", disk 2 "System files". `extra` is appended as is (UTF-8).
    void WriteScript(const std::vector<File>& files, const std::string& extra = std::string());

    // An installer on this distribution: silent, its log in the root, the script open.
    std::unique_ptr<Installer> MakeInstaller(const OsVersion& version = OsVersion::Query()) const;

private:
    std::string m_root;
    std::string m_source;
    std::string m_destination;
};

// Queues [section] of the installer's script with the copy flags of the sequence (0x104).
bool QueueSection(Installer& installer, const char* section = "DefaultInstall");
// Commits the queue through the installer's callback; `error` gets the last error on failure.
bool CommitQueue(Installer& installer, DWORD* error = nullptr);

// The log as written, with CR LF read back as LF.
std::string ReadLog(const std::string& path);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
std::string Utf8ToAnsi(const std::string& utf8);
// A file beside the test program (the built fixtures).
std::string ProgramFolderFile(const char* name);

// Ends the process if the test takes longer than the limit: a hung commit must not stall the run.
class Watchdog {
public:
    explicit Watchdog(DWORD milliseconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static DWORD WINAPI Run(void* self) noexcept;
    UniqueHandle m_done;
    UniqueHandle m_thread;
    DWORD m_limit;
};
