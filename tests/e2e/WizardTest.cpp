// setup.exe's wizard driven through the test driver as a user would: a first installation from
// the welcome page to the completion dialog with the user's data and a key from the sample's
// store, the way back and forward again, Cancel on every page, the About box, and the input a
// page refuses. Checked as an administrator would: files, registry, the setup log, what the
// boxes showed and the exit code.
#include "ProductFixture.h"

#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"
#include "keystore/Gost28147.h"
#include "keystore/StoreFormat.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace e2e {
namespace {

const char kUserKey[] = "Software\\Morvalen\\Setup";
const char kReaderKey[] = "SOFTWARE\\Morvalen\\External TM Reader";
const char kViewerClass[] = "Software\\Classes\\E2E.ReadmeViewer";

const char kWelcome[] = "Добро пожаловать";
const char kLicense[] = "Лицензионное соглашение";
const char kUserInfo[] = "Информация о пользователе"; // the registration page has the same title
const char kTuning[] = "Информация о настройках";
const char kDestination[] = "Папка установки";
const char kSetupType[] = "Тип установки";
const char kShellLinks[] = "Меню и Ярлыки";
const char kFinish[] = "Финиш";
const char kConfirm[] = "Если Вы выйдете сейчас, программа не будет установлена.";
const char kCheckData[] = "Проверьте правильно ли вы указали необходимые данные.";
const char kCompleted[] = "Установка программы успешно завершена!";
const char kMissingFolder[] = "не существует";

// The sample's store: its user Ivanov (sample/base-users.txt) with the container as listed there.
const char kUser[] = "Ivanov";
const char kPassword[] = "Ivanov-pw1";
const char kKeyFile[] = "ivanov.key";
const char kContainerHex[] = "549f478bd78ff27cc4b5f363a3c18038f817c77539c94e735b20f57977119ac6780c86e0abd1";

const char kAllPages[] = "LicenseFile=license.rtf,1\r\nStoreHouse\r\nTuning\r\nReadmeFile=readme.txt\r\n";
const char kLicenseRtf[] = "{\\rtf1\\ansi\\ansicpg1251 Лицензия: \\b условия\\b0 .\\par}";

// Answer rules telling the pages apart where their captions are alike.
const char kOnUserInfo[] = "text \"Организация:\"";
const char kOnRegistration[] = "text \"Идентификатор:\"";

std::string Rule(const std::string& selector, const std::string& rest) { return selector + " " + rest + "\n"; }
std::string OnCaption(const char* caption, const std::string& rest)
{
    return Rule(std::string("caption \"") + caption + "\"", rest);
}
const std::string kExitOnConfirm = Rule(std::string("match \"") + kConfirm + "\"", "press 1");
// The product has no shortcut group to name the Start-menu folder: Next waits for one typed.
const std::string kTypeLinksFolder = "type 1015 \"Шлюз\" press Next";
// From the destination page (the folder does not exist yet: made at Yes) to the summary of a
// typical installation.
const std::string kDestinationToFinish = OnCaption(kDestination, "press Next") +
                                         Rule(std::string("match \"") + kMissingFolder + "\"", "press Yes") +
                                         OnCaption(kSetupType, "press Next") + OnCaption(kShellLinks, kTypeLinksFolder);

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The wizard's pages as the run met them: each page box's caption, with the registration page
// told from the user data page.
std::vector<std::string> PagesOf(const Transcript& transcript)
{
    std::vector<std::string> pages;
    for (const TranscriptBox& box : transcript.boxes) {
        // the frame's Back button is there on every page
        if (!box.Control(12323))
            continue;
        pages.push_back(box.Control(1042) ? std::string("Registration") : box.caption);
    }
    return pages;
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

bool ButtonEnabled(const TranscriptBox& box, int id)
{
    for (const TranscriptButton& button : box.buttons)
        if (button.id == id)
            return button.enabled;
    return false;
}

// A message box's only button is OK (its caption is the system's, in the system's language).
void ExpectOnlyOk(const TranscriptBox& box)
{
    ASSERT_EQ(box.buttons.size(), 1u) << DescribeButtons(box);
    EXPECT_EQ(box.buttons[0].id, IDOK) << DescribeButtons(box);
}

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The user's entry of a store as it lies there: the stream's value deciphered with the store key
// of a "StoreHouse" line without a value. Empty when it cannot be read.
std::string StoreEntry(const std::string& store, const std::string& user, const std::string& keyFile)
{
    std::wstring path(store.begin(), store.end());
    IStorage* root = nullptr;
    if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root)))
        return "";
    std::string value;
    IStorage* storage = nullptr;
    const std::wstring userName(user.begin(), user.end());
    if (SUCCEEDED(
            root->OpenStorage(userName.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage))) {
        IStream* stream = nullptr;
        const std::wstring streamName(keyFile.begin(), keyFile.end());
        if (SUCCEEDED(storage->OpenStream(streamName.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
            std::vector<uint8_t> bytes(64 * 1024);
            ULONG got = 0;
            if (SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got)) && got >= 4) {
                const uint32_t length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                        static_cast<uint32_t>(bytes[3]) << 24;
                if (length <= got - 4) {
                    std::vector<uint8_t> entry(bytes.begin() + 4, bytes.begin() + 4 + length);
                    storeformat::StoreKey key = storeformat::MakeStoreKey("");
                    storeformat::DecipherWithStoreKey(key, entry.data(), entry.size());
                    key.Wipe();
                    value = Bytes(entry);
                }
            }
            stream->Release();
        }
        storage->Release();
    }
    root->Release();
    return value;
}

