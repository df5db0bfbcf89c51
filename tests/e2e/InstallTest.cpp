// Silent installations, maintenance runs and their failures, run as an administrator would.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace e2e {
namespace {

// Runs the setup program against small distributions written on the spot and judges each run by
// its exit code, the message boxes it showed, and the files, registry values and log text it left.
// A test first writes scripts and payload into a distribution, then starts setup through
// InstallFirst, Maintain or RunSetup, and compares the outcome with literal expectations.
// Maintenance runs build on a preceding first installation, so a fault such as a deleted source
// file has to be planted after that installation and before the run under test. The product's
// record lies under HKEY_LOCAL_MACHINE and outlives a single run, which is why the tests that
// install in a loop delete it before each pass.
class Install : public InstallBase {};

TEST_F(Install, FirstInstallationOfEverything)
{
    WriteProduct(m_dist);
    SetupResult r = InstallFirst(Instructions(1));
    // A failed exit code stops the test here, because the checks below would only repeat the same
    // failure. The transcript and the failed runs' log go into the message, since they tell why
    // setup gave up.
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    // A silent run has nobody to answer it, so even one box counts as a failure although the exit
    // code is 0.
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;

    EXPECT_EQ(FileOrMissing(Product("readme.txt")), "readme\r\n");
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), ProductFiles::kClientData);
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "tool\r\n");
    // The maintenance files: the setup copy, every script, the marker and the log.
    EXPECT_EQ(FileOrMissing(Product("Setup.exe")), FileOrMissing(m_dist.SetupExe()));
    // The scripts in the product folder are compared byte for byte with those of the distribution,
    // so a script that is altered on its way is caught as well as a missing one.
    for (const char* script : {"setup.inf", "core.inf", "client.inf", "tools.inf"})
        EXPECT_EQ(FileOrMissing(Product(script)), FileOrMissing(m_dist.PathOf(script))) << script;
    EXPECT_NE(FileOrMissing(Product("Setup.ini")).find("Installed=1"), std::string::npos);

    // The list has a comma at both ends as well as between the names. A component can thus be
    // looked up as ",core.inf," without also hitting a longer name that ends in the same letters.
    // The order is that of the components in the product, with setup.inf first.
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,client.inf,tools.inf,");
    EXPECT_EQ(RecordValue("DestinationPath"), m_destination);
    EXPECT_EQ(RecordValue("SourcePath"), m_dist.Path());
    EXPECT_EQ(RecordValue("ExtractorPath"), "");
    EXPECT_EQ(RecordValue("ProductVersion"), "2.9.0 (749)");
    // This value belongs to the product itself and not to setup's record. It must name the Core
    // subfolder, not the destination folder above it.
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Gate", "Path").value_or("<none>"),
              Product("Core"));

    std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_NE(log.find("Beginning installation at ("), std::string::npos) << log;
    EXPECT_NE(log.find("Installation type is Типичная"), std::string::npos) << log;
    // The log texts are matched letter for letter, spacing and line ends included, so a change of
    // wording in setup's log has to be made here too.
    EXPECT_NE(log.find("  + Add core.inf\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Commiting all operations"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n; Instalation completed.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ExitCode = 0"), std::string::npos) << log;
    // A run that succeeds must leave nothing in the log of failed runs; its whole account belongs
    // in the product folder's Setup.log.
    EXPECT_EQ(FailedRunsLog(), "");
}

TEST_F(Install, InstructionsSelectComponentsByNameInAnyCase)
{
    WriteProduct(m_dist);
    // The list mixes three spellings and one name the product does not have. CORE.INF and
    // Client.Inf must find core.inf and client.inf, while nothing.inf is passed over without
    // making the run fail. The record then holds the lower-case names of the scripts, not the
    // spelling of the instructions. As tools.inf is not listed, its file must stay away.
    SetupResult r = InstallFirst(Instructions(4, "setup.inf\r\nCORE.INF\r\nClient.Inf\r\nnothing.inf\r\n"));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,client.inf,");
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), ProductFiles::kClientData);
    EXPECT_NE(ReadAnsiText(Product("Setup.log")).find("Installation type is Выборочная"), std::string::npos);
}

