#include "engine/Installer.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/InstallError.h"
#include "engine/PreservedFiles.h"
#include "engine/RunUndo.h"
#include "base/RunAndWait.h"
#include "keystore/KeyStore.h"
#include "resources/resource.h"

#include <cstdio>

namespace {
const DWORD kCopyFlags = SP_COPY_NEWER | SP_COPY_IN_USE_NEEDS_REBOOT;
const UINT kInstallFlags = SPINST_INIFILES | SPINST_REGISTRY | SPINST_INI2REG;
const DWORD kResultUnknownFailure = 13;
const DWORD kResultNoTempFolder = 1632;
const DWORD kResultExtractorFailed = 1067;

bool SectionExists(HINF inf, const std::string& section)
{
    return SetupGetLineCountA(inf, section.c_str()) >= 0;
}

} // namespace


void Installer::CreateDestinationFolders()
{
    bool existed = GetFileAttributesA(m_strDestinationPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    NoteFoldersOf(m_strDestinationPath);
    for (const std::string& level : FolderLevels(m_strDestinationPath))
        CreateDirectoryA(level.c_str(), nullptr);
    // Without the destination page nobody else notes that this run made the folder, and a
    // failed first installation must not leave it behind.
    if (!existed && GetFileAttributesA(m_strDestinationPath.c_str()) != INVALID_FILE_ATTRIBUTES)
        m_bDestinationCreated = true;
}

bool Installer::HasComponentsToInstall() const
{
    for (const Component* component : m_components)
        if (component->IsToInstall())
            return true;
    return false;
}

DWORD Installer::ExtractDistribution()
{
    if (m_nSetupType != kSetupAddRemove || m_strExtractorPath.empty() || !HasComponentsToInstall())
        return 0;
    if (!m_extractFolder.Create("stt")) {
        m_log.Write("Cannot create temp directory!\n");
        return kResultNoTempFolder;
    }
    // The record keeps where the product really comes from, not this run's temporary folder.
    if (m_strRecordSourcePath.empty())
        m_strRecordSourcePath = m_strSourcePath;
    m_strSourcePath = m_extractFolder.Path();
    for (;;) {
        std::string command = m_strExtractorPath + " -x:\"" + m_strSourcePath + "\"";
        m_log.Printf("Try to run \"%s\"\n", command.c_str());
        DWORD exitCode = 0;
        if (RunAndWait(command, true, &exitCode)) {
            m_log.Printf("Success, return value = %d", static_cast<int>(exitCode)).EndLine();
            return exitCode == 0 ? kResultExtractorFailed : 0;
        }
        const DWORD runError = GetLastError();
        std::string failed = m_strExtractorPath;
        m_log.Printf("Can't run \"%s\" (error %lu)\n", failed.c_str(), static_cast<unsigned long>(runError));
        std::string folder = FolderOfPath(failed);
        std::string file = failed.substr(folder.empty() ? 0 : folder.size() + 1);
        // The system's disk prompt asks the question itself; an unattended run answers Cancel.
        std::string chosen;
        UINT diskPrompt = DPROMPT_CANCEL;
        PromptQuestion question;
        question.strText = "Insert disk";
        question.nButtons = MB_OKCANCEL;
        question.nDefault = IDCANCEL;
        question.showSystemDialog = [&]() {
            char path[MAX_PATH] = "";
            DWORD required = 0;
            diskPrompt = SetupPromptForDiskA(m_hWnd, "Insert disk", nullptr, folder.c_str(), file.c_str(), nullptr,
                                             IDF_CHECKFIRST, path, MAX_PATH, &required);
            if (diskPrompt == DPROMPT_SUCCESS)
                chosen = path;
            return diskPrompt == DPROMPT_SUCCESS ? IDOK : diskPrompt == DPROMPT_CANCEL ? IDCANCEL : 0;
        };
        if (RunPrompt().Ask(question) == IDOK && diskPrompt == DPROMPT_SUCCESS) {
            m_strExtractorPath = chosen + "\\" + file;
            // The prompt finds the file where it already was: it is there but cannot run.
            if (lstrcmpiA(m_strExtractorPath.c_str(), failed.c_str()) == 0)
                return ERROR_CANCELLED;
            continue;
        }
        if (diskPrompt != DPROMPT_SUCCESS && diskPrompt != DPROMPT_CANCEL)
            m_log.Printf("SetupPromptForDisk returned unknown code (%d)\n", static_cast<int>(diskPrompt));
        return ERROR_CANCELLED;
    }
}

void Installer::AdjustStatesForOperation()
{
    if (m_nSetupType == kSetupReinstall) {
        for (Component* component : m_components) {
            if (component->IsInstalled()) {
                component->SetSelected(true, false);
                component->SetInstalled(false, false);
            } else {
                component->SetSelected(false, false);
            }
        }
    } else if (m_nSetupType == kSetupRemoveAll) {
        for (Component* component : m_components)
            component->SetSelected(false, false);
    }
}

void Installer::LogRunHeader()
{
    if (!m_bMaintenance)
        m_log.Write("Beginning installation at ").TimeStamp().EndLine().EndLine();
    else
        m_log.Write("\nBeginning maintenance installation at ").TimeStamp().EndLine().EndLine();
    const char* type = SetupTypeText();
    m_log.Write("Installation type is ").Write(type ? type : "").EndLine();
    m_log.Write("SourcePath      = \"").Write(m_strSourcePath).Write("\"").EndLine();
    m_log.Write("ExtractorPath   = \"").Write(m_strExtractorPath).Write("\"").EndLine();
    m_log.Write("DestinationPath = \"").Write(m_strDestinationPath).Write("\"").EndLine();
}

void Installer::InstallFiles(Component& component)
{
    if (!component.IsToInstall() && !component.IsToRemove())
        return;
    LogIndent indent(m_log);
    bool install = component.IsToInstall();
    m_log.Write(install ? "+ Add " : "- Remove ").Write(component.FileName()).EndLine();
    SetComponentDirectoryIds(component);
    std::string base = install ? "DefaultInstall" : "DefaultUninstall";
    for (const std::string& section : {base, base + m_strOsSuffix}) {
        m_log.Write("Install Files from inffile ").Write(component.FileName()).Write(": from [").Write(section)
            .Write("]").EndLine();
        if (!SectionExists(component.Handle(), section))
            continue; // nothing to queue
        if (!SetupInstallFilesFromInfSectionA(component.Handle(), nullptr, m_pQueue->hQueue, section.c_str(),
                                              m_strSourcePath.c_str(), kCopyFlags))
            RaiseLastError();
    }
}

void Installer::DoFilesInstallation()
{
    m_log.Write("Changes :\n");
    for (auto it = m_components.rbegin(); it != m_components.rend(); ++it)
        if (!(*it)->IsSelected())
            InstallFiles(**it);
    m_strInstalledComponents.clear();
    for (Component* component : m_components) {
        if (!component->IsSelected())
            continue;
        InstallFiles(*component);
        m_strInstalledComponents += "," + component->FileName();
    }
    m_strInstalledComponents += ",";
    m_log.EndLine();
    if (m_nSetupType == kSetupRemoveAll) {
        for (Component* component : m_components)
            SetupQueueDeleteA(m_pQueue->hQueue, m_strDestinationPath.c_str(), component->FileName().c_str());
        SetupQueueDeleteA(m_pQueue->hQueue, m_strDestinationPath.c_str(), "Setup.ini");
    }
}

void Installer::InstallRegistry(Component& component)
{
    if (!component.IsToInstall() && !component.IsToRemove())
        return;
    LogIndent indent(m_log);
    std::string base = component.IsToInstall() ? "DefaultInstall" : "DefaultUninstall";
    SetComponentDirectoryIds(component);
    for (const std::string& section : {base, base + m_strOsSuffix}) {
        m_log.Write(component.FileName()).Write(": InstallRegistry from [").Write(section).Write("]").EndLine();
        if (!SectionExists(component.Handle(), section))
            continue;
        if (!SetupInstallFromInfSectionA(m_hWnd, component.Handle(), section.c_str(), kInstallFlags, nullptr,
                                         nullptr, 0, nullptr, nullptr, nullptr, nullptr))
            RaiseLastError();
    }
}

void Installer::DoRegistryInstallation()
{
    for (auto it = m_components.rbegin(); it != m_components.rend(); ++it)
        if (!(*it)->IsSelected())
            InstallRegistry(**it);
    for (Component* component : m_components)
        if (component->IsSelected())
            InstallRegistry(*component);
}

void Installer::UpdateAtl()
{
    if (!m_bAtlUpdate)
        return;
    m_log.Write("ATL installed").EndLine();
    char system[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        m_log.Write("Failed to get systemdir. Error code ").WriteUnsigned(GetLastError()).EndLine();
        return;
    }
    std::string folder(system, n);
    std::string target = folder + "\\ATL.dll";
    if (m_bNT) {
        std::string fresh = folder + "\\ATLu.dll";
        m_log.Write("Replacing on reboot ").Write(fresh).EndLine();
        m_log.Write("to ").Write(target).EndLine();
        CopyFileA(fresh.c_str(), target.c_str(), FALSE);
        m_log.Write("Copy error ").WriteUnsigned(GetLastError()).EndLine();
        ScheduleRename(fresh, target.c_str());
        std::string ansi = folder + "\\ATLa.dll";
        m_log.Write("Deleting ").Write(ansi).EndLine();
        DeleteFileA(ansi.c_str());
        m_log.Write("Delete error ").WriteUnsigned(GetLastError()).EndLine();
    } else {
        std::string fresh = folder + "\\ATLa.dll";
        m_log.Write("Replacing on reboot ").Write(fresh).EndLine();
        m_log.Write("to ").Write(target).EndLine();
        char shortFresh[MAX_PATH] = "", shortTarget[MAX_PATH] = "";
        if (!GetShortPathNameA(fresh.c_str(), shortFresh, MAX_PATH))
            lstrcpynA(shortFresh, fresh.c_str(), MAX_PATH);
        if (!GetShortPathNameA(target.c_str(), shortTarget, MAX_PATH))
            lstrcpynA(shortTarget, target.c_str(), MAX_PATH);
        ScheduleRename(shortFresh, shortTarget);
        CopyFileA(fresh.c_str(), target.c_str(), FALSE);
        std::string unicode = folder + "\\ATLu.dll";
        m_log.Write("Deleting ").Write(unicode).EndLine();
        DeleteFileA(unicode.c_str());
    }

    std::string command = "\"" + folder + "\\RegSvr32.exe\" /s \"" + target + "\"";
    if (command.size() > MAX_PATH - 1)
        command.resize(MAX_PATH - 1);
    m_log.Printf("Executing %s\n", command.c_str());
    DWORD exitCode = 0;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                       &startup, &info)) {
        CloseHandle(info.hThread);
        WaitForSingleObject(info.hProcess, INFINITE);
        GetExitCodeProcess(info.hProcess, &exitCode);
        CloseHandle(info.hProcess);
        m_log.Printf("Exit code %d\n", static_cast<int>(exitCode));
    } else {
        exitCode = GetLastError();
        m_log.Printf("Error %d\n", static_cast<int>(exitCode));
    }
    if (exitCode != 0) {
        const char* runOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
        UniqueRegKey key;
        LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, runOnce, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                  nullptr, key.put(), nullptr);
        if (rc != ERROR_SUCCESS) {
            m_log.Printf("Can't create key %s, error %d\n", runOnce, static_cast<int>(rc));
            RaiseError(static_cast<DWORD>(rc));
        }
        rc = RegSetValueExA(key.get(), "AAAAAAAAAAAA", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>(command.size() + 1));
        if (rc != ERROR_SUCCESS) {
            m_log.Printf("Can't set key value, error %d\n", static_cast<int>(rc));
            RaiseError(static_cast<DWORD>(rc));
        }
    }
    m_bRebootNeeded = true;
}

