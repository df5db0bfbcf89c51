#pragma once
#include <windows.h>

// Owners of the handles the store opens, so that no way out of an operation leaks one.

// A COM interface pointer released when it ends.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    // For the out parameter of a call; releases what was held.
    T** Put() {
        Reset();
        return &m_p;
    }
    void Reset() {
        if (m_p) {
            m_p->Release();
            m_p = nullptr;
        }
    }

private:
    T* m_p = nullptr;
};

class UniqueFileHandle {
public:
    explicit UniqueFileHandle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~UniqueFileHandle() { Close(); }
    UniqueFileHandle(const UniqueFileHandle&) = delete;
    UniqueFileHandle& operator=(const UniqueFileHandle&) = delete;

    HANDLE Get() const { return m_h; }
    bool IsValid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    // Closes now and reports whether the close succeeded (a written file's last chance to fail).
    bool Close() {
        bool ok = true;
        if (IsValid()) ok = CloseHandle(m_h) != FALSE;
        m_h = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE m_h;
};
