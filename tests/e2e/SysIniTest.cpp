// The driver lines of system.ini on Windows 9x: the components' scripts leave requests under
// HKLM\Software\Morvalen\Setup\UpdateDriversINI, setup.exe carries each out once on the Windows
// folder's system.ini (the "device=" line of [386Enh], the "drivers=" line of [boot]) with one
// backup, and deletes the requests. Every case writes a system.ini of its own and puts the
// prefix's back afterwards.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {
namespace {

const char kRequests[] = "Software\\Morvalen\\Setup\\UpdateDriversINI";
const char kDll[] = "c:\\windows\\system\\loadkov.dll";
const char kVxd[] = "c:\\windows\\system\\pelv.vxd";

std::string Windows()
{
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, MAX_PATH);
    return folder;
}
std::string SystemIni() { return Windows() + "\\system.ini"; }
std::string BackupFile(int number) { return Windows() + "\\system.il" + std::to_string(number); }

// A section of the file as the profile functions read it, one "line\n" per line.
std::string Section(const char* name)
{
    std::vector<char> buffer(65536, '\0');
    DWORD n = GetPrivateProfileSectionA(name, buffer.data(), static_cast<DWORD>(buffer.size()), SystemIni().c_str());
    std::string text;
    for (const char* p = buffer.data(); p < buffer.data() + n && *p; p += strlen(p) + 1)
        text += std::string(p) + "\n";
    return text;
}

// An AddReg line that leaves one request.
std::string RequestLine(const std::string& vxd, const std::string& data)
{
    return "HKLM,\"" + std::string(kRequests) + "\",\"" + vxd + "\",,\"" + data + "\"\r\n";
}

void WriteIniProduct(const Distribution& d, const std::string& requests, const std::string& moreSections = "")
{
    WriteProduct(d);
    const std::string disks = "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n";
    d.Script("core.inf", "[Settings]\r\nTitle=\"Ядро\"\r\n"
                         "[DefaultInstall]\r\nCopyFiles=Core.Files\r\nAddReg=Core.Reg,Drivers.Reg\r\n"
                         "[DefaultUninstall]\r\nDelFiles=Core.Files\r\nDelReg=Core.Reg\r\n"
                         "[Core.Files]\r\ncore.dat\r\ncore.cfg\r\n"
                         "[Core.Reg]\r\nHKLM,\"Software\\Morvalen\\Gate\",\"Path\",,\"%65600%\"\r\n"
                         "[Drivers.Reg]\r\n" +
                             requests + "[DestinationDirs]\r\nDefaultDestDir=65600\r\n" + disks +
                             "[SourceDisksFiles]\r\ncore.dat=1,Core\r\ncore.cfg=1,Core\r\n" + moreSections);
}

class SysIniBase : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        m_saved = ReadFileBytes(SystemIni());
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", "win98"));
        Clean();
    }
    void TearDown() override
    {
        Clean();
        if (m_saved)
            WriteBytes(SystemIni(), *m_saved);
        else
            DeleteFileA(SystemIni().c_str());
        WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", "win7");
        InstallBase::TearDown();
    }
    void Clean()
    {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kRequests);
        for (int i = 0; i < 4; ++i)
            DeleteFileA(BackupFile(i).c_str());
    }
    // A first installation of its own for each case.
    SetupResult InstallFrom(const Distribution& d, const std::string& answers = kAnswerAll)
    {
        m_destination = m_target.PathOf("Gate " + std::to_string(++m_nRun));
        d.Text("silent.ini", Instructions(4, "setup.inf\r\ncore.inf\r\n"));
        return RunSetup(d.SetupExe(), "-w -d " + Quote(m_destination) + " -a " + Quote(d.PathOf("silent.ini")),
                        answers);
    }
    std::string Log() const { return ReadAnsiText(m_destination + "\\Setup.log"); }
    bool RestartNeeded() const { return Log().find("Reboot needed = 1\r\n") != std::string::npos; }

    std::optional<std::string> m_saved;
    int m_nRun = 0;
};

