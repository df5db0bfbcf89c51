// Folders a product must never reach: component folders outside the product, destinations that
// are drive roots or system folders, several spellings of one folder, scripts that list
// themselves, and the locked-file check looking where the files really are.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>

namespace e2e {
namespace {

const char kRefusedText[] = "\" не может быть папкой установки: это корень диска, папка Windows или системная папка, "
                            "Program Files или папка профилей пользователей.";
const char kRepeats[] = "repeats a component above it - skipped";

std::string Disks() { return "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n"; }

// The product's main script with components of the test's choosing (the fixture's files and folders otherwise).
std::string SetupScript(const std::string& components, const std::string& settings = "")
{
    return "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\nProductName=\"Шлюз\"\r\n"
           "SubDirectory=Gate\r\n" +
           settings + "[Components]\r\n" + components +
           "[DefaultInstall]\r\nCopyFiles=Root.Files\r\n[DefaultUninstall]\r\nDelFiles=Root.Files\r\n"
           "[Root.Files]\r\nreadme.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
           Disks() + "[SourceDisksFiles]\r\nreadme.txt=1\r\n";
}

// The fixture's core script with a [Components] section of its own.
std::string CoreScript(const std::string& components)
{
    return "[Settings]\r\nTitle=\"Ядро\"\r\n[Components]\r\n" + components +
           "[DefaultInstall]\r\nCopyFiles=Core.Files\r\n[DefaultUninstall]\r\nDelFiles=Core.Files\r\n"
           "[Core.Files]\r\ncore.dat\r\ncore.cfg\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
           Disks() + "[SourceDisksFiles]\r\ncore.dat=1,Core\r\ncore.cfg=1,Core\r\n";
}

std::string Folder(UINT(WINAPI* ask)(LPSTR, UINT))
{
    char folder[MAX_PATH] = "";
    UINT n = ask(folder, MAX_PATH);
    return std::string(folder, n < MAX_PATH ? n : 0);
}

std::string ProgramFilesDir()
{
    return ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir")
        .value_or("");
}

std::string Environment(const char* name)
{
    char value[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA(name, value, MAX_PATH);
    return std::string(value, n < MAX_PATH ? n : 0);
}

// What the system calls the folder: full, in long form where it exists, no trailing separator but a root's.
std::string SystemSpelling(const std::string& path)
{
    char full[MAX_PATH] = "";
    GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    char longForm[MAX_PATH] = "";
    std::string result = GetLongPathNameA(full, longForm, MAX_PATH) ? longForm : full;
    while (result.size() > 3 && result.back() == '\\')
        result.pop_back();
    return result;
}

std::string ShortSpelling(const std::string& path)
{
    char shortForm[MAX_PATH] = "";
    DWORD n = GetShortPathNameA(path.c_str(), shortForm, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(shortForm, n) : std::string();
}

// One level of a folder: each file's size and time, each sub-folder's name. For folders far too
// big to read byte for byte (the Windows folder, a drive root); the files a run would write there
// are compared byte for byte besides.
std::map<std::string, std::string> Listing(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    WIN32_FIND_DATAA entry;
    std::string pattern = folder + (folder.back() == '\\' ? "*" : "\\*");
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            entries[name + "\\"] = "";
        else
            entries[name] = std::to_string(entry.nFileSizeLow) + " " + std::to_string(entry.ftLastWriteTime.dwLowDateTime) +
                            " " + std::to_string(entry.ftLastWriteTime.dwHighDateTime);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return entries;
}

class PathsBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFailedRunsLog();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Gate");
        m_destination = m_target.PathOf("Gate");
    }
    void TearDown() override
    {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Gate");
    }

    // A silent first installation from the distribution; `destination` is the -d argument as typed.
    SetupResult InstallFirst(const std::string& instructions, const std::string& destination,
                             const std::string& script = "default press OK")
    {
        m_dist.Text("silent.ini", instructions);
        std::string target = destination.empty() ? "" : " -d " + Quote(destination);
        return RunSetup(m_dist.SetupExe(), "-w" + target + " -a silent.ini", script);
    }
    // A silent run of the setup copy in the product folder; its instructions lie in the distribution.
    SetupResult Maintain(const std::string& instructions, const std::string& script = "default press OK",
                         const std::string& setupExe = "")
    {
        m_dist.Text("maintain.ini", instructions);
        return RunSetup(setupExe.empty() ? Product("Setup.exe") : setupExe, "-w -a maintain.ini", script);
    }
    std::string Product(const std::string& relative) const { return m_destination + "\\" + relative; }
    void ForgetProduct(const std::string& folder)
    {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        RemoveFolderTree(folder);
    }

    Distribution m_dist;
    ScratchFolder m_target{"target"};
    std::string m_destination;
};

class UnsafePaths : public PathsBase {};

TEST_F(UnsafePaths, ComponentFolderOutsideTheProductIsLeftOut)
{
    const std::string victim = m_target.PathOf("Victim");
    struct Case {
        std::string folder;
    } cases[] = {{"..\\Victim"}, {"Client\\..\\..\\Victim"}, {victim}, {"\\\\Victim"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ForgetProduct(m_destination);
        ASSERT_TRUE(m_target.WriteBytes("Victim\\client.dat", "the user's own"));
        WriteProduct(m_dist);
        m_dist.Script("setup.inf", SetupScript("core.inf=Core,11\r\nclient.inf=\"" + c.folder + "\",0\r\ntools.inf=Tools,0\r\n"));

        SetupResult r = InstallFirst(Instructions(1), m_destination);
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,tools.inf,");
        EXPECT_EQ(FileOrMissing(victim + "\\client.dat"), "the user's own");
        EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
        EXPECT_FALSE(FolderExists(m_target.PathOf("Victim\\Victim")));
        std::string log = ReadAnsiText(Product("Setup.log"));
        EXPECT_NE(log.find("Component \"client.inf\" : folder \"" + c.folder + "\" leaves the product folder - skipped\r\n"),
                  std::string::npos)
            << log;

        // Removing everything takes nothing of the user's with it.
        SetupResult removed = Maintain(Instructions(64), "default press No");
        EXPECT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
        EXPECT_EQ(FileOrMissing(victim + "\\client.dat"), "the user's own");
    }
}

TEST_F(UnsafePaths, InstructionsSubDirectoryOutsideTheProgramsFolderIsIgnored)
{
    const std::string programFiles = SystemSpelling(ProgramFilesDir());
    ASSERT_FALSE(programFiles.empty());
    struct Case {
        const char* subDirectory;
        std::string destination;
        bool ignored;
    } cases[] = {
        {"..\\..\\Victim", programFiles + "\\Gate", true},
        {"C:\\Victim", programFiles + "\\Gate", true},
        {"\\\\server\\share", programFiles + "\\Gate", true},
        {"Other", programFiles + "\\Other", false},
    };
    WriteProduct(m_dist);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subDirectory);
        SetupResult r = InstallFirst(Instructions(1, "", std::string("SubDirectory=\"") + c.subDirectory + "\"\r\n"), "");
        EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(RecordValue("DestinationPath"), c.destination);
        EXPECT_EQ(FileOrMissing(c.destination + "\\Core\\core.dat"), ProductFiles::kCoreData);
        EXPECT_FALSE(FolderExists("C:\\Victim"));
        std::string log = ReadAnsiText(c.destination + "\\Setup.log");
        std::string line = std::string("[Install] SubDirectory \"") + c.subDirectory +
                           "\" leaves the programs folder - ignored\r\n";
        EXPECT_EQ(log.find(line) != std::string::npos, c.ignored) << log;
        ForgetProduct(c.destination);
    }
}

TEST_F(UnsafePaths, EverySpellingOfTheDestinationIsRecordedAsOneAndFoundAgain)
{
    ASSERT_TRUE(m_target.CreateFolder("Long Target Folder"));
    const std::string base = SystemSpelling(m_target.PathOf("Long Target Folder"));
    const std::string shortBase = ShortSpelling(base);
    ASSERT_FALSE(shortBase.empty());
    ASSERT_NE(shortBase, base) << "no short name to try";
    std::string slashes = base + "/Gate/";
    for (char& c : slashes)
        if (c == '\\')
            c = '/';
    m_destination = base + "\\Gate";
    WriteProduct(m_dist);
    for (const std::string& spelling :
         {base + "\\Morvalen\\Old\\..\\..\\Gate", base + "\\.\\Gate\\", shortBase + "\\Gate", slashes}) {
        SCOPED_TRACE(spelling);
        ForgetProduct(m_destination);
        SetupResult first = InstallFirst(Instructions(1), spelling);
        ASSERT_EQ(first.exitCode, 0) << first.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(RecordValue("DestinationPath"), m_destination);
        EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);

        // The setup copy in that folder knows it as the product's own.
        ASSERT_TRUE(WriteBytes(Product("Core\\core.dat"), "damaged"));
        SetupResult again = Maintain(Instructions(32));
        EXPECT_EQ(again.exitCode, 0) << again.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
        for (const char* script : {"setup.inf", "core.inf", "client.inf", "tools.inf"})
            EXPECT_EQ(FileOrMissing(Product(script)), FileOrMissing(m_dist.PathOf(script))) << script;
        EXPECT_EQ(RecordValue("DestinationPath"), m_destination);
        EXPECT_EQ(RecordValue("SourcePath"), m_dist.Path());
        std::string log = ReadAnsiText(Product("Setup.log"));
        EXPECT_NE(log.find("LoadSettings()::Maintenance = 1"), std::string::npos) << log;
        EXPECT_NE(log.find("Beginning maintenance installation at ("), std::string::npos) << log;
    }
}

