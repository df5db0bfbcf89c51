#pragma once
#include <windows.h>

#include <string>

class SetupLog;

// The product's own programs that register themselves at installation and unregister
// themselves at removal, named by field 5 of the lines of a component's "ExecuteModule".
namespace productmodules {

const char kSection[] = "ExecuteModule";
const char kCompanionFolder[] = "HaldenLogon";

enum class ModuleTag { kNone, kHaldenLn, kLogNest, kKestrelSrv };

// Compared exactly, with case; anything else is no module of ours.
ModuleTag ModuleTagOf(const std::string& field);
const char* ModuleProgram(ModuleTag tag);
// The logon modules have no place on 9x.
bool RunsOnPlatform(ModuleTag tag, bool nt);
// The switch of an installation or a removal, with the blanks that go before it.
const char* ModuleSwitch(ModuleTag tag, bool install);

// The program's full path quoted, so that blanks in a folder cannot change what is started.
std::string ModuleCommandLine(const std::string& programPath, const char* switchText);

// The Windows folder as a text with the backslash that ends it (one more past "C:\" only).
std::string WithClosingBackslash(const std::string& windowsFolder);
// Where lognest.exe runs from: a Windows folder too long for it (over 50 characters) sends it
// to the companion folder on the drive of the component's folder.
bool NeedsCompanionFolder(const std::string& windowsFolderText);
std::string CompanionFolderOn(const std::string& componentFolder);

// The Windows folder of the machine (the system's own under Terminal Services), backslash-ended.
std::string WindowsFolderText();

// Starts a command line and waits for its end without limit: 0 and its exit code, else the
// error that kept it from starting.
DWORD RunModule(const std::string& commandLine, DWORD& exitCode);

} // namespace productmodules