// The key container of a key file, deciphered with the user's password.
std::vector<uint8_t> OpenContainer(const std::string& keyFile, const std::string& password)
{
    const auto* data = reinterpret_cast<const uint8_t*>(keyFile.data());
    storeformat::KeyFileFields fields;
    GostKey key = {};
    if (!storeformat::ParseKeyFile(data, keyFile.size(), fields) || !storeformat::MakePasswordKey(password, key))
        return {};
    std::vector<uint8_t> container(storeformat::kContainerSize);
    const uint8_t* field = data + fields.nContainerOffset;
    GostCfbDecrypt(key, field + storeformat::kContainerSize, field, container.size(), container.data());
    key.Wipe();
    return container;
}

// The version the About box is to show: major, minor and the fourth part of the file version.
std::string ProgramVersion(const std::string& program)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    std::vector<char> data(size ? size : 1);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!size || !GetFileVersionInfoA(program.c_str(), 0, size, data.data()) ||
        !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info)
        return "<no version>";
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u", static_cast<unsigned>(HIWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(LOWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(LOWORD(info->dwFileVersionLS)));
    return text;
}

// Whether the system has a serial port of that name: the reader page asks the same way.
bool PortPresent(const std::string& name)
{
    UniqueFile port(
        CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return port || GetLastError() != ERROR_FILE_NOT_FOUND;
}

class WizardBase : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        DeleteRegistryTree(HKEY_CURRENT_USER, kUserKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kReaderKey);
        ASSERT_TRUE(PortPresent("COM1")) << "the prefix has no COM1 for the reader page";
        m_strSample = ToWindowsPath(FindTestArgument("sample").value_or(""));
        ASSERT_FALSE(m_strSample.empty()) << "pass --sample=<the sample product's folder>";
        InstallReadmeViewer();
    }
    void TearDown() override
    {
        DeleteRegistryTree(HKEY_CURRENT_USER, kUserKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kReaderKey);
        // Text files go back to the prefix's own program.
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kViewerClass);
        if (!m_strTextClass.empty())
            WriteRegistryString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt", "", m_strTextClass);
        InstallBase::TearDown();
    }

    // The product with every page a first installation shows here: a rich-text licence, the
    // sample's key store, the reader port page and a readme.
    void WriteWizardProduct(const std::string& settings = kAllPages)
    {
        WriteProduct(m_dist, "", settings);
        m_dist.Text("license.rtf", kLicenseRtf);
        ASSERT_TRUE(CopyFileA((m_strSample + "\\base.dst").c_str(), m_dist.PathOf("base.dst").c_str(), FALSE));
    }

    SetupResult RunWizard(const std::string& script)
    {
        return RunSetup(m_dist.SetupExe(), "-w -d " + Quote(m_destination), script);
    }

    // The shell opens a text file with a stand-in that notes its command line and ends at once,
    // so the readme the run opens leaves no window behind.
    void InstallReadmeViewer()
    {
        const std::string standIn = BinaryPath("rediststandin");
        ASSERT_FALSE(standIn.empty()) << "pass --rediststandin=<path>";
        m_strViewer = m_viewerFolder.PathOf("viewer.exe");
        ASSERT_TRUE(CopyFileA(standIn.c_str(), m_strViewer.c_str(), FALSE));
        m_strTextClass = ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt", "").value_or("");
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt", "", "E2E.ReadmeViewer"));
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, std::string(kViewerClass) + "\\shell\\open\\command", "",
                                        "\"" + m_strViewer + "\" \"%1\""));
    }
    // What the viewer was started with, one line a start.
    std::string ViewerStarts() const { return ReadAnsiText(m_strViewer + ".log"); }
    // The shell starts the viewer without waiting for it: it may still be on its way.
    std::string ViewerStartsAfterAWhile() const
    {
        for (int i = 0; i < 100 && ViewerStarts().empty(); ++i)
            Sleep(100);
        return ViewerStarts();
    }

    // Nothing of the product exists: no record, no registry entries of its scripts, and no folder
    // unless the destination page made it (then it is empty).
    void ExpectNothingInstalled(bool folderMade = false) const
    {
        EXPECT_EQ(FolderExists(m_destination), folderMade);
        if (folderMade) {
            EXPECT_EQ(FolderEntries(m_destination), "") << m_destination;
        }
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Gate"));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kReaderKey));
    }

    // The names in a folder, one a line, "." and ".." left out.
    static std::string FolderEntries(const std::string& folder)
    {
        std::string names;
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE)
            return "<unreadable>";
        do {
            const std::string name = entry.cFileName;
            if (name != "." && name != "..")
                names += name + "\n";
        } while (FindNextFileA(find, &entry));
        FindClose(find);
        return names;
    }

    std::string m_strSample;
    ScratchFolder m_viewerFolder{"viewer"};
    std::string m_strViewer;
    std::string m_strTextClass; // what .txt files were before
};

