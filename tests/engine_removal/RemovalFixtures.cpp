#include "RemovalFixtures.h"

#include "e2esupport/DriverRun.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TextFiles.h"

#include <gtest/gtest.h>

#include "app/MessageBoxPrompt.h"
#include "base/Handles.h"
#include "base/Paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

Scratch::Scratch() : m_folder("er") {}

// The test's own clean-up is the support library's, independent of the removal under test.
Scratch::~Scratch() = default;

std::string Scratch::Write(const std::string& relative, const std::string& bytes) const
{
    m_folder.WriteBytes(relative, bytes);
    return File(relative);
}

std::string Scratch::MakeFolder(const std::string& relative) const
{
    m_folder.CreateFolder(relative);
    return File(relative);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadBytes(const std::string& path) { return e2e::ReadFileBytes(path).value_or(std::string()); }

bool WriteBytesTo(const std::string& path, const std::string& bytes) { return e2e::WriteBytes(path, bytes); }

bool CreateFolderChain(const std::string& path) { return e2e::CreateFolderTree(path); }

std::string Utf8ToAnsi(const std::string& utf8)
{
    int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> w(static_cast<size_t>(wide));
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), wide);
    int n = WideCharToMultiByte(CP_ACP, 0, w.data(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> out(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, w.data(), -1, out.data(), n, nullptr, nullptr);
    return out.data();
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string BuildBinary(const std::string& name)
{
    std::string prefix = "--" + name + "=";
    for (int i = 1; i < __argc; ++i) {
        std::string argument = __argv[i];
        if (argument.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string path = argument.substr(prefix.size());
        if (!path.empty() && path[0] == '/') {
            for (char& c : path)
                if (c == '/')
                    c = '\\';
            path = "Z:" + path;
        }
        return path;
    }
    return FolderOf(RunningProgramPath()) + "\\" + name + ".exe";
}

int RunProgram(const std::string& commandLine, const std::string& currentFolder, DWORD timeoutMs, DWORD creationFlags)
{
    // Under Wine a crashed program reports exit code 0: the watch tells a crash from success.
    const e2e::ProgramRun run = e2e::RunWatched(commandLine, timeoutMs, currentFolder, creationFlags);
    if (run.crash) {
        ADD_FAILURE() << commandLine << " crashed: " << testdriver::CrashText(*run.crash);
        return -1;
    }
    return run.started && !run.timedOut ? run.exitCode : -1;
}

namespace {
struct FoundBox {
    HWND window = nullptr;
};

BOOL CALLBACK FindOwnMessageBox(HWND window, LPARAM parameter) noexcept
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && lstrcmpA(className, "#32770") == 0) {
        reinterpret_cast<FoundBox*>(parameter)->window = window;
        return FALSE;
    }
    return TRUE;
}

std::string WindowText(HWND window)
{
    char text[2048] = "";
    if (window)
        GetWindowTextA(window, text, sizeof text);
    return text;
}

// The run's questions become boxes only through a prompt that shows them.
MessageBoxPrompt g_boxes;
} // namespace

MessageBoxAnswerer::MessageBoxAnswerer(std::vector<int> buttons, void (*beforeAnswer)(size_t, void*), void* context)
    : m_buttons(std::move(buttons)), m_beforeAnswer(beforeAnswer), m_context(context)
{
    InitializeCriticalSection(&m_lock);
    m_thread = std::thread([this] { Run(); });
    SetRunPrompt(&g_boxes);
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    SetRunPrompt(nullptr);
    m_stop = true;
    m_thread.join();
    DeleteCriticalSection(&m_lock);
}

std::vector<MessageBoxAnswerer::Seen> MessageBoxAnswerer::SeenBoxes()
{
    EnterCriticalSection(&m_lock);
    std::vector<Seen> seen = m_seen;
    LeaveCriticalSection(&m_lock);
    return seen;
}

void MessageBoxAnswerer::Run()
{
    size_t answered = 0;
    HWND last = nullptr;
    while (!m_stop && answered < m_buttons.size()) {
        FoundBox found;
        EnumWindows(FindOwnMessageBox, reinterpret_cast<LPARAM>(&found));
        if (!found.window || found.window == last) {
            Sleep(50);
            continue;
        }
        // The message text is the box's static control 0xFFFF.
        Seen seen{WindowText(found.window), WindowText(GetDlgItem(found.window, 0xFFFF))};
        EnterCriticalSection(&m_lock);
        m_seen.push_back(seen);
        LeaveCriticalSection(&m_lock);
        if (m_beforeAnswer)
            m_beforeAnswer(answered, m_context);
        PostMessageA(found.window, WM_COMMAND, MAKEWPARAM(m_buttons[answered], BN_CLICKED), 0);
        last = found.window;
        ++answered;
    }
}
