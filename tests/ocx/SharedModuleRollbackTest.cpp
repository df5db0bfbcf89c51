// A run that fails after its shared modules were registered or unregistered, through the
// product's own sequence with one failing row put in after the registrations: the rollback
// leaves no registration naming a file it deleted, puts the list back and registers again what
// was registered before.
#include "e2esupport/DriverRun.h"
#include "e2esupport/Registry.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "engine/InstallError.h"
#include "engine/Installer.h"
#include "integration/InstallationSteps.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Holds the "Location" list: the folders with a copy of grid.ocx, each closed by ";".
const char kModulesKey[] = "Software\\Morvalen\\Windows\\Setup\\Modules\\grid.ocx";
const char kMarkKey[] = "Software\\Morvalen\\Tests\\ComStandIn";
const char kRecordKey[] = "Software\\Morvalen\\Setup\\Products\\Morvalen-Rollback";

std::string Location()
{
    return e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, kModulesKey, "Location").value_or("<none>");
}
std::string Mark() { return e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, kMarkKey, "grid.ocx").value_or("<none>"); }
DWORD Registrations()
{
    return e2e::ReadRegistryDword(HKEY_LOCAL_MACHINE, kMarkKey, "grid.ocx registrations").value_or(0);
}

// The product's table, with a row that fails right after the modules were registered.
InstallSteps FailingAfterModules()
{
    InstallSteps steps = InstallationSteps();
    for (auto it = steps.begin(); it != steps.end(); ++it) {
        if (std::string(it->szName) == "InstallOCXs") {
            // Raises the error that the tests expect back from RunInstallation. The lambda has no
            // return statement, so without "-> DWORD" its type would be void.
            steps.insert(it + 1, InstallStep{"FailAfterModules", nullptr, StepStage::kGuarded, StepWalk::kNone,
                                             StepComponents::kAll, nullptr,
                                             [](StepContext&) -> DWORD { RaiseError(ERROR_ACCESS_DENIED); }});
            // Leaves at once, because the insertion may have made the iterator invalid.
            return steps;
        }
    }
    ADD_FAILURE() << "no InstallOCXs row";
    return steps;
}

// Names RegSvr32 by its full path in the system folder, quoted, so that the search path has no say
// in which one runs.
std::string RegSvr32(const std::string& arguments)
{
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    return "\"" + std::string(system) + "\\RegSvr32.exe\" " + arguments;
}

// A product whose component "Com" installs grid.ocx (the stand-in module) and lists it.
class ModuleRollback : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string standIn = e2e::BinaryPath("comstandin");
        auto module = standIn.empty() ? std::nullopt : e2e::ReadFileBytes(standIn);
        ASSERT_TRUE(module) << "pass --comstandin=<path>";
        m_strModule = *module;
        // Cleans before the test as well as after it: keys left by a run that broke off would look
        // like an earlier installation.
        Clean();
        const std::string disks = "[SourceDisksNames]\r\n1=\"COM\",,,\r\n";
        ASSERT_TRUE(m_folder.WriteText(
            "src\\setup.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Settings]\r\nProductName=\"Rollback\"\r\n"
                              "CompanyName=Morvalen\r\nInternalProductName=Rollback\r\n[Components]\r\ncom.inf=Com,11\r\n"));
        // Installation and removal name the same file and module, so a later run of type 64 undoes
        // what type 1 did. Folder 65600 has to lead to dst\Com, where Module() expects the copy.
        ASSERT_TRUE(m_folder.WriteText(
            "src\\com.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n"
                            "[DefaultInstall]\r\nCopyFiles=Com.Files\r\nInstallOCX=%65600%\\grid.ocx\r\n"
                            "[DefaultUninstall]\r\nDelFiles=Com.Files\r\nRemoveOCX=%65600%\\grid.ocx\r\n"
                            "[Com.Files]\r\ngrid.ocx\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                                disks + "[SourceDisksFiles]\r\ngrid.ocx=1,Com\r\n"));
        ASSERT_TRUE(m_folder.WriteBytes("src\\Com\\grid.ocx", m_strModule));
        ASSERT_TRUE(m_folder.CreateFolder("dst"));
    }
    void TearDown() override
    {
        // The installer goes first, so nothing its destructor does can come after the cleanup.
        m_pRecord.reset();
        Clean();
    }
    static void Clean()
    {
        e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kModulesKey);
        e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kMarkKey);
        e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kRecordKey);
    }

    // A run of the product as the next start would load it: `setupType`, each component
    // installed before or not.
    DWORD Run(int setupType, bool installed, const InstallSteps& steps)
    {
        // A reset with the new object alone would construct it before destroying the old one, and
        // two installers would exist for a moment.
        m_pRecord.reset();
        m_pRecord.reset(new Installer());
        Installer& in = *m_pRecord;
        in.m_strSearchPath = in.m_strSourcePath = m_folder.PathOf("src");
        in.m_log.Open(m_folder.PathOf("setup.log").c_str(), true);
        EXPECT_TRUE(in.OpenScript(m_folder.PathOf("src\\setup.inf").c_str()));
        EXPECT_TRUE(in.LoadSettings());
        in.SetDestinationPath(m_folder.PathOf("dst"));
        EXPECT_EQ(in.LoadChildren(true), 1);
        in.m_bSilent = true;
        in.m_bMoveLog = false;
        in.m_nSetupType = setupType;
        // Both flags tell the installer that it finds the product in place, as the reinstall and
        // removal runs need.
        in.m_bMaintenance = installed;
        in.m_bProductFound = installed;
        for (Component* component : in.Components()) {
            component->SetInstalled(installed, false);
            // Type 64 removes, so nothing stays selected; types 1 and 32 install the component.
            component->SetSelected(setupType != 64, false);
        }
        const DWORD result = in.RunInstallation(steps);
        // Destroys the installer before the test reads the log and the files. The result was
        // copied first, and the reference "in" is no longer valid after this.
        m_pRecord.reset();
        return result;
    }
    std::string Log() const { return e2e::Cp1251ToUtf8(m_folder.ReadBytes("setup.log").value_or("")); }
    std::string Module() const { return m_folder.PathOf("dst\\Com\\grid.ocx"); }
    // Keeps the closing backslash, as the entries in "Location" have it.
    std::string ModuleFolder() const { return m_folder.PathOf("dst\\Com\\"); }

    e2e::ScratchFolder m_folder{"ocxrb"};
    std::string m_strModule;
    std::unique_ptr<Installer> m_pRecord;
};

