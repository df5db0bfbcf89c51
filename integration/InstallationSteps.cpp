/*
 * Holds the product's installation sequence as data and starts a run with it. The table fixes the
 * order of the steps, and each row says in which stage it belongs, how it walks the components,
 * which of them it takes, under what condition, and which action or state rule it uses.
 * RunInstallation without arguments passes the table to the overload that takes one. Later rows
 * rely on the effects of earlier ones, so moving a row changes behaviour even though the code
 * still compiles.
 */
#include "integration/InstallationSteps.h"

#include "engine/EngineSteps.h"
#include "engine/Installer.h"
#include "integration/AddOnFiles.h"
#include "integration/DeviceSteps.h"
#include "integration/FolderRights.h"
#include "integration/LogonSteps.h"
#include "integration/ModuleSteps.h"
#include "integration/NetworkTuning.h"
#include "integration/OcxSteps.h"
#include "integration/ReaderPort.h"
#include "integration/RedistSteps.h"
#include "integration/ServiceSteps.h"
#include "integration/ShellLinkSteps.h"
#include "integration/SysIniSteps.h"
#include "integration/UninstallEntry.h"

namespace {
// The rows keep their stages together: preparation first, then guarded, then completion. A new row
// belongs inside the block of its stage.
const StepStage kPreparation = StepStage::kPreparation;
const StepStage kGuarded = StepStage::kGuarded;
const StepStage kCompletion = StepStage::kCompletion;
// For steps that concern the run as a whole and not single components. Rows with this walk give
// kAll in the components column.
const StepWalk kOnce = StepWalk::kNone;
const StepWalk kListOrder = StepWalk::kListOrder;
// Used by each row that takes kToRemove, so components listed as A, B, C are removed as C, B, A.
// InstallOCXs and InstallModules use it too, although they install.
const StepWalk kReverseOrder = StepWalk::kReverseOrder;
const StepComponents kAll = StepComponents::kAll;
const StepComponents kSelectedOnes = StepComponents::kSelected;
// The two selections split paired work: files and registry each have a row for kToRemove, followed
// by a row for kToInstall. Both rows of a pair name the same action, so that action has to tell
// removing from installing by itself.
const StepComponents kToInstall = StepComponents::kToInstall;
const StepComponents kToRemove = StepComponents::kToRemove;
// Used by RemoveDevice alone; the other walks over components take all, the selected ones, or
// those to install or remove.
const StepComponents kNotSelected = StepComponents::kNotSelected;
} // namespace

