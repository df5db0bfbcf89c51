#include "engine/Installer.h"

// Not written yet.
UINT CALLBACK Installer::QueueCallback(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR param2)
{
    return static_cast<Installer*>(context)->OnQueueNotification(notification, param1, param2);
}
UINT Installer::OnQueueNotification(UINT, UINT_PTR, UINT_PTR) { return FILEOP_ABORT; }
