// Runs that fail, or that meet the product in a state they did not make, as an administrator
// meets them: nothing the machine held before is lost, and no failure is reported as success.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace e2e {
namespace {

const int kUnknownProduct = 1605; // ERROR_UNKNOWN_PRODUCT
// A removal that must leave a file for the next start is expected to end with this code, not with
// 0 and not with the code of a failure.
const int kRestartNeeded = -16;
const char kRemoveAllLogged[] = "Installation type is Удалить всё";
// Counted in a log to tell how many runs it holds: Setup.log is expected to gather several, the
// failed runs' log just one.
const char kRunStarted[] = "Setup started ...";

// The search goes on behind each hit, so hits do not overlap: "aa" is counted twice in "aaaa". The
// part must not be empty, or the position would never move on and the loop would not end.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The product folder as it is compared before and after a run: Setup.log collects every run.
std::map<std::string, std::string> FilesWithoutLog(const std::string& folder)
{
    auto files = Snapshot(folder);
    // The key is exact: only a Setup.log directly in the folder is left out, one in a subfolder
    // still counts. Erasing a name that is not there does nothing.
    files.erase("Setup.log");
    return files;
}

std::string Names(const std::map<std::string, std::string>& files)
{
    std::string text;
    for (const auto& file : files)
        text += file.first + " (" + std::to_string(file.second.size()) + " bytes)\n";
    return text.empty() ? "(nothing)\n" : text;
}

// What changed between two snapshots, a line for each entry; empty when nothing did.
std::string Difference(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& now)
{
    // Two passes are needed: the first walks the old entries and finds what is gone or changed,
    // the second finds names the old snapshot lacks. With a="12" before and a="1", b="" now, the
    // text is "changed: a (1 bytes, were 2)" and "new: b (0 bytes)". The bytes themselves are
    // compared, so a change that keeps the length shows too.
    std::string text;
    for (const auto& file : before) {
        auto found = now.find(file.first);
        if (found == now.end())
            text += "gone: " + file.first + "\n";
        else if (found->second != file.second)
            text += "changed: " + file.first + " (" + std::to_string(found->second.size()) + " bytes, were " +
                    std::to_string(file.second.size()) + ")\n";
    }
    for (const auto& file : now)
        if (!before.count(file.first))
            text += "new: " + file.first + " (" + std::to_string(file.second.size()) + " bytes)\n";
    return text;
}

// Ignores case, as Windows does for file names, but does not normalise: a short name or a relative
// path differs from the full path of the same file.
bool SamePath(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// True for a folder as well as a file, so the tests can also use it to show that no folder was
// left.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Polls for a few seconds: some effects (the setup copy's self-deletion) come after the run.
bool WaitFor(const std::function<bool()>& done, int seconds)
{
    // Five looks a second: 20 seconds make 100 looks, and the one after the loop catches what
    // happened during the last sleep. The time that done() itself takes comes on top.
    for (int i = 0; i < seconds * 5; ++i) {
        if (done())
            return true;
        Sleep(200);
    }
    return done();
}

std::string TempFolder()
{
    // The system gives this path with its final backslash, which is why callers append a file name
    // directly.
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

// A remove-all run leaves unsetup.bat working after it has ended; it deletes itself when done.
void WaitForSelfDeletionToEnd()
{
    // Returns at once when there is no batch file, so it also suits runs that should never have
    // made one. Tests call it before they compare folders, because the batch could still delete
    // something after the comparison.
    std::string batch = TempFolder() + "unsetup.bat";
    EXPECT_TRUE(WaitFor([&] { return !FileExists(batch); }, 20)) << batch << " still there";
}

// A file opened as another program holds it; `share` is what that program lets others do.
UniqueFile Hold(const std::string& path, DWORD share)
{
    // OPEN_EXISTING makes a wrong path give an empty handle instead of a new file, and callers
    // assert on it. The file is held only as long as the returned object lives, so that object
    // must outlive the run under test. A share of 0 keeps others from reading, writing and
    // deleting.
    return UniqueFile(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

// The files directly in a folder (with its final backslash), with their bytes.
std::map<std::string, std::string> FilesIn(const std::string& folder)
{
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA entry;
    // Without the final backslash the pattern would match the folder's own name in its parent
    // instead of its contents.
    UniqueFindHandle find(FindFirstFileA((folder + "*").c_str(), &entry));
    if (!find)
        return files;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files[entry.cFileName] = FileOrMissing(folder + entry.cFileName);
    } while (FindNextFileA(find.get(), &entry));
    return files;
}

bool NamesFile(const PendingRename& rename, const std::string& name)
{
    // A file name cannot contain "|", so no match can run from the source into the target. Both
    // texts are lowered because the system may keep the names in another case. It is a substring
    // search: "core.dat" also finds "core.dat.backup".
    std::string all = rename.source + "|" + rename.target;
    CharLowerA(&all[0]);
    std::string lower = name;
    CharLowerA(&lower[0]);
    return all.find(lower) != std::string::npos;
}

// Steps shared by the groups of tests below. The derived fixtures only name a group, except
// FullDisk, which also moves the destination to another drive.
class Hardening : public InstallBase {
protected:
    // The whole product installed from the distribution (or the listed components).
    void InstallProduct(const std::string& components = "")
    {
        // A failed ASSERT leaves only this method, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on without an installed
        // product.
        WriteProduct(m_dist);
        SetupResult r = InstallFirst(Instructions(1, components));
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        // A crashed run reports 0 as well.
        ASSERT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
        ASSERT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    }

    // The distribution's own setup.exe, silent with the given instructions.
    SetupResult RunDistribution(const std::string& instructionsFile, const std::string& instructions,
                                const std::string& script, const std::string& extra = "",
                                const std::string& workingFolder = "")
    {
        // The extra switches are joined to "-w" as they are, so they must begin with a space: "
        // -u" with remove.ini gives "-w -u -a remove.ini". The instructions are written before the
        // start because the run reads them by that name.
        m_dist.Text(instructionsFile, instructions);
        return RunSetup(m_dist.SetupExe(), "-w" + extra + " -a " + instructionsFile, script, workingFolder);
    }
};

// ---------------------------------------------------------------------------------------------

class SafeRollback : public Hardening {};

TEST_F(SafeRollback, FailedRunFromTheDistributionOverTheInstalledProductDestroysNothing)
{
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    auto files = FilesWithoutLog(m_destination);
    auto record = RecordSnapshot();
    // The missing source makes the run fail part way, after it has begun to work on the installed
    // files, so there is something to roll back.
    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str()));

    // The product is found and the run is no maintenance run: it installs over the product folder.
    SetupResult r = RunDistribution("silent.ini", Instructions(1), "default press Yes");
    // 2 is ERROR_FILE_NOT_FOUND, the code of the missing client.dat: the run must answer with the
    // reason of the failed step, not with a general failure code.
    EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(r.Boxes(texts::kInstallationError).size(), 1u) << r.driver.transcriptText;
    // Nothing of the run's own is left and the rest is the installed product: nothing to ask.
    EXPECT_TRUE(r.Boxes(texts::kUserFilesLeft).empty()) << r.driver.transcriptText;
    EXPECT_EQ(Difference(files, FilesWithoutLog(m_destination)), "");
    // Compared inside EXPECT_TRUE so that a failure prints one short line and not the bytes of two
    // programs.
    EXPECT_TRUE(FileOrMissing(Product("Setup.exe")) == FileOrMissing(m_dist.SetupExe())) << "Setup.exe changed";
    EXPECT_EQ(RecordSnapshot(), record);
}

TEST_F(SafeRollback, RollbackTakesBackTheCopyThatWaitsForTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    auto files = FilesWithoutLog(m_destination);
    auto record = RecordSnapshot();
    // The machine may already have renames waiting that are not this run's. Only entries added
    // after this point are judged.
    auto pendingBefore = PendingRenames();
    ASSERT_TRUE(WriteBytes(m_dist.PathOf("Core\\core.dat"), "core data 2\r\n"));
    // The copy of core.dat is delayed; client.dat, copied after it, fails the run.
    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str()));
    std::string core = Product("Core\\core.dat");
    // Wine's delayed copy waits in the temporary folder, Windows's beside the target.
    auto tempBefore = FilesIn(TempFolder());
    SetupResult r;
    {
        // The handle stays open through the copy and the rollback, so the rollback too meets a
        // file it cannot touch. It must be closed before the checks below, which could not read
        // core.dat while nothing is shared.
        UniqueFile held = Hold(core, 0);
        ASSERT_TRUE(held) << core;
        r = Maintain(Instructions(32));
    }
    EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText << FailedRunsLog();
    std::string log = FailedRunsLog();
    // Without this the test would also pass if the run failed before core.dat, when there would be
    // no delayed copy to take back.
    ASSERT_NE(log.find(Quote(m_dist.PathOf("Core\\core.dat")) + "  ->  " + Quote(core)), std::string::npos)
        << "the run did not reach the copy of core.dat\n"
        << log;

