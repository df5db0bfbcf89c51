// Stands in for setup.exe at the end of a run, started from a copy of itself in a product folder.
//   removal_standin delete            -> DeleteSetupProgram(false); exit 0 when it returned true
//   removal_standin delete-held       -> the same while its own file cannot be deleted for 2 s
//                                         more; exit 0 when the file outlived that wait
//   removal_standin delete-at-restart -> DeleteSetupProgram(true)
//   removal_standin reinstall <log>   -> CopySetupFiles of a reinstallation whose source and
//                                         destination are this program's folder; exit 100 plus the
//                                         number of backups, 13 when it was cancelled
#include "base/Handles.h"
#include "engine/InstallError.h"
#include "engine/Installer.h"

#include <cstring>
#include <memory>

namespace {
std::string OwnFolder() { return FolderOfPath(RunningProgramPath()); }

// A running program's file cannot be deleted on Windows; Wine allows it, so hold it open.
// The installer of a remove-all run of the product this program's folder holds.
std::unique_ptr<Installer> InstallerOfOwnFolder()
{
    auto installer = std::make_unique<Installer>();
    installer->m_strDestinationPath = OwnFolder();
    return installer;
}

int DeleteWhileHeld()
{
    const std::string path = RunningProgramPath();
    UniqueFile held(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!held)
        return 2;
    if (!InstallerOfOwnFolder()->DeleteSetupProgram(false))
        return 1;
    Sleep(2000);
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? 0 : 3;
}

int Reinstall(const char* logPath)
{
    Installer installer;
    if (!installer.m_log.Open(logPath, false))
        return 2;
    std::string folder = OwnFolder();
    installer.m_strSearchPath = folder;
    installer.m_strSourcePath = folder;
    installer.m_strDestinationPath = folder;
    if (!installer.OpenScript((folder + "\\setup.inf").c_str()))
        return 3;
    installer.LoadChildren(true);
    installer.m_bMaintenance = true;
    installer.m_nSetupType = kSetupReinstall;
    try {
        installer.CopySetupFiles();
    } catch (const InstallAborted&) {
        return 13;
    }
    return 100 + static_cast<int>(installer.m_backups.size());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "delete") == 0)
        return InstallerOfOwnFolder()->DeleteSetupProgram(false) ? 0 : 1;
    if (argc >= 2 && std::strcmp(argv[1], "delete-held") == 0)
        return DeleteWhileHeld();
    if (argc >= 2 && std::strcmp(argv[1], "delete-at-restart") == 0)
        return InstallerOfOwnFolder()->DeleteSetupProgram(true) ? 0 : 1;
    if (argc >= 3 && std::strcmp(argv[1], "reinstall") == 0)
        return Reinstall(argv[2]);
    return 64;
}
