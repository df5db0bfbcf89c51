#pragma once
#include "e2esupport/ScratchFolder.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A fresh folder under the temporary folder, removed with its contents at the end of the test.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    std::string File(const std::string& relative) const { return Path() + "\\" + relative; }
    // Creates the folders the file needs.
    std::string Write(const std::string& relative, const std::string& bytes) const;
    std::string MakeFolder(const std::string& relative) const;

private:
    e2e::ScratchFolder m_folder;
};

bool Exists(const std::string& path);
std::string ReadBytes(const std::string& path);
bool WriteBytesTo(const std::string& path, const std::string& bytes);
bool CreateFolderChain(const std::string& path);
std::string Utf8ToAnsi(const std::string& utf8);
std::string FolderOf(const std::string& path);

// A binary of the build: "--<name>=<path>" on the test's command line (a Unix path becomes the
// Z: drive path), else "<folder of this test>\<name>.exe".
std::string BuildBinary(const std::string& name);

// Runs a program and waits at most `timeoutMs`; the exit code, or -1 when it could not be run or
// did not end in time (it is then ended).
int RunProgram(const std::string& commandLine, const std::string& currentFolder, DWORD timeoutMs,
               DWORD creationFlags = 0);

// Answers the message boxes of this process, in the order they appear, with the given buttons,
// and keeps their captions and texts.
class MessageBoxAnswerer {
public:
    struct Seen {
        std::string caption;
        std::string text;
    };
    // `beforeAnswer` runs on the answering thread just before box n (from 0) is answered.
    explicit MessageBoxAnswerer(std::vector<int> buttons, void (*beforeAnswer)(size_t, void*) = nullptr,
                                void* context = nullptr);
    ~MessageBoxAnswerer();
    std::vector<Seen> SeenBoxes();

private:
    void Run();

    std::vector<int> m_buttons;
    void (*m_beforeAnswer)(size_t, void*);
    void* m_context;
    std::atomic<bool> m_stop{false};
    std::vector<Seen> m_seen;
    CRITICAL_SECTION m_lock;
    std::thread m_thread;
};