TEST_F(Install, SkipSystemLeavesSystemFilesAlone)
{
    const std::string systemFiles = "[Core.System]\r\nsystem.dll\r\n";
    // Both settings run through the same checks, so the second pass proves that system.dll would
    // have been copied had it not been skipped. With 1 the file is "<missing>" and the log says
    // so; with 0 the file holds "system" and the log has no such line.
    for (int skip : {1, 0}) {
        SCOPED_TRACE(skip);
        // The record of the pass before must go, or the second run would meet a product that is
        // already installed instead of making a first installation.
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        Distribution dist;
        WriteProduct(dist);
        // Replaces the core.inf that WriteProduct has just written, so it must come after that
        // call. The two files differ in section and in medium, yet share a destination: without
        // the skip, system.dll lands next to core.dat in Core.
        dist.Script("core.inf", "[DefaultInstall]\r\nCopyFiles=Core.Files,Core.System\r\n"
                                "[Core.Files]\r\ncore.dat\r\n" +
                                    systemFiles +
                                    "[DestinationDirs]\r\nDefaultDestDir=65600\r\n"
                                    "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n2=\"System files\",,,\r\n"
                                    "[SourceDisksFiles]\r\ncore.dat=1,Core\r\nsystem.dll=2,System\r\n");
        dist.Bytes("System\\system.dll", "system");
        dist.Text("silent.ini", Instructions(1, "", "SkipSystem=" + std::to_string(skip) + "\r\n"));
        std::string destination = m_target.PathOf("Skip" + std::to_string(skip));
        SetupResult r = RunSetup(dist.SetupExe(), "-w -d " + Quote(destination) + " -a silent.ini", kAnswerAll);
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(FileOrMissing(destination + "\\Core\\system.dll"), skip ? "<missing>" : "system");
        EXPECT_EQ(FileOrMissing(destination + "\\Core\\core.dat"), ProductFiles::kCoreData);
        std::string log = ReadAnsiText(destination + "\\Setup.log");
        // Comparing two truth values checks both directions at once: the line must be there when
        // skip is 1 and must be absent when it is 0.
        EXPECT_EQ(log.find("Skipping system file") != std::string::npos, skip == 1) << log;
    }
}

TEST_F(Install, PreservedConfigurationComesBackAfterSuccessAndFailure)
{
    WriteProduct(m_dist, "trenza.ini\r\n");
    m_dist.Script("core.inf", "[DefaultInstall]\r\nCopyFiles=Core.Files\r\n[Core.Files]\r\ncore.dat\r\ntrenza.ini\r\n"
                              "[DestinationDirs]\r\nDefaultDestDir=65600\r\n[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n"
                              "[SourceDisksFiles]\r\ncore.dat=1,Core\r\ntrenza.ini=1,Core\r\n");
    m_dist.Bytes("Core\\trenza.ini", "[from the distribution]\r\n");
    // The user's file has to lie in the destination before setup starts. The distribution carries
    // a file of the same name with other bytes, so the content read afterwards tells which of the
    // two survived.
    ASSERT_TRUE(m_target.WriteBytes("Gate\\Core\\trenza.ini", "[the user's own]\r\n"));

    SetupResult ok = InstallFirst(Instructions(1));
    ASSERT_EQ(ok.exitCode, 0) << ok.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(Product("Core\\trenza.ini")), "[the user's own]\r\n");
    // The saved copy is only a means for the run. If it stayed behind, the user's file would have
    // come back but the folder would not be as it should.
    EXPECT_EQ(FileOrMissing(Product("Core\\trenza.ini.bckp")), "<missing>");
    EXPECT_NE(ReadAnsiText(Product("Setup.log")).find("Begin restore files..."), std::string::npos);

    // A reinstallation that fails half way keeps it too.
    DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str());
    // The error box gets its OK and any other box a No, so a question about files left in the
    // folder cannot lead to their removal. Core comes before Client in the component order, which
    // puts the configuration at stake before the missing client.dat ends the run.
    SetupResult failed = Maintain(Instructions(32), "match \"" + std::string(texts::kInstallationError) + "\" press OK\ndefault press No");
    EXPECT_EQ(failed.exitCode, 2) << failed.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(Product("Core\\trenza.ini")), "[the user's own]\r\n");
}

