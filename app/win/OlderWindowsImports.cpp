// The static C++ runtime (its threading and unwinding support) calls a few kernel functions that
// Windows 98, NT 4.0, 2000 or XP do not export. Defining their import slots here makes the
// program bind them when the system has them and use a close substitute when it has not, so
// that setup.exe loads on every Windows it supports.
#include <windows.h>

#if defined(__i386__)

namespace {
FARPROC KernelFunction(const char* name) { return GetProcAddress(GetModuleHandleA("kernel32.dll"), name); }

template <typename Fn>
Fn Bound(const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(KernelFunction(name)));
}

ULONGLONG WINAPI TickCount64()
{
    using Fn = ULONGLONG(WINAPI*)();
    static Fn system = Bound<Fn>("GetTickCount64");
    if (system)
        return system();
    // Widens the 32-bit count; good for the runtime's timeouts, which are far shorter than 49 days.
    static DWORD last = 0, wraps = 0;
    DWORD now = GetTickCount();
    if (now < last)
        ++wraps;
    last = now;
    return (static_cast<ULONGLONG>(wraps) << 32) | now;
}

PVOID WINAPI AddVectoredHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler)
{
    using Fn = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
    static Fn system = Bound<Fn>("AddVectoredExceptionHandler");
    return system ? system(first, handler) : nullptr;
}

ULONG WINAPI RemoveVectoredHandler(PVOID handle)
{
    using Fn = ULONG(WINAPI*)(PVOID);
    static Fn system = Bound<Fn>("RemoveVectoredExceptionHandler");
    return system && handle ? system(handle) : 0;
}

BOOL WINAPI ModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module)
{
    using Fn = BOOL(WINAPI*)(DWORD, LPCWSTR, HMODULE*);
    static Fn system = Bound<Fn>("GetModuleHandleExW");
    if (system)
        return system(flags, name, module);
    if (!module)
        return FALSE;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        MEMORY_BASIC_INFORMATION info;
        if (!VirtualQuery(name, &info, sizeof info))
            return FALSE;
        *module = static_cast<HMODULE>(info.AllocationBase);
    } else {
        *module = GetModuleHandleW(name);
    }
    // Without the system function no reference is taken, which is what the runtime asks for
    // (it pins or releases nothing it loaded itself).
    return *module != nullptr;
}

BOOL WINAPI TryEnterSection(LPCRITICAL_SECTION section)
{
    using Fn = BOOL(WINAPI*)(LPCRITICAL_SECTION);
    static Fn system = Bound<Fn>("TryEnterCriticalSection");
    if (system)
        return system(section);
    EnterCriticalSection(section); // Windows 9x: waiting is the safe answer
    return TRUE;
}
} // namespace

extern "C" {
// The names are the import slots the linker would otherwise take from kernel32's import library.
__attribute__((used)) void* importGetTickCount64 __asm__("__imp__GetTickCount64@0") =
    reinterpret_cast<void*>(&TickCount64);
__attribute__((used)) void* importAddVectoredExceptionHandler __asm__("__imp__AddVectoredExceptionHandler@8") =
    reinterpret_cast<void*>(&AddVectoredHandler);
__attribute__((used)) void* importRemoveVectoredExceptionHandler __asm__("__imp__RemoveVectoredExceptionHandler@4") =
    reinterpret_cast<void*>(&RemoveVectoredHandler);
__attribute__((used)) void* importGetModuleHandleExW __asm__("__imp__GetModuleHandleExW@12") =
    reinterpret_cast<void*>(&ModuleHandleExW);
__attribute__((used)) void* importTryEnterCriticalSection __asm__("__imp__TryEnterCriticalSection@4") =
    reinterpret_cast<void*>(&TryEnterSection);
}

#endif
