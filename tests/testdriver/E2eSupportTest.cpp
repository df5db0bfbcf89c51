#include "e2esupport/DriverRun.h"
#include "e2esupport/Registry.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <gtest/gtest.h>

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
