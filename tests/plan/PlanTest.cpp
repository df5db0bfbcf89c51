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

// One row of kKinds. EachKindOfRunInOrder copies the fields from setupType to states into a loaded
// record, plans the product's table with it and compares the text of the result with plan; szName
// only labels a failure.
struct RunKind {
    const char* szName;
    int setupType;
    bool maintenance;
    // A path here is not enough to plan ExtractDistribution. Three rows below have one, but only
    // "add/remove", with b.inf going from 0 installed bits to state 1, gets that step; the removal
    // alone and the reinstall do not.
    const char* extractor;
    // True puts MoveLogToProduct at the end of the plan; the one row with false ends at
    // LogCompletion.
    bool moveLog;
    // In list order, one for each component of ProductTree; SetStates rejects a vector of another
    // length.
    std::vector<unsigned> states; // setup.inf, a.inf, a1.inf, b.inf
    // In the form PlanText gives: a walking step shows its scripts after a colon, in the order it
    // handles them. One with nothing to handle is still planned and ends at the colon, as
    // "InstallOCXs:" does.
    Lines plan;
};

// The rows NT alone has: a plan below is the one of NT 5 and later (the system the tests run
// on), and 9x's is the same without them.
const Lines kOnlyOnNT = {"CheckServicePermissions", "InstallServices", "RemoveGinaChain", "SetNetworkFlags",
                           "FixNetworkLoadOrder"};

