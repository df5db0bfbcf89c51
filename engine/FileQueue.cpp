#include "engine/InstallError.h"
#include "engine/Installer.h"

namespace {
const UINT kProgressMessage = WM_USER; // the default callback's own progress message (0x400)
}

void Installer::PrepareInstallation()
{
    FreeDiskSpaceList();
    if (m_pQueue)
        CloseQueue();
    m_pQueue.reset(new FileQueueRecord());

    m_pQueue->hQueue.reset(SetupOpenFileQueue());
    if (!m_pQueue->hQueue) {
        DWORD error = GetLastError();
        m_log.Printf("Can't open the file queue, error %lu\n", static_cast<unsigned long>(error));
        RaiseError(error);
    }

    if (m_bSilent && !m_bShowProgress) {
        // -1 as the alternate progress window: no progress dialog at all.
        m_pQueue->pDefaultContext.reset(SetupInitDefaultQueueCallbackEx(
            m_hWnd, reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), kProgressMessage, 0, nullptr));
    } else {
        m_pQueue->pDefaultContext.reset(SetupInitDefaultQueueCallback(m_hWnd));
    }
    if (!m_pQueue->pDefaultContext) {
        DWORD error = GetLastError();
        m_log.Printf("Can't initialise the default queue callback, error %lu\n", static_cast<unsigned long>(error));
        RaiseError(error);
    }

    // Read once here, so that no copy has to walk the section.
    m_pQueue->systemFiles.Load(Handle(), "Copy.files.System");
}

void Installer::CloseQueue()
{
    // The record's owners end the callback's context, then close the queue.
    m_pQueue.reset();
}
