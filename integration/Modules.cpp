/*
 * Holds the fixed facts about the product's modules and the means to run them: which program,
 * platform and switches belong to a tag, and which folder a program runs from. A script field
 * becomes a ModuleTag, the tag gives a program name and a switch, and ModuleCommandLine joins them
 * into the text that RunModule starts. Nothing is kept between calls.
 */
#include "integration/Modules.h"

#include "base/Handles.h"
#include "base/SystemLibrary.h"

#include <vector>

namespace productmodules {

ModuleTag ModuleTagOf(const std::string& field)
{
    if (field == "HALDENLN")
        return ModuleTag::kHaldenLn;
    if (field == "LOGNEST")
        return ModuleTag::kLogNest;
    if (field == "KESTRELSRV")
        return ModuleTag::kKestrelSrv;
    return ModuleTag::kNone;
}

const char* ModuleProgram(ModuleTag tag)
{
    switch (tag) {
    case ModuleTag::kHaldenLn:
        return "haldenln.exe";
    case ModuleTag::kLogNest:
        return "lognest.exe";
    case ModuleTag::kKestrelSrv:
        return "KestrelSrv.exe";
    case ModuleTag::kNone:
        break;
    }
    return "";
}

bool RunsOnPlatform(ModuleTag tag, bool nt)
{
    if (tag == ModuleTag::kNone)
        return false;
    // On 9x only KestrelSrv.exe passes; a field that names no module was refused above on either
    // platform.
    return nt || tag == ModuleTag::kKestrelSrv;
}

const char* ModuleSwitch(ModuleTag tag, bool install)
{
    switch (tag) {
    case ModuleTag::kHaldenLn:
        return install ? " /i" : " /u";
    case ModuleTag::kLogNest:
        return install ? "  /i" : "  /u";
    case ModuleTag::kKestrelSrv:
        return install ? " -regserver" : " -unregserver";
    case ModuleTag::kNone:
        break;
    }
    return "";
}

std::string ModuleCommandLine(const std::string& programPath, const char* switchText)
{
    // The switch brings its own leading blank, so nothing is added here: "C:\Apps\KestrelSrv.exe"
    // in its quotes is followed directly by " -regserver".
    return "\"" + programPath + "\"" + switchText;
}

std::string WithClosingBackslash(const std::string& windowsFolder)
{
    // "C:\WINDOWS" becomes "C:\WINDOWS\", while a root such as "C:\" has only three characters and
    // already ends in one.
    if (windowsFolder.size() > 3 && windowsFolder.back() != '\\')
        return windowsFolder + "\\";
    return windowsFolder;
}

// The closing backslash counts: a folder of 49 characters makes a text of 50 and stays, one of 50
// makes 51 and is sent to the companion folder.
bool NeedsCompanionFolder(const std::string& windowsFolderText) { return windowsFolderText.size() > 50; }

std::string CompanionFolderOn(const std::string& componentFolder)
{
    // "D:\Apps\Logon" gives "D:\HaldenLogon". A path without a drive letter, such as a network
    // path, gives "\HaldenLogon", on the current drive.
    return componentFolder.substr(0, componentFolder.size() >= 2 && componentFolder[1] == ':' ? 2 : 0) + "\\" +
           kCompanionFolder;
}

std::string WindowsFolderText()
{
    const std::string folder = WindowsFolder();
    return folder.empty() ? folder : WithClosingBackslash(folder);
}

DWORD RunModule(const std::string& commandLine, DWORD& exitCode)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // CreateProcess takes a writable, null-ended command line, so the constant text is copied
    // first.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    UniqueProcessInformation process;
    if (!CreateOwnedProcess(nullptr, line.data(), FALSE, NORMAL_PRIORITY_CLASS, nullptr, startup, process))
        return GetLastError();
    process.closeThread();
    WaitForSingleObject(process.process(), INFINITE);
    exitCode = 0;
    // A failure here is returned as an error too, so `exitCode` counts only when the result is 0.
    if (!GetExitCodeProcess(process.process(), &exitCode))
        return GetLastError();
    return 0;
}

} // namespace productmodules
