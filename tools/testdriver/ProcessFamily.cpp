#include "ProcessFamily.h"

#include "base/ExceptionCarrier.h"

#include <tlhelp32.h>

namespace testdriver {

ProcessFamily::ProcessFamily(DWORD rootId) : m_rootId(rootId) { m_ids.insert(rootId); }

void ProcessFamily::Refresh()
{
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return;
    std::vector<PROCESSENTRY32> entries;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32First(snapshot.get(), &entry); ok; ok = Process32Next(snapshot.get(), &entry))
        entries.push_back(entry);
    // Grandchildren may be listed before their parents.
    for (bool grown = true; grown;) {
        grown = false;
        for (const PROCESSENTRY32& e : entries) {
            if (e.th32ProcessID != 0 && !Contains(e.th32ProcessID) && Contains(e.th32ParentProcessID)) {
                m_ids.insert(e.th32ProcessID);
                grown = true;
            }
        }
    }
}

void ProcessFamily::TerminateAll(UINT exitCode) const
{
    for (DWORD id : m_ids) {
        if (id == m_rootId)
            continue;
        UniqueKernelObject process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
        if (process)
            TerminateProcess(process.get(), exitCode);
    }
    UniqueKernelObject root(OpenProcess(PROCESS_TERMINATE, FALSE, m_rootId));
    if (root)
        TerminateProcess(root.get(), exitCode);
}

namespace {

struct WindowCollector {
    const ProcessFamily* family;
    std::vector<HWND> windows;
    ExceptionCarrier carrier;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) noexcept
{
    WindowCollector& collector = *reinterpret_cast<WindowCollector*>(param);
    return collector.carrier.Guard(FALSE, [&] {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        if (collector.family->Contains(processId) && IsWindowVisible(window))
            collector.windows.push_back(window);
        return TRUE;
    });
}

}  // namespace

std::vector<HWND> VisibleWindowsOf(const ProcessFamily& family)
{
    WindowCollector collector{&family, {}, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&collector));
    collector.carrier.RethrowCaught();
    return collector.windows;
}

}  // namespace testdriver
