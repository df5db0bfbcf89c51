#pragma once
#include "UniqueHandle.h"

#include <windows.h>

#include <string>

namespace testdriver {

// Tells which standard icon a box of another process shows, through a hook in that process
// (testdriverhook.dll beside the driver). Without the library every answer is "unknown".
class IconProbe {
public:
    IconProbe();
    std::string Identify(HWND dialog, int iconControlId) const;

private:
    UniqueModule m_library;
    HOOKPROC m_procedure = nullptr;
    UINT m_query = 0;
};

}  // namespace testdriver