TEST_F(Install, PreservedConfigurationOfANestedComponentComesBackToo)
{
    // The configuration lies in the nested component's own folder, below its parent's.
    m_dist.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                               "[Components]\r\ndocs.inf=Docs,110\r\n");
    // Nesting is made by a [Components] section inside a component's own script. The folder names
    // add up along the way: Docs from setup.inf and Manual from docs.inf give Docs\Manual.
    m_dist.Script("docs.inf", "[Components]\r\nmanual.inf=Manual,0\r\n");
    m_dist.Script("manual.inf", "[DefaultInstall]\r\nCopyFiles=M\r\n[M]\r\ntrenza.ini\r\n"
                                "[DestinationDirs]\r\nDefaultDestDir=65600\r\n[SourceDisksNames]\r\n1=\"d\",,,\r\n"
                                "[SourceDisksFiles]\r\ntrenza.ini=1,Docs\r\n");
    m_dist.Bytes("Docs\\trenza.ini", "[from the distribution]\r\n");
    // The source of trenza.ini is the distribution's Docs folder, while its target is Docs\Manual.
    // Setup has to look for the user's copy at the target, at full depth; a search one level down
    // would miss it and the distribution's bytes would win.
    ASSERT_TRUE(m_target.WriteBytes("Gate\\Docs\\Manual\\trenza.ini", "[the user's own]\r\n"));

    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(Product("Docs\\Manual\\trenza.ini")), "[the user's own]\r\n");
    EXPECT_EQ(FileOrMissing(Product("Docs\\Manual\\trenza.ini.bckp")), "<missing>");
}

TEST_F(Install, RemovingANestedComponentRemovesItsOwnFolder)
{
    WriteProduct(m_dist);
    m_dist.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                               "[Components]\r\ncore.inf=Core,11\r\ndocs.inf=Docs,110\r\n");
    // The two nested components differ in their folder name: manual.inf has one, notes.inf has an
    // empty one. Their scripts use the same DefaultDestDir, so the different targets below come
    // from this line alone.
    m_dist.Script("docs.inf", "[Components]\r\nmanual.inf=Manual,0\r\nnotes.inf=,0\r\n");
    m_dist.Script("manual.inf", "[DefaultInstall]\r\nCopyFiles=M\r\n[DefaultUninstall]\r\nDelFiles=M\r\n[M]\r\nmanual.txt\r\n"
                                "[DestinationDirs]\r\nDefaultDestDir=65600\r\n[SourceDisksNames]\r\n1=\"d\",,,\r\n"
                                "[SourceDisksFiles]\r\nmanual.txt=1,Docs\r\n");
    m_dist.Script("notes.inf", "[DefaultInstall]\r\nCopyFiles=N\r\n[DefaultUninstall]\r\nDelFiles=N\r\n[N]\r\nnotes.txt\r\n"
                               "[DestinationDirs]\r\nDefaultDestDir=65600\r\n[SourceDisksNames]\r\n1=\"d\",,,\r\n"
                               "[SourceDisksFiles]\r\nnotes.txt=1,Docs\r\n");
    m_dist.Bytes("Docs\\manual.txt", "manual");
    m_dist.Bytes("Docs\\notes.txt", "notes");
    ASSERT_EQ(InstallFirst(Instructions(1)).exitCode, 0) << FailedRunsLog();
    // A component without a folder name installs into its parent's folder.
    EXPECT_EQ(FileOrMissing(Product("Docs\\Manual\\manual.txt")), "manual");
    EXPECT_EQ(FileOrMissing(Product("Docs\\notes.txt")), "notes");

    // The list names the components that shall be there afterwards, not those to remove. docs.inf
    // stays on it while manual.inf and notes.inf are left out, so both children go and their
    // parent remains.
    m_dist.Text("maintain.ini", Instructions(16, "setup.inf\r\ncore.inf\r\ndocs.inf\r\n"));
    SetupResult r = RunSetup(Product("Setup.exe"), "-w -a maintain.ini", kAnswerAll);
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(FolderExists(Product("Docs\\Manual")));
    // With no folder of its own, notes.inf must take away just its file. Treating the empty name
    // as a folder to delete would hit Docs, or even the product folder, which the checks below
    // rule out.
    EXPECT_EQ(FileOrMissing(Product("Docs\\notes.txt")), "<missing>");
    // The parent keeps its folder; the folderless component takes nothing with it.
    EXPECT_TRUE(FolderExists(Product("Docs")));
    EXPECT_TRUE(FolderExists(m_destination));
}