void Installer::ExtractUserKeyFile()
{
    bool declared = FindLine("Settings", "StoreHouse");
    std::string keyText = declared ? GetString(1, "") : "";
    KeyStore store(KeyStore::StoreFilePath(m_nSourceKind, m_strExtractorPath, m_strSourcePath), declared, keyText,
                   &m_log);
    if (DWORD error = store.ExtractUserKey({m_strUserId, m_strKeyFile}, m_strDestinationPath))
        RaiseError(error);
}

DWORD Installer::RunGuardedSteps()
{
    try {
        m_log.Write("PrepareInstallation").EndLine();
        PrepareInstallation();
        m_log.Write("DoFilesInstallation").EndLine();
        DoFilesInstallation();
        m_log.Write("CopySetupFiles").EndLine();
        CopySetupFiles();
        m_log.Write("Commiting all operations").EndLine();
        if (!SetupCommitFileQueueA(m_hWnd, m_pQueue->hQueue, QueueCallback, this))
            RaiseLastError();
        UpdateAtl();
        ExtractUserKeyFile();
        RemoveComponentFolders();
        m_log.Write("DoRegistryInstallation").EndLine();
        DoRegistryInstallation();
        return 0;
    } catch (const InstallError& error) {
        char text[1024];
        InfFile::ErrorText(error.code, text, sizeof text);
        m_log.Write("ERROR : Error occured, installation breaked.\n");
        m_log.Printf("ERROR CODE = %lX\n", static_cast<unsigned long>(error.code));
        m_log.Printf("ERROR STRING = %s\n", text);
        DismissInstallation(false);
        // A failure must never come back as success.
        return error.code ? error.code : kResultUnknownFailure;
    } catch (...) {
        m_log.Write("ERROR : Unknown error occuped, installation breaked.\n");
        DismissInstallation(false);
        return kResultUnknownFailure;
    }
}

