#pragma once

#include <windows.h>

// Owns a windows hook; unhooks it when it goes out of scope.
class UniqueHook
{
public:
    explicit UniqueHook(HHOOK hHook = nullptr) : m_hHook(hHook) {}
    ~UniqueHook() { Reset(); }
    UniqueHook(const UniqueHook&) = delete;
    UniqueHook& operator=(const UniqueHook&) = delete;

    HHOOK Get() const { return m_hHook; }
    explicit operator bool() const { return m_hHook != nullptr; }
    void Reset(HHOOK hHook = nullptr)
    {
        if (m_hHook)
            UnhookWindowsHookEx(m_hHook);
        m_hHook = hHook;
    }

private:
    HHOOK m_hHook;
};
