// The order of the installation sequence for each kind of run, and what each step handles, as
// the planner reads it from the table without running anything.
#include "ProductTree.h"

#include "integration/InstallationSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct RunKind {
    const char* szName;
    int setupType;
    bool maintenance;
    const char* extractor;
    bool moveLog;
    std::vector<unsigned> states; // setup.inf, a.inf, a1.inf, b.inf
    Lines plan;
};

// The rows NT alone has: a plan below is the NT one, and 9x's is the same without them.
const Lines kOnlyOnNT = {"CheckServicePermissions", "InstallServices", "RemoveGinaChain"};

Lines WithoutNTRows(const Lines& plan)
{
    Lines lines;
    for (const std::string& line : plan) {
        std::string name = line.substr(0, line.find_first_of(": "));
        if (std::find(kOnlyOnNT.begin(), kOnlyOnNT.end(), name) == kOnlyOnNT.end())
            lines.push_back(line);
    }
    return lines;
}

// Components: setup.inf, a.inf with its child a1.inf, b.inf. States: 1 to install, 2 to
// remove, 3 kept, 0 left out.
const RunKind kKinds[] = {
    {"first installation, typical", kSetupTypical, false, "", true, {1, 1, 1, 0},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds", "LogRunHeader",
      "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "RemoveOCXs:", "DoFilesInstallation", "UninstallFiles:", "InstallFiles: setup.inf a.inf a1.inf",
      "ListInstalledComponents: setup.inf a.inf a1.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf a.inf a1.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf",
      "InstallOCXs: a1.inf a.inf setup.inf", "DoRegistryInstallation", "UninstallRegistry:", "InstallRegistry: setup.inf a.inf a1.inf", "UpdateDriversIni", "RemoveDevices", "RemoveDevice: b.inf", "RemoveDevicesEnd",
      "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "WriteInstalledMarker", "JournalCommitted",
      "DismissInstallation", "RemoveEmptiedComponentFolders", "LogCompletion", "MoveLogToProduct"}},
    // With "-l <file>": the log stays where it was.
    {"first installation, custom", kSetupCustom, false, "", false, {1, 0, 0, 1},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds", "LogRunHeader",
      "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "RemoveOCXs:", "DoFilesInstallation", "UninstallFiles:", "InstallFiles: setup.inf b.inf",
      "ListInstalledComponents: setup.inf b.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf b.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf",
      "InstallOCXs: b.inf setup.inf", "DoRegistryInstallation", "UninstallRegistry:", "InstallRegistry: setup.inf b.inf", "UpdateDriversIni", "RemoveDevices", "RemoveDevice: a.inf a1.inf", "RemoveDevicesEnd",
      "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "WriteInstalledMarker", "JournalCommitted",
      "DismissInstallation", "RemoveEmptiedComponentFolders", "LogCompletion"}},
    // Removes a.inf with its child, adds b.inf from the packed distribution.
    {"add/remove", kSetupAddRemove, true, "D:\\dist\\extract.exe", true, {3, 2, 2, 1},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds",
      "ExtractDistribution", "LogRunHeader", "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "RemoveOCXs: a1.inf a.inf", "DoFilesInstallation", "UninstallFiles: a1.inf a.inf", "InstallFiles: b.inf",
      "ListInstalledComponents: setup.inf b.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf b.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf",
      "InstallOCXs: b.inf", "DoRegistryInstallation", "UninstallRegistry: a1.inf a.inf", "InstallRegistry: b.inf", "UpdateDriversIni", "RemoveDevices", "RemoveDevice: a.inf a1.inf", "RemoveDevicesEnd",
      "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "JournalCommitted", "DismissInstallation",
      "RemoveEmptiedComponentFolders", "LogCompletion", "MoveLogToProduct"}},
    // Nothing to install: nothing to unpack.
    {"add/remove that only removes", kSetupAddRemove, true, "D:\\dist\\extract.exe", true, {3, 2, 2, 3},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds", "LogRunHeader",
      "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "RemoveOCXs: a1.inf a.inf", "DoFilesInstallation", "UninstallFiles: a1.inf a.inf", "InstallFiles:",
      "ListInstalledComponents: setup.inf b.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf b.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf",
      "InstallOCXs:", "DoRegistryInstallation", "UninstallRegistry: a1.inf a.inf", "InstallRegistry:", "UpdateDriversIni", "RemoveDevices", "RemoveDevice: a.inf a1.inf", "RemoveDevicesEnd",
      "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "JournalCommitted", "DismissInstallation",
      "RemoveEmptiedComponentFolders", "LogCompletion", "MoveLogToProduct"}},
    // What was installed is installed again; b.inf, never installed, stays out.
    {"reinstall", kSetupReinstall, true, "D:\\dist\\extract.exe", true, {3, 3, 3, 0},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds",
      "ReinstallInstalled: setup.inf a.inf a1.inf b.inf", "LogRunHeader", "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "RemoveOCXs:", "DoFilesInstallation", "UninstallFiles:", "InstallFiles: setup.inf a.inf a1.inf",
      "ListInstalledComponents: setup.inf a.inf a1.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf a.inf a1.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf",
      "InstallOCXs: a1.inf a.inf setup.inf", "DoRegistryInstallation", "UninstallRegistry:", "InstallRegistry: setup.inf a.inf a1.inf", "UpdateDriversIni", "RemoveDevices", "RemoveDevice: b.inf", "RemoveDevicesEnd",
      "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "JournalCommitted", "DismissInstallation",
      "RemoveEmptiedComponentFolders", "LogCompletion", "MoveLogToProduct"}},
    // Everything installed goes, files in reverse list order; then the script copies and Setup.ini.
    {"remove all", kSetupRemoveAll, true, "", true, {3, 3, 3, 0},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds",
      "RemoveEverything: setup.inf a.inf a1.inf b.inf", "LogRunHeader", "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "RemoveOCXs: a1.inf a.inf setup.inf", "DoFilesInstallation", "UninstallFiles: a1.inf a.inf setup.inf", "InstallFiles:",
      "ListInstalledComponents:", "EndFileChanges", "QueueScriptCopyDeletions: setup.inf a.inf a1.inf b.inf",
      "QueueSetupIniDeletion", "CopySetupFiles", "CommitFileQueue", "UpdateAtl if the commit asked for atla.dll",
      "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice:", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf", "InstallOCXs:", "DoRegistryInstallation",
      "UninstallRegistry: a1.inf a.inf setup.inf", "InstallRegistry:", "UpdateDriversIni", "RemoveDevices", "RemoveDevice: setup.inf a.inf a1.inf b.inf", "RemoveDevicesEnd",
      "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "JournalCommitted", "DismissInstallation",
      "RemoveEmptiedComponentFolders", "RemoveEmptiedDestination", "LogCompletion", "MoveLogToProduct"}},
};

} // namespace

