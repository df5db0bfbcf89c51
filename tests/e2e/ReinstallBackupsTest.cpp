// A reinstallation over a product whose folder holds plain data files and versioned libraries,
// two of them newer than the distribution's: what the files, the log and a failed run's
// rollback look like to an administrator.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {
namespace {

// The product's files in the core component's folder; "sys.dll" is one of Windows' own to
// the main script.
const char* const kPlainFiles[] = {"a.dat", "b.dat", "notes.txt", "last.dat"};
// Both libraries start from the same bytes, so the different outcomes come from the names: only
// sys.dll is listed under [Copy.files.System].
const char kLibrary[] = "lib.dll";
const char kSystemFile[] = "sys.dll";

// A missing test argument gives a text such as "<no version1>" instead of bytes; the check for
// "MZ" in SetUp then fails and prints it.
std::string Binary(const char* argument)
{
    std::optional<std::string> path = FindTestArgument(argument);
    return path ? FileOrMissing(*path) : std::string("<no ") + argument + ">";
}

// Name and generation are both in the content, so a file restored from the wrong source or left at
// the wrong generation does not compare equal.
std::string PlainBytes(const std::string& name, int generation)
{
    return name + " of generation " + std::to_string(generation) + "\r\n";
}

void WriteBackupsProduct(const Distribution& d)
{
    const std::string disks = "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n";
    // The system file is listed as SYS.DLL while the component copies sys.dll, so the tests also
    // depend on the match ignoring case.
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                          "ProductName=\"Шлюз\"\r\nSubDirectory=Gate\r\n"
                          "[Components]\r\ncore.inf=Core,11\r\n[Copy.files.System]\r\nSYS.DLL\r\n"
                          "[DefaultInstall]\r\nCopyFiles=Root.Files\r\n[DefaultUninstall]\r\nDelFiles=Root.Files\r\n"
                          "[Root.Files]\r\nreadme.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                              disks + "[SourceDisksFiles]\r\nreadme.txt=1\r\n");
    std::string list, sources;
    // The order counts: last.dat has to stay at the end, because the rollback test makes its copy
    // fail after the others are done.
    for (const char* name : {"a.dat", "b.dat", kLibrary, kSystemFile, "notes.txt", "last.dat"}) {
        list += std::string(name) + "\r\n";
        sources += std::string(name) + "=1,Core\r\n";
    }
    d.Script("core.inf", "[Settings]\r\nTitle=\"Ядро\"\r\n[DefaultInstall]\r\nCopyFiles=Core.Files\r\n"
                         "[DefaultUninstall]\r\nDelFiles=Core.Files\r\n[Core.Files]\r\n" +
                             list + "[DestinationDirs]\r\nDefaultDestDir=65600\r\n" + disks + "[SourceDisksFiles]\r\n" +
                             sources);
    d.Bytes("readme.txt", "readme\r\n");
}

// Touches only the plain files; the libraries in the distribution stay at the older build
// throughout.
void WriteGeneration(const Distribution& d, int generation)
{
    for (const char* name : kPlainFiles)
        d.Bytes(std::string("Core\\") + name, PlainBytes(name, generation));
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". `part` must not be empty,
// because the search would then never move on.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A log can hold several runs, so the text is cut at the last start line. Without such a line the
// result is empty, and the searches that follow fail.
std::string LastRun(const std::string& log)
{
    size_t start = log.rfind("Setup started ...");
    return start == std::string::npos ? std::string() : log.substr(start);
}

std::vector<std::string> SavedCopiesIn(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> found;
    // ".backup" has 7 characters, and the size check keeps the subtraction from wrapping around on
    // shorter names. Folder keys end in a backslash and so never match.
    for (const auto& file : files)
        if (file.first.size() > 7 && file.first.compare(file.first.size() - 7, 7, ".backup") == 0)
            found.push_back(file.first);
    return found;
}

// The product installed from generation 1 with the older libraries; then the machine got newer
// builds of both, and the distribution a generation 2 of the plain files.
class ReinstallBackups : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        m_older = Binary("version1");
        m_newer = Binary("version2");
        // Windows executables begin with "MZ", so this stops the setup when a library was not
        // supplied or could not be read; the first 40 characters show the reason.
        ASSERT_EQ(m_older.compare(0, 2, "MZ"), 0) << m_older.substr(0, 40);
        ASSERT_EQ(m_newer.compare(0, 2, "MZ"), 0) << m_newer.substr(0, 40);
        WriteBackupsProduct(m_dist);
        WriteGeneration(m_dist, 1);
        m_dist.Bytes(std::string("Core\\") + kLibrary, m_older);
        m_dist.Bytes(std::string("Core\\") + kSystemFile, m_older);
        SetupResult r = InstallFirst(Instructions(1));
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        ASSERT_EQ(Build(Core(kLibrary)), "older");
        // The newer builds are written straight into the product folder, behind setup's back, and
        // generation 2 goes into the distribution only after the installation. A reinstallation
        // thus meets newer libraries and older plain files.
        ASSERT_TRUE(WriteBytes(Core(kLibrary), m_newer));
        ASSERT_TRUE(WriteBytes(Core(kSystemFile), m_newer));
        WriteGeneration(m_dist, 2);
    }