    auto fresh = NewPendingRenames(pendingBefore, PendingRenames());
    for (const PendingRename& rename : fresh)
        EXPECT_FALSE(NamesFile(rename, "core.dat")) << "still waiting for the next start:\n"
                                                    << DescribePendingRenames({rename});
    // The delayed copy's waiting file goes with the operation.
    for (const auto& file : FilesIn(TempFolder()))
        EXPECT_FALSE(!tempBefore.count(file.first) && file.second == "core data 2\r\n")
            << "the delayed copy's waiting file is left: " << file.first;
    EXPECT_EQ(FileOrMissing(core), ProductFiles::kCoreData);
    EXPECT_EQ(Difference(files, FilesWithoutLog(m_destination)), "");
    EXPECT_EQ(RecordSnapshot(), record);
}

TEST_F(SafeRollback, AReplacedFileInUseAtRollbackComesBackAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    auto record = RecordSnapshot();
    auto pendingBefore = PendingRenames();
    ASSERT_TRUE(WriteBytes(m_dist.PathOf("Core\\core.dat"), "core data 2\r\n"));
    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str()));
    std::string core = Product("Core\\core.dat");
    std::string backup = core + ".backup";
    SetupResult r;
    {
        // Reading and writing are shared, deleting is not: the copy replaces the bytes, but the
        // rollback can neither delete nor replace the file.
        UniqueFile held = Hold(core, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(held) << core;
        r = Maintain(Instructions(32));
    }
    EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText << FailedRunsLog();
    // Asserted because the rest has a meaning only if the new bytes really are in place. Had the
    // copy been delayed instead, there would be nothing to restore at the next start.
    ASSERT_EQ(FileOrMissing(core), "core data 2\r\n") << "the copy did not replace the file in use\n"
                                                      << FailedRunsLog();
    // The original comes back at the next start from its kept backup.
    EXPECT_EQ(FileOrMissing(backup), ProductFiles::kCoreData);
    auto fresh = NewPendingRenames(pendingBefore, PendingRenames());
    // A rename from the backup to the original name must be waiting. Both sides go through
    // PendingPath first, since the system's list does not keep its names as plain paths.
    bool restoreWaits = false;
    for (const PendingRename& rename : fresh)
        restoreWaits = restoreWaits ||
                       (SamePath(PendingPath(rename.source), backup) && SamePath(PendingPath(rename.target), core));
    EXPECT_TRUE(restoreWaits) << DescribePendingRenames(fresh);
    // The record must already be the old one, although core.dat still holds the new bytes. That is
    // also why this test does not compare the whole folder: it differs until the restart.
    EXPECT_EQ(RecordSnapshot(), record);
}

