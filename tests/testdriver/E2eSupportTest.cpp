#include "e2esupport/DriverRun.h"
#include "e2esupport/Registry.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

namespace e2e {
namespace {

TEST(ScratchFolder, WritesTextInEitherEncodingAndRemovesItself)
{
    std::string path;
    {
        ScratchFolder folder("e2etest");
        ASSERT_TRUE(folder.IsValid());
        path = folder.Path();
        EXPECT_TRUE(FolderExists(path));
        ASSERT_TRUE(folder.WriteText("setup.inf", "[Strings]\r\nName=\"Продукт\"\r\n", Encoding::Cp1251));
        ASSERT_TRUE(folder.WriteText("sub/dir/readme.txt", "Привет"));
        EXPECT_EQ(folder.ReadBytes("setup.inf"), std::string("[Strings]\r\nName=\"\xCF\xF0\xEE\xE4\xF3\xEA\xF2\"\r\n"));
        EXPECT_EQ(folder.ReadBytes("sub\\dir\\readme.txt"), std::string("Привет"));
        EXPECT_FALSE(folder.ReadBytes("missing.txt").has_value());
        EXPECT_TRUE(FileExists(folder.PathOf("sub/dir/readme.txt")));
    }
    EXPECT_FALSE(FolderExists(path));
}

// Points the temporary folder elsewhere for the life of the object.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const std::string& path) : m_saved(EnvironmentValue("TMP"))
    {
        SetEnvironmentVariableA("TMP", path.c_str());
    }
    ~TemporaryFolderAt() { SetEnvironmentVariableA("TMP", m_saved.empty() ? nullptr : m_saved.c_str()); }

private:
    std::string m_saved;
};

TEST(ScratchFolder, ThatCannotBeCreatedFailsTheTestAndTakesNoFiles)
{
    char current[MAX_PATH] = "";
    ASSERT_TRUE(GetCurrentDirectoryA(MAX_PATH, current));
    TemporaryFolderAt missing("C:\\no\\such\\temporary\\folder");
    EXPECT_NONFATAL_FAILURE(
        {
            ScratchFolder folder("e2etest");
            EXPECT_FALSE(folder.IsValid());
            // Every path it gives is absolute and can be neither written nor made.
            for (const std::string& path : {folder.Path(), folder.PathOf("setup.inf"), folder.PathOf("a/b.txt")})
                EXPECT_EQ(path.compare(0, 3, "C:\\"), 0) << path;
            EXPECT_FALSE(folder.WriteText("setup.inf", "[Version]\r\n"));
            EXPECT_FALSE(folder.WriteBytes("sub/readme.txt", "x"));
            EXPECT_FALSE(folder.CreateFolder("sub"));
            EXPECT_FALSE(FolderExists(folder.Path()));
        },
        "cannot create a scratch folder \"e2etest...\"");
    EXPECT_FALSE(FileExists(JoinPath(current, "setup.inf")));
    EXPECT_FALSE(FolderExists(JoinPath(current, "sub")));
}

TEST(TextFiles, ConvertsBetweenUtf8AndCp1251)
{
    EXPECT_EQ(Utf8ToCp1251("Ошибка ё"), "\xCE\xF8\xE8\xE1\xEA\xE0 \xB8");
    EXPECT_EQ(Cp1251ToUtf8("\xCE\xF8\xE8\xE1\xEA\xE0 \xB8"), "Ошибка ё");
    EXPECT_EQ(Utf8ToCp1251("plain"), "plain");
}

TEST(Registry, ReadsWritesAndDeletesTrees)
{
    const std::string root = "Software\\E2eSupportTest";
    ASSERT_TRUE(DeleteRegistryTree(HKEY_LOCAL_MACHINE, root));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, root));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, root + "\\Продукт", "Имя", "Значение"));
    ASSERT_TRUE(WriteRegistryDword(HKEY_LOCAL_MACHINE, root + "\\Продукт\\Deep\\Deeper", "Count", 1223));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, root + "\\Продукт", "Имя"), std::string("Значение"));
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, root + "\\Продукт\\Deep\\Deeper", "Count"), 1223u);
    EXPECT_FALSE(ReadRegistryDword(HKEY_LOCAL_MACHINE, root + "\\Продукт", "Имя").has_value());
    EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, root + "\\Продукт", "Other").has_value());
    EXPECT_TRUE(RegistryValueExists(HKEY_LOCAL_MACHINE, root + "\\Продукт", "Имя"));
    EXPECT_EQ(RegistrySubkeys(HKEY_LOCAL_MACHINE, root), std::vector<std::string>{"Продукт"});
    EXPECT_EQ(RegistryValueNames(HKEY_LOCAL_MACHINE, root + "\\Продукт"), std::vector<std::string>{"Имя"});

    // The view is the one of the build's programs, as reg.exe tells them apart.
    const bool is32 = sizeof(void*) == 4;
    EXPECT_EQ(RunAndWait("reg.exe query HKLM\\" + root + " /reg:32"), is32 ? 0 : 1);
    EXPECT_EQ(RunAndWait("reg.exe query HKLM\\" + root + " /reg:64"), is32 ? 1 : 0);

    ASSERT_TRUE(DeleteRegistryTree(HKEY_LOCAL_MACHINE, root));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, root));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software"));
}

