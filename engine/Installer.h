#pragma once
#include "app/OsVersion.h"
#include "app/SetupLog.h"
#include "app/TempFolder.h"
#include "components/Component.h"
#include "components/ShellLinkGroup.h"
#include "integration/ExternalProgram.h"

#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

// The state of one run: the product read from "setup.inf" (it is the root component of the
// tree), where it goes, what is wanted, how the run was started, and the setup log.
class Installer : public Component {
public:
    static const char kProductsKey[];

    // `version` is the one place the Windows version comes from; tests pass their own.
    explicit Installer(const OsVersion& version = OsVersion::Query());
    ~Installer() override;

    bool LoadSettings() override;

    // Component list bookkeeping (each component registers itself).
    void AttachComponent(Component* component);
    void DetachComponent(Component* component);
    const std::vector<Component*>& Components() const { return m_components; }

    // Finds a script along the search path; empty when it is not there.
    std::string FindScript(const char* fileName) const;

    void SetDestinationPath(const std::string& path);
    const std::string& DestinationPath() const { return m_strDestinationPath; }

    // Detects an installed product from the product key and "Setup.ini".
    void DetectInstalledProduct();

    // Start-up checks that walk the components.
    bool CheckMutexAll();
    bool CheckLockedFilesAll();
    bool IsRebootProhibited();

    // The one sequence that changes the machine; its result is the run's code.
    DWORD RunInstallation();

    void AdjustInstalledComponents();
    bool HasChanges() const;
    bool CanProceed() const { return IsSelectionValid() && HasChanges(); }
    bool HasVisibleComponents() const;
    const char* SetupTypeText() const;

    // Component folder below the destination ("%s\%s"), the root's being the product subfolder.
    std::string ComponentFolderPath(const Component& component) const;

    // --- state (names as the rest of the program knows them) ---
    bool m_bOsSupported = false;
    unsigned m_nOsMajor = 0;
    bool m_bNT = false;
    bool m_bShowProgress = false;
    bool m_bDestinationCreated = false;
    bool m_bSkipSystemFiles = false;
    bool m_bAtlUpdate = false;
    int m_nComPort = 1;
    std::string m_strKeyFile;
    std::string m_strUserId;
    TempFolder m_workFolder;
    TempFolder m_extractFolder;
    bool m_bDirIdsSet = false;
    std::string m_strSearchPath;
    bool m_bProductFound = false;
    std::string m_strDestinationPath;
    std::string m_strSourcePath;
    std::vector<Component*> m_components;
    int m_nLimitDestPath = 0;
    bool m_bLimitShortNames = false;
    std::string m_strLimitMessage;
    std::string m_strExtractorPath;
    int m_nSourceKind = 2; // key-store source: 2 the source folder, 3 the extractor's folder
    std::vector<ShellLinkGroup> m_linkGroups;
    std::vector<ExternalProgram> m_programs;
    OsVersion m_osVersion;
    std::string m_strOsSuffix;
    HWND m_hWnd = nullptr;
    HDSKSPC m_hDiskSpaceList = INVALID_HANDLE_VALUE;
    bool m_bSilent = false;
    SetupLog m_log;
    bool m_bKeepLog = false;
    bool m_bMoveLog = true;
    std::string m_strInstalledComponents;
    bool m_bMaintenance = false;
    int m_nSetupType = kSetupTypical;
    std::string m_strProductKey;
    std::string m_strCompanyName;
    std::string m_strProductName;
    std::string m_strInternalProductName;
    std::string m_strSetupTitle;
    bool m_bOverwriteSameFiles = false;
    int m_nOverwriteNewers = 0;
    bool m_bRebootNeeded = false;

private:
    bool CheckRepeatedLines(Component& component, const char* key, bool (Installer::*check)(Component&));
    bool CheckMutexLine(Component& component);
    bool CheckLockedFileLine(Component& component);
    bool BroadcastCloseMessage(Component& component);
    void ReadExecuteSection();
    void ReadDefaultDestination();
    bool m_bDetaching = false;
};

// Folder of a full program path: the path cut at its last backslash.
std::string FolderOfPath(const std::string& path);
// Removes all trailing spaces, "/" and "\".
std::string TrimTrailingSeparators(std::string path);
// "HKCR", "HKCU", "HKLM", "HKU" in any case; null for anything else.
HKEY RegistryRootFromName(const char* name);
// Reads a REG_SZ (or REG_EXPAND_SZ) value of at most `limit` bytes; false when it cannot.
bool ReadRegistryString(HKEY key, const char* valueName, size_t limit, std::string& value);
// Reads a whole string value, whatever its length.
bool ReadRegistryStringWhole(HKEY key, const char* valueName, std::string& value);