class SysIni : public SysIniBase {};

// One request on each form of the sections: what the sections hold afterwards, the backup of
// the file as it was, the log, the restart and the request gone.
TEST_F(SysIni, EachRequestEditsItsLineOnce)
{
    const std::string dll = kDll, vxd = kVxd;
    struct Case {
        const char* name;
        std::string ini;
        std::string vxdName, data;
        std::string bootAfter, enhAfter;
    } cases[] = {
        {"a DLL added after the others", "[boot]\r\nshell=Explorer.exe\r\ndrivers=mmsystem.dll msacm.drv\r\n", "",
         dll + ",1", "shell=Explorer.exe\ndrivers=mmsystem.dll msacm.drv " + dll + "\n", ""},
        {"the DLL removed", "[boot]\r\ndrivers=mmsystem.dll msacm.drv " + dll + "\r\n", "", dll + ", 0",
         "drivers=mmsystem.dll msacm.drv\n", ""},
        {"mmsystem.dll comes in first", "[boot]\r\ndrivers=msacm.drv\r\n", "", dll + ",1",
         "drivers=msacm.drv mmsystem.dll " + dll + "\n", ""},
        {"an old copy of the DLL is replaced, not doubled",
         "[boot]\r\nDrivers=mmsystem.dll D:\\OLD\\LOADKOV.DLL msacm.drv\r\n", "",
         "C:\\WINDOWS\\SYSTEM\\LoadKov.dll,  1", "drivers=mmsystem.dll msacm.drv " + dll + "\n", ""},
        {"the VxD added at the end", "[386Enh]\r\ndevice=*vpicd\r\ndevice=vnetsup.vxd\r\n", vxd, ",1", "",
         "device=*vpicd\ndevice=vnetsup.vxd\ndevice=" + vxd + "\n"},
        {"an old VxD line replaced in place",
         "[386Enh]\r\ndevice=*vpicd\r\nDEVICE=C:\\OLD\\PELV.VXD\r\ndevice=vnetsup.vxd\r\n",
         "C:\\Windows\\System\\PELV.VXD", ",1", "", "device=*vpicd\ndevice=" + vxd + "\ndevice=vnetsup.vxd\n"},
        {"the VxD removed, the other devices stay",
         "[386Enh]\r\ndevice=*vpicd\r\ndevice=" + vxd + "\r\ndevice=vnetsup.vxd\r\n", vxd, ",0", "",
         "device=*vpicd\ndevice=vnetsup.vxd\n"},
        {"both added where neither section was", "[drivers]\r\nwave=mmdrv.dll\r\n", vxd, dll + ",1",
         "drivers=mmsystem.dll " + dll + "\n", "device=" + vxd + "\n"},
        {"both removed where neither section was", "[drivers]\r\nwave=mmdrv.dll\r\n", vxd, dll + ",0", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(SystemIni(), c.ini));
        Distribution d;
        WriteIniProduct(d, RequestLine(c.vxdName, c.data));
        SetupResult r = InstallFrom(d);
        EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        std::string log = Log();
        EXPECT_EQ(Section("boot"), c.bootAfter) << log;
        EXPECT_EQ(Section("386Enh"), c.enhAfter) << log;
        EXPECT_EQ(Section("drivers"), c.ini.find("[drivers]") == 0 ? "wave=mmdrv.dll\n" : "");
        EXPECT_EQ(FileOrMissing(BackupFile(0)), c.ini);
        EXPECT_EQ(FileOrMissing(BackupFile(1)), "<missing>");
        EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, kRequests, c.vxdName)) << "the request stays";
        EXPECT_NE(log.find("UpdateDriversIni\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("szVxdPath = " + c.vxdName + "\r\nszDllPath = " + c.data.substr(0, c.data.find(',')) +
                           "\r\nUpdating System.ini (" + c.vxdName + ")\r\n"),
                  std::string::npos)
            << log;
        EXPECT_LT(log.find("InstallRegistry"), log.find("UpdateDriversIni")) << log;
        EXPECT_TRUE(RestartNeeded()) << log;
        Clean();
    }
}