// --- A first installation from the welcome page to the completion dialog ---
class Wizard : public WizardBase {};

TEST_F(Wizard, AFirstInstallationFromWelcomeToFinishInstallsWithTheUsersKey)
{
    WriteWizardProduct();
    const std::string script = OnCaption(kWelcome, "press Next") + OnCaption(kLicense, "click 1022 press Next") +
                               Rule(kOnUserInfo,
                                    "type 2047 \"Пётр Сидоров\" type 2046 \"ООО \\\"Шлюз\\\"\" press Next") +
                               // a wrong password first: the page stays with its message
                               Rule(kOnRegistration,
                                    "type 1042 \"Ivanov\" type 1043 \"Ivanov-pw2\" press Next times 1") +
                               Rule(std::string("match \"") + kCheckData + "\"", "press OK") +
                               Rule(kOnRegistration, std::string("type 1043 \"") + kPassword + "\" press Next") +
                               OnCaption(kTuning, "press Next") + kDestinationToFinish +
                               OnCaption(kFinish, "press Finish") +
                               Rule(std::string("match \"") + kCompleted + "\"", "tick 1028 press OK");
    SetupResult r = RunWizard(script);
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const Transcript& t = r.driver.transcript;
    EXPECT_EQ(Join(PagesOf(t)), Join({kWelcome, kLicense, kUserInfo, "Registration", "Registration", kTuning,
                                      kDestination, kSetupType, kShellLinks, kFinish}))
        << r.driver.transcriptText;
    EXPECT_TRUE(t.notes.empty()) << r.driver.transcriptText;

    // Welcome: Next only.
    const TranscriptBox& welcome = t.boxes.at(0);
    EXPECT_FALSE(ButtonEnabled(welcome, 12323));
    EXPECT_TRUE(ButtonEnabled(welcome, 12324));
    // Licence: the text shown read-only, declined at first, so Next waits for the acceptance.
    const TranscriptBox& license = *r.Boxes(kLicense).at(0);
    ASSERT_NE(license.Control(1023), nullptr) << r.driver.transcriptText;
    EXPECT_TRUE(license.Control(1023)->checked);
    EXPECT_FALSE(license.Control(1022)->checked);
    EXPECT_FALSE(ButtonEnabled(license, 12324)) << r.driver.transcriptText;
    EXPECT_TRUE(ButtonEnabled(license, 12323));
    EXPECT_NE(license.text.find("Лицензия: условия."), std::string::npos) << license.text;
    // Registration: Next waits for an identifier; the password never shows.
    auto registration = BoxesContaining(t, "Идентификатор:");
    ASSERT_EQ(registration.size(), 2u) << r.driver.transcriptText;
    EXPECT_FALSE(ButtonEnabled(*registration[0], 12324));
    ASSERT_NE(registration[1]->Control(1043), nullptr);
    EXPECT_EQ(registration[1]->Control(1043)->kind, "password");
    EXPECT_TRUE(registration[1]->Control(1043)->filled);
    EXPECT_EQ(registration[1]->Control(1042)->text, "Ivanov");
    // The wrong password: message 169 with OK, then the same page again.
    auto wrong = r.Boxes(kCheckData);
    ASSERT_EQ(wrong.size(), 1u) << r.driver.transcriptText;
    ExpectOnlyOk(*wrong[0]);
    // Reader port: the default port.
    const TranscriptBox& tuning = *r.Boxes(kTuning).at(0);
    ASSERT_NE(tuning.Control(1046), nullptr);
    EXPECT_EQ(tuning.Control(1046)->text, "1");
    // Destination: the folder of -d, made at Yes to the question about it.
    const TranscriptBox& destination = *r.Boxes(kDestination).at(0);
    ASSERT_NE(destination.Control(2008), nullptr) << r.driver.transcriptText;
    EXPECT_EQ(destination.Control(2008)->text, m_destination);
    auto missingFolder = r.Boxes(kMissingFolder);
    ASSERT_EQ(missingFolder.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(missingFolder[0]->text, "Папка \"" + m_destination + "\" не существует.\n\nВы хотите ее создать?");
    // The summary: Back and Finish (in Next's place), the focus on Finish.
    const TranscriptBox& finish = *r.Boxes(kFinish).at(0);
    EXPECT_TRUE(ButtonEnabled(finish, 12325)) << DescribeButtons(finish);
    EXPECT_TRUE(ButtonEnabled(finish, 12323));
    EXPECT_EQ(DescribeButtons(finish).find("12324:"), std::string::npos) << DescribeButtons(finish);
    EXPECT_EQ(finish.focus, 12325) << r.driver.transcriptText;
    ASSERT_NE(finish.Control(1030), nullptr);
    // What a typical setup installs, and only that: the tools are for a custom one.
    EXPECT_EQ(finish.Control(1030)->text, "Выбран тип установки: \r\n\tТипичная\r\nПапка для установки: \r\n\t" +
                                              m_destination +
                                              "\r\nУстанавливаемые компоненты: \r\n\tЯдро\r\n\tClient\r\n");
    // The completion dialog offers the readme, ticked.
    auto completion = r.Boxes(kCompleted);
    ASSERT_EQ(completion.size(), 1u) << r.driver.transcriptText;
    ASSERT_NE(completion[0]->Control(1028), nullptr);
    EXPECT_TRUE(completion[0]->Control(1028)->checked);
    EXPECT_EQ(completion[0]->Control(1028)->text, "Показать \"readme.txt\"");

    // The product: its files byte for byte, its record, the user's data and the reader port.
    EXPECT_EQ(FileOrMissing(Product("readme.txt")), "readme\r\n");
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    EXPECT_EQ(FileOrMissing(Product("Core\\core.cfg")), "[core]\r\n");
    EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), ProductFiles::kClientData);
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "<missing>");
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,client.inf,");
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, "RegisteredOwner").value_or("<none>"), "Пётр Сидоров");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, "RegisteredOrganization").value_or("<none>"),
              "ООО \"Шлюз\"");
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kReaderKey, "ComPort"), std::optional<DWORD>(1));

    // The key file: byte for byte the store's entry, its container still under the password.
    const std::string keyFile = FileOrMissing(Product(kKeyFile));
    const std::string entry = StoreEntry(m_dist.PathOf("base.dst"), kUser, kKeyFile);
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(keyFile, entry);
    EXPECT_TRUE(
        storeformat::CheckPassword(reinterpret_cast<const uint8_t*>(keyFile.data()), keyFile.size(), kPassword));
    EXPECT_EQ(Bytes(OpenContainer(keyFile, kPassword)), Bytes(FromHex(kContainerHex)));
    EXPECT_EQ(keyFile.find(Bytes(FromHex(kContainerHex))), std::string::npos);

    // The shell opened the installed readme.
    EXPECT_NE(ViewerStartsAfterAWhile().find(Product("readme.txt")), std::string::npos)
        << ViewerStarts() << r.driver.transcriptText;

    const std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_NE(log.find("OnInitDialog()::Maintenance = 0\r\n"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, std::string("Answered OK to: ") + kCheckData), 1u) << log;
    EXPECT_NE(log.find("Opening the readme file \"" + Product("readme.txt") + "\""), std::string::npos) << log;
    EXPECT_NE(log.find("ExitCode = 0"), std::string::npos) << log;
    // Neither password, right or wrong, is written anywhere.
    for (const char* secret : {"Ivanov-pw1", "Ivanov-pw2"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        EXPECT_EQ(r.driver.transcriptText.find(secret), std::string::npos) << secret;
    }
}

