#include "RemoteMemory.h"

namespace testdriver {

TargetProcess::TargetProcess(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    m_hProcess.reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                                 FALSE, processId));
    if (!m_hProcess)
        return;
    BOOL bTargetWow64 = FALSE;
    BOOL bOwnWow64 = FALSE;
    IsWow64Process(m_hProcess.get(), &bTargetWow64);
    IsWow64Process(GetCurrentProcess(), &bOwnWow64);
    if (sizeof(void*) == 8) {
        m_b32BitPointers = bTargetWow64 != FALSE;
        m_bReachable = true;
    } else {
        // A 32-bit driver on a 64-bit system reaches only other 32-bit processes.
        m_bReachable = !bOwnWow64 || bTargetWow64;
    }
}

RemoteMemory::RemoteMemory(const TargetProcess& process, size_t size) : m_hProcess(process.Handle()), m_nSize(size)
{
    if (process.Reachable())
        m_pAddress = VirtualAllocEx(m_hProcess, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteMemory::~RemoteMemory()
{
    if (m_pAddress)
        VirtualFreeEx(m_hProcess, m_pAddress, 0, MEM_RELEASE);
}

bool RemoteMemory::Write(size_t offset, const void* data, size_t size) const
{
    SIZE_T written = 0;
    return m_pAddress && offset + size <= m_nSize &&
           WriteProcessMemory(m_hProcess, static_cast<char*>(m_pAddress) + offset, data, size, &written) &&
           written == size;
}

bool RemoteMemory::Read(size_t offset, void* data, size_t size) const
{
    SIZE_T got = 0;
    return m_pAddress && offset + size <= m_nSize &&
           ReadProcessMemory(m_hProcess, static_cast<char*>(m_pAddress) + offset, data, size, &got) && got == size;
}

} // namespace testdriver
