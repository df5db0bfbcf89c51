// The other vendors' packages a first installation runs before its files: from the
// distribution's "redist" folder, else out of the numbered cabinets through %TEMP%\Redist. The
// stand-in package writes down each command line it was started with and ends with the exit
// code its name carries ("_<code>").
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {
namespace {

// GetTempPathA returns the folder with a closing backslash. It is dropped so that "C:\Temp\" gives
// "C:\Temp\Redist" with a single separator, because tests compare this text literally with
// recorded command lines.
std::string TempRedist()
{
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    std::string folder = temp;
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder + "\\Redist";
}

class RedistBase : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        // A folder left by an earlier run would make setup refuse to extract, as the left-over
        // case below shows. RemoveDirectoryA removes it only while it is empty.
        RemoveDirectoryA(TempRedist().c_str());
        m_strCalls = m_target.PathOf("calls.txt");
        SetEnvironmentVariableA("REDIST_STANDIN_LOG", m_strCalls.c_str());
        m_strLog = m_target.PathOf("setup-run.log");
    }
    void TearDown() override
    {
        // A null value deletes the variable, so later tests in this process do not pass on a path
        // into this test's scratch folder.
        SetEnvironmentVariableA("REDIST_STANDIN_LOG", nullptr);
        InstallBase::TearDown();
    }

    // The product with `execute` as its [Execute] lines; `packages` are put into "redist" as
    // copies of the stand-in.
    void WriteRedistProduct(const std::string& execute, const std::vector<std::string>& packages)
    {
        // The text goes in as extraSettings: its header ends [Settings], and the lines of
        // `execute` follow until [Components]. Each of them therefore needs its own "\r\n".
        WriteProduct(m_dist, "", "[Execute]\r\n" + execute);
        for (const std::string& name : packages)
            PutStandIn("redist\\" + name);
    }
    // The name given to the copy decides how it behaves: the same bytes end with 7 as "any_7.exe"
    // and with 3010 as "reboot_3010.exe".
    void PutStandIn(const std::string& relative)
    {
        auto bytes = ReadFileBytes(BinaryPath("rediststandin"));
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(bytes) << "no stand-in package";
        m_dist.Bytes(relative, *bytes);
    }
    void PutCabinet(const char* argument, const std::string& relative)
    {
        auto bytes = ReadFileBytes(BinaryPath(argument));
        ASSERT_TRUE(bytes) << "no cabinet " << argument;
        m_dist.Bytes(relative, *bytes);
    }
    // `more` comes last on the command line and must start with a space. The log path is always
    // passed, so Log() can be read after successful and failed runs alike.
    SetupResult Install(const std::string& script = kAnswerAll, const std::string& more = "")
    {
        return InstallFirst(Instructions(1), script, " -l " + Quote(m_strLog) + more);
    }
    // The stand-in as "spanprog.exe", stored across redist1.cab, redist2.cab, ... of the
    // distribution; the number of cabinets written.
    int PutSpanningSet()
    {
        // The program is written to the scratch folder and not to the distribution, so setup can
        // find it only in the cabinets.
        const std::string program = m_target.PathOf("spanprog.exe");
        auto bytes = ReadFileBytes(BinaryPath("rediststandin"));
        if (!bytes || !WriteBytes(program, *bytes))
            return 0;
        // The size handed over follows the size of the program: 90000 bytes give 31000. Callers
        // still check that at least two cabinets came out.
        std::optional<int> exit = RunAndWait(Quote(BinaryPath("cabspan")) + " " + Quote(m_dist.Path()) + " redist " +
                                             std::to_string(bytes->size() / 3 + 1000) + " " + Quote(program));
        if (!exit || *exit != 0)
            return 0;
        // Counts upwards from redist1.cab to the first gap. Every earlier failure returns 0, so a
        // caller's check for at least 2 catches those too.
        int count = 0;
        while (FileExists(m_dist.PathOf("redist" + std::to_string(count + 1) + ".cab")))
            ++count;
        return count;
    }
    std::string Calls() const { return ReadAnsiText(m_strCalls); }
    std::string Log() const { return ReadAnsiText(m_strLog); }
    std::string Redist(const std::string& name) const { return "\"" + m_dist.PathOf("redist\\" + name) + "\""; }

    std::string m_strCalls;
    std::string m_strLog;
};