TEST_F(SafeRollback, AFailedFirstInstallationTakesAwayTheFoldersItMade)
{
    WriteProduct(m_dist);
    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str()));
    ASSERT_FALSE(Exists(m_target.PathOf("N1")));
    // None of the three levels exists yet, so the rollback has to take away N1 and N2 as well as
    // Gate. m_target's own folder was there before and is no part of the check.
    m_destination = m_target.PathOf("N1\\N2\\Gate");
    SetupResult r = InstallFirst(Instructions(1), "default press No");
    EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(r.Boxes(texts::kInstallationError).size(), 1u) << r.driver.transcriptText;
    // Everything there is the run's own: nothing to ask about.
    EXPECT_TRUE(r.Boxes(texts::kUserFilesLeft).empty()) << r.driver.transcriptText;
    EXPECT_FALSE(Exists(m_target.PathOf("N1"))) << "left:\n" << Names(Snapshot(m_target.PathOf("N1")));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
}

TEST_F(SafeRollback, AFailedFirstInstallationIntoAUsersFolderAsksAndKeepsWhatIsTheirs)
{
    WriteProduct(m_dist);
    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str()));
    ASSERT_TRUE(m_target.WriteBytes("Gate\\user notes.txt", "mine"));
    SetupResult r = InstallFirst(Instructions(1), "default press No");
    EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(r.Boxes(texts::kUserFilesLeft).size(), 1u) << r.driver.transcriptText;
    // No keeps the user's file and the folder; what the run made itself, folders too, is gone.
    std::map<std::string, std::string> theirs = {{"user notes.txt", "mine"}};
    // The plain Snapshot is used here, without leaving Setup.log out: even a log or an empty
    // folder left by the run would show as "new:".
    EXPECT_EQ(Difference(theirs, Snapshot(m_destination)), "");
}