// Derives the 9x plan from the NT one, so that each kind of run is written down once. The order of
// the remaining lines is kept, and an NT name that is not in the plan is simply not met.
Lines WithoutNTRows(const Lines& plan)
{
    Lines lines;
    for (const std::string& line : plan) {
        // The name ends at the first colon or space: "InstallServices: setup.inf a.inf" gives
        // "InstallServices", and "UpdateAtl if the commit asked for atla.dll" gives "UpdateAtl". A
        // line with neither, such as "SetNetworkFlags", makes the search return npos, and substr
        // then takes the whole line.
        std::string name = line.substr(0, line.find_first_of(": "));
        // The whole name has to match, so a new step that exists on NT alone must be added to
        // kOnlyOnNT, or the 9x half of the test will expect it.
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
      "ExecuteExternalPrograms", "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "UninstallModules:", "RemoveOCXs:", "DoFilesInstallation", "UninstallFiles:", "InstallFiles: setup.inf a.inf a1.inf",
      "ListInstalledComponents: setup.inf a.inf a1.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "CopyAddOnFiles: setup.inf a.inf a1.inf", "WriteReaderTuning", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf a.inf a1.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf", "SetNetworkFlags",
      "InstallOCXs: a1.inf a.inf setup.inf", "DoRegistryInstallation", "UninstallRegistry:", "InstallRegistry: setup.inf a.inf a1.inf", "UpdateDriversIni", "UpdateShellLinks", "RemoveDevices", "RemoveDevice: b.inf", "RemoveDevicesEnd", "InstallModules: a1.inf a.inf setup.inf",
      "FixNetworkLoadOrder", "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "WriteInstalledMarker", "WriteUninstallEntry", "JournalCommitted",
      "DismissInstallation", "RemoveEmptiedComponentFolders", "LogCompletion", "MoveLogToProduct"}},
    // With "-l <file>": the log stays where it was.
    {"first installation, custom", kSetupCustom, false, "", false, {1, 0, 0, 1},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds", "LogRunHeader",
      "ExecuteExternalPrograms", "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "UninstallModules:", "RemoveOCXs:", "DoFilesInstallation", "UninstallFiles:", "InstallFiles: setup.inf b.inf",
      "ListInstalledComponents: setup.inf b.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "CopyAddOnFiles: setup.inf b.inf", "WriteReaderTuning", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf b.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf", "SetNetworkFlags",
      "InstallOCXs: b.inf setup.inf", "DoRegistryInstallation", "UninstallRegistry:", "InstallRegistry: setup.inf b.inf", "UpdateDriversIni", "UpdateShellLinks", "RemoveDevices", "RemoveDevice: a.inf a1.inf", "RemoveDevicesEnd", "InstallModules: b.inf setup.inf",
      "FixNetworkLoadOrder", "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "WriteInstalledMarker", "WriteUninstallEntry", "JournalCommitted",
      "DismissInstallation", "RemoveEmptiedComponentFolders", "LogCompletion"}},
    // Removes a.inf with its child, adds b.inf from the packed distribution.
    {"add/remove", kSetupAddRemove, true, "D:\\dist\\extract.exe", true, {3, 2, 2, 1},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds",
      "ExtractDistribution", "LogRunHeader", "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "UninstallModules: a1.inf a.inf", "RemoveOCXs: a1.inf a.inf", "DoFilesInstallation", "UninstallFiles: a1.inf a.inf", "InstallFiles: b.inf",
      "ListInstalledComponents: setup.inf b.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "CopyAddOnFiles: setup.inf b.inf", "WriteReaderTuning", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf b.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf",
      "InstallOCXs: b.inf", "DoRegistryInstallation", "UninstallRegistry: a1.inf a.inf", "InstallRegistry: b.inf", "UpdateDriversIni", "UpdateShellLinks", "RemoveDevices", "RemoveDevice: a.inf a1.inf", "RemoveDevicesEnd", "InstallModules: b.inf",
      "FixNetworkLoadOrder", "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "WriteUninstallEntry", "JournalCommitted", "DismissInstallation",
      "RemoveEmptiedComponentFolders", "LogCompletion", "MoveLogToProduct"}},
    // Nothing to install: nothing to unpack.
    {"add/remove that only removes", kSetupAddRemove, true, "D:\\dist\\extract.exe", true, {3, 2, 2, 3},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds", "LogRunHeader",
      "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "UninstallModules: a1.inf a.inf", "RemoveOCXs: a1.inf a.inf", "DoFilesInstallation", "UninstallFiles: a1.inf a.inf", "InstallFiles:",
      "ListInstalledComponents: setup.inf b.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "CopyAddOnFiles: setup.inf b.inf", "WriteReaderTuning", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf b.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf",
      "InstallOCXs:", "DoRegistryInstallation", "UninstallRegistry: a1.inf a.inf", "InstallRegistry:", "UpdateDriversIni", "UpdateShellLinks", "RemoveDevices", "RemoveDevice: a.inf a1.inf", "RemoveDevicesEnd", "InstallModules:",
      "FixNetworkLoadOrder", "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "WriteUninstallEntry", "JournalCommitted", "DismissInstallation",
      "RemoveEmptiedComponentFolders", "LogCompletion", "MoveLogToProduct"}},
    // What was installed is installed again; b.inf, never installed, stays out.
    {"reinstall", kSetupReinstall, true, "D:\\dist\\extract.exe", true, {3, 3, 3, 0},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds",
      "ReinstallInstalled: setup.inf a.inf a1.inf b.inf", "LogRunHeader", "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "UninstallModules:", "RemoveOCXs:", "DoFilesInstallation", "UninstallFiles:", "InstallFiles: setup.inf a.inf a1.inf",
      "ListInstalledComponents: setup.inf a.inf a1.inf", "EndFileChanges", "CopySetupFiles", "CommitFileQueue",
      "UpdateAtl if the commit asked for atla.dll", "CopyAddOnFiles: setup.inf a.inf a1.inf", "WriteReaderTuning", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice: setup.inf a.inf a1.inf", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf",
      "InstallOCXs: a1.inf a.inf setup.inf", "DoRegistryInstallation", "UninstallRegistry:", "InstallRegistry: setup.inf a.inf a1.inf", "UpdateDriversIni", "UpdateShellLinks", "RemoveDevices", "RemoveDevice: b.inf", "RemoveDevicesEnd", "InstallModules: a1.inf a.inf setup.inf",
      "FixNetworkLoadOrder", "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "WriteUninstallEntry", "JournalCommitted", "DismissInstallation",
      "RemoveEmptiedComponentFolders", "LogCompletion", "MoveLogToProduct"}},
    // Everything installed goes, files in reverse list order; then the script copies and Setup.ini.
    {"remove all", kSetupRemoveAll, true, "", true, {3, 3, 3, 0},
     {"CheckServicePermissions: setup.inf a.inf a1.inf b.inf", "RefuseUnsafeDestination", "BeginJournal", "CreateDestinationFolders", "SetDirectoryIds",
      "RemoveEverything: setup.inf a.inf a1.inf b.inf", "LogRunHeader", "SavePreservedFiles",
      "PrepareInstallation", "RemoveGinaChain", "UninstallModules: a1.inf a.inf setup.inf", "RemoveOCXs: a1.inf a.inf setup.inf", "DoFilesInstallation", "UninstallFiles: a1.inf a.inf setup.inf", "InstallFiles:",
      "ListInstalledComponents:", "EndFileChanges", "QueueScriptCopyDeletions: setup.inf a.inf a1.inf b.inf",
      "QueueSetupIniDeletion", "QueueUninstallInstructionsDeletion", "CopySetupFiles", "CommitFileQueue", "UpdateAtl if the commit asked for atla.dll", "CopyAddOnFiles:",
      "WriteReaderTuning", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice:", "InstallDevicesEnd", "InstallServices: setup.inf a.inf a1.inf b.inf", "InstallOCXs:", "DoRegistryInstallation",
      "UninstallRegistry: a1.inf a.inf setup.inf", "InstallRegistry:", "UpdateDriversIni", "UpdateShellLinks", "RemoveDevices", "RemoveDevice: setup.inf a.inf a1.inf b.inf", "RemoveDevicesEnd", "InstallModules:",
      "FixNetworkLoadOrder", "DecideRestart", "JournalRecordBeforeFinish", "InstallFinish", "WriteUninstallEntry", "JournalCommitted", "DismissInstallation",
      "RemoveEmptiedComponentFolders", "RemoveEmptiedDestination", "LogCompletion", "MoveLogToProduct"}},
};

} // namespace