// Back to the welcome page and forward again: every page keeps what was typed and chosen, the
// kept password still opens the key, and the readme is not opened when the offer is unticked.
TEST_F(Wizard, BackToTheFirstPageAndForwardAgainKeepsTheTypedTexts)
{
    WriteWizardProduct();
    const std::string script = OnCaption(kWelcome, "press Next times 1") +
                               OnCaption(kLicense, "click 1022 press Next times 1") +
                               Rule(kOnUserInfo, "type 2047 \"Анна\" type 2046 \"Север\" press Next times 1") +
                               Rule(kOnRegistration, std::string("type 1042 \"ivanov\" type 1043 \"") + kPassword +
                                                         "\" press Next times 1") +
                               OnCaption(kTuning, "press Back times 1") + Rule(kOnRegistration, "press Back times 1") +
                               Rule(kOnUserInfo, "press Back times 1") + OnCaption(kLicense, "press Back times 1") +
                               OnCaption(kWelcome, "press Next times 1") + OnCaption(kLicense, "press Next times 1") +
                               Rule(kOnUserInfo, "press Next times 1") + Rule(kOnRegistration, "press Next times 1") +
                               OnCaption(kTuning, "press Next times 1") + kDestinationToFinish +
                               OnCaption(kFinish, "press Finish") +
                               Rule(std::string("match \"") + kCompleted + "\"", "untick 1028 press OK");
    SetupResult r = RunWizard(script);
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const Transcript& t = r.driver.transcript;
    EXPECT_EQ(Join(PagesOf(t)), Join({kWelcome, kLicense, kUserInfo, "Registration", kTuning, "Registration", kUserInfo,
                                      kLicense, kWelcome, kLicense, kUserInfo, "Registration", kTuning,
                                      kDestination, kSetupType, kShellLinks, kFinish}))
        << r.driver.transcriptText;
    EXPECT_TRUE(t.notes.empty()) << r.driver.transcriptText;

    // Back on the welcome page: Back disabled again, Finish hidden.
    const TranscriptBox& welcomeAgain = *r.Boxes(kWelcome).at(1);
    EXPECT_FALSE(ButtonEnabled(welcomeAgain, 12323)) << DescribeButtons(welcomeAgain);
    EXPECT_EQ(DescribeButtons(welcomeAgain).find("12325:"), std::string::npos) << DescribeButtons(welcomeAgain);
    // Every later visit shows what the first one left.
    for (const TranscriptBox* license : {r.Boxes(kLicense).at(1), r.Boxes(kLicense).at(2)}) {
        ASSERT_NE(license->Control(1022), nullptr);
        EXPECT_TRUE(license->Control(1022)->checked);
        EXPECT_TRUE(ButtonEnabled(*license, 12324));
    }
    auto users = BoxesContaining(t, "Организация:");
    ASSERT_EQ(users.size(), 3u) << r.driver.transcriptText;
    for (size_t i = 1; i < users.size(); ++i) {
        EXPECT_EQ(users[i]->Control(2047)->text, "Анна") << i;
        EXPECT_EQ(users[i]->Control(2046)->text, "Север") << i;
    }
    auto registrations = BoxesContaining(t, "Идентификатор:");
    ASSERT_EQ(registrations.size(), 3u) << r.driver.transcriptText;
    for (size_t i = 1; i < registrations.size(); ++i) {
        EXPECT_EQ(registrations[i]->Control(1042)->text, "ivanov") << i;
        EXPECT_TRUE(registrations[i]->Control(1043)->filled) << i;
    }
    // The completion dialog was answered unticked: no readme was opened.
    EXPECT_EQ(ViewerStarts(), "");
    const std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_EQ(log.find("Opening the readme file"), std::string::npos) << log;
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    EXPECT_EQ(r.driver.transcriptText.find(kPassword), std::string::npos);
    // The identifier as typed opened the entry (Latin letters in any case).
    const std::string keyFile = FileOrMissing(Product(kKeyFile));
    EXPECT_EQ(keyFile, StoreEntry(m_dist.PathOf("base.dst"), kUser, kKeyFile));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, "RegisteredOwner").value_or("<none>"), "Анна");
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
}