TEST_F(SafeRollback, TheRunsBackupsNeverTakeTheNameOfAnAdministratorsFile)
{
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    const std::map<std::string, std::string> mine = {
        {"Core\\core.dat.backup", "mine"},
        {"readme.txt.backup", "mine too"},
        {"setup.inf.backup", "and mine"},
    };
    for (const auto& file : mine)
        ASSERT_TRUE(WriteBytes(Product(file.first), file.second)) << file.first;

    SetupResult ok = Maintain(Instructions(32));
    ASSERT_EQ(ok.exitCode, 0) << ok.driver.transcriptText << FailedRunsLog();
    ASSERT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    for (const auto& file : mine)
        EXPECT_EQ(FileOrMissing(Product(file.first)), file.second) << file.first << " after a successful reinstall";

    // A failed reinstall that has replaced core.dat and readme.txt puts them back.
    for (const auto& file : mine)
        ASSERT_TRUE(WriteBytes(Product(file.first), file.second)) << file.first;
    // Taken after the administrator's files are written again, so that they belong to the state
    // which the failed run must bring back.
    auto files = FilesWithoutLog(m_destination);
    ASSERT_TRUE(WriteBytes(m_dist.PathOf("Core\\core.dat"), "core data 2\r\n"));
    ASSERT_TRUE(WriteBytes(m_dist.PathOf("readme.txt"), "readme 2\r\n"));
    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str()));
    SetupResult failed = Maintain(Instructions(32));
    EXPECT_EQ(failed.exitCode, 2) << failed.driver.transcriptText << FailedRunsLog();
    for (const auto& file : mine)
        EXPECT_EQ(FileOrMissing(Product(file.first)), file.second) << file.first << " after a failed reinstall";
    // This shows that the rollback used its own backup: had it restored from core.dat.backup, the
    // file would now hold "mine".
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    EXPECT_EQ(Difference(files, FilesWithoutLog(m_destination)), "");
}

// ---------------------------------------------------------------------------------------------

class MaintenanceRoad : public Hardening {};