// Plans every row of kKinds four times, silent or interactive on NT or 9x, from one and the same
// record. Nothing is run, so the plan has to work out for itself what the state rules do to later
// steps: in "remove all" the components start at 3, yet UninstallFiles lists them as removed.
TEST(InstallationPlan, EachKindOfRunInOrder)
{
    for (const RunKind& kind : kKinds) {
        SCOPED_TRACE(kind.szName);
        // A new tree for each kind, so that no setting or state of the previous row reaches this
        // one.
        ProductTree tree;
        Installer& record = tree.Record();
        // The planner reads its conditions from the record, so all of these have to be set before
        // PlanSteps is called.
        record.m_nSetupType = kind.setupType;
        record.m_bMaintenance = kind.maintenance;
        record.m_strExtractorPath = kind.extractor;
        record.m_bMoveLog = kind.moveLog;
        tree.SetStates(kind.states);
        // Taken before the first plan and compared after the fourth. A plan that wrote its state
        // rules back, such as RemoveEverything's, would also give the next pass of the loops below
        // a different start.
        const std::vector<unsigned> before = tree.States();
        // Silent and interactive runs take the same steps; 9x leaves out NT's own.
        for (bool silent : {true, false}) {
            for (bool nt : {true, false}) {
                // The traces add up with the kind's name, so a failure tells which of the four
                // combinations it came from.
                SCOPED_TRACE(silent ? "silent" : "interactive");
                SCOPED_TRACE(nt ? "NT" : "9x");
                record.m_bSilent = silent;
                record.m_bNT = nt;
                // Silence has no part in the expected text: only the NT flag chooses between the
                // full plan and the shortened one.
                const Lines expected = nt ? kind.plan : WithoutNTRows(kind.plan);
                // The whole list is compared, so a step that is missing, added or moved fails the
                // test, and so does a component handled in another order.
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
    // Collected from the table itself, not from a plan, so the conditions of the rows play no
    // part. That is why SetNetworkFlags and QueueScriptCopyDeletions stand in one list here,
    // though no plan above holds both.
    std::vector<std::string> guarded;
    // Starting from the first stage lets the loop check the first row like any other.
    StepStage last = StepStage::kPreparation;
    for (const InstallStep& step : InstallationSteps()) {
        // Equal stages pass, since many steps share one; only a step back fails. The comparison is
        // made on the enumerators' numbers, so it also needs StepStage to declare its stages in
        // the order in which they run.
        EXPECT_GE(static_cast<int>(step.nStage), static_cast<int>(last)) << step.szName;
        last = step.nStage;
        if (step.nStage == StepStage::kGuarded)
            guarded.push_back(step.szName);
    }
    // The names stand bare, without scripts or conditions, because those are added by PlanText
    // alone. A step put into the guarded stage or taken out of it has to be changed here too,
    // which makes a change in what gets rolled back a deliberate one.
    EXPECT_EQ(guarded, (Lines{"PrepareInstallation", "RemoveGinaChain", "UninstallModules", "RemoveOCXs", "DoFilesInstallation", "UninstallFiles", "InstallFiles",
                              "ListInstalledComponents", "EndFileChanges", "QueueScriptCopyDeletions",
                              "QueueSetupIniDeletion", "QueueUninstallInstructionsDeletion", "CopySetupFiles", "CommitFileQueue", "UpdateAtl", "CopyAddOnFiles",
                              "WriteReaderTuning", "ExtractUserKey", "RemoveComponentFolders", "InstallDevices", "InstallDevice", "InstallDevicesEnd", "InstallServices", "SetNetworkFlags", "InstallOCXs", "DoRegistryInstallation",
                              "UninstallRegistry", "InstallRegistry", "UpdateDriversIni", "UpdateShellLinks", "RemoveDevices", "RemoveDevice", "RemoveDevicesEnd", "InstallModules"}));
}

// The lines the log shows before the steps that have one, in order: administrators and the
// benchmark's phases read them.
TEST(InstallationPlan, LogLabelsInOrder)
{
    // Step name and label are joined, so a label that moves to a neighbouring step fails the test
    // even if the order of the texts stays as it was.
    Lines labels;
    // The table is read directly, so labels of rows that only some runs plan are covered too. A
    // row with a null label has no line in the log and is passed over.
    for (const InstallStep& step : InstallationSteps())
        if (step.szLabel)
            labels.push_back(step.szName + std::string(" -> ") + step.szLabel);
    // The texts are compared to the letter, since readers of the log search for them as they
    // stand. A label may differ from its step's name, as "Uninstalling logon" does for
    // UninstallModules.
    EXPECT_EQ(labels, (Lines{"PrepareInstallation -> PrepareInstallation", "UninstallModules -> Uninstalling logon",
                             "RemoveOCXs -> RemoveOCXs", "DoFilesInstallation -> DoFilesInstallation", "CopySetupFiles -> CopySetupFiles",
                             "CommitFileQueue -> Commiting all operations", "UpdateAtl -> ATL installed",
                             "InstallDevices -> Installing devices", "InstallDevicesEnd -> Installing devices end",
                             "InstallServices -> InstallingServices(NT)",
                             "InstallOCXs -> InstallOCXs", "DoRegistryInstallation -> DoRegistryInstallation",
                             "UpdateDriversIni -> UpdateDriversIni", "UpdateShellLinks -> UpdateShellLinks",
                             "RemoveDevices -> Removing devices", "RemoveDevicesEnd -> Removing devices end", "InstallModules -> Installing logon",
                             "InstallFinish -> InstallFinish(TRUE)",
                             "DismissInstallation -> DismissInstallation(TRUE)"}));
}

// Devices are installed on Windows 98/ME and 2000 on, removed on 2000 on only; the rows that
// say why not are there on every system.
TEST(InstallationPlan, DeviceRowsFollowTheWindowsVersion)
{
    // A Windows version and whether a plan made for it should hold the InstallDevice and
    // RemoveDevice rows.
    struct VersionCase {
        const char* szName;
        unsigned long nPlatform, nMajor, nMinor;
        bool bInstalls, bRemoves;
    };
    // The cases sit on both sides of each border. Windows 95 and 98 share platform and major
    // number and differ only in the minor, 0 against 10; Windows 95 and NT 4.0 share 4.0 and
    // differ only in the platform.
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
        // The version is written over the loaded one, so the result does not hang on the system
        // the tests run on. Only m_osVersion differs between the cases; m_bNT is left as loaded,
        // so a difference in the rows comes from the version.
        record.m_osVersion.bValid = true;
        record.m_osVersion.nPlatformId = c.nPlatform;
        record.m_osVersion.nMajor = c.nMajor;
        record.m_osVersion.nMinor = c.nMinor;
        // Three components to install and one left out give both walking rows something to name:
        // InstallDevice takes the first three and RemoveDevice takes b.inf, which is not selected.
        tree.SetStates({1, 1, 1, 0});
        Lines devices;
        // The filter looks for "Device" anywhere in the line, which picks the two walking rows and
        // the four that stand around them. "UpdateDriversIni" and "InstallServices" do not contain
        // it.
        for (const std::string& line : PlanText(PlanSteps(InstallationSteps(), record)))
            if (line.find("Device") != std::string::npos)
                devices.push_back(line);
        // Built up in plan order from the four rows every version has. Windows 95 ends with just
        // those four lines, Windows 98 with five and Windows 2000 with six.
        Lines expected = {"InstallDevices"};
        if (c.bInstalls)
            expected.push_back("InstallDevice: setup.inf a.inf a1.inf");
        // The end of the installing part and the start of the removing part are neighbours, so no
        // step with "Device" in its text may come between them on any version.
        expected.insert(expected.end(), {"InstallDevicesEnd", "RemoveDevices"});
        if (c.bRemoves)
            expected.push_back("RemoveDevice: b.inf");
        expected.push_back("RemoveDevicesEnd");
        EXPECT_EQ(devices, expected);
    }
}

// The network flags are set on NT by a first installation; the load order of the network filter
// is mended on NT 5 and later only, after the guard, on every kind of run.
TEST(InstallationPlan, NetworkTuningRowsFollowTheSystem)
{
    // A system and a kind of run, with those of the three tuning steps that its plan should hold,
    // in plan order.
    struct TuningCase {
        const char* szName;
        // The record keeps the NT flag apart from the version, and the test sets both, so each
        // case has to give a pair that agrees.
        bool bNT;
        unsigned long nPlatform, nMajor;
        bool bMaintenance;
        Lines expected;
    };
    // NT 4.0 against Windows 2000 shows the border for the load order, and the last two cases show
    // what maintenance changes: SetNetworkFlags goes, while FixNetworkLoadOrder stays.
    const TuningCase cases[] = {
        {"Windows 98", false, VER_PLATFORM_WIN32_WINDOWS, 4, false, {"WriteReaderTuning"}},
        {"NT 4.0", true, VER_PLATFORM_WIN32_NT, 4, false, {"WriteReaderTuning", "SetNetworkFlags"}},
        {"Windows 2000", true, VER_PLATFORM_WIN32_NT, 5, false,
         {"WriteReaderTuning", "SetNetworkFlags", "FixNetworkLoadOrder"}},
        {"Windows 2000, maintenance", true, VER_PLATFORM_WIN32_NT, 5, true, {"WriteReaderTuning", "FixNetworkLoadOrder"}},
    };
    for (const TuningCase& c : cases) {
        SCOPED_TRACE(c.szName);
        ProductTree tree;
        Installer& record = tree.Record();
        record.m_bNT = c.bNT;
        record.m_bMaintenance = c.bMaintenance;
        record.m_osVersion.bValid = true;
        record.m_osVersion.nPlatformId = c.nPlatform;
        record.m_osVersion.nMajor = c.nMajor;
        tree.SetStates({1, 1, 1, 0});
        Lines tuning;
        // Kept in a variable because the iterator below points into it and has to stay valid after
        // the loop.
        const Lines plan = PlanText(PlanSteps(InstallationSteps(), record));
        // Whole lines can be compared because none of the three steps walks the components, so
        // PlanText adds no colon or scripts to their names.
        for (const std::string& line : plan)
            if (line == "WriteReaderTuning" || line == "SetNetworkFlags" || line == "FixNetworkLoadOrder")
                tuning.push_back(line);
        EXPECT_EQ(tuning, c.expected);
        // Before the restart question: a mended order is what the restart loads.
        auto fix = std::find(plan.begin(), plan.end(), "FixNetworkLoadOrder");
        // Whether the step should be planned at all is settled by the comparison above. Here only
        // its place is checked, and only where it is present.
        if (fix != plan.end()) {
            EXPECT_EQ(*(fix + 1), "DecideRestart");
        }
    }
}