TEST_F(UnsafePaths, FirstInstallationIntoADriveRootOrASystemFolderIsRefused)
{
    const std::string windows = Folder(GetWindowsDirectoryA);
    struct Case {
        std::string destination;
        std::string shown; // as the message names it
        const char* why;
    } cases[] = {
        {"C:\\", "C:\\", "it is the root of a drive"},
        {windows, windows, "it is the Windows folder"},
        {windows + "\\System32\\..\\", SystemSpelling(windows), "it is the Windows folder"},
        {Folder(GetSystemDirectoryA), Folder(GetSystemDirectoryA), "it is the system folder"},
        {ProgramFilesDir(), SystemSpelling(ProgramFilesDir()), "it is a Program Files folder"},
        {Environment("PUBLIC"), SystemSpelling(Environment("PUBLIC")), "it is a user profiles folder"},
    };
    WriteProduct(m_dist);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        ASSERT_FALSE(c.shown.empty());
        DeleteFailedRunsLog();
        auto before = Listing(c.shown);
        ASSERT_FALSE(before.empty());
        SetupResult r = InstallFirst(Instructions(1), c.destination);
        EXPECT_EQ(r.exitCode, 160) << r.driver.transcriptText << FailedRunsLog();
        ASSERT_EQ(r.driver.transcript.boxes.size(), 1u) << r.driver.transcriptText;
        const TranscriptBox& box = r.driver.transcript.boxes[0];
        EXPECT_EQ(box.text, "Папка \"" + c.shown + kRefusedText);
        EXPECT_EQ(box.icon, "error");
        EXPECT_EQ(box.buttons.size(), 1u) << DescribeButtons(box);
        auto after = Listing(c.shown);
        // The failed run's log is collected in the Windows folder, as for every failed run.
        before.erase("MorvalenSetup.log");
        after.erase("MorvalenSetup.log");
        EXPECT_EQ(after, before);
        for (const char* file : {"readme.txt", "Setup.exe", "setup.inf", "Setup.ini", "Core\\core.dat"})
            EXPECT_EQ(FileOrMissing(JoinPath(c.shown, file)), "<missing>") << file;
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
        std::string log = FailedRunsLog();
        EXPECT_NE(log.find("Destination \"" + c.shown + "\" refused: " + c.why + "\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("ExitCode = 160"), std::string::npos) << log;
    }
}

TEST_F(UnsafePaths, RemoveAllOfAProductRecordedAtADriveRootIsRefused)
{
    // The product as an earlier run would have left it at the root of C:, written by hand.
    WriteProduct(m_dist);
    m_destination = "C:";
    const char* const files[] = {"Setup.exe",  "setup.inf",      "core.inf",       "client.inf",        "tools.inf",
                                 "readme.txt", "Core\\core.dat", "Core\\core.cfg", "Client\\client.dat", "Tools\\tool.txt"};
    for (const char* folder : {"Core", "Client", "Tools"})
        ASSERT_TRUE(CreateFolderTree(Product(folder)));
    for (const char* file : files) {
        std::string from = m_dist.PathOf(file);
        ASSERT_TRUE(WriteBytes(Product(file), FileOrMissing(from))) << file;
    }
    ASSERT_TRUE(WriteBytes(Product("Setup.ini"), "[Setup]\r\nInstalled=1\r\n"));
    ASSERT_TRUE(WriteBytes(Product("user.txt"), "the user's own"));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kProductKey, "DestinationPath", "C:\\"));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kProductKey, "SourcePath", m_dist.Path()));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kProductKey, "ExtractorPath", ""));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kProductKey, "InstalledComponents",
                                    ",setup.inf,core.inf,client.inf,tools.inf,"));
    auto listing = Listing("C:\\");
    std::map<std::string, std::string> bytes;
    for (const char* file : files)
        bytes[file] = FileOrMissing(Product(file));
    for (const char* file : {"Setup.ini", "user.txt"})
        bytes[file] = FileOrMissing(Product(file));
    auto record = RecordSnapshot();

    SetupResult r = Maintain(Instructions(64), "default press No", Product("Setup.exe"));
    EXPECT_EQ(r.exitCode, 160) << r.driver.transcriptText << FailedRunsLog();
    ASSERT_EQ(r.driver.transcript.boxes.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(r.driver.transcript.boxes[0].text, std::string("Папка \"C:\\") + kRefusedText);
    EXPECT_EQ(r.driver.transcript.boxes[0].icon, "error");
    auto listingAfter = Listing("C:\\");
    // The maintenance run's log follows the product folder.
    listing.erase("Setup.log");
    listingAfter.erase("Setup.log");
    EXPECT_EQ(listingAfter, listing);
    for (const auto& file : bytes)
        EXPECT_EQ(FileOrMissing(Product(file.first)), file.second) << file.first;
    EXPECT_EQ(RecordSnapshot(), record);
    std::string log = FailedRunsLog();
    EXPECT_NE(log.find("LoadSettings()::Maintenance = 1"), std::string::npos) << log;
    EXPECT_NE(log.find("Destination \"C:\\\" refused: it is the root of a drive\r\n"), std::string::npos) << log;

    for (const char* file : files)
        DeleteFileA(Product(file).c_str());
    for (const char* file : {"Setup.ini", "user.txt", "Setup.log"})
        DeleteFileA(Product(file).c_str());
    for (const char* folder : {"Core", "Client", "Tools"})
        RemoveDirectoryA(Product(folder).c_str());
}