// --- Cancel, the confirmation and the About box ---
class WizardCancel : public WizardBase {};

// The script that goes on from the welcome page to `page` filling in what each page needs.
std::string ScriptTo(const std::string& page)
{
    const std::vector<std::pair<std::string, std::string>> pages = {
        {kWelcome, OnCaption(kWelcome, "press Next")},
        {kLicense, OnCaption(kLicense, "click 1022 press Next")},
        {kUserInfo, Rule(kOnUserInfo, "type 2047 \"Пётр\" press Next")},
        {"Registration",
         Rule(kOnRegistration, std::string("type 1042 \"Ivanov\" type 1043 \"") + kPassword + "\" press Next")},
        {kTuning, OnCaption(kTuning, "press Next")},
        {kDestination, OnCaption(kDestination, "press Next") +
                           Rule(std::string("match \"") + kMissingFolder + "\"", "press Yes")},
        {kSetupType, OnCaption(kSetupType, "press Next")},
        {kShellLinks, OnCaption(kShellLinks, kTypeLinksFolder)},
        {kFinish, ""},
    };
    std::string script;
    for (const auto& p : pages) {
        if (p.first == page)
            break;
        script += p.second;
    }
    return script;
}

TEST_F(WizardCancel, CancelOnEveryPageAsksAndExitChangesNothing)
{
    WriteWizardProduct();
    struct {
        const char* page;
        const char* selector; // the page's own rule
        bool continueFirst;   // "Продолжить" once before "Выход"
        bool userData;        // the user data page was left forward: its values are written
        bool folderMade;      // the destination page was left forward: it made the folder
    } const cases[] = {
        {kWelcome, "caption \"Добро пожаловать\"", false, false, false},
        {kLicense, "caption \"Лицензионное соглашение\"", true, false, false},
        {kUserInfo, kOnUserInfo, false, false, false},
        {"Registration", kOnRegistration, true, true, false},
        {kTuning, "caption \"Информация о настройках\"", false, true, false},
        {kDestination, "caption \"Папка установки\"", true, true, false},
        {kSetupType, "caption \"Тип установки\"", false, true, true},
        {kShellLinks, "caption \"Меню и Ярлыки\"", true, true, true},
        {kFinish, "caption \"Финиш\"", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        DeleteFailedRunsLog();
        DeleteRegistryTree(HKEY_CURRENT_USER, kUserKey);
        RemoveDirectoryA(m_destination.c_str()); // the one an earlier case left
        ASSERT_FALSE(FolderExists(m_destination));
        std::string script;
        if (c.continueFirst) {
            script += Rule(c.selector, "press Cancel times 1") +
                      Rule(std::string("match \"") + kConfirm + "\"", "press 2 times 1");
        }
        script += Rule(c.selector, "press Cancel") + kExitOnConfirm + ScriptTo(c.page);
        SetupResult r = RunWizard(script);
        EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
        auto confirmations = r.Boxes(kConfirm);
        ASSERT_EQ(confirmations.size(), c.continueFirst ? 2u : 1u) << r.driver.transcriptText;
        EXPECT_EQ(DescribeButtons(*confirmations[0]), "2:Продолжить|1:Выход");
        // The page is the last the run showed: after Continue it came back as it was.
        std::vector<std::string> pages = PagesOf(r.driver.transcript);
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.back(), c.page) << Join(pages);
        if (c.continueFirst) {
            ASSERT_GE(pages.size(), 2u);
            EXPECT_EQ(pages[pages.size() - 2], c.page) << Join(pages);
        }
        EXPECT_TRUE(r.driver.transcript.notes.empty()) << r.driver.transcriptText;
        EXPECT_TRUE(r.Boxes("Программа установки была прервана").empty());
        EXPECT_TRUE(r.Boxes("WIZARD failed").empty());
        ExpectNothingInstalled(c.folderMade);
        // Only the user data page writes, when it is left forward.
        EXPECT_EQ(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey), c.userData);
        const std::string log = FailedRunsLog();
        EXPECT_NE(log.find("OnInitDialog()::Maintenance = 0\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("ExitCode = 1223\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find(kPassword), std::string::npos);
    }
}