void Installer::DecideRestart()
{
    if (!m_bRebootNeeded && m_pQueue) {
        INT flags = SetupPromptReboot(m_pQueue->hQueue, m_hWnd, TRUE);
        if (flags != -1 && (flags & (SPFILEQ_FILE_IN_USE | SPFILEQ_REBOOT_RECOMMENDED)))
            m_bRebootNeeded = true;
    }
    if (IsRebootProhibited())
        m_bRebootNeeded = false;
    m_log.Write("Reboot needed = ").WriteInt(m_bRebootNeeded ? 1 : 0).EndLine();
}

void Installer::BeginJournal()
{
    std::string path = RunJournal::PathFor(m_strCompanyName + "-" + m_strInternalProductName);
    char description[512];
    std::snprintf(description, sizeof description, "setup type %d into %s", m_nSetupType,
                  m_strDestinationPath.c_str());
    if (!m_journal.Begin(path, description))
        m_log.Printf("Can't create the run journal %s (error %lu): a killed run could not be rolled back\n",
                     path.c_str(), static_cast<unsigned long>(GetLastError()));
    // What the next start already has to do; the rollback takes away only what this run adds.
    m_changes.pendingBefore = ReadPendingRenames();
    m_changes.bPendingKnown = true;
    m_journal.PendingBefore(m_changes.pendingBefore);
}