class Maintenance : public InstallBase {
protected:
    // Leaves Core and Client installed and Tools not, so a later run has something to add,
    // something to remove and something to keep. The assertion is fatal: when this installation
    // fails, googletest does not run the test body, which would otherwise judge maintenance on a
    // product that is not there.
    void SetUp() override
    {
        InstallBase::SetUp();
        WriteProduct(m_dist);
        SetupResult r = InstallFirst(Instructions(1, "setup.inf\r\ncore.inf\r\nclient.inf\r\n"));
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    }
};

TEST_F(Maintenance, AddRemoveFromTheProductFolder)
{
    // Setup works out the difference from what is installed. Installed are setup, core and client;
    // wanted are setup, core and tools; so client.inf is removed, tools.inf is added and core.dat
    // stays as it was.
    SetupResult r = Maintain(Instructions(16, "setup.inf\r\ncore.inf\r\ntools.inf\r\n"));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), "<missing>");
    EXPECT_FALSE(FolderExists(Product("Client")));
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "tool\r\n");
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,tools.inf,");
    // Maintenance takes its files from where the product was installed from.
    EXPECT_EQ(RecordValue("SourcePath"), m_dist.Path());
    std::string log = ReadAnsiText(Product("Setup.log"));
    // The first occurrence comes from the installation in SetUp, the second from this run.
    // Searching from first + 1 keeps the same occurrence from being found twice.
    size_t first = log.find("Setup started ...");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("Setup started ...", first + 1), std::string::npos) << "Setup.log collects the runs";
    EXPECT_NE(log.find("Beginning maintenance installation at ("), std::string::npos) << log;
    EXPECT_NE(log.find("- Remove client.inf"), std::string::npos) << log;
    EXPECT_NE(log.find("Removing directory \"" + Product("Client") + "\" return \"TRUE\""), std::string::npos) << log;
}

TEST_F(Maintenance, ReinstallPutsBackTheInstalledConfiguration)
{
    ASSERT_TRUE(WriteBytes(Product("Core\\core.dat"), "damaged"));
    // No component list is given here, so the configuration must come from the record. Tools was
    // never installed and must not appear, which tells a reinstallation from a fresh installation
    // of everything.
    SetupResult r = Maintain(Instructions(32));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "<missing>");
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,client.inf,");
    // The replaced file may be set aside while the run can still fail, but no such copy may remain
    // once it has succeeded.
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat.backup")), "<missing>");
}

