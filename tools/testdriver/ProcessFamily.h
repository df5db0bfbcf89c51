#pragma once
#include "UniqueHandle.h"

#include <windows.h>

#include <set>
#include <vector>

namespace testdriver {

// The started program and every process it started since, as far as they can be seen:
// an administrator sees the boxes of the helpers setup runs, so the driver answers them too.
class ProcessFamily {
public:
    explicit ProcessFamily(DWORD rootId);

    // Adds the processes started by members since the last call.
    void Refresh();
    bool Contains(DWORD processId) const { return m_ids.count(processId) != 0; }
    // Ends every member still running; the root last so that it cannot start new ones.
    void TerminateAll(UINT exitCode) const;

private:
    DWORD m_rootId;
    std::set<DWORD> m_ids;
};

// The visible top-level windows of the family, in Z order.
std::vector<HWND> VisibleWindowsOf(const ProcessFamily& family);

}  // namespace testdriver