    std::string Core(const std::string& name) const { return Product("Core\\" + name); }
    // Which build of the library a file holds, in words.
    std::string Build(const std::string& path) const
    {
        // Any other content is reported by its size, which keeps binary bytes out of the failure
        // message.
        std::string bytes = FileOrMissing(path);
        return bytes == m_older ? "older" : bytes == m_newer ? "newer" : std::to_string(bytes.size()) + " other bytes";
    }
    std::string Source(const std::string& name) const { return m_dist.PathOf("Core\\" + name); }

    std::string m_older, m_newer;
};

TEST_F(ReinstallBackups, NewerSystemFileIsKeptNewerProgramOverwrittenEveryFileSavedOnce)
{
    SetupResult r = Maintain(Instructions(32));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    // The log in the product folder also holds the first installation, whose lines would upset the
    // counts below.
    std::string log = LastRun(ReadAnsiText(Product("Setup.log")));
    ASSERT_NE(log.find("ExitCode = 0"), std::string::npos) << "a real end, not a crash\n" << log;

    EXPECT_EQ(Build(Core(kSystemFile)), "newer") << "the newer system file stays";
    EXPECT_EQ(Build(Core(kLibrary)), "older") << "the distribution's program replaces the newer one";
    for (const char* name : kPlainFiles)
        EXPECT_EQ(FileOrMissing(Core(name)), PlainBytes(name, 2)) << name;
    EXPECT_EQ(SavedCopiesIn(Snapshot(m_destination)), std::vector<std::string>());

    // One notice for each library: the one for sys.dll is answered with SKIP and the one for
    // lib.dll with OVERWRITE.
    EXPECT_EQ(CountOf(log, "===== SPFILENOTIFY_TARGETNEWER ======\r\n"), 2u) << log;
    EXPECT_NE(log.find("===== SPFILENOTIFY_TARGETNEWER ======\r\nSKIP: " + Core(kSystemFile) + "\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("===== SPFILENOTIFY_TARGETNEWER ======\r\nOVERWRITE: " + Core(kLibrary) + "\r\n"),
              std::string::npos)
        << log;
    // Every replaced file has its backup line, its copy line and the backup's deletion, once.
    for (const char* name : {"a.dat", "b.dat", kLibrary, kSystemFile, "notes.txt", "last.dat"}) {
        const std::string file = Core(name);
        // sys.dll is expected here as well: its backup and copy lines are logged although the
        // newer file stays in place. A count of exactly one also rules out a second backup of the
        // same file.
        EXPECT_EQ(CountOf(log, ">> copy (overwrite)\tBackup " + file + " -> " + file + ".backup\r\n \"" + Source(name) +
                                   "\"  ->  \"" + file + "\"\r\n"),
                  1u)
            << name << "\n"
            << log;
        EXPECT_EQ(CountOf(log, "\tdeleted [+] " + file + ".backup\r\n"), 1u) << name;
    }
    EXPECT_EQ(log.find("Can't "), std::string::npos) << log;
}

TEST_F(ReinstallBackups, FailedReinstallPutsBackEveryFile)
{
    // The last file's source is gone: its copy fails after the others have replaced theirs.
    ASSERT_TRUE(DeleteFileA(Source("last.dat").c_str()));
    // Taken after SetUp has changed the folder, so the state to return to has the newer libraries
    // and generation 1 of the plain files.
    const auto before = Snapshot(m_destination);
    const auto recordBefore = RecordSnapshot();
    SetupResult r = Maintain(Instructions(32));
    EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText;
    EXPECT_EQ(r.Boxes(texts::kInstallationError).size(), 1u) << r.driver.transcriptText;
    // A failed run is looked up in the separate log of failed runs, which the base SetUp deletes
    // before each test.
    std::string log = LastRun(FailedRunsLog());
    ASSERT_NE(log.find("ERROR CODE = 2\r\n"), std::string::npos) << log;
    ASSERT_NE(log.find("ExitCode = 2"), std::string::npos) << log;

    auto after = Snapshot(m_destination);
    EXPECT_EQ(Build(Core(kSystemFile)), "newer");
    EXPECT_EQ(Build(Core(kLibrary)), "newer");
    for (const char* name : kPlainFiles)
        EXPECT_EQ(FileOrMissing(Core(name)), PlainBytes(name, 1)) << name;
    EXPECT_EQ(SavedCopiesIn(after), std::vector<std::string>());
    // Setup.log is taken out on both sides, as the one file the run may change; every other file
    // and folder must match byte for byte.
    after.erase("Setup.log");
    auto expected = before;
    expected.erase("Setup.log");
    EXPECT_TRUE(after == expected) << "the product folder is not as before the run";
    EXPECT_EQ(RecordSnapshot(), recordBefore);
    // The others had been replaced before the failure, and every one came back, the failed
    // file's own too.
    EXPECT_NE(log.find("OVERWRITE: " + Core(kLibrary) + "\r\n"), std::string::npos) << log;
    // last.dat is in the list because its backup is made before its copy fails, so it has to be
    // put back like the rest.
    for (const char* name : {"a.dat", "b.dat", kLibrary, kSystemFile, "notes.txt", "last.dat"}) {
        const std::string file = Core(name);
        EXPECT_EQ(CountOf(log, "\t[+] " + file + ".backup -> " + file + "\r\n"), 1u) << name << "\n" << log;
    }
}

} // namespace
} // namespace e2e
