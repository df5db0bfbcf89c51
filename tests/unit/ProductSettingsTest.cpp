#include "engine/Installer.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

void DeleteTree(const std::string& key)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &h) != 0)
        return;
    char name[256];
    while (RegEnumKeyA(h, 0, name, sizeof name) == 0)
        DeleteTree(key + "\\" + name);
    RegCloseKey(h);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

void SetString(const std::string& key, const char* name, const std::string& value)
{
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
    RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
}

void SetDword(const std::string& key, const char* name, DWORD value)
{
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
    RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
}

const std::string kProductKey = "Software\\Morvalen\\Setup\\Products\\Acme-Gate";
const std::string kSettings = std::string(kHeader) + "[Settings]\r\nCompanyName=Acme\r\nInternalProductName=Gate\r\n";
} // namespace

TEST(ProductSettingsTest, ProductKeyAndVersionRule)
{
    struct Case {
        OsVersion version;
        bool supported;
    } cases[] = {{TestOsVersion(VER_PLATFORM_WIN32_NT, 5, 0, 2195), true},
                 {TestOsVersion(VER_PLATFORM_WIN32_NT, 5, 0, 2194), false},
                 {TestOsVersion(VER_PLATFORM_WIN32_NT, 5, 1, 0), true},
                 {TestOsVersion(VER_PLATFORM_WIN32_NT, 4, 0, 1381), false}};
    for (const auto& c : cases) {
        ScratchFolder dir;
        // VerError shown in a box would block the test: only the passing cases load fully.
        std::string script = kSettings + "CheckVersion\r\nWindowsNT=5,0,2195\r\nWindows9x=4,10,2222\r\n";
        Installer installer(c.version);
        installer.m_strSearchPath = dir.Path();
        if (!c.supported) {
            // The rule alone, as LoadSettings applies it.
            EXPECT_FALSE(IsVersionAtLeast(c.version, 5, 0, 2195));
            continue;
        }
        ASSERT_TRUE(installer.OpenScript(dir.WriteAnsi("setup.inf", script).c_str()));
        EXPECT_TRUE(installer.m_bOsSupported);
        EXPECT_EQ(installer.m_strProductKey, kProductKey);
    }
}

TEST(ProductSettingsTest, WithoutCheckVersionTheVersionLinesAreIgnored)
{
    ScratchFolder dir;
    Installer installer(TestOsVersion(VER_PLATFORM_WIN32_NT, 4, 0, 1381));
    ASSERT_TRUE(installer.OpenScript(dir.WriteAnsi("setup.inf", kSettings + "WindowsNT=9,0,0\r\n").c_str()));
    EXPECT_TRUE(installer.m_bOsSupported);
}

TEST(ProductSettingsTest, ExecuteConditions)
{
    ScratchFolder dir;
    std::string script = kSettings + "[Execute]\r\n"
                                     "plain.exe=/q,Plain,0,3\r\n"
                                     "help.exe=,Help,1,0,htmlhelp,0\r\n"
                                     "sock.exe=,Sock,1,0,WINSOCK2\r\n";
    Installer xp(TestOsVersion(VER_PLATFORM_WIN32_NT, 5, 1, 2600));
    ASSERT_TRUE(xp.OpenScript(dir.WriteAnsi("setup.inf", script).c_str()));
    ASSERT_EQ(xp.m_programs.size(), 1u);
    EXPECT_EQ(xp.m_programs[0].strFile, "plain.exe");
    EXPECT_EQ(xp.m_programs[0].strArguments, "/q");
    EXPECT_FALSE(xp.m_programs[0].bCheckExitCode);
    EXPECT_EQ(xp.m_programs[0].nSuccessCode, 3);
    EXPECT_TRUE(xp.m_programs[0].bDisplay);

    Installer nt4(TestOsVersion(VER_PLATFORM_WIN32_NT, 4, 0, 1381));
    ASSERT_TRUE(nt4.OpenScript(dir.File("setup.inf").c_str()));
    ASSERT_EQ(nt4.m_programs.size(), 2u);
    EXPECT_EQ(nt4.m_programs[1].strFile, "help.exe");
    EXPECT_EQ(nt4.m_programs[1].strCondition, "HTMLHELP");
    EXPECT_FALSE(nt4.m_programs[1].bDisplay);
}