TEST(InstallationPlan, EachKindOfRunInOrder)
{
    for (const RunKind& kind : kKinds) {
        SCOPED_TRACE(kind.szName);
        ProductTree tree;
        Installer& record = tree.Record();
        record.m_nSetupType = kind.setupType;
        record.m_bMaintenance = kind.maintenance;
        record.m_strExtractorPath = kind.extractor;
        record.m_bMoveLog = kind.moveLog;
        tree.SetStates(kind.states);
        const std::vector<unsigned> before = tree.States();
        // Silent and interactive runs take the same steps; 9x leaves out NT's own.
        for (bool silent : {true, false}) {
            for (bool nt : {true, false}) {
                SCOPED_TRACE(silent ? "silent" : "interactive");
                SCOPED_TRACE(nt ? "NT" : "9x");
                record.m_bSilent = silent;
                record.m_bNT = nt;
                const Lines expected = nt ? kind.plan : WithoutNTRows(kind.plan);
                EXPECT_EQ(PlanText(PlanSteps(InstallationSteps(), record)), expected);
            }
        }
        // The plan changes nothing, the states of the components least of all.
        EXPECT_EQ(tree.States(), before);
    }
}

// The stages come in order, and the guard spans the steps from the opening of the queue to the
// registry: their failures are rolled back, those before and after it are not.
TEST(InstallationPlan, TheGuardSpansTheQueueToTheRegistry)
{
    std::vector<std::string> guarded;
    StepStage last = StepStage::kPreparation;
    for (const InstallStep& step : InstallationSteps()) {
        EXPECT_GE(static_cast<int>(step.nStage), static_cast<int>(last)) << step.szName;
        last = step.nStage;
        if (step.nStage == StepStage::kGuarded)
            guarded.push_back(step.szName);
    }
    EXPECT_EQ(guarded, (Lines{"PrepareInstallation", "RemoveGinaChain", "RemoveOCXs", "DoFilesInstallation", "UninstallFiles", "InstallFiles",
                              "ListInstalledComponents", "EndFileChanges", "QueueScriptCopyDeletions",
                              "QueueSetupIniDeletion", "CopySetupFiles", "CommitFileQueue", "UpdateAtl",
                              "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice", "InstallDevicesEnd", "InstallServices", "InstallOCXs", "DoRegistryInstallation",
                              "UninstallRegistry", "InstallRegistry", "UpdateDriversIni", "RemoveDevices", "RemoveDevice", "RemoveDevicesEnd"}));
}