TEST_F(MaintenanceRoad, RemoveAllFromTheDistributionRemovesTheFoundProductAndKeepsTheDistribution)
{
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    // Written here although RunDistribution writes the same text again: the snapshot on the next
    // line must already hold remove.ini, or it would show as a new file at the end.
    m_dist.Text("remove.ini", Instructions(64));
    auto distribution = Snapshot(m_dist.Path());
    // No to any question about leftovers: nothing in the product folder is the user's.
    SetupResult r = RunDistribution("remove.ini", Instructions(64), "default press No");
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(r.Boxes(texts::kRemovalComplete).size(), 1u) << r.driver.transcriptText;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    // As after a removal from the product folder, only the log of the product's runs is left.
    EXPECT_TRUE(WaitFor([&] { return !Exists(Product("Setup.exe")); }, 20)) << "the setup copy goes";
    auto left = Snapshot(m_destination);
    // Just one entry means that no folder is left either, since a snapshot lists folders too, with
    // a final backslash.
    EXPECT_EQ(left.size(), 1u) << "left:\n" << Names(left);
    EXPECT_EQ(left.count("Setup.log"), 1u) << "left:\n" << Names(left);
    // The batch must be finished before the distribution is compared. If it were to delete the
    // wrong setup.exe, an earlier look could miss it.
    WaitForSelfDeletionToEnd();
    EXPECT_EQ(Difference(distribution, Snapshot(m_dist.Path())), "");
}

TEST_F(MaintenanceRoad, ReinstallFromTheDistributionRepairsTheFoundProduct)
{
    // The tools are left out on purpose: a reinstall must repair the components on record and not
    // add the others, although the distribution offers them. The missing tool.txt at the end
    // proves it.
    ASSERT_NO_FATAL_FAILURE(InstallProduct("setup.inf\r\ncore.inf\r\nclient.inf\r\n"));
    std::string components = RecordValue("InstalledComponents");
    ASSERT_TRUE(WriteBytes(Product("Core\\core.dat"), "damaged"));
    SetupResult r = RunDistribution("reinstall.ini", Instructions(32), kAnswerAll);
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    EXPECT_EQ(RecordValue("InstalledComponents"), components);
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "<missing>");
}

TEST_F(MaintenanceRoad, MaintenanceWithNothingInstalledIsAnUnknownProductAndTouchesNothing)
{
    WriteProduct(m_dist);
    // The three maintenance types: 16 changes the set of components, 32 reinstalls, 64 removes
    // everything.
    for (int setupType : {16, 32, 64}) {
        SCOPED_TRACE(setupType);
        // Whatever a case before has left, nothing is installed.
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        DeleteFailedRunsLog();
        // Each type gets a folder name of its own, such as Nowhere16, so that a folder left by one
        // case cannot fail the next.
        std::string nowhere = m_target.PathOf("Nowhere" + std::to_string(setupType));
        m_dist.Text("maintain.ini", Instructions(setupType));
        auto distribution = Snapshot(m_dist.Path());
        SetupResult r = RunSetup(m_dist.SetupExe(), "-w -d " + Quote(nowhere + "\\Gate") + " -a maintain.ini",
                                 kAnswerAll);
        EXPECT_EQ(r.exitCode, kUnknownProduct) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_FALSE(Exists(nowhere)) << "left:\n" << Names(Snapshot(nowhere));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
        EXPECT_EQ(Difference(distribution, Snapshot(m_dist.Path())), "");
        // Nothing deletes the distribution's program after the run either.
        Sleep(2000);
        // The pause before this gives a batch file time to appear. The wait alone would return at
        // once if the batch were not there yet.
        WaitForSelfDeletionToEnd();
        EXPECT_TRUE(FileExists(m_dist.SetupExe()));
        // The loop goes on after a failed expectation, and the next type needs a setup.exe to
        // start.
        if (!FileExists(m_dist.SetupExe()))
            m_dist.Bytes("setup.exe", FileOrMissing(BinaryPath("setup")));
        std::string log = FailedRunsLog();
        EXPECT_NE(log.find("no installed product"), std::string::npos) << log;
    }
}

TEST_F(MaintenanceRoad, RemoveAllWithNothingInstalledLeavesTheCurrentDrivesSetupLogAlone)
{
    WriteProduct(m_dist);
    const std::string rootLog = "C:\\Setup.log";
    const std::string theirs = "the administrator's own notes\r\n";
    ASSERT_TRUE(WriteBytes(rootLog, theirs));
    SetupResult r = RunDistribution("remove.ini", Instructions(64), kAnswerAll, " -u", "C:\\");
    EXPECT_EQ(r.exitCode, kUnknownProduct) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(rootLog), theirs);
    WaitForSelfDeletionToEnd();
    EXPECT_TRUE(FileExists(m_dist.SetupExe()));
    DeleteFileA(rootLog.c_str());
}

