#pragma once
#include "base/Handles.h"

#include <windows.h>

// Owners of the handles the store opens, so that no way out of an operation leaks one; files are
// owned by the program's UniqueFile.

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
