// Which system libraries a run of setup.exe binds: the ones that only some steps need (the common
// controls for windows, COM and the shell for shortcuts) stay out of a silent run that has no
// such step. setup.exe runs here under a small debugger that sees every library it loads.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace e2e {
namespace {

// The libraries bound only for windows, shortcuts and COM, with those they bring along.
const char* const kOnDemand[] = {"comctl32.dll", "uxtheme.dll", "ole32.dll",
                                 "oleaut32.dll", "combase.dll", "shell32.dll"};

std::string LowerFileName(std::string path)
{
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        path = path.substr(slash + 1);
    std::transform(path.begin(), path.end(), path.begin(), [](char c) { return static_cast<char>(tolower(c)); });
    return path;
}

std::string PathOfHandle(HANDLE file)
{
    // Newer than the systems the program is built for; Wine has it.
    using PathOfHandleFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const auto pathOf = reinterpret_cast<PathOfHandleFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    char path[MAX_PATH * 2] = "";
    DWORD n = file && pathOf ? pathOf(file, path, sizeof path, 0) : 0;
    return n && n < sizeof path ? std::string(path) : std::string();
}

struct DebuggedRun {
    bool started = false;
    bool ended = false;
    bool crashed = false;
    DWORD exitCode = 0;
    std::set<std::string> libraries; // lower-case file names
    std::string error;
};

// Runs `commandLine` to its end as its debugger; an exception nobody handles is a crash.
DebuggedRun RunDebugged(std::string commandLine, const std::string& folder, DWORD limitMs = 120000)
{
    DebuggedRun run;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        folder.c_str(), &startup, &info)) {
        run.error = "cannot start " + commandLine + ", error " + std::to_string(GetLastError());
        return run;
    }
    run.started = true;
    UniqueHandle process(info.hProcess), thread(info.hThread);
    const DWORD started = GetTickCount();
    while (!run.ended) {
        if (GetTickCount() - started > limitMs) {
            TerminateProcess(process.get(), 1);
            run.error = "did not end in time";
        }
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, 1000))
            continue;
        DWORD answer = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) {
                std::string path = PathOfHandle(event.u.LoadDll.hFile);
                run.libraries.insert(path.empty() ? "<unnamed>" : LowerFileName(path));
                CloseHandle(event.u.LoadDll.hFile);
            }
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The program's own handlers come first; the second chance means none took it.
            answer = DBG_EXCEPTION_NOT_HANDLED;
            if (!event.u.Exception.dwFirstChance)
                run.crashed = true;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            run.exitCode = event.u.ExitProcess.dwExitCode;
            run.ended = true;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
    }
    return run;
}

std::string Names(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

class BoundLibraries : public InstallBase {
protected:
    // A silent, unattended first installation of the product into m_destination.
    DebuggedRun InstallUnder(const std::string& more = "")
    {
        m_dist.Text("silent.ini", Instructions(1, "", more));
        DebuggedRun run = RunDebugged(Quote(m_dist.SetupExe()) + " -w -d " + Quote(m_destination) + " -a silent.ini -q",
                                      m_dist.Path());
        EXPECT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.error, "");
        EXPECT_FALSE(run.crashed) << "setup.exe crashed";
        EXPECT_EQ(run.exitCode, 0u) << FailedRunsLog();
        EXPECT_NE(ReadAnsiText(Product("Setup.log")).find("ExitCode = 0"), std::string::npos) << "a real end";
        EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
        // The debugger does see libraries: the one every installation needs is among them.
        EXPECT_EQ(run.libraries.count("setupapi.dll"), 1u) << Names(run.libraries);
        return run;
    }
};

TEST_F(BoundLibraries, ASilentRunWithoutShortcutsOrWindowsLeavesThemUnbound)
{
    WriteProduct(m_dist);
    DebuggedRun run = InstallUnder();
    for (const char* name : kOnDemand)
        EXPECT_EQ(run.libraries.count(name), 0u) << name << " was loaded: " << Names(run.libraries);
}

TEST_F(BoundLibraries, ShortcutsBindTheShellAndProgressTheCommonControls)
{
    struct Case {
        const char* name;
        bool links;
        const char* instructions;
        std::vector<const char*> bound;
        std::vector<const char*> unbound;
    } cases[] = {
        {"a shortcut group", true, "", {"ole32.dll", "shell32.dll"}, {"comctl32.dll"}},
        {"progress shown", false, "ShowProgress=1\r\n", {"comctl32.dll"}, {"ole32.dll", "shell32.dll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        m_destination = m_target.PathOf(std::string("Gate ") + (c.links ? "L" : "P"));
        if (c.links)
            WriteProduct(m_dist, "[Gate.Programs]\r\nCore data=0,\"%65600%\\core.dat\"\r\n",
                         "[Shell links]\r\nGate.Programs=\"Gate Bound\",0\r\n");
        else
            WriteProduct(m_dist);
        DebuggedRun run = InstallUnder(c.instructions);
        for (const char* name : c.bound)
            EXPECT_EQ(run.libraries.count(name), 1u) << name << ": " << Names(run.libraries);
        for (const char* name : c.unbound)
            EXPECT_EQ(run.libraries.count(name), 0u) << name << ": " << Names(run.libraries);
        if (c.links) {
            char programs[MAX_PATH] = "";
            ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, programs, CSIDL_PROGRAMS, FALSE));
            EXPECT_TRUE(FileExists(std::string(programs) + "\\Gate Bound\\Core data.lnk"));
        }
    }
}

} // namespace
} // namespace e2e