TEST_F(MaintenanceRoad, FailedMaintenanceRunLeavesOnlyItsOwnLogInTheFailedRunsLog)
{
    ASSERT_NO_FATAL_FAILURE(InstallProduct("setup.inf\r\ncore.inf\r\nclient.inf\r\n"));
    SetupResult ok = Maintain(Instructions(32));
    ASSERT_EQ(ok.exitCode, 0) << ok.driver.transcriptText << FailedRunsLog();
    // Two runs so far: the installation and the reinstall. This makes sure that there are older
    // runs which could wrongly reach the failed runs' log.
    ASSERT_EQ(CountOf(ReadAnsiText(Product("Setup.log")), kRunStarted), 2u) << "Setup.log collects the runs";

    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("Tools\\tool.txt").c_str()));
    DeleteFailedRunsLog();
    // Adding the tools needs the deleted tool.txt, so the run fails with 2 after its log has
    // begun.
    SetupResult failed = Maintain(Instructions(16, "setup.inf\r\ncore.inf\r\nclient.inf\r\ntools.inf\r\n"));
    EXPECT_EQ(failed.exitCode, 2) << failed.driver.transcriptText;
    std::string log = FailedRunsLog();
    EXPECT_EQ(CountOf(log, kRunStarted), 1u) << log;
    EXPECT_NE(log.find("Beginning maintenance installation"), std::string::npos) << log;
    // The product's own log keeps the runs before.
    EXPECT_GE(CountOf(ReadAnsiText(Product("Setup.log")), kRunStarted), 2u);
}

TEST_F(MaintenanceRoad, AddRemoveFromASelfExtractingDistributionKeepsTheDistributionAsSource)
{
    WriteProduct(m_dist);
    std::string extractor = BinaryPath("extractor");
    ASSERT_FALSE(extractor.empty()) << "pass --extractor=<path>";
    ASSERT_TRUE(CopyFileA(extractor.c_str(), m_dist.PathOf("dist.exe").c_str(), FALSE));
    // The text differs from the one in the distribution's own Tools folder, so the installed file
    // tells which of the two it came from.
    m_dist.Bytes("dist.payload\\Tools\\tool.txt", "tool from the archive\r\n");
    SetupResult installed = InstallFirst(Instructions(1, "setup.inf\r\ncore.inf\r\n"), kAnswerAll,
                                         " -e " + Quote(m_dist.PathOf("dist.exe")));
    ASSERT_EQ(installed.exitCode, 0) << installed.driver.transcriptText << FailedRunsLog();
    ASSERT_EQ(RecordValue("SourcePath"), m_dist.Path());

    // Adding the tools unpacks the distribution into a folder of the run's own.
    SetupResult added = Maintain(Instructions(16, "setup.inf\r\ncore.inf\r\ntools.inf\r\n"));
    ASSERT_EQ(added.exitCode, 0) << added.driver.transcriptText << FailedRunsLog();
    ASSERT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "tool from the archive\r\n");
    // The record must still name the distribution, not the folder it was unpacked into. The
    // reinstall below depends on it, as it needs the source again in a later run.
    EXPECT_EQ(RecordValue("SourcePath"), m_dist.Path());

    ASSERT_TRUE(WriteBytes(Product("Core\\core.dat"), "damaged"));
    SetupResult repaired = Maintain(Instructions(32));
    EXPECT_EQ(repaired.exitCode, 0) << repaired.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
}

// ---------------------------------------------------------------------------------------------

class FailedRemoval : public Hardening {};