// The two names add nothing to the base; they separate successful runs from failing ones in test
// names and filters.
class ExternalPrograms : public RedistBase {};
class ExternalProgramFaults : public RedistBase {};

TEST_F(ExternalPrograms, RunFromTheRedistFolderInOrderBeforeTheFiles)
{
    WriteRedistProduct("first.exe=\"/q %65601%\",\"Первый пакет\"\r\n"
                       "reboot_3010.exe=/r,\"Пакет с перезагрузкой\",1,3010\r\n"
                       "any_7.exe=,\"Любой код\",0\r\n",
                       {"first.exe", "reboot_3010.exe", "any_7.exe"});
    SetupResult r = Install();
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << Log();
    // The order of the lines is the order of the starts. An entry without arguments still leaves
    // the space after the program's path, hence the blank at the end of the last line.
    EXPECT_EQ(Calls(), Redist("first.exe") + " /q " + m_destination + "\r\n" + Redist("reboot_3010.exe") + " /r\r\n" +
                           Redist("any_7.exe") + " \r\n");
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    const std::string log = Log();
    const size_t header = log.find("Beginning installation at ");
    const size_t start = log.find("ExecuteExternalPrograms Start\r\n");
    const size_t ran = log.find("Executing \"" + Redist("first.exe") + " /q " + m_destination + "\"\r\n");
    const size_t end = log.find("ExecuteExternalProgramsEnd\r\n");
    const size_t files = log.find("PrepareInstallation");
    ASSERT_NE(header, std::string::npos) << log;
    // The positions are compared as a chain. npos is the largest size_t, so if the start, the
    // command or the end is not in the log, the comparison that has it on the left fails.
    EXPECT_LT(header, start) << log;
    EXPECT_LT(start, ran) << log;
    // Searching from `ran` onwards makes sure that the success line was written after this
    // command; "Successed" is the log's own spelling.
    EXPECT_NE(log.find("Successed\r\n", ran), std::string::npos) << log;
    EXPECT_LT(ran, end) << log;
    EXPECT_LT(end, files) << log;
    // The search is case-sensitive: the packages' "redist\" paths do not match, while the
    // extraction folder "Redist" would.
    EXPECT_EQ(log.find("Redist"), std::string::npos) << "no cabinet was needed: " << log;
    EXPECT_FALSE(FolderExists(TempRedist()));
    EXPECT_TRUE(r.Boxes("Приложение").empty()) << r.driver.transcriptText;
}

TEST_F(ExternalPrograms, AnEmptyListOnlyLogsItsStartAndEnd)
{
    WriteRedistProduct("", {});
    SetupResult r = Install();
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << Log();
    // The two lines are searched as one string, so anything logged between them fails the test.
    EXPECT_NE(Log().find("ExecuteExternalPrograms Start\r\nExecuteExternalProgramsEnd\r\n"), std::string::npos) << Log();
    EXPECT_EQ(Calls(), "");
}

