#include "app/SetupApp.h"
#include "app/SystemLibrary.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    RestrictDllSearchToSystemFolder();
    CSetupApp app;
    return app.Main();
}
