#include "IconProbe.h"

#include "IconQuery.h"
#include "base/ModulePath.h"

namespace testdriver {
namespace {

const DWORD kAnswerWaitMs = 1000;

}  // namespace

IconProbe::IconProbe()
{
    const std::string folder = RunningProgramFolder();
    if (folder.empty())
        return;
    const std::string library = folder + "\\" + kIconHookLibrary;
    m_library.reset(LoadLibraryA(library.c_str()));
    if (!m_library)
        return;
    m_procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(GetProcAddress(m_library.get(), kIconHookProcedure)));
    m_query = RegisterWindowMessageA(kIconQueryMessage);
}

std::string IconProbe::Identify(HWND dialog, int iconControlId) const
{
    if (!m_procedure || !m_query)
        return "unknown";
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    UniqueHook hook(SetWindowsHookExA(WH_GETMESSAGE, m_procedure, m_library.get(), thread));
    if (!hook || !PostMessageA(dialog, m_query, static_cast<WPARAM>(iconControlId), 0))
        return "unknown";
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kAnswerWaitMs) {
        if (HANDLE kind = GetPropA(dialog, kIconKindProperty)) {
            RemovePropA(dialog, kIconKindProperty);
            return IconKindName(static_cast<int>(reinterpret_cast<INT_PTR>(kind)));
        }
        Sleep(10);
    }
    return "unknown";
}

}  // namespace testdriver
