#include "base/Prompt.h"
#include "app/SetupApp.h"
#include "app/win/DelayLoadBinding.h"

namespace {
CSetupApp* g_app = nullptr;

// A system DLL that cannot be bound ends the run: the run's log and the user hear why.
void ReportUnboundSystemDll(const std::string& text)
{
    if (g_app)
        g_app->GetInstaller().m_log.Write(text).EndLine();
    AskRun(text, MB_OK, MB_ICONERROR);
}
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // The DLL search was restricted before the first constructor ran (DelayLoadBinding.cpp).
    SetDelayLoadFailureReport(ReportUnboundSystemDll);
    CSetupApp app;
    g_app = &app;
    int code = app.Main();
    g_app = nullptr;
    return code;
}