// Only a first installation runs them: a reinstall and the removal of the product do not.
TEST_F(ExternalPrograms, MaintenanceRunsLeaveThemAlone)
{
    WriteRedistProduct("first.exe=/once,\"Первый\"\r\n", {"first.exe"});
    ASSERT_EQ(Install().exitCode, 0) << Log();
    const std::string once = Redist("first.exe") + " /once\r\n";
    ASSERT_EQ(Calls(), once);
    for (int type : {32, 64}) {
        SCOPED_TRACE(type);
        // The log is kept outside the product folder, so it can still be read once the product is
        // removed.
        SetupResult r = Maintain(Instructions(type), kAnswerAll, " -l " + Quote(m_target.PathOf("maintain.log")));
        EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << ReadAnsiText(m_target.PathOf("maintain.log"));
        EXPECT_EQ(Calls(), once);
        const std::string log = ReadAnsiText(m_target.PathOf("maintain.log"));
        EXPECT_NE(log.find("Beginning maintenance installation at "), std::string::npos) << log;
        EXPECT_EQ(log.find("ExecuteExternalPrograms"), std::string::npos) << log;
    }
}

// redist1.cab has nothing wanted; the program comes out of redist2.cab, runs from the
// temporary folder and is deleted with it.
TEST_F(ExternalPrograms, AProgramMissingFromRedistComesFromTheNextCabinet)
{
    WriteRedistProduct("first.exe=/a,\"Первый\"\r\ncabprog.exe=\"/from cab\",\"Из архива\"\r\n", {"first.exe"});
    PutCabinet("othercab", "redist1.cab");
    PutCabinet("programscab", "redist2.cab");
    SetupResult r = Install();
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << Log();
    const std::string extracted = TempRedist() + "\\cabprog.exe";
    EXPECT_EQ(Calls(), Redist("first.exe") + " /a\r\n\"" + extracted + "\" /from cab\r\n");
    // The log puts quotes around the whole command line, and the program's path has its own, hence
    // the two quotes in a row.
    EXPECT_NE(Log().find("Executing \"\"" + extracted + "\" /from cab\"\r\n  Successed"), std::string::npos) << Log();
    EXPECT_FALSE(FolderExists(TempRedist())) << "the extraction folder stays behind";
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
}

TEST_F(ExternalPrograms, AProgramSpanningSeveralCabinetsIsPutTogether)
{
    WriteRedistProduct("spanprog.exe=/span,\"Набор\"\r\n", {});
    // A set of one cabinet would pass the rest of the test without joining anything.
    ASSERT_GE(PutSpanningSet(), 2) << "the set does not span";
    SetupResult r = Install(kAnswerAll, " -q");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << Log();
    EXPECT_EQ(Calls(), "\"" + TempRedist() + "\\spanprog.exe\" /span\r\n") << Log();
    EXPECT_FALSE(FolderExists(TempRedist()));
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
}

// One row of the failure table. Rows that leave out the last member get its default, an empty
// string, which the loop reads as no such file.
struct FailureCase {
    const char* name;
    const char* execute;
    std::vector<std::string> packages;
    bool bCabinet;
    // Creates the extraction folder before the run, and is also the expected state after it.
    bool bLeftOverFolder;
    const char* box;       // the message the run shows, empty for none
    const char* logLine;   // what the log says failed
    const char* textAsProgram = ""; // a file of that name in "redist" that is no program
};