TEST_F(FailedRemoval, AFileThatCannotBeDeletedFailsTheRemovalAndKeepsTheProduct)
{
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    std::string core = Product("Core\\core.dat");
    // Windows refuses to delete a read-only file with ERROR_ACCESS_DENIED, which gives a failure
    // that does not depend on another program holding the file.
    ASSERT_TRUE(SetFileAttributesA(core.c_str(), FILE_ATTRIBUTE_READONLY));
    auto files = FilesWithoutLog(m_destination);
    auto record = RecordSnapshot();
    SetupResult r = Maintain(Instructions(64), "default press No");
    WaitForSelfDeletionToEnd();
    EXPECT_EQ(r.exitCode, static_cast<int>(ERROR_ACCESS_DENIED)) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(Difference(files, FilesWithoutLog(m_destination)), "");
    // INVALID_FILE_ATTRIBUTES has all bits set, so the read-only bit alone would seem to be there
    // even if the file were gone. It is ruled out first.
    DWORD attributes = GetFileAttributesA(core.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) << attributes;
    EXPECT_EQ(RecordSnapshot(), record);
    // This run's log, once: not the runs before it that Setup.log collected.
    std::string log = FailedRunsLog();
    EXPECT_EQ(CountOf(log, kRemoveAllLogged), 1u) << log;
    EXPECT_EQ(CountOf(log, kRunStarted), 1u) << log;
    // Cleared so that the clean-up after the test can delete the file, which would be refused as
    // the removal was.
    SetFileAttributesA(core.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FailedRemoval, AFileInUseIsDeletedAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    auto installed = Snapshot(m_destination);
    auto pendingBefore = PendingRenames();
    std::string core = Product("Core\\core.dat");
    SetupResult r;
    {
        UniqueFile held = Hold(core, 0);
        ASSERT_TRUE(held) << core;
        r = Maintain(Instructions(64), "default press No", " -r");
    }
    WaitForSelfDeletionToEnd();
    EXPECT_EQ(r.exitCode, kRestartNeeded) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_EQ(FileOrMissing(core), ProductFiles::kCoreData) << "the file in use stays until the restart";
    auto fresh = NewPendingRenames(pendingBefore, PendingRenames());
    // In the system's list a rename with an empty target is a deletion, so both the path and the
    // missing target must match.
    auto deletionOf = [&](const std::string& path) {
        for (const PendingRename& rename : fresh)
            if (SamePath(PendingPath(rename.source), path) && rename.target.empty())
                return true;
        return false;
    };
    EXPECT_TRUE(deletionOf(core)) << DescribePendingRenames(fresh);
    for (const auto& file : installed) {
        const std::string& name = file.first;
        // Folders are passed over because Core must stay as long as core.dat is in it. The log is
        // expected to outlive the removal.
        if (name.back() == '\\' || name == "Core\\core.dat" || name == "Setup.log")
            continue;
        // The setup copy goes after the run, now or at the restart.
        if (name == "Setup.exe" && deletionOf(Product(name)))
            continue;
        EXPECT_FALSE(Exists(Product(name))) << name;
    }
    // Both logs are searched, so the test does not settle which of them a removal that waits for a
    // restart writes to.
    std::string log = ReadAnsiText(Product("Setup.log")) + FailedRunsLog();
    EXPECT_NE(log.find("Reboot needed = 1"), std::string::npos) << log;
}

// ---------------------------------------------------------------------------------------------

// The prefix runner maps a small drive of its own as S: (SMALL_DRIVE_KB).
const char kSmallDrive[] = "S:\\";
const char kFiller[] = "S:\\filler.bin";

// Writes one file until the drive takes no more.
bool FillDrive(const std::string& path)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    std::string chunk(1 << 20, 'f');
    // Large pieces fill the drive quickly and ever smaller ones take up the rest. Each size is
    // repeated until a write fails or comes up short, then halved, from 1 MiB down to a single
    // byte; after 1 the halving gives 0 and the loop ends.
    for (DWORD size = 1 << 20; size > 0; size /= 2) {
        DWORD written = 0;
        while (WriteFile(file.get(), chunk.data(), size, &written, nullptr) && written == size) {
        }
    }
    // True says that the file could be made and written to, not that the drive is full. The test
    // measures the free space itself.
    return true;
}