// The DLL removed from a line the run left: one blank stays after the last driver.
TEST_F(SysIni, ARemovalLeavesOneBlankAfterTheDrivers)
{
    ASSERT_TRUE(WriteBytes(SystemIni(), "[boot]\r\ndrivers=mmsystem.dll msacm.drv " + std::string(kDll) + "\r\n"));
    Distribution d;
    WriteIniProduct(d, RequestLine("", std::string(kDll) + ",0"));
    SetupResult r = InstallFrom(d);
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText;
    std::string ini = FileOrMissing(SystemIni());
    EXPECT_NE(ini.find("drivers=mmsystem.dll msacm.drv \r\n"), std::string::npos) << ini;
}

// Two requests in one run: one backup of the file as it was before the first.
TEST_F(SysIni, TwoRequestsShareOneBackup)
{
    const std::string before = "[boot]\r\ndrivers=mmsystem.dll\r\n[386Enh]\r\ndevice=*vpicd\r\n";
    ASSERT_TRUE(WriteBytes(SystemIni(), before));
    ASSERT_TRUE(WriteBytes(BackupFile(3), "a backup of an earlier run"));
    Distribution d;
    WriteIniProduct(d,
                    RequestLine(kVxd, ",1") + RequestLine("c:\\windows\\system\\pexv.vxd", std::string(kDll) + ",1"));
    SetupResult r = InstallFrom(d);
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText;
    EXPECT_EQ(Section("386Enh"),
              "device=*vpicd\ndevice=" + std::string(kVxd) + "\ndevice=c:\\windows\\system\\pexv.vxd\n");
    EXPECT_EQ(Section("boot"), "drivers=mmsystem.dll " + std::string(kDll) + "\n");
    EXPECT_EQ(FileOrMissing(BackupFile(0)), before);
    EXPECT_EQ(FileOrMissing(BackupFile(3)), "<missing>") << "the earlier backups go";
    EXPECT_FALSE(FileExists(Windows() + "\\system.il1"));
}

// No request key: system.ini is neither read for a change nor backed up, and the run needs no restart.
TEST_F(SysIni, WithoutRequestsNothingIsTouched)
{
    const std::string before = "[boot]\r\ndrivers=mmsystem.dll\r\n";
    ASSERT_TRUE(WriteBytes(SystemIni(), before));
    Distribution d;
    WriteIniProduct(d, "");
    SetupResult r = InstallFrom(d);
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(SystemIni()), before);
    EXPECT_EQ(FileOrMissing(BackupFile(0)), "<missing>");
    EXPECT_EQ(Log().find("szVxdPath"), std::string::npos) << Log();
    EXPECT_FALSE(RestartNeeded()) << Log();
}

class SysIniFaults : public SysIniBase {};

// Values that are no requests are passed over with a line that says why; the good request
// among them is still carried out and the key goes.
TEST_F(SysIniFaults, GarbageValuesArePassedOver)
{
    const std::string before = "[boot]\r\ndrivers=mmsystem.dll\r\n";
    ASSERT_TRUE(WriteBytes(SystemIni(), before));
    ASSERT_TRUE(WriteRegistryDword(HKEY_LOCAL_MACHINE, kRequests, "c:\\windows\\system\\dword.vxd", 1));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kRequests, "c:\\windows\\system\\long.vxd",
                                    std::string(300, 'x') + ",1"));
    Distribution d;
    WriteIniProduct(d, RequestLine("", std::string(kDll) + ",1"));
    SetupResult r = InstallFrom(d);
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    std::string log = Log();
    EXPECT_EQ(Section("boot"), "drivers=mmsystem.dll " + std::string(kDll) + "\n") << log;
    EXPECT_EQ(Section("386Enh"), "") << log;
    EXPECT_NE(log.find("Skipping request \"c:\\windows\\system\\dword.vxd\" of HKLM\\" + std::string(kRequests) +
                       ": not a string (type 4)\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("longer than 260 characters\r\n"), std::string::npos) << log;
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRequests, 0, KEY_READ, &key), ERROR_SUCCESS) << "the key stays";
    if (key)
        RegCloseKey(key);
}