TEST_F(ExternalProgramFaults, EachFailureEndsTheRunBeforeAnyFile)
{
    const FailureCase cases[] = {
        {"wrong exit code", "bad_3010.exe=,\"Пакет\"\r\n", {"bad_3010.exe"}, false, false,
         "Приложение \"Пакет\" возвратило ошибку", "ERROR : Invalid return code !"},
        {"no program anywhere", "absent.exe=,\"Нет\"\r\n", {}, false, false, "", "ERROR : file \""},
        {"a cabinet's program fails", "cabfail_5.exe=,\"Из архива\"\r\n", {}, true, false,
         "Приложение \"Из архива\" возвратило ошибку", "ERROR : Invalid return code !"},
        {"a left-over extraction folder", "cabprog.exe=,\"Из архива\"\r\n", {}, true, true, "",
         "Cannot create temp directory = \""},
        {"a file that is no program", "broken.exe=,\"Сломанный\"\r\n", {}, false, false,
         "Нельзя выполнить приложение \"Сломанный\"", "ERROR : Cannot execute program !", "broken.exe"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once, so each round closes the previous state and
        // opens a new one. The distribution is not renewed by this: redist1.cab stays for later
        // rows, which is why the row without any program comes before those that add a cabinet.
        TearDown();
        SetUp();
        WriteRedistProduct(c.execute, c.packages);
        if (*c.textAsProgram)
            m_dist.Bytes(std::string("redist\\") + c.textAsProgram, "not a program\r\n");
        if (c.bCabinet)
            PutCabinet("programscab", "redist1.cab");
        if (c.bLeftOverFolder) {
            ASSERT_TRUE(CreateDirectoryA(TempRedist().c_str(), nullptr));
        }
        SetupResult r = Install(kAnswerAll, " -q");
        // All failures here share the exit code 1223, so only the log line tells which one
        // happened.
        EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText << Log();
        const std::string log = Log();
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        EXPECT_EQ(log.find("ExecuteExternalProgramsEnd"), std::string::npos) << log;
        EXPECT_EQ(log.find("PrepareInstallation"), std::string::npos) << log;
        EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "<missing>");
        if (*c.box) {
            EXPECT_NE(log.find(c.box), std::string::npos) << "the message is logged: " << log;
        }
        // Setup deletes the folder only if it made it; one that was there before the run must
        // still be there.
        EXPECT_EQ(FolderExists(TempRedist()), c.bLeftOverFolder);
        RemoveDirectoryA(TempRedist().c_str());
    }
}

// -q never shows the disk prompt: the missing disk is a clear failure.
TEST_F(ExternalProgramFaults, AMissingCabinetFailsAnUnattendedRunWithoutAsking)
{
    WriteRedistProduct("cabprog.exe=,\"Из архива\"\r\n", {});
    SetupResult r = Install(kAnswerAll, " -q");
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText << Log();
    // The script would press OK on a prompt and carry on, so the recorded boxes are checked to
    // show that none appeared.
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
    EXPECT_NE(Log().find("ERROR : file \"" + m_dist.PathOf("redist1.cab") + "\" not found!"), std::string::npos)
        << Log();
    EXPECT_FALSE(FolderExists(TempRedist()));
    EXPECT_EQ(Calls(), "");
}

// The set's last cabinet is missing: the partly written program is not run and goes with the
// extraction folder.
TEST_F(ExternalProgramFaults, ASpanningSetWithoutItsLastCabinetFails)
{
    WriteRedistProduct("spanprog.exe=/span,\"Набор\"\r\n", {});
    const int count = PutSpanningSet();
    ASSERT_GE(count, 2) << "the set does not span";
    // With four cabinets this deletes redist4.cab; the earlier ones remain, so extraction starts
    // and then fails part-way.
    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("redist" + std::to_string(count) + ".cab").c_str()));
    SetupResult r = Install(kAnswerAll, " -q");
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText << Log();
    EXPECT_NE(Log().find("redist" + std::to_string(count) + ".cab\" not found!"), std::string::npos) << Log();
    EXPECT_EQ(Calls(), "");
    EXPECT_FALSE(FolderExists(TempRedist())) << "the partial program stays behind";
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "<missing>");
}

// Interactive: the system's disk prompt asks for the first disk; Cancel ends the run.
TEST_F(ExternalProgramFaults, CancellingTheDiskPromptEndsTheRun)
{
    WriteRedistProduct("cabprog.exe=,\"Из архива\"\r\n", {});
    // Without -q the prompt may appear, and the script answers it with Cancel.
    SetupResult r = Install("default press Cancel");
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText << Log();
    EXPECT_FALSE(r.Boxes("Redistibutable files DISK 1").empty()) << r.driver.transcriptText;
    EXPECT_NE(Log().find("\" not found!"), std::string::npos) << Log();
    EXPECT_FALSE(FolderExists(TempRedist()));
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "<missing>");
}

} // namespace
} // namespace e2e
