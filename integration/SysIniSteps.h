#pragma once
#include <windows.h>

#include <string>

class StepContext;

// The components' scripts ask for driver lines of system.ini as values of this key: the name is
// the virtual device driver's path, the data "<driver DLL path>,<1 to add, else remove>".
extern const char kDriversIniRequestsKey[];

// One request's data split into the DLL path and whether to add.
struct DriversIniRequest {
    std::string strDllPath;
    bool bAdd = false;
};
DriversIniRequest ParseDriversIniRequest(const std::string& data);

namespace steps {
// Carries out every request once, then deletes the key. A request that fails leaves system.ini as
// it was before the run and the others are still tried; the step itself never fails. A failed
// run afterwards puts system.ini back as it was.
DWORD UpdateDriversIni(StepContext& context);
} // namespace steps