// Files of several pages each, so that a copy cut short shows.
std::string LargeText(const std::string& line, int lines)
{
    // The leading "; " makes each line a comment in an INF file, so the text can go into setup.inf
    // without changing its meaning. "read me first, line" with 2000 lines gives 54890 bytes.
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "; " + line + " " + std::to_string(i) + "\r\n";
    return text;
}

class FullDisk : public Hardening {
protected:
    void SetUp() override
    {
        // The base goes first because the destination is replaced afterwards. A failed assertion
        // in SetUp keeps the test body from running, so nothing is filled when the drive is
        // missing or larger than 64 MiB.
        Hardening::SetUp();
        ULARGE_INTEGER available = {}, total = {}, free = {};
        ASSERT_TRUE(GetDiskFreeSpaceExA(kSmallDrive, &available, &total, &free))
            << "no drive " << kSmallDrive << ": run with SMALL_DRIVE_KB set (tests/wine/run-in-prefix.sh)";
        // Never fill a real disk.
        ASSERT_LT(total.QuadPart, 64ull << 20) << kSmallDrive << " is not the small drive";
        m_destination = std::string(kSmallDrive) + "Gate";
        RemoveFolderTree(m_destination);
        DeleteFileA(kFiller);
    }
    void TearDown() override
    {
        DeleteFileA(kFiller);
        RemoveFolderTree(m_destination);
        Hardening::TearDown();
    }
};

TEST_F(FullDisk, ABackupThatCannotBeMadeStopsTheOverwrite)
{
    WriteProduct(m_dist, "", LargeText("what the product holds, line", 400));
    m_dist.Bytes("readme.txt", LargeText("read me first, line", 2000));
    SetupResult installed = InstallFirst(Instructions(1));
    ASSERT_EQ(installed.exitCode, 0) << installed.driver.transcriptText << FailedRunsLog();
    std::string readme = FileOrMissing(Product("readme.txt"));
    std::string setupInf = FileOrMissing(Product("setup.inf"));
    // More than two pages of 4096 bytes each, so neither file's backup can fit into the space that
    // is left later.
    ASSERT_GT(readme.size(), 8192u);
    ASSERT_GT(setupInf.size(), 8192u);
    auto files = FilesWithoutLog(m_destination);
    auto record = RecordSnapshot();

    // Every file of the reinstall would replace one with other bytes.
    WriteProduct(m_dist, "", LargeText("what the product holds now, line", 400));
    m_dist.Bytes("readme.txt", LargeText("read me again, line", 2000));
    ASSERT_TRUE(WriteBytes(m_dist.PathOf("Core\\core.dat"), "core data 2\r\n"));
    // The drive is filled only after the installation and the snapshots. The filler lies outside
    // the product folder, so it does not show in the comparison.
    ASSERT_TRUE(FillDrive(kFiller));
    ULARGE_INTEGER available = {}, total = {}, free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA(kSmallDrive, &available, &total, &free));
    // Freed or leftover space could let a small backup succeed and the overwrite go on, so the
    // state is measured before the run.
    ASSERT_LT(available.QuadPart, 4096u) << "the drive is not full";

    SetupResult r = Maintain(Instructions(32));
    // The failed backup must end the run with the disk's own error. Going on without a backup
    // would leave a cut-off file and nothing to restore it from.
    EXPECT_EQ(r.exitCode, static_cast<int>(ERROR_DISK_FULL))
        << r.driver.transcriptText << FailedRunsLog() << ReadAnsiText(Product("Setup.log"));
    std::string readmeNow = FileOrMissing(Product("readme.txt"));
    std::string setupInfNow = FileOrMissing(Product("setup.inf"));
    // These two are checked apart from the whole folder because their sizes show at once whether a
    // file was cut short.
    EXPECT_TRUE(readmeNow == readme) << "readme.txt: " << readmeNow.size() << " bytes of " << readme.size();
    EXPECT_TRUE(setupInfNow == setupInf) << "setup.inf: " << setupInfNow.size() << " bytes of " << setupInf.size();
    EXPECT_EQ(Difference(files, FilesWithoutLog(m_destination)), "");
    EXPECT_EQ(RecordSnapshot(), record);
}

} // namespace
} // namespace e2e