TEST_F(Maintenance, FailedAddRemoveLeavesEverythingAsItWas)
{
    // Both snapshots are taken after SetUp's installation and before the source file is deleted.
    // The requested change also drops Client, so equality at the end means that this removal was
    // undone too, not just that Tools was not added.
    auto filesBefore = Snapshot(m_destination);
    auto recordBefore = RecordSnapshot();
    DeleteFileA(m_dist.PathOf("Tools\\tool.txt").c_str());
    SetupResult r = Maintain(Instructions(16, "setup.inf\r\ncore.inf\r\ntools.inf\r\n"), kAnswerAll);
    EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText;
    EXPECT_EQ(r.Boxes(texts::kInstallationError).size(), 1u) << r.driver.transcriptText;
    EXPECT_TRUE(r.Boxes("Внимание: в папке").empty()) << "no folder question in maintenance";
    auto filesAfter = Snapshot(m_destination);
    // The log is taken out of both sides because it records runs and is not part of the state to
    // be restored.
    filesAfter.erase("Setup.log");
    filesBefore.erase("Setup.log");
    filesAfter.erase("Tools\\"); // the queue made the folder for the file it could not copy
    EXPECT_EQ(filesAfter, filesBefore);
    EXPECT_EQ(RecordSnapshot(), recordBefore);
    std::string log = FailedRunsLog();
    EXPECT_NE(log.find("ERROR : Error occured, installation breaked.\r\nERROR CODE = 2\r\n"), std::string::npos) << log;
}