TEST(ProductRecordTest, DetectionWithMarkerGivesMaintenanceFromTheProductFolder)
{
    ScratchFolder dir;
    DeleteTree(kProductKey);
    std::string upper = dir.Path();
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    SetString(kProductKey, "DestinationPath", upper + "\\ ");
    SetString(kProductKey, "SourcePath", "D:\\Dist");
    SetString(kProductKey, "InstalledComponents", ",setup.inf,");
    dir.WriteAnsi("Setup.ini", "[Setup]\r\nInstalled=1\r\n");

    Installer installer;
    installer.m_strSourcePath = dir.Path();
    installer.SetDestinationPath("C:\\FromCommandLine");
    ASSERT_TRUE(installer.OpenScript(dir.WriteAnsi("setup.inf", kSettings).c_str()));
    EXPECT_TRUE(installer.m_bProductFound);
    EXPECT_TRUE(installer.m_bMaintenance);
    // The folder without the trailing separator and space (in whatever case the system gives it).
    EXPECT_EQ(lstrcmpiA(installer.m_strDestinationPath.c_str(), dir.Path().c_str()), 0) << installer.m_strDestinationPath;
    EXPECT_EQ(installer.m_strSourcePath, "D:\\Dist");
    EXPECT_EQ(installer.m_strInstalledComponents, ",setup.inf,");
    DeleteTree(kProductKey);
}

TEST(ProductRecordTest, KeyWithoutMarkerOnlyGivesTheDefaultDestination)
{
    ScratchFolder dir;
    DeleteTree(kProductKey);
    SetString(kProductKey, "DestinationPath", dir.Path());
    Installer installer;
    installer.m_strSourcePath = dir.Path();
    installer.m_bMaintenance = true; // as -u would
    ASSERT_TRUE(installer.OpenScript(dir.WriteAnsi("setup.inf", kSettings).c_str()));
    EXPECT_FALSE(installer.m_bProductFound);
    EXPECT_FALSE(installer.m_bMaintenance); // detection replaces -u
    EXPECT_EQ(installer.m_strDestinationPath, dir.Path());
    DeleteTree(kProductKey);
}

TEST(ProductRecordTest, LongComponentListIsReadWhole)
{
    ScratchFolder dir;
    DeleteTree(kProductKey);
    std::string list = ",";
    for (int i = 0; i < 100; ++i)
        list += "component" + std::to_string(i) + ".inf,";
    ASSERT_GT(list.size(), 1000u);
    SetString(kProductKey, "InstalledComponents", list);
    Installer installer;
    ASSERT_TRUE(installer.OpenScript(dir.WriteAnsi("setup.inf", kSettings).c_str()));
    EXPECT_EQ(installer.m_strInstalledComponents, list);
    DeleteTree(kProductKey);
}

TEST(ProductRecordTest, ValuesOfTheWrongTypeOrTooLongAreIgnored)
{
    ScratchFolder dir;
    DeleteTree(kProductKey);
    SetDword(kProductKey, "DestinationPath", 5);
    SetDword(kProductKey, "InstalledComponents", 7);
    SetString(kProductKey, "ExtractorPath", std::string(400, 'e'));
    Installer installer;
    installer.SetDestinationPath("C:\\Given");
    ASSERT_TRUE(installer.OpenScript(dir.WriteAnsi("setup.inf", kSettings).c_str()));
    EXPECT_EQ(installer.m_strDestinationPath, "C:\\Given");
    EXPECT_EQ(installer.m_strExtractorPath, "");
    EXPECT_EQ(installer.m_strInstalledComponents, "");
    DeleteTree(kProductKey);
}

TEST(ProductSettingsTest, DefaultDestinationFromAnotherProductOrAnOldPath)
{
    ScratchFolder dir;
    DeleteTree(kProductKey);
    const std::string other = "Software\\Morvalen\\Test\\Other";
    DeleteTree(other);
    SetString(other, "DestinationPath", "C:\\Other\\ ");
    SetString(other, "Old", "C:\\Old Place");
    {
        Installer installer;
        std::string script = kSettings + "InstallToAnother=1\r\nAnotherRegPath=" + other +
                             "\r\nByAnotherSubPath=\\Client\r\n";
        ASSERT_TRUE(installer.OpenScript(dir.WriteAnsi("setup.inf", script).c_str()));
        EXPECT_EQ(installer.m_strDestinationPath, "C:\\Other\\Client");
    }
    {
        Installer installer;
        std::string script = kSettings + "OldInstallationPath=hklm," + other + ",Old\r\n";
        ASSERT_TRUE(installer.OpenScript(dir.WriteAnsi("setup2.inf", script).c_str()));
        EXPECT_EQ(installer.m_strDestinationPath, "C:\\Old Place");
    }
    {
        Installer installer;
        std::string script = kSettings + "OldInstallationPath=HKXX," + other + ",Old\r\n";
        ASSERT_TRUE(installer.OpenScript(dir.WriteAnsi("setup3.inf", script).c_str()));
        EXPECT_EQ(installer.m_strDestinationPath, "");
    }
    DeleteTree(other);
}