// A [boot] section too large to edit: the file is put back as it was, also after a request of
// the same run that had already been applied, and the run goes on.
TEST_F(SysIniFaults, ASectionTooLargeRestoresTheFile)
{
    std::string before = "[386Enh]\r\ndevice=*vpicd\r\n[boot]\r\n";
    for (int i = 0; before.size() < 40000; ++i)
        before += "line" + std::to_string(i) + "=" + std::string(60, 'v') + "\r\n";
    before += "drivers=mmsystem.dll\r\n";
    ASSERT_TRUE(WriteBytes(SystemIni(), before));
    Distribution d;
    // Both requests edit [386Enh]; the second fails on [boot] and takes the first back too.
    WriteIniProduct(d,
                    RequestLine(kVxd, ",1") + RequestLine("c:\\windows\\system\\vkov.vxd", std::string(kDll) + ",1"));
    SetupResult r = InstallFrom(d);
    std::string log = Log();
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_NE(log.find("Updating System.ini (" + std::string(kVxd) + ")\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR : Cannot update system.ini\r\n"), std::string::npos) << log;
    EXPECT_EQ(FileOrMissing(SystemIni()), before) << "system.ini is not as it was";
}

// Without a system.ini there is nothing to back up: each request says so and changes nothing.
TEST_F(SysIniFaults, NoBackupNoChange)
{
    DeleteFileA(SystemIni().c_str());
    Distribution d;
    WriteIniProduct(d, RequestLine(kVxd, std::string(kDll) + ",1"));
    SetupResult r = InstallFrom(d);
    std::string log = Log();
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_NE(log.find("ERROR : Cannot backup system.ini\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Updating System.ini"), std::string::npos) << log;
    EXPECT_FALSE(RestartNeeded()) << log;
    EXPECT_FALSE(r.Boxes("Error").empty()) << r.driver.transcriptText;
    EXPECT_FALSE(FileExists(SystemIni()));
    EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, kRequests, kVxd));
}

// A run that fails after system.ini was edited puts the file back as it was before the run. The
// failure is a logon module of the product missing from the distribution, which only NT runs;
// the requests are carried out on NT too.
TEST_F(SysIniFaults, AFailedRunPutsSystemIniBack)
{
    const std::string before = "[boot]\r\ndrivers=mmsystem.dll msacm.drv\r\n[386Enh]\r\ndevice=*vpicd\r\n";
    ASSERT_TRUE(WriteBytes(SystemIni(), before));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", "win7"));
    Distribution d;
    WriteIniProduct(d, RequestLine(kVxd, std::string(kDll) + ",1"),
                    "[ExecuteModule]\r\nLogon=haldenln.exe,,,,HALDENLN\r\n");
    SetupResult r = InstallFrom(d,
                                "match \"" + std::string(texts::kInstallationError) + "\" press OK\ndefault press No");
    std::string log = FailedRunsLog() + Log();
    EXPECT_EQ(r.exitCode, static_cast<int>(ERROR_FILE_NOT_FOUND)) << r.driver.transcriptText << log;
    EXPECT_NE(log.find("Updating System.ini (" + std::string(kVxd) + ")\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Restored " + SystemIni() + " from " + BackupFile(0) + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(FileOrMissing(SystemIni()), before);
}

} // namespace
} // namespace e2e
