/*
 * Decides whether a run may go ahead, from account rights, running programs and locked files, and
 * tells whether a component forbids a restart. CheckMutexAll and CheckLockedFilesAll walk the
 * components and hand the list lines to their line check through CheckRepeatedLines. The line
 * checks read fields of the component's current line, so FindLine or NextLine must have placed it
 * first. False from a line check means an unreadable line or a user who gave up, and it ends the
 * walk at once.
 */
#include "engine/PreflightChecks.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/Installer.h"
#include "base/TerminalServices.h"
#include "resources/resource.h"

const char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

bool HasAdministratorRights(bool isNT)
{
    // Windows 9x has no service control manager to ask, so the answer is yes without a test.
    if (!isNT)
        return true;
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    return static_cast<bool>(manager);
}

bool CanWriteSharedDllKey()
{
    // Creating instead of opening lets a machine without the key pass too; the key then exists
    // afterwards, still empty.
    UniqueRegKey key;
    DWORD disposition = 0;
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.put(),
                           &disposition) == ERROR_SUCCESS;
}

namespace {
// ReadCheckLine gets bare pointers and passes this limit on, so both buffers given to it must have
// this size.
const DWORD kCheckFieldSize = 200;

void ReportFieldError(Installer& installer, Component& component)
{
    installer.m_log.Write(component.FieldError()).EndLine();
    component.ShowFieldError();
}

// Message 126 about a running program; true when the user wants to try again.
bool AskToCloseProgram(Installer& installer, const char* program)
{
    std::string text = FormatResourceString(IDS_APPLICATION_RUNNING, program, program);
    installer.m_log.Write(text).EndLine();
    return AskRun(text, MB_RETRYCANCEL, MB_ICONINFORMATION, 0, IDS_APPLICATION_RUNNING) == IDRETRY;
}
} // namespace

bool Installer::BroadcastCloseMessage(Component& component)
{
    std::string messageName = component.GetString(1, "");
    // Field 1 is optional: without a message name nothing is sent and the check goes on.
    if (messageName.empty())
        return true;
    UINT message = RegisterWindowMessageA(messageName.c_str());
    if (!message) {
        ReportFieldError(*this, component);
        return false;
    }
    // Lets a running program close itself.
    PostMessageA(HWND_BROADCAST, message, 0, 0);
    // A posted message is not waited for, so the program may still be running when the test
    // follows. The Retry loop of the line checks covers that.
    return true;
}

bool Installer::ReadCheckLine(Component& component, char* subject, char* program)
{
    if (!BroadcastCloseMessage(component))
        return false;
    if (!component.GetStringInto(subject, kCheckFieldSize, 2)) {
        ReportFieldError(*this, component);
        return false;
    }
    // Field 2, the mutex or file, is required; the program name in field 3 is only for the
    // question and may be missing.
    if (!component.GetStringInto(program, kCheckFieldSize, 3))
        program[0] = 0;
    return true;
}

bool Installer::CheckRepeatedLines(Component& component, const char* key, bool (Installer::*check)(Component&))
{
    if (!component.FindLine("Settings", key))
        return true;
    m_log.Write("\"").Write(component.FileName()).Write("\" from [").Write("Settings").Write("]").Write(key).EndLine();
    // Every line after the first keyed one belongs to the list, whatever its key.
    do {
        if (!(this->*check)(component))
            return false;
    } while (component.NextLine());
    return true;
}

bool Installer::CheckMutexLine(Component& component)
{
    char mutexName[kCheckFieldSize], program[kCheckFieldSize];
    if (!ReadCheckLine(component, mutexName, program))
        return false;
    std::string name = mutexName;
    // A plain mutex name is seen only inside its own session. With 1 in field 4 under Terminal
    // Services, "Editor" becomes "Global\Editor" and is found in other sessions too.
    if (component.GetInt(4, 0) == 1 && IsTerminalServices(m_osVersion))
        name = "Global\\" + name;
    m_log.Printf("Checking mutex = \"%s\"\t", name.c_str());

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    for (;;) {
        UniqueHandle mutex(CreateMutexA(&inheritable, TRUE, name.c_str()));
        if (!mutex || GetLastError() != ERROR_ALREADY_EXISTS)
            return true; // free, or cannot be probed: the line passes
        // Our own handle must go before the question. It would keep the mutex alive after the
        // program has closed, and each retry would find it again.
        mutex.reset();
        if (!AskToCloseProgram(*this, program))
            return false;
    }
}

bool Installer::CheckLockedFileLine(Component& component)
{
    char file[kCheckFieldSize], program[kCheckFieldSize];
    if (!ReadCheckLine(component, file, program))
        return false;
    m_log.Printf("Checking file = \"%s\"\t", file);
    std::string path = ComponentFolderPath(component) + "\\" + file;
    for (;;) {
        // Share mode 0 asks for sole use, so a handle another program holds makes this fail with
        // ERROR_SHARING_VIOLATION.
        UniqueFile handle(
            CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // Open, missing or otherwise unreadable: nothing holds it.
        if (handle || GetLastError() != ERROR_SHARING_VIOLATION)
            return true;
        if (!AskToCloseProgram(*this, program))
            return false;
    }
}

bool Installer::CheckMutexAll()
{
    for (Component* component : m_components)
        if (!CheckRepeatedLines(*component, "CheckMutex", &Installer::CheckMutexLine))
            return false;
    return true;
}

bool Installer::CheckLockedFilesAll()
{
    // Before a first installation there are no installed files a program could hold.
    if (!m_bProductFound)
        return true;
    for (Component* component : m_components)
        if (!CheckRepeatedLines(*component, "CheckLockedFile", &Installer::CheckLockedFileLine))
            return false;
    return true;
}

bool Installer::IsRebootProhibited()
{
    for (auto it = m_components.rbegin(); it != m_components.rend(); ++it) {
        Component* component = *it;
        // One component to install with a nonzero value is enough; those not being installed have
        // no say.
        if (component->IsToInstall() && component->GetSettingInt("Settings", "RebootProhibited", 1, 0) != 0)
            return true;
    }
    return false;
}
