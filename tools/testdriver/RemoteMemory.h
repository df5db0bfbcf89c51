#pragma once
#include "UniqueHandle.h"

#include <windows.h>

#include <cstddef>

namespace testdriver {

// The process behind a window, opened for reading and writing its memory: list and tree views
// take their item structures by address, so the driver builds them inside that process.
class TargetProcess {
public:
    explicit TargetProcess(HWND window);

    // False when the process cannot be opened, or holds 64-bit addresses a 32-bit driver cannot reach.
    bool Reachable() const { return static_cast<bool>(m_hProcess) && m_bReachable; }
    bool Uses32BitPointers() const { return m_b32BitPointers; }
    HANDLE Handle() const { return m_hProcess.get(); }

private:
    UniqueKernelObject m_hProcess;
    bool m_bReachable = false;
    bool m_b32BitPointers = sizeof(void*) == 4;
};

// A block of memory inside another process, freed again when the owner ends.
class RemoteMemory {
public:
    RemoteMemory(const TargetProcess& process, size_t size);
    ~RemoteMemory();
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    explicit operator bool() const { return m_pAddress != nullptr; }
    // The block's address as the other process sees it, plus `offset`.
    ULONG_PTR Address(size_t offset = 0) const { return reinterpret_cast<ULONG_PTR>(m_pAddress) + offset; }
    bool Write(size_t offset, const void* data, size_t size) const;
    bool Read(size_t offset, void* data, size_t size) const;

private:
    HANDLE m_hProcess = nullptr; // owned by the TargetProcess, which outlives the block
    void* m_pAddress = nullptr;
    size_t m_nSize = 0;
};

} // namespace testdriver