TEST_F(WizardCancel, TheSystemMenuOpensTheAboutBoxAndTheWizardStaysWhereItWas)
{
    WriteWizardProduct();
    const std::string script = OnCaption(kWelcome, "press Next times 1") +
                               OnCaption(kLicense, "syscommand 16 leave times 1") +
                               Rule("caption \"О программе установки\"", "press OK") +
                               OnCaption(kLicense, "press Cancel") + kExitOnConfirm;
    SetupResult r = RunWizard(script);
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    EXPECT_TRUE(r.driver.transcript.notes.empty()) << r.driver.transcriptText;
    auto about = r.Boxes("О программе установки");
    ASSERT_EQ(about.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(about[0]->caption, "О программе установки");
    ExpectOnlyOk(*about[0]);
    EXPECT_NE(about[0]->text.find("Morvalen. Программа установки."), std::string::npos) << about[0]->text;
    ASSERT_NE(about[0]->Control(1027), nullptr) << r.driver.transcriptText;
    EXPECT_EQ(about[0]->Control(1027)->text, ProgramVersion(m_dist.SetupExe()));
    // The licence page before and after it, unchanged.
    EXPECT_EQ(Join(PagesOf(r.driver.transcript)), Join({kWelcome, kLicense, kLicense})) << r.driver.transcriptText;
    ExpectNothingInstalled();
}

// --- Input the pages refuse, and products that leave pages out ---
class WizardInput : public WizardBase {};

TEST_F(WizardInput, AWrongIdentityOrAPortThatIsNotThereKeepsThePage)
{
    WriteWizardProduct();
    struct Attempt {
        const char* name;
        const char* identifier;
        const char* password;
    };
    const Attempt refused[] = {
        {"an identifier the store does not hold", "Petrov", kPassword},
        {"a wrong password", kUser, "Ivanov-pw2"},
        {"an empty password", kUser, ""},
        {"a password longer than the store allows", kUser, "Ivanov-pw1Ivanov-pw1Ivanov-pw1Ivanov-pw1"},
        // Cyrillic letters must match in case.
        {"a Cyrillic identifier in another case", "сидоров", "пароль-1"},
    };
    const char* const ports[] = {"99", "abc"};
    // The user's name taken away, and the page seen again: Next waits for a name.
    std::string script = Rule(kOnUserInfo, "type 2047 \"\" press Back times 1") + ScriptTo("Registration");
    // An identifier typed and taken away again, and the page seen again: Next waits for it.
    script += Rule(kOnRegistration, "type 1042 \"x\" type 1043 \"p\" type 1042 \"\" press Back times 1");
    for (const Attempt& a : refused)
        script += Rule(kOnRegistration, std::string("type 1042 \"") + a.identifier + "\" type 1043 \"" + a.password +
                                            "\" press Next times 1");
    script += Rule(std::string("match \"") + kCheckData + "\"", "press OK");
    script += Rule(kOnRegistration, std::string("type 1042 \"Сидоров\" type 1043 \"пароль-1\" press Next times 1"));
    for (const char* port : ports)
        script += OnCaption(kTuning, std::string("type 1046 \"") + port + "\" press Next times 1");
    script += Rule("match \"не обнаружено\"", "press OK");
    script += OnCaption(kTuning, "type 1046 \"1\" press Next times 1");
    script += kDestinationToFinish + OnCaption(kFinish, "press Cancel") + kExitOnConfirm;

    SetupResult r = RunWizard(script);
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    EXPECT_TRUE(r.driver.transcript.notes.empty()) << r.driver.transcriptText;
    const Transcript& t = r.driver.transcript;
    // Each refusal: its message, then the page again; the right Cyrillic identity goes on.
    std::vector<std::string> expected = {kWelcome,  kLicense,       kUserInfo, kLicense,
                                         kUserInfo, "Registration", kUserInfo, "Registration"};
    for (size_t i = 0; i < std::size(refused); ++i)
        expected.push_back("Registration");
    for (size_t i = 0; i <= std::size(ports); ++i)
        expected.push_back(kTuning);
    for (const char* page : {kDestination, kSetupType, kShellLinks, kFinish})
        expected.push_back(page);
    EXPECT_EQ(Join(PagesOf(t)), Join(expected)) << r.driver.transcriptText;

    auto users = BoxesContaining(t, "Организация:");
    ASSERT_EQ(users.size(), 3u) << r.driver.transcriptText;
    EXPECT_EQ(users[1]->Control(2047)->text, "");
    EXPECT_FALSE(ButtonEnabled(*users[1], 12324)) << r.driver.transcriptText;
    EXPECT_TRUE(ButtonEnabled(*users[2], 12324)) << r.driver.transcriptText;
    auto registrations = BoxesContaining(t, "Идентификатор:");
    ASSERT_EQ(registrations.size(), std::size(refused) + 2) << r.driver.transcriptText;
    // Empty at first and once the identifier was taken away: Next disabled.
    EXPECT_FALSE(ButtonEnabled(*registrations[0], 12324));
    EXPECT_FALSE(ButtonEnabled(*registrations[1], 12324)) << r.driver.transcriptText;
    EXPECT_EQ(registrations[1]->Control(1042)->text, "");
    EXPECT_TRUE(registrations[1]->Control(1043)->filled);
    auto checks = r.Boxes(kCheckData);
    ASSERT_EQ(checks.size(), std::size(refused)) << r.driver.transcriptText;
    for (const TranscriptBox* box : checks) {
        EXPECT_EQ(box->text, kCheckData);
        ExpectOnlyOk(*box);
    }
    // Message 171 names the device and has the information icon.
    auto missing = r.Boxes("не обнаружено");
    ASSERT_EQ(missing.size(), std::size(ports)) << r.driver.transcriptText;
    for (size_t i = 0; i < std::size(ports); ++i) {
        // the system's message formatting ends the line with CR LF
        EXPECT_EQ(missing[i]->text, std::string("Устройство \"COM") + ports[i] + "\" не обнаружено.\r\n") << i;
        EXPECT_EQ(missing[i]->icon, "information") << i;
    }

    ExpectNothingInstalled(true);
    const std::string log = FailedRunsLog();
    EXPECT_EQ(CountOf(log, std::string("Answered OK to: ") + kCheckData), std::size(refused)) << log;
    EXPECT_NE(log.find("Answered OK to: Устройство \"COM99\" не обнаружено."), std::string::npos) << log;
    for (const Attempt& a : refused) {
        if (*a.password == '\0')
            continue;
        EXPECT_EQ(log.find(a.password), std::string::npos) << a.name;
        EXPECT_EQ(r.driver.transcriptText.find(a.password), std::string::npos) << a.name;
    }
    EXPECT_EQ(log.find("пароль-1"), std::string::npos);
    EXPECT_EQ(r.driver.transcriptText.find("пароль-1"), std::string::npos);
}

TEST_F(WizardInput, AStoreMissingOrDamagedLeavesOutTheRegistrationPage)
{
    struct {
        const char* name;
        const char* bytes; // what base.dst holds; null: no file
    } const cases[] = {
        {"no store file", nullptr},
        {"not a compound file", "this is no key store"},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFailedRunsLog();
        WriteWizardProduct();
        RemoveDirectoryA(m_destination.c_str()); // the one an earlier case left
        ASSERT_TRUE(DeleteFileA(m_dist.PathOf("base.dst").c_str()));
        if (c.bytes)
            m_dist.Bytes("base.dst", c.bytes);
        SetupResult r = RunWizard(ScriptTo(kFinish) + OnCaption(kFinish, "press Cancel") + kExitOnConfirm);
        EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
        EXPECT_TRUE(r.driver.transcript.notes.empty()) << r.driver.transcriptText;
        EXPECT_EQ(Join(PagesOf(r.driver.transcript)),
                  Join({kWelcome, kLicense, kUserInfo, kTuning, kDestination, kSetupType, kShellLinks, kFinish}))
            << r.driver.transcriptText;
        ExpectNothingInstalled(true);
    }
}

TEST_F(WizardInput, ALicenceMissingOrNotRichTextStillWaitsForTheAcceptance)
{
    struct {
        const char* name;
        const char* line;
        const char* file; // license.txt; null: none
        bool textShown;
    } const cases[] = {
        {"a missing file", "LicenseFile=missing.rtf,1\r\n", nullptr, false},
        {"rich text declared, plain text given", "LicenseFile=license.txt,1\r\n", "Просто текст соглашения", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFailedRunsLog();
        WriteProduct(m_dist, "", c.line);
        DeleteFileA(m_dist.PathOf("license.txt").c_str());
        if (c.file)
            m_dist.Text("license.txt", c.file);
        const std::string script = OnCaption(kWelcome, "press Next") + OnCaption(kLicense, "click 1022 press Next") +
                                   Rule(kOnUserInfo, "press Cancel") + kExitOnConfirm;
        SetupResult r = RunWizard(script);
        EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
        EXPECT_TRUE(r.driver.transcript.notes.empty()) << r.driver.transcriptText;
        EXPECT_EQ(Join(PagesOf(r.driver.transcript)), Join({kWelcome, kLicense, kUserInfo})) << r.driver.transcriptText;
        auto licenses = r.Boxes(kLicense);
        ASSERT_EQ(licenses.size(), 1u);
        const TranscriptBox& license = *licenses[0];
        EXPECT_FALSE(ButtonEnabled(license, 12324));
        bool richEdit = false;
        for (const TranscriptControl& control : license.controls)
            richEdit = richEdit || control.kind == "richedit";
        EXPECT_EQ(richEdit, c.textShown) << r.driver.transcriptText;
        if (c.file) {
            EXPECT_NE(license.text.find(c.file), std::string::npos) << license.text;
        }
        ExpectNothingInstalled();
    }
}

} // namespace
} // namespace e2e