void Installer::EndEarly()
{
    // Nothing but the destination's own folders has been made yet.
    RemoveCreatedFolders(m_changes.createdFolders, m_log);
    m_journal.End();
}

void Installer::WriteInstalledMarker()
{
    std::string marker = m_strDestinationPath + "\\Setup.ini";
    if (GetFileAttributesA(marker.c_str()) == INVALID_FILE_ATTRIBUTES)
        NoteCreatedFile(marker);
    else
        BackupFile(marker);
    WritePrivateProfileStringA("Setup", "Installed", "1", marker.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, marker.c_str()); // flush a cached profile
}

DWORD Installer::RunInstallation()
{
    // The service pre-check comes first here once services are installed by the program.
    if (DWORD refused = RefuseUnsafeDestination())
        return refused;
    BeginJournal();
    CreateDestinationFolders();
    SetDirectoryIds();
    if (DWORD result = ExtractDistribution()) {
        EndEarly();
        return result;
    }
    AdjustStatesForOperation();
    LogRunHeader();

    PreservedFiles preserved(*this);
    preserved.Save(m_strDestinationPath, m_components);

    DWORD result = RunGuardedSteps();
    if (result != 0) {
        preserved.Restore();
        m_journal.End();
        return result;
    }

    DecideRestart();
    // The record and the marker are written while the backups still exist, so that a run
    // killed before its end can still be undone; from the commit on it stands.
    JournalRecordBeforeFinish();
    m_log.Write("InstallFinish(TRUE)").EndLine();
    InstallFinish();
    if (!m_bMaintenance)
        WriteInstalledMarker();
    m_journal.Committed();
    m_log.Write("DismissInstallation(TRUE)").EndLine();
    DismissInstallation(true);
    // The backups of the removed files kept those folders from being empty before.
    RemoveComponentFolders();
    if (m_nSetupType == kSetupRemoveAll)
        RemoveDirectoryA(m_strDestinationPath.c_str()); // only when empty
    m_log.Write("\n; Instalation completed.\n");
    if (m_bMoveLog)
        m_log.MoveToAndContinue(m_strDestinationPath + "\\Setup.log");
    preserved.Restore();
    m_journal.End();
    return 0;
}