TEST_F(ModuleRollback, FailedFirstInstallationLeavesNothingRegistered)
{
    EXPECT_EQ(Run(1, false, FailingAfterModules()), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const std::string log = Log();
    // Proves that the registration had succeeded before the failing row. Otherwise the checks
    // below would pass without any rollback.
    EXPECT_NE(log.find("InstallOCXs\r\nocx = \"" + Module() + "\"\r\nRegSvr32.exe return 0(NO ERROR)\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR STEP = FailAfterModules"), std::string::npos) << log;
    EXPECT_FALSE(e2e::FileExists(Module())) << "the rollback deleted the run's copy";
    EXPECT_EQ(Mark(), "<none>") << "so nothing may stay registered on it";
    // The whole key has to go, not only the folder in its list, as no copy was listed before the
    // run.
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, kModulesKey));
}

TEST_F(ModuleRollback, FailedInstallationBesideAnotherCopyRegistersThatOneAgain)
{
    ASSERT_TRUE(m_folder.WriteBytes("other\\grid.ocx", m_strModule));
    const std::string other = m_folder.PathOf("other\\grid.ocx");
    // Sets up another product's copy the way an installation leaves it: listed here and registered
    // by the next line.
    ASSERT_TRUE(e2e::WriteRegistryString(HKEY_LOCAL_MACHINE, kModulesKey, "Location", m_folder.PathOf("other\\") + ";"));
    ASSERT_EQ(e2e::RunAndWait(RegSvr32("/s \"" + other + "\"")), 0);
    ASSERT_EQ(Mark(), other);

    EXPECT_EQ(Run(1, false, FailingAfterModules()), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(e2e::FileExists(Module()));
    EXPECT_EQ(Location(), m_folder.PathOf("other\\") + ";");
    // The run had registered its own copy over this one, so taking that back isn't enough: the
    // other copy must be registered again.
    EXPECT_EQ(Mark(), other) << Log();
}

TEST_F(ModuleRollback, FailedReinstallKeepsTheRestoredCopyRegistered)
{
    // A complete installation with the unchanged table comes first, so the failing run has a copy
    // and a registration to restore.
    ASSERT_EQ(Run(1, false, InstallationSteps()), 0u) << Log();
    ASSERT_EQ(Mark(), Module());
    const DWORD before = Registrations();

    EXPECT_EQ(Run(32, true, FailingAfterModules()), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Compares the bytes, since a file that merely exists could be a damaged copy.
    EXPECT_EQ(e2e::ReadFileBytes(Module()).value_or("<missing>"), m_strModule) << "restored";
    EXPECT_EQ(Location(), ModuleFolder() + ";");
    EXPECT_EQ(Mark(), Module());
    // Registered by the run, then again on the restored copy.
    EXPECT_EQ(Registrations(), before + 2) << Log();
}

TEST_F(ModuleRollback, FailedRemovalRegistersTheRestoredModuleAgain)
{
    ASSERT_EQ(Run(1, false, InstallationSteps()), 0u) << Log();
    const DWORD before = Registrations();

    // The failing row comes too late to stop the removal: the module is already unregistered and
    // has to be brought back.
    EXPECT_EQ(Run(64, true, FailingAfterModules()), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const std::string log = Log();
    EXPECT_NE(log.find("RemoveOCXs\r\nocx = \"" + Module() + "\"\r\n"), std::string::npos) << log;
    EXPECT_EQ(e2e::ReadFileBytes(Module()).value_or("<missing>"), m_strModule) << "restored: " << log;
    EXPECT_EQ(Location(), ModuleFolder() + ";");
    EXPECT_EQ(Mark(), Module());
    // Only the rollback registers here, as a removal run does not: with 1 before, 2 are expected,
    // against 3 after a failed reinstall.
    EXPECT_EQ(Registrations(), before + 1) << log;
    EXPECT_NE(log.find("Taking back the removal of " + Module()), std::string::npos) << log;
}

} // namespace
