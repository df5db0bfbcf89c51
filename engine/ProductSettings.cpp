/*
 * Loads the product-wide settings from the script, refuses an unsupported Windows and settles the
 * default destination. The order in LoadSettings matters: the names form m_strProductKey,
 * DetectInstalledProduct needs that key, and a destination found there keeps
 * ReadDefaultDestination from looking further. The Execute section and the components come last.
 * GetInt and GetString read the line found last, so no other search may come between a FindLine
 * and its fields.
 */
#include "engine/Installer.h"

#include "base/AnsiText.h"
#include "base/Messages.h"
#include "base/Prompt.h"
#include "resources/resource.h"

#include <cstdio>


bool Installer::LoadSettings()
{
    m_strInternalProductName = GetSettingString("Settings", "InternalProductName", 1, "");
    m_strCompanyName = GetSettingString("Settings", "CompanyName", 1, "");
    m_strProductName = GetSettingString("Settings", "ProductName", 1, "");
    m_strSetupTitle = GetSettingString("Settings", "SetupTitle", 1, "");
    m_strFolder = GetSettingString("Settings", "SubDirectory", 1, "");
    if (FolderEscapeOf(m_strFolder) != FolderEscape::kNone) {
        // The default destination must stay below the programs folder.
        m_log.Printf("[Settings] SubDirectory \"%s\" leaves the programs folder - ignored\n", m_strFolder.c_str());
        m_strFolder.clear();
    }
    m_bOverwriteSameFiles = GetSettingInt("Settings", "OverwriteSameFiles", 1, 0) != 0;
    // Company "Acme" and product "Editor" give the key "Acme-Editor" below kProductsKey.
    m_strProductKey = std::string(kProductsKey) + "\\" + m_strCompanyName + "-" + m_strInternalProductName;

    // Without a CheckVersion line, or with an unknown system version, m_bOsSupported keeps its
    // value and the check is skipped.
    if (FindLine("Settings", "CheckVersion") && m_osVersion.bValid) {
        const char* key = m_osVersion.Is9x() ? "Windows9x" : m_osVersion.IsNT() ? "WindowsNT" : nullptr;
        if (key) {
            int major = 0, minor = 0, build = 0;
            // A line with 5, 1, 2600 asks for at least 5.1 build 2600. If the family has no line,
            // the minimum stays 0.0.0, which every version reaches.
            if (FindLine("Settings", key)) {
                major = GetInt(1, 0);
                minor = GetInt(2, 0);
                build = GetInt(3, 0);
            }
            m_bOsSupported = IsVersionAtLeast(m_osVersion, static_cast<unsigned long>(major),
                                              static_cast<unsigned long>(minor), static_cast<unsigned long>(build));
        }
    }
    if (!m_bOsSupported) {
        std::string text = GetSettingString("Settings", "VerError", 1, "");
        // Stays 0 for a text from the script; only the built-in text has a resource id to pass on.
        UINT messageId = 0;
        if (text.empty()) {
            text = LoadResourceString(IDS_UNSUPPORTED_WINDOWS);
            messageId = IDS_UNSUPPORTED_WINDOWS;
        }
        m_log.Write(text).EndLine();
        AskRun(text, MB_OK, MB_ICONERROR, 0, messageId);
        return false;
    }

    DetectInstalledProduct();
    ReadDefaultDestination();

    // One line carries all three: the limit, 1 for short names, and the message. Without it the
    // limit is 0.
    m_nLimitDestPath = GetSettingInt("Settings", "LimitDestPath", 1, 0);
    m_bLimitShortNames = GetSettingInt("Settings", "LimitDestPath", 2, 0) == 1;
    m_strLimitMessage = GetSettingString("Settings", "LimitDestPath", 3, "");

    ReadExecuteSection();
    return LoadComponentSettings();
}

void Installer::ReadDefaultDestination()
{
    if (m_strDestinationPath.empty() && GetSettingInt("Settings", "InstallToAnother", 1, 0) != 0) {
        std::string keyName = GetSettingString("Settings", "AnotherRegPath", 1, "");
        std::string subPath = GetSettingString("Settings", "ByAnotherSubPath", 1, "");
        UniqueRegKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
            std::string other;
            if (!ReadRegistryString(key.get(), "DestinationPath", MAX_PATH, other))
                other.clear();
            // No separator is added, so the sub path must bring its own: "C:\Base\" and "\Extra"
            // give "C:\Base\Extra".
            SetDestinationPath(TrimTrailingSeparators(other) + subPath);
        }
    }
    // The second choice, tried only when the other product gave no destination.
    if (m_strDestinationPath.empty() && FindLine("Settings", "OldInstallationPath")) {
        HKEY root = RegistryRootFromName(GetString(1, ""));
        std::string keyName = GetString(2, "");
        std::string valueName = GetString(3, "");
        UniqueRegKey key;
        // The root is 0 when the script names no known one, and the lookup is then left out.
        if (root && RegOpenKeyExA(root, keyName.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
            std::string old;
            if (ReadRegistryString(key.get(), valueName.c_str(), MAX_PATH, old))
                SetDestinationPath(old);
        }
    }
}

void Installer::ReadExecuteSection()
{
    if (!FindLine("Execute"))
        return;
    do {
        // Made anew for each line, so nothing carries over. A line with only a file name gets exit
        // code checking on, success code 0, display on and no condition.
        ExternalProgram program;
        program.strFile = GetString(0, "");
        program.strArguments = GetString(1, "");
        program.strDescription = GetString(2, "");
        program.bCheckExitCode = GetInt(3, 1) != 0;
        program.nSuccessCode = GetInt(4, 0);
        // Upper case lets the script write "WinSock2" or "winsock2" alike.
        program.strCondition = ToUpperAnsi(GetString(5, ""));
        program.bDisplay = GetInt(6, 1) != 0;
        bool keep = true;
        if (program.strCondition.empty()) {
            keep = true;
        } else if (program.strCondition == "WINSOCK2") {
            // The condition names what the program provides: it is kept only where that is not yet
            // present.
            keep = !IsWinsock2Present(m_osVersion);
        } else if (program.strCondition == "HTMLHELP") {
            keep = !IsHtmlHelpPresent(m_osVersion);
        } else {
            PromptQuestion question;
            question.strText = "Unknown exec condition : " + program.strCondition;
            question.strCaption = "INF file error";
            question.nIcon = MB_ICONERROR;
            // An unknown condition is reported, but keep is still true and the program stays in
            // the list.
            RunPrompt().Ask(question);
        }
        if (keep)
            m_programs.push_back(program);
    } while (NextLine());
}
