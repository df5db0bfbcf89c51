#pragma once
#include <string>

// setup.exe imports statically only the DLLs that every Windows maps from its system folder;
// the others are delay-loaded, and their first use comes here: each is loaded from the system
// folder by its full path, never through the search order, whose first place is the folder
// that setup.exe was started from (the distribution, which anyone may have put a DLL into).
// A DLL or function that cannot be bound ends the run with a message rather than a crash.

// Called with the text of such a failure before the run ends (the caller logs and shows it);
// without one the text is shown in a plain message box.
using DelayLoadFailureReport = void (*)(const std::string& text);
void SetDelayLoadFailureReport(DelayLoadFailureReport report);