class ScriptLoops : public PathsBase {};

TEST_F(ScriptLoops, AScriptRepeatingOneAboveItIsLeftOutAndTheRunEndsNormally)
{
    struct Case {
        const char* name;
        std::string setup;
        std::string core;
        const char* installed;
        const char* repeated;
    } cases[] = {
        {"a component listing itself", "", "core.inf=Again,0\r\n", ",setup.inf,core.inf,client.inf,tools.inf,",
         "core.inf"},
        {"a cycle", "", "loop.inf=Loop,0\r\n", ",setup.inf,core.inf,loop.inf,client.inf,tools.inf,", "core.inf"},
        {"setup.inf listing setup.inf", "setup.inf=Again,0\r\n", "", ",setup.inf,core.inf,client.inf,tools.inf,",
         "setup.inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetProduct(m_destination);
        Distribution dist;
        WriteProduct(dist);
        dist.Script("setup.inf", SetupScript("core.inf=Core,11\r\n" + c.setup + "client.inf=Client,0\r\ntools.inf=Tools,0\r\n"));
        if (!c.core.empty())
            dist.Script("core.inf", CoreScript(c.core));
        dist.Script("loop.inf", "[Components]\r\ncore.inf=Core,11\r\n");
        dist.Text("silent.ini", Instructions(1));
        SetupResult r = RunSetup(dist.SetupExe(), "-w -d " + Quote(m_destination) + " -a silent.ini", "default press OK");
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
        EXPECT_EQ(RecordValue("InstalledComponents"), c.installed);
        EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
        EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), ProductFiles::kClientData);
        std::string log = ReadAnsiText(Product("Setup.log"));
        EXPECT_LT(log.size(), 32u * 1024) << "the tree was loaded over and over";
        std::string line =
            std::string("Component \"") + c.repeated + "\" : script \"" + dist.PathOf(c.repeated) + "\" " + kRepeats;
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_NE(log.find("ExitCode = 0"), std::string::npos) << "the run did not end normally:\n" << log;
    }
}

