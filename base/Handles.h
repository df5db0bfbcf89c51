#pragma once
#include <windows.h>
#include <commctrl.h>
#include <setupapi.h>
#include <winsvc.h>

#include <utility>

// Small owners for Win32 handles: each closes its handle on every way out of a scope.
template <typename T, typename Traits>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(T value) : m_value(value) {}
    ~UniqueResource() { reset(); }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : m_value(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    T get() const { return m_value; }
    explicit operator bool() const { return Traits::IsValid(m_value); }
    T* put()
    {
        reset();
        return &m_value;
    }
    T release() { return std::exchange(m_value, Traits::Invalid()); }
    // Keeps the thread's last error: the caller may be about to read the one that made it give up.
    void reset(T value = Traits::Invalid())
    {
        if (Traits::IsValid(m_value)) {
            const DWORD error = GetLastError();
            Traits::Close(m_value);
            SetLastError(error);
        }
        m_value = value;
    }

private:
    T m_value = Traits::Invalid();
};

struct KernelHandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct FileHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { FindClose(h); }
};
struct RegKeyTraits {
    static HKEY Invalid() { return nullptr; }
    static bool IsValid(HKEY h) { return h != nullptr; }
    static void Close(HKEY h) { RegCloseKey(h); }
};
struct InfHandleTraits {
    static HINF Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HINF h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(HINF h) { SetupCloseInfFile(h); }
};
struct ServiceHandleTraits {
    static SC_HANDLE Invalid() { return nullptr; }
    static bool IsValid(SC_HANDLE h) { return h != nullptr; }
    static void Close(SC_HANDLE h) { CloseServiceHandle(h); }
};
struct HookTraits {
    static HHOOK Invalid() { return nullptr; }
    static bool IsValid(HHOOK h) { return h != nullptr; }
    static void Close(HHOOK h) { UnhookWindowsHookEx(h); }
};
struct FileQueueTraits {
    static HSPFILEQ Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HSPFILEQ h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(HSPFILEQ h) { SetupCloseFileQueue(h); }
};
struct QueueCallbackContextTraits {
    static PVOID Invalid() { return nullptr; }
    static bool IsValid(PVOID context) { return context != nullptr; }
    static void Close(PVOID context) { SetupTermDefaultQueueCallback(context); }
};
struct LibraryTraits {
    static HMODULE Invalid() { return nullptr; }
    static bool IsValid(HMODULE h) { return h != nullptr; }
    static void Close(HMODULE h) { FreeLibrary(h); }
};

// Fonts, bitmaps and the other objects DeleteObject frees.
template <typename T>
struct GdiObjectTraits {
    static T Invalid() { return nullptr; }
    static bool IsValid(T h) { return h != nullptr; }
    static void Close(T h) { DeleteObject(h); }
};

struct ImageListTraits {
    static HIMAGELIST Invalid() { return nullptr; }
    static bool IsValid(HIMAGELIST h) { return h != nullptr; }
    static void Close(HIMAGELIST h) { ImageList_Destroy(h); }
};

using UniqueHandle = UniqueResource<HANDLE, KernelHandleTraits>;
using UniqueFile = UniqueResource<HANDLE, FileHandleTraits>;
using UniqueFindHandle = UniqueResource<HANDLE, FindHandleTraits>;
using UniqueRegKey = UniqueResource<HKEY, RegKeyTraits>;
using UniqueInf = UniqueResource<HINF, InfHandleTraits>;
using UniqueServiceHandle = UniqueResource<SC_HANDLE, ServiceHandleTraits>;
using UniqueLibrary = UniqueResource<HMODULE, LibraryTraits>;
using UniqueHook = UniqueResource<HHOOK, HookTraits>;
using UniqueFileQueue = UniqueResource<HSPFILEQ, FileQueueTraits>;
using UniqueQueueCallbackContext = UniqueResource<PVOID, QueueCallbackContextTraits>;
using UniqueFont = UniqueResource<HFONT, GdiObjectTraits<HFONT>>;
using UniqueBitmap = UniqueResource<HBITMAP, GdiObjectTraits<HBITMAP>>;
using UniqueImageList = UniqueResource<HIMAGELIST, ImageListTraits>;

// Both handles CreateProcess hands back. The thread handle is seldom wanted: closeThread() lets it go early.
class UniqueProcessInformation {
public:
    UniqueProcessInformation() = default;
    ~UniqueProcessInformation() { reset(); }
    UniqueProcessInformation(const UniqueProcessInformation&) = delete;
    UniqueProcessInformation& operator=(const UniqueProcessInformation&) = delete;
    UniqueProcessInformation(UniqueProcessInformation&& other) noexcept
        : m_hProcess(std::move(other.m_hProcess)), m_hThread(std::move(other.m_hThread)),
          m_dwProcessId(std::exchange(other.m_dwProcessId, 0)), m_dwThreadId(std::exchange(other.m_dwThreadId, 0))
    {
    }
    UniqueProcessInformation& operator=(UniqueProcessInformation&& other) noexcept
    {
        if (this != &other) {
            m_hProcess = std::move(other.m_hProcess);
            m_hThread = std::move(other.m_hThread);
            m_dwProcessId = std::exchange(other.m_dwProcessId, 0);
            m_dwThreadId = std::exchange(other.m_dwThreadId, 0);
        }
        return *this;
    }

    // Takes over what CreateProcess filled in.
    explicit UniqueProcessInformation(const PROCESS_INFORMATION& info)
        : m_hProcess(info.hProcess), m_hThread(info.hThread), m_dwProcessId(info.dwProcessId),
          m_dwThreadId(info.dwThreadId)
    {
    }

    HANDLE process() const { return m_hProcess.get(); }
    HANDLE thread() const { return m_hThread.get(); }
    DWORD processId() const { return m_dwProcessId; }
    DWORD threadId() const { return m_dwThreadId; }
    explicit operator bool() const { return static_cast<bool>(m_hProcess); }

    void closeThread() { m_hThread.reset(); }
    UniqueHandle releaseProcess()
    {
        m_hThread.reset();
        m_dwProcessId = m_dwThreadId = 0;
        return std::move(m_hProcess);
    }
    void reset()
    {
        m_hThread.reset();
        m_hProcess.reset();
        m_dwProcessId = m_dwThreadId = 0;
    }

private:
    UniqueHandle m_hProcess;
    UniqueHandle m_hThread;
    DWORD m_dwProcessId = 0;
    DWORD m_dwThreadId = 0;
};

// CreateProcessA with its result owned at once: the handles cannot leak on any way out.
inline bool CreateOwnedProcess(LPCSTR application, LPSTR commandLine, BOOL inheritHandles, DWORD creationFlags,
                               LPCSTR currentFolder, STARTUPINFOA& startup, UniqueProcessInformation& owner)
{
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(application, commandLine, nullptr, nullptr, inheritHandles, creationFlags, nullptr,
                        currentFolder, &startup, &info))
        return false;
    owner = UniqueProcessInformation(info);
    return true;
}

// Closes a written file at once and says whether that worked: a write's last chance to fail.
inline bool CloseWrittenFile(UniqueFile& file)
{
    HANDLE handle = file.release();
    return !FileHandleTraits::IsValid(handle) || CloseHandle(handle) != FALSE;
}