// Returns the same table on each call. The reference stays valid until the program's static
// objects are destroyed, so a caller may keep it during a run but must not change it.
const InstallSteps& InstallationSteps()
{
    // Built on the first call. Some orders to keep: ReinstallInstalled and RemoveEverything set
    // component states before the rows that select by state; DoFilesInstallation opens the file
    // changes, the file rows follow, and EndFileChanges closes them; the Queue rows and
    // CopySetupFiles come before CommitFileQueue. RemoveOCXs precedes UninstallFiles and
    // InstallOCXs follows the commit, so the files are there for both. A row without an action
    // either carries a state rule or, like InstallDevicesEnd, only a log label.
    // RemoveComponentFolders appears twice on purpose, the second time after DismissInstallation.
    static const InstallSteps table = {
        // name, log label, stage, walk, components, condition, action[, state rule]
        {"CheckServicePermissions", nullptr, kPreparation, kListOrder, kAll, &kServicesOnNT,
         steps::CheckServicePermissions},
        {"RefuseUnsafeDestination", nullptr, kPreparation, kOnce, kAll, nullptr, steps::RefuseUnsafeDestination},
        {"BeginJournal", nullptr, kPreparation, kOnce, kAll, nullptr, steps::BeginJournal},
        {"CreateDestinationFolders", nullptr, kPreparation, kOnce, kAll, nullptr, steps::CreateDestinationFolders},
        {"SetDirectoryIds", nullptr, kPreparation, kOnce, kAll, nullptr, steps::SetDirectoryIds},
        {"ExtractDistribution", nullptr, kPreparation, kOnce, kAll, &kUnpacking, steps::ExtractDistribution},
        // Each component itself only, not its children: they have their own turn in the walk.
        {"ReinstallInstalled", nullptr, kPreparation, kListOrder, kAll, &kReinstall, nullptr, steps::ReinstalledState},
        {"RemoveEverything", nullptr, kPreparation, kListOrder, kAll, &kRemoveAll, nullptr, steps::RemovedState},
        {"LogRunHeader", nullptr, kPreparation, kOnce, kAll, nullptr, steps::LogRunHeader},
        {"ExecuteExternalPrograms", nullptr, kPreparation, kOnce, kAll, &kFirstInstallation,
         steps::ExecuteExternalPrograms},
        {"SavePreservedFiles", nullptr, kPreparation, kOnce, kAll, nullptr, steps::SavePreservedFiles},

        {"PrepareInstallation", "PrepareInstallation", kGuarded, kOnce, kAll, nullptr, steps::PrepareInstallation},
        {"RemoveGinaChain", nullptr, kGuarded, kOnce, kAll, &kLogonChainOnNT, steps::RemoveGinaChain},
        {"UninstallModules", "Uninstalling logon", kGuarded, kReverseOrder, kToRemove, nullptr,
         steps::UninstallModules},
        {"RemoveOCXs", "RemoveOCXs", kGuarded, kReverseOrder, kToRemove, nullptr, steps::RemoveOcx},
        {"DoFilesInstallation", "DoFilesInstallation", kGuarded, kOnce, kAll, nullptr, steps::DoFilesInstallation},
        {"UninstallFiles", nullptr, kGuarded, kReverseOrder, kToRemove, nullptr, steps::InstallFiles},
        {"InstallFiles", nullptr, kGuarded, kListOrder, kToInstall, nullptr, steps::InstallFiles},
        {"ListInstalledComponents", nullptr, kGuarded, kListOrder, kSelectedOnes, nullptr, steps::ListInstalledComponent},
        {"EndFileChanges", nullptr, kGuarded, kOnce, kAll, nullptr, steps::EndFileChanges},
        {"QueueScriptCopyDeletions", nullptr, kGuarded, kListOrder, kAll, &kRemoveAll, steps::QueueScriptCopyDeletion},
        {"QueueSetupIniDeletion", nullptr, kGuarded, kOnce, kAll, &kRemoveAll, steps::QueueSetupIniDeletion},
        {"QueueUninstallInstructionsDeletion", nullptr, kGuarded, kOnce, kAll, &kRemoveAll,
         steps::QueueUninstallInstructionsDeletion},
        {"CopySetupFiles", "CopySetupFiles", kGuarded, kOnce, kAll, nullptr, steps::CopySetupFiles},
        {"CommitFileQueue", "Commiting all operations", kGuarded, kOnce, kAll, nullptr, steps::CommitFileQueue},
        {"UpdateAtl", "ATL installed", kGuarded, kOnce, kAll, &kAtlRequested, steps::UpdateAtl},
        {"CopyAddOnFiles", nullptr, kGuarded, kListOrder, kSelectedOnes, nullptr, steps::CopyAddOnFiles},
        {"WriteReaderTuning", nullptr, kGuarded, kOnce, kAll, nullptr, steps::WriteReaderTuning},
        {"ExtractUserKey", nullptr, kGuarded, kOnce, kAll, nullptr, steps::ExtractUserKey},
        {"RemoveComponentFolders", nullptr, kGuarded, kOnce, kAll, nullptr, steps::RemoveComponentFolders},
        {"InstallDevices", "Installing devices", kGuarded, kOnce, kAll, nullptr, steps::BeginDeviceInstallation},
        {"InstallDevice", nullptr, kGuarded, kListOrder, kSelectedOnes, &kDevicesInstallable, steps::InstallDevice},
        {"InstallDevicesEnd", "Installing devices end", kGuarded, kOnce, kAll, nullptr, nullptr},
        {"InstallServices", "InstallingServices(NT)", kGuarded, kListOrder, kAll, &kServicesOnNT,
         steps::InstallServices},
        {"SetNetworkFlags", nullptr, kGuarded, kOnce, kAll, &kNetworkFlagsOnNT, steps::SetNetworkFlags},
        {"InstallOCXs", "InstallOCXs", kGuarded, kReverseOrder, kToInstall, nullptr, steps::InstallOcx},
        {"DoRegistryInstallation", "DoRegistryInstallation", kGuarded, kOnce, kAll, nullptr, nullptr},
        {"UninstallRegistry", nullptr, kGuarded, kReverseOrder, kToRemove, nullptr, steps::InstallRegistry},
        {"InstallRegistry", nullptr, kGuarded, kListOrder, kToInstall, nullptr, steps::InstallRegistry},
        {"UpdateDriversIni", "UpdateDriversIni", kGuarded, kOnce, kAll, nullptr, steps::UpdateDriversIni},
        {"UpdateShellLinks", "UpdateShellLinks", kGuarded, kOnce, kAll, nullptr, steps::UpdateShellLinks},
        {"RemoveDevices", "Removing devices", kGuarded, kOnce, kAll, nullptr, steps::BeginDeviceRemoval},
        // Components that were never installed too: a device may be left by an earlier product.
        {"RemoveDevice", nullptr, kGuarded, kListOrder, kNotSelected, &kDevicesRemovable, steps::RemoveDevice},
        {"RemoveDevicesEnd", "Removing devices end", kGuarded, kOnce, kAll, nullptr, nullptr},
        {"InstallModules", "Installing logon", kGuarded, kReverseOrder, kToInstall, nullptr, steps::InstallModules},

        {"FixNetworkLoadOrder", nullptr, kCompletion, kOnce, kAll, &kTdiOrderOnNT5, steps::FixNetworkLoadOrder},
        {"DecideRestart", nullptr, kCompletion, kOnce, kAll, nullptr, steps::DecideRestart},
        // The record and the marker are written while the backups still exist, so that a run
        // killed before its end can still be undone; from the commit on it stands.
        {"JournalRecordBeforeFinish", nullptr, kCompletion, kOnce, kAll, nullptr, steps::JournalRecordBeforeFinish},
        {"InstallFinish", "InstallFinish(TRUE)", kCompletion, kOnce, kAll, nullptr, steps::InstallFinish},
        {"WriteInstalledMarker", nullptr, kCompletion, kOnce, kAll, &kFirstInstallation, steps::WriteInstalledMarker},
        // Programs and Features: journalled like the record, so a killed run takes it back too.
        {"WriteUninstallEntry", nullptr, kCompletion, kOnce, kAll, nullptr, steps::WriteUninstallEntry},
        {"JournalCommitted", nullptr, kCompletion, kOnce, kAll, nullptr, steps::JournalCommitted},
        {"DismissInstallation", "DismissInstallation(TRUE)", kCompletion, kOnce, kAll, nullptr,
         steps::DismissInstallation},
        // The backups of the removed files kept those folders from being empty before.
        {"RemoveEmptiedComponentFolders", nullptr, kCompletion, kOnce, kAll, nullptr, steps::RemoveComponentFolders},
        {"RemoveEmptiedDestination", nullptr, kCompletion, kOnce, kAll, &kRemoveAll, steps::RemoveEmptiedDestination},
        {"LogCompletion", nullptr, kCompletion, kOnce, kAll, nullptr, steps::LogCompletion},
        {"MoveLogToProduct", nullptr, kCompletion, kOnce, kAll, &kLogFollowsProduct, steps::MoveLogToProduct},
    };
    // The steps run later, when the engine walks the rows; fetching the table has no effect on the
    // system.
    return table;
}

// Defined here and not with the engine, so that the choice of the product's sequence stays on the
// integration side. The other overload works on whatever table it is given, and its result is
// passed on unchanged.
DWORD Installer::RunInstallation() { return RunInstallation(InstallationSteps()); }