TEST(RunAndWait, GivesTheProgramsExitCode)
{
    const std::string boxes = BinaryPath("boxes");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(RunAndWait(QuoteArgument(boxes) + " exit:-16"), -16);
    EXPECT_EQ(RunAndWait(QuoteArgument(boxes) + " exit:1223"), 1223);
    EXPECT_FALSE(RunAndWait("Z:\\no\\such\\program.exe").has_value());
}

TEST(RunAndWait, FailsTheTestOnACrash)
{
    const std::string boxes = BinaryPath("boxes");
    ASSERT_FALSE(boxes.empty());
    std::optional<int> code = 0;
    EXPECT_NONFATAL_FAILURE(code = RunAndWait(QuoteArgument(boxes) + " crash:write"), "crashed: 0xC0000005 at 0x");
    EXPECT_FALSE(code.has_value());
}

TEST(RunWatched, TellsACrashFromAnExitCode)
{
    const std::string boxes = QuoteArgument(BinaryPath("boxes"));
    // A stack overflow only where the program is debugged (testdriver/WatchedProgram.h).
    const bool is32 = sizeof(void*) == 4;
    const ProgramRun crashed = RunWatched(boxes + (is32 ? " crash:stack" : " crash:write"));
    EXPECT_TRUE(crashed.started);
    EXPECT_FALSE(crashed.timedOut);
    ASSERT_TRUE(crashed.crash.has_value());
    EXPECT_EQ(crashed.crash->code, is32 ? 0xC00000FDu : 0xC0000005u);
    EXPECT_EQ(crashed.crash->place.rfind("boxes.exe+0x", 0), 0u) << crashed.crash->place;

    const ProgramRun handled = RunWatched(boxes + " crash:handled exit:7");
    EXPECT_FALSE(handled.crash.has_value());
    EXPECT_EQ(handled.exitCode, 7);

    const ProgramRun slow = RunWatched(boxes + " sleep:60000", 500);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.crash.has_value());

    const ProgramRun missing = RunWatched("Z:\\no\\such\\program.exe");
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("error 2"), std::string::npos) << missing.error;

    // The working folder is the one asked for.
    char system[MAX_PATH] = "";
    ASSERT_TRUE(GetSystemDirectoryA(system, MAX_PATH));
    EXPECT_EQ(RunWatched("cmd.exe /c if exist kernel32.dll (exit 3) else (exit 4)", 30000, system).exitCode, 3);
}

TEST(TestArguments, FindsNamedArgumentsAndTheBinFolder)
{
    EXPECT_TRUE(FindTestArgument("boxes").has_value());
    EXPECT_FALSE(FindTestArgument("box").has_value());
    EXPECT_EQ(BinaryPath("boxes").substr(0, 3), "Z:\\");
    const std::string folder = EnvironmentValue("SETUP_BIN_DIR");
    ASSERT_FALSE(folder.empty()) << "run-in-prefix.sh exports SETUP_BIN_DIR";
    EXPECT_EQ(BinaryPath("setup"), JoinPath(folder, "setup.exe"));
}

}  // namespace
}  // namespace e2e
