// Imports one function from each DLL that the planting tests put beside a program, the usual
// way: the loader maps them all before the first line runs, so whether a planted copy leaves its
// marker shows whether the loader of the run prefers the program's folder. Calls none of them.
#include <windows.h>

#include <commctrl.h>
#include <imm.h>
#include <setupapi.h>
#include <shlwapi.h>
#include <uxtheme.h>

namespace {
template <typename Fn>
void* Address(Fn* function)
{
    return reinterpret_cast<void*>(function);
}

void* const volatile kImported[] = {
    Address(&InitCommonControls), Address(&SetupCloseInfFile), Address(&GetFileVersionInfoSizeA),
    Address(&PathFileExistsA),    Address(&ImmGetContext),     Address(&IsThemeActive),
};
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int bound = 0;
    for (void* function : kImported)
        bound += function != nullptr;
    return bound == static_cast<int>(sizeof kImported / sizeof kImported[0]) ? 0 : 1;
}