class LockedFiles : public PathsBase {
protected:
    void SetUp() override
    {
        PathsBase::SetUp();
        // A file of the main script and one of a component nested in another, each watched.
        WriteProduct(m_dist, "", "CheckLockedFile=,readme.txt,\"Просмотр\"\r\n");
        m_dist.Script("core.inf", CoreScript("sub.inf=Sub,0\r\n"));
        m_dist.Script("sub.inf", "[Settings]\r\nCheckLockedFile=,sub.dat,\"Модуль\"\r\n"
                                 "[DefaultInstall]\r\nCopyFiles=Sub.Files\r\n[DefaultUninstall]\r\nDelFiles=Sub.Files\r\n"
                                 "[Sub.Files]\r\nsub.dat\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                                     Disks() + "[SourceDisksFiles]\r\nsub.dat=1,Sub\r\n");
        m_dist.Bytes("Sub\\sub.dat", "sub data\r\n");
        SetupResult r = InstallFirst(Instructions(1), m_destination);
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        ASSERT_EQ(FileOrMissing(Product("Core\\Sub\\sub.dat")), "sub data\r\n");
        ASSERT_EQ(FileOrMissing(Product("readme.txt")), "readme\r\n");
    }
};

TEST_F(LockedFiles, MaintenanceAsksAboutEachHeldFileWhereItIsInstalled)
{
    struct Case {
        const char* file;    // held open without sharing
        const char* program; // as the check line names it
    } cases[] = {{"readme.txt", "Просмотр"}, {"Core\\Sub\\sub.dat", "Модуль"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DeleteFailedRunsLog();
        auto before = Snapshot(m_destination);
        HANDLE held = CreateFileA(Product(c.file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        SetupResult r = Maintain(Instructions(32), "first press Retry\ndefault press Cancel");
        CloseHandle(held);
        EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
        auto boxes = r.Boxes(texts::kRunning);
        ASSERT_EQ(boxes.size(), 2u) << r.driver.transcriptText; // Retry looks again
        for (const TranscriptBox* box : boxes) {
            EXPECT_EQ(box->text, std::string("Внимание! Приложение ") + c.program +
                                     " в данный момент запущено.\nПрограмма установки не может автоматически "
                                     "завершить это приложение.\nДля продолжения установки, пожалуйста, завершите "
                                     "приложение \"" +
                                     c.program + "\".");
            EXPECT_EQ(box->icon, "information");
            EXPECT_EQ(box->buttons.size(), 2u) << DescribeButtons(*box);
        }
        EXPECT_EQ(boxes[0]->answer, "Retry");
        EXPECT_EQ(boxes[1]->answer, "Cancel");
        auto after = Snapshot(m_destination);
        before.erase("Setup.log");
        after.erase("Setup.log");
        EXPECT_EQ(after, before);
    }

    // Nothing held: the same maintenance runs through without asking.
    SetupResult r = Maintain(Instructions(32), "default press Cancel");
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(r.Boxes(texts::kRunning).empty()) << r.driver.transcriptText;
    std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_NE(log.find("Checking file = \"readme.txt\"\t"), std::string::npos) << log;
    EXPECT_NE(log.find("Checking file = \"sub.dat\"\t"), std::string::npos) << log;
}

} // namespace
} // namespace e2e