TEST_F(Maintenance, RemoveAllClearsTheProductAndTheSetupCopyDeletesItself)
{
    // This file belongs to no component, so removing the components leaves it behind and setup has
    // to ask. Yes is given twice: to the question about the remaining files and to the
    // confirmation that they will be deleted.
    ASSERT_TRUE(WriteBytes(Product("user notes.txt"), "mine"));
    SetupResult r = Maintain(Instructions(64), "default press Yes");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(r.Boxes("Внимание: в папке с программой остались файлы").size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(r.Boxes("будет удалена! Продолжить?").size(), 1u) << r.driver.transcriptText;
    auto done = r.Boxes("Удаление элементов программы успешно завершено.");
    ASSERT_EQ(done.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(done[0]->icon, "information");
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_FALSE(RegistryValueExists(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Gate", "Path"));
    // unsetup.bat waits for the program to end, deletes it and the emptied folders, then itself.
    bool gone = false;
    // The folder vanishes only after setup has ended, so its exit does not mean that the work is
    // done. The loop looks up to 100 times with 200 ms between, about 20 seconds, and stops as
    // soon as the folder is gone.
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !FolderExists(m_destination);
        if (!gone)
            Sleep(200);
    }
    EXPECT_TRUE(gone) << "left: " << Snapshot(m_destination).size() << " entries";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The batch file removes itself last, so this wait comes after the one for the folder.
    // GetTempPathA ends its result with a backslash, which is why the name is appended directly.
    for (int i = 0; i < 50 && FileExists(std::string(temp) + "unsetup.bat"); ++i)
        Sleep(200);
    EXPECT_FALSE(FileExists(std::string(temp) + "unsetup.bat"));
}

TEST_F(Maintenance, RemoveAllWithNothingLeftShowsOnlyTheEndMessage)
{
    // Answering No would show in the result if setup asked anything, but with no foreign file in
    // the folder there is nothing to ask. Setup.log, read at the end of the test, does not count
    // as a leftover.
    SetupResult r = Maintain(Instructions(64), "default press No");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    // Fatal because boxes[0] is read next and would be out of bounds in an empty list.
    ASSERT_EQ(r.driver.transcript.boxes.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(r.driver.transcript.boxes[0].text, "Удаление элементов программы успешно завершено.");
    EXPECT_EQ(FileOrMissing(Product("Setup.ini")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("core.inf")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "<missing>");
    EXPECT_NE(ReadAnsiText(Product("Setup.log")).find("Installation type is Удалить всё"), std::string::npos);
}

TEST_F(Maintenance, YesToTheFoundProductReinstallsItInTheSameConfiguration)
{
    ASSERT_TRUE(WriteBytes(Product("Core\\core.dat"), "damaged"));
    // An interactive run from the distribution while the product is installed elsewhere.
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w", "match \"Найдена установленная версия\" press Yes\ndefault press OK");
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    ASSERT_EQ(r.Boxes("Найдена установленная версия продукта Шлюз.").size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "<missing>");
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,client.inf,");
    std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_NE(log.find("Installation type is Установить снова"), std::string::npos) << log;
}

TEST_F(Maintenance, NoToTheFoundProductStartsAFirstInstallation)
{
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w", "match \"Найдена установленная версия\" press No\ndefault press OK");
    // 1223 is the Windows code ERROR_CANCELLED. It shows that the wizard was left by the user's
    // choice, and the check for a failed wizard below makes sure that it had opened properly.
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    // The first installation's wizard opens; the script's OK leaves it through the confirmation.
    EXPECT_EQ(r.Boxes("Добро пожаловать").size(), 1u) << r.driver.transcriptText;
    EXPECT_TRUE(r.Boxes("WIZARD failed").empty()) << r.driver.transcriptText;
}

// Has no set-up of its own, as the tests need different starting points: a new folder, a folder
// with the user's files, or a complete installation.
class Rollback : public InstallBase {};

TEST_F(Rollback, MissingSourceOnFirstInstallationIntoANewFolderRemovesIt)
{
    WriteProduct(m_dist);
    DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str());
    // With Yes as the default answer, the folder would also vanish if setup asked about leftovers.
    // Its absence alone therefore proves little, and the check that no such question came up is
    // what shows the rollback cleared everything by itself.
    SetupResult r = InstallFirst(Instructions(1), "default press Yes");
    EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText;
    ASSERT_EQ(r.Boxes(texts::kInstallationError).size(), 1u) << r.driver.transcriptText;
    // Everything in the folder was the run's own: nothing to ask about.
    EXPECT_TRUE(r.Boxes("Внимание: в папке с программой остались файлы").empty()) << r.driver.transcriptText;
    EXPECT_FALSE(FolderExists(m_destination)) << Snapshot(m_destination).size();
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Gate"));
    std::string log = FailedRunsLog();
    // Exit code and logged error code are both 2, the Windows code for a file that was not found,
    // which fits the deleted client.dat. The cause must reach the caller and not be replaced by an
    // error from the rollback.
    EXPECT_NE(log.find("ERROR: Encountered an error while copying a file."), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR CODE = 2\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ExitCode = 2"), std::string::npos) << log;
}

TEST_F(Rollback, MissingSourceOnFirstInstallationIntoAnExistingFolderRestoresIt)
{
    WriteProduct(m_dist);
    // An older core.dat stands where the new one goes, and user.txt is unknown to the product. The
    // first must come back after being replaced and the second must never be touched.
    ASSERT_TRUE(m_target.WriteBytes("Gate\\Core\\core.dat", "the old core"));
    ASSERT_TRUE(m_target.WriteBytes("Gate\\user.txt", "the user's file"));
    auto before = Snapshot(m_destination);
    DeleteFileA(m_dist.PathOf("Tools\\tool.txt").c_str());
    SetupResult r = InstallFirst(Instructions(1), "match \"" + std::string(texts::kInstallationError) + "\" press OK\ndefault press No");
    EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText;
    auto after = Snapshot(m_destination);
    // The queue made folders for the components' files; a No keeps what is there.
    for (const char* folder : {"Client\\", "Tools\\"})
        after.erase(folder);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
}

TEST_F(Rollback, InUseTargetIsReplacedAtTheNextStartWithTheNewBytesWaiting)
{
    WriteProduct(m_dist);
    ASSERT_EQ(InstallFirst(Instructions(1)).exitCode, 0) << FailedRunsLog();
    // Changed after the first installation, so that the installed file and the distribution differ
    // and the later checks can tell old bytes from new ones.
    ASSERT_TRUE(WriteBytes(m_dist.PathOf("Core\\core.dat"), "core data 2\r\n"));
    // A share mode of 0 keeps everyone else from opening the file while the handle is open, so
    // setup cannot replace it at once. The handle is closed before the checks, which have to read
    // the same file.
    HANDLE held = CreateFileA(Product("Core\\core.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SetupResult r = Maintain(Instructions(32), kAnswerAll, " -r");
    CloseHandle(held);
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    std::vector<PendingRename> pending = PendingRenames();
    std::string target = Product("Core\\core.dat");
    const PendingRename* replacement = nullptr;
    // The pending list belongs to the whole system and may hold entries of others, so the one for
    // this target is searched for, without regard to case as Windows compares paths. The pointer
    // refers into pending, which must stay unchanged while it is used.
    for (const PendingRename& rename : pending)
        if (lstrcmpiA(PendingPath(rename.target).c_str(), target.c_str()) == 0)
            replacement = &rename;
    ASSERT_NE(replacement, nullptr) << DescribePendingRenames(pending);
    // The new bytes wait in the pending operation's source file.
    std::string source = PendingPath(replacement->source);
    EXPECT_EQ(FileOrMissing(source), "core data 2\r\n") << source;
    // Windows carries it out at the next start. Wine's SetupAPI records the operation without
    // the replace flag ("!" before the target), so its restart cannot replace an existing file.
}

class Reboot : public InstallBase {
protected:
    // A component that brings the ATL library on a medium of its own: its update needs a restart.
    void WriteAtlProduct(const std::string& coreSettings)
    {
        // WriteProduct comes first, because the script written next replaces its core.inf.
        // coreSettings is put straight under [Settings] and must be empty or end each line with
        // \r\n, or the next section header would be joined to it.
        WriteProduct(m_dist);
        m_dist.Script("core.inf", "[Settings]\r\n" + coreSettings +
                                      "[DefaultInstall]\r\nCopyFiles=Core.Files\r\n[Core.Files]\r\ncore.dat\r\natla.dll\r\n"
                                      "[DestinationDirs]\r\nDefaultDestDir=65600\r\n[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n"
                                      "2=\"ATL\",,,\r\n[SourceDisksFiles]\r\ncore.dat=1,Core\r\natla.dll=2,Core\r\n");
        m_dist.Bytes("Core\\atla.dll", "not really a library");
    }
};

TEST_F(Reboot, AtlUpdateNeedsARestart)
{
    // The three rows separate needing a restart from being allowed one. With -r a needed restart
    // ends in exit code -16; without it the same need ends in 0. RebootProhibited=1 drops the need
    // itself, so the run returns 0 even with -r and logs "Reboot needed = 0".
    struct Case {
        const char* name;
        const char* settings;
        const char* arguments;
        int exitCode;
        bool prompt;
        const char* logged;
    } cases[] = {
        {"not allowed", "", " -r", -16, false, "Reboot needed = 1"},
        // The system's restart prompt: Wine answers it at once without a window.
        {"allowed", "", "", 0, false, "Reboot needed = 1"},
        {"prohibited", "RebootProhibited=1\r\n", " -r", 0, false, "Reboot needed = 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        WriteAtlProduct(c.settings);
        // Each case gets a folder of its own, such as "Atl not allowed", so the log read below
        // cannot hold lines of an earlier case. The member must be set before InstallFirst, and
        // Product follows it. The names also take a path with spaces through the command line.
        m_destination = m_target.PathOf(std::string("Atl ") + c.name);
        SetupResult r = InstallFirst(Instructions(1), "default press No", c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(!r.driver.transcript.boxes.empty(), c.prompt) << r.driver.transcriptText;
        std::string log = ReadAnsiText(Product("Setup.log"));
        EXPECT_NE(log.find("ATL installed"), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

} // namespace
} // namespace e2e