// The lines the log shows before the steps that have one, in order: administrators and the
// benchmark's phases read them.
TEST(InstallationPlan, LogLabelsInOrder)
{
    Lines labels;
    for (const InstallStep& step : InstallationSteps())
        if (step.szLabel)
            labels.push_back(step.szName + std::string(" -> ") + step.szLabel);
    EXPECT_EQ(labels, (Lines{"PrepareInstallation -> PrepareInstallation",
                             "RemoveOCXs -> RemoveOCXs", "DoFilesInstallation -> DoFilesInstallation", "CopySetupFiles -> CopySetupFiles",
                             "CommitFileQueue -> Commiting all operations", "UpdateAtl -> ATL installed",
                             "InstallDevices -> Installing devices", "InstallDevicesEnd -> Installing devices end",
                             "InstallServices -> InstallingServices(NT)",
                             "InstallOCXs -> InstallOCXs", "DoRegistryInstallation -> DoRegistryInstallation",
                             "UpdateDriversIni -> UpdateDriversIni",
                             "RemoveDevices -> Removing devices", "RemoveDevicesEnd -> Removing devices end",
                             "InstallFinish -> InstallFinish(TRUE)",
                             "DismissInstallation -> DismissInstallation(TRUE)"}));
}

// Devices are installed on Windows 98/ME and 2000 on, removed on 2000 on only; the rows that
// say why not are there on every system.
TEST(InstallationPlan, DeviceRowsFollowTheWindowsVersion)
{
    struct VersionCase {
        const char* szName;
        unsigned long nPlatform, nMajor, nMinor;
        bool bInstalls, bRemoves;
    };
    const VersionCase cases[] = {
        {"Windows 95", VER_PLATFORM_WIN32_WINDOWS, 4, 0, false, false},
        {"Windows 98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, true, false},
        {"Windows ME", VER_PLATFORM_WIN32_WINDOWS, 4, 90, true, false},
        {"NT 4.0", VER_PLATFORM_WIN32_NT, 4, 0, false, false},
        {"Windows 2000", VER_PLATFORM_WIN32_NT, 5, 0, true, true},
        {"Windows 7", VER_PLATFORM_WIN32_NT, 6, 1, true, true},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.szName);
        ProductTree tree;
        Installer& record = tree.Record();
        record.m_osVersion.bValid = true;
        record.m_osVersion.nPlatformId = c.nPlatform;
        record.m_osVersion.nMajor = c.nMajor;
        record.m_osVersion.nMinor = c.nMinor;
        tree.SetStates({1, 1, 1, 0});
        Lines devices;
        for (const std::string& line : PlanText(PlanSteps(InstallationSteps(), record)))
            if (line.find("Device") != std::string::npos)
                devices.push_back(line);
        Lines expected = {"InstallDevices"};
        if (c.bInstalls)
            expected.push_back("InstallDevice: setup.inf a.inf a1.inf");
        expected.insert(expected.end(), {"InstallDevicesEnd", "RemoveDevices"});
        if (c.bRemoves)
            expected.push_back("RemoveDevice: b.inf");
        expected.push_back("RemoveDevicesEnd");
        EXPECT_EQ(devices, expected);
    }
}
