// The installation sequence's failure guard driven directly, where no silent run of setup.exe
// reaches: a platform call that fails without an error code, and a key-store user identified
// (only the wizard's registration page can do that).
#include "MessageBoxAnswerer.h"

#include "base/Messages.h"
#include "base/Handles.h"
#include "e2esupport/DriverRun.h"
#include "e2esupport/FolderWalk.h"
#include "e2esupport/Registry.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"
#include "engine/Installer.h"
#include "resources/resource.h"

#include <windows.h>
#include <setupapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

// The import slots the program's calls go through (delay-loaded or not, the slot has this name).
#if defined(__i386__)
#define IMPORT_SLOT(name, argumentBytes) __asm__("__imp__" #name "@" #argumentBytes)
#else
#define IMPORT_SLOT(name, argumentBytes) __asm__("__imp_" #name)
#endif
extern "C" void* g_commitSlot IMPORT_SLOT(SetupCommitFileQueueA, 16);
extern "C" void* g_installSectionSlot IMPORT_SLOT(SetupInstallFromInfSectionA, 44);

namespace {

const char kRecordKey[] = "Software\\Morvalen\\Setup\\Products\\Morvalen-Guard";
const char kProductValueKey[] = "Software\\Morvalen\\GuardTest";

// Puts a stand-in into one of the program's import slots for the life of the object.
class ImportStandIn {
public:
    ImportStandIn(void** slot, void* standIn) : m_slot(slot) { m_original = Exchange(standIn); }
    ~ImportStandIn() { Exchange(m_original); }
    ImportStandIn(const ImportStandIn&) = delete;
    ImportStandIn& operator=(const ImportStandIn&) = delete;

private:
    void* Exchange(void* value)
    {
        DWORD protection = 0;
        VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &protection);
        void* old = *m_slot;
        *m_slot = value;
        VirtualProtect(m_slot, sizeof(void*), protection, &protection);
        return old;
    }

    void** m_slot;
    void* m_original = nullptr;
};

// What the stand-ins leave as the thread's last error when they fail.
DWORD g_standInError = 0;

BOOL WINAPI CommitFails(HWND, HSPFILEQ, PSP_FILE_CALLBACK_A, PVOID)
{
    SetLastError(g_standInError);
    return FALSE;
}

BOOL WINAPI InstallSectionFails(HWND, HINF, PCSTR, UINT, HKEY, PCSTR, UINT, PSP_FILE_CALLBACK_A, PVOID, HDEVINFO,
                                PSP_DEVINFO_DATA)
{
    SetLastError(g_standInError);
    return FALSE;
}

// A one-component product in a scratch folder: its script and file in "src", the destination
// "dst"; run through the installation sequence as a silent maintenance run.
class GuardedProduct {
public:
    explicit GuardedProduct(const std::string& extraSettings = "")
    {
        e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kRecordKey);
        e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductValueKey);
        EXPECT_TRUE(m_folder.CreateFolder("dst"));
        EXPECT_TRUE(m_folder.WriteBytes("src\\guard.dat", "guard data\r\n"));
        EXPECT_TRUE(m_folder.WriteText(
            "src\\setup.inf",
            "[Version]\r\nSignature=\"$Windows NT$\"\r\n"
            "[Settings]\r\nProductName=\"Guard\"\r\nCompanyName=Morvalen\r\nInternalProductName=Guard\r\n" +
                extraSettings +
                "[DefaultInstall]\r\nCopyFiles=Guard.Files\r\nAddReg=Guard.Reg\r\n"
                "[Guard.Files]\r\nguard.dat\r\n"
                "[Guard.Reg]\r\nHKLM,\"" +
                kProductValueKey +
                "\",\"Installed\",,\"1\"\r\n"
                "[DestinationDirs]\r\nDefaultDestDir=-1,\"" +
                Destination() +
                "\"\r\n"
                "[SourceDisksNames]\r\n1=\"Guard\",,,\r\n[SourceDisksFiles]\r\nguard.dat=1\r\n"));
    }
    ~GuardedProduct()
    {
        e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kRecordKey);
        e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductValueKey);
    }

    std::string Source() const { return m_folder.PathOf("src"); }
    std::string Destination() const { return m_folder.PathOf("dst"); }
    std::string Log() const { return e2e::Cp1251ToUtf8(m_folder.ReadBytes("setup.log").value_or("")); }

    // The installer as the application hands it to the sequence: the root to be installed.
    std::unique_ptr<Installer> MakeInstaller() const
    {
        std::unique_ptr<Installer> installer(new Installer());
        installer->m_strSearchPath = Source();
        installer->m_strSourcePath = Source();
        installer->m_bSilent = true;
        installer->m_bMaintenance = true;  // no folder questions on a rollback
        installer->m_bMoveLog = false;
        installer->m_log.Open(m_folder.PathOf("setup.log").c_str(), false);
        EXPECT_TRUE(installer->OpenScript((Source() + "\\setup.inf").c_str()));
        installer->SetDestinationPath(Destination());
        installer->SetInstalled(false, false);
        installer->SetSelected(true, false);
        return installer;
    }

private:
    e2e::ScratchFolder m_folder{"guard"};
};

// The guard never answers a failure with 0: a failure that leaves no error code is result 13,
// logged with code 0 and its text, and rolled back like any other.
TEST(FailureGuardSequence, AFailureWithoutAnErrorCodeIsNeverSuccess)
{
    struct {
        const char* step;
        void** slot;
        void* standIn;
        DWORD lastError;
        DWORD result;
        bool fileWasCopied;  // the failing step comes after the commit
    } const cases[] = {
        {"the commit", &g_commitSlot, reinterpret_cast<void*>(&CommitFails), 0, 13, false},
        {"the registry step", &g_installSectionSlot, reinterpret_cast<void*>(&InstallSectionFails), 0, 13, true},
        // The same way with a code: the code is the result.
        {"the commit, with a code", &g_commitSlot, reinterpret_cast<void*>(&CommitFails), ERROR_ACCESS_DENIED,
         ERROR_ACCESS_DENIED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        SCOPED_TRACE(c.lastError);
        GuardedProduct product;
        std::unique_ptr<Installer> installer = product.MakeInstaller();
        MessageBoxAnswerer boxes({IDOK});
        DWORD result = 0;
        {
            g_standInError = c.lastError;
            ImportStandIn standIn(c.slot, c.standIn);
            result = installer->RunInstallation();
        }
        EXPECT_EQ(result, c.result);
        const std::string log = product.Log();
        char code[16];
        std::snprintf(code, sizeof code, "%lX", static_cast<unsigned long>(c.lastError));
        EXPECT_NE(log.find("ERROR : Error occured, installation breaked.\r\nERROR CODE = " + std::string(code) +
                           "\r\nERROR STRING = " + e2e::SystemErrorText(c.lastError) + "\r"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Instalation completed"), std::string::npos) << log;
        // Rolled back: the message, and what the run had copied is gone again.
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{LoadResourceString(IDS_INSTALLATION_ERROR)});
        EXPECT_FALSE(e2e::FileExists(product.Destination() + "\\guard.dat"));
        if (c.fileWasCopied) {
            EXPECT_NE(log.find("guard.dat"), std::string::npos) << log;
        }
        EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, kRecordKey));
    }
}

// A store built by the product's own tool, and the key file setup is to write from it.
struct BuiltStore {
    bool built = false;
    std::string keyFile;  // the store-deciphered entry of the user
};

BuiltStore BuildStore(const e2e::ScratchFolder& work, const std::string& storePath)
{
    BuiltStore store;
    EXPECT_TRUE(work.WriteText("users.txt", "Ivanov, Secret-1, ivanov.key, " + std::string(76, 'c') + "\r\n"));
    EXPECT_TRUE(work.CreateFolder("dump"));
    const e2e::ProgramRun run = e2e::RunWatched(
        e2e::QuoteArgument(e2e::ToWindowsPath(E2E_GUARD_MKSTORE)) + " -dump " + e2e::QuoteArgument(work.PathOf("dump")) +
        " " + e2e::QuoteArgument(work.PathOf("users.txt")) + " " + e2e::QuoteArgument(storePath));
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.exitCode, 0) << "mkstore";
    store.keyFile = work.ReadBytes("dump\\1.key").value_or("");
    store.built = run.started && run.exitCode == 0 && !store.keyFile.empty();
    return store;
}

// After the commit the sequence writes the identified user's key file into the destination; a
// store it cannot read leaves none (nothing to fail over), one it cannot write fails the run.
TEST(FailureGuardSequence, TheIdentifiedUserGetsTheKeyFileFromTheStore)
{
    enum class Store { Good, Damaged, Missing };
    struct {
        const char* name;
        const char* settings;
        Store store;
        bool folderInTheWay;  // a folder of the key file's name in the destination
        bool keyFileWritten;
    } const cases[] = {
        {"declared, good store", "StoreHouse=\r\n", Store::Good, false, true},
        {"not declared", "", Store::Good, false, false},
        {"declared, store not a compound file", "StoreHouse=\r\n", Store::Damaged, false, false},
        {"declared, no store", "StoreHouse=\r\n", Store::Missing, false, false},
        {"declared, the key file cannot be written", "StoreHouse=\r\n", Store::Good, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedProduct product(c.settings);
        e2e::ScratchFolder work("store");
        const std::string storePath = product.Source() + "\\base.dst";
        BuiltStore store;
        if (c.store == Store::Good) {
            store = BuildStore(work, storePath);
            ASSERT_TRUE(store.built);
        } else if (c.store == Store::Damaged) {
            ASSERT_TRUE(e2e::WriteBytes(storePath, "not a compound file"));
        }
        const std::string keyPath = product.Destination() + "\\ivanov.key";
        DWORD blocked = 0;
        if (c.folderInTheWay) {
            ASSERT_TRUE(CreateDirectoryA(keyPath.c_str(), nullptr));
            // What writing a file over that folder gives, asked of the system itself.
            UniqueFile probe(CreateFileA(keyPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            ASSERT_FALSE(probe);
            blocked = GetLastError();
            ASSERT_NE(blocked, 0u);
        }
        std::unique_ptr<Installer> installer = product.MakeInstaller();
        // As the registration page leaves them for an accepted identity.
        installer->m_strUserId = "Ivanov";
        installer->m_strKeyFile = "ivanov.key";
        MessageBoxAnswerer boxes({IDOK});
        const DWORD result = installer->RunInstallation();
        const std::string log = product.Log();
        if (c.folderInTheWay) {
            EXPECT_EQ(result, blocked) << log;
            char code[16];
            std::snprintf(code, sizeof code, "%lX", static_cast<unsigned long>(blocked));
            EXPECT_NE(log.find("ERROR CODE = " + std::string(code) + "\r\n"), std::string::npos) << log;
            EXPECT_FALSE(e2e::FileExists(product.Destination() + "\\guard.dat")) << "rolled back";
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{LoadResourceString(IDS_INSTALLATION_ERROR)});
            EXPECT_TRUE(e2e::FolderExists(keyPath));
            EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductValueKey));
            continue;
        }
        EXPECT_EQ(result, 0u) << log;
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(e2e::ReadFileBytes(product.Destination() + "\\guard.dat").value_or("<missing>"), "guard data\r\n");
        if (c.keyFileWritten)
            EXPECT_EQ(e2e::ReadFileBytes(keyPath).value_or("<missing>"), store.keyFile);
        else
            EXPECT_FALSE(e2e::FileExists(keyPath));
        EXPECT_TRUE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, kRecordKey));
    }
}

}  // namespace

namespace {

// The key file is a file the run makes: a run that fails after writing it leaves no key file,
// or the one that was there before, byte for byte.
TEST(FailureGuardSequence, AFailedRunTakesTheKeyFileBack)
{
    struct {
        const char* name;
        const char* before;  // the destination's key file before the run; null: none
    } const cases[] = {
        {"no key file before", nullptr},
        {"a key file of an earlier installation", "the key file that was there\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedProduct product("StoreHouse=\r\n");
        e2e::ScratchFolder work("store");
        const BuiltStore store = BuildStore(work, product.Source() + "\\base.dst");
        ASSERT_TRUE(store.built);
        const std::string keyPath = product.Destination() + "\\ivanov.key";
        if (c.before) {
            ASSERT_TRUE(e2e::WriteBytes(keyPath, c.before));
        }
        std::unique_ptr<Installer> installer = product.MakeInstaller();
        installer->m_strUserId = "Ivanov";
        installer->m_strKeyFile = "ivanov.key";
        MessageBoxAnswerer boxes({IDOK});
        DWORD result = 0;
        {
            // The registry sections come after the key file.
            g_standInError = ERROR_ACCESS_DENIED;
            ImportStandIn standIn(&g_installSectionSlot, reinterpret_cast<void*>(&InstallSectionFails));
            result = installer->RunInstallation();
        }
        const std::string log = product.Log();
        EXPECT_EQ(result, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << log;
        const size_t written = log.find("The user's key file is written into");
        const size_t failed = log.find("ERROR CODE = 5\r\n");
        ASSERT_NE(written, std::string::npos) << log;
        ASSERT_NE(failed, std::string::npos) << log;
        EXPECT_LT(written, failed) << "the run failed after the key file was written";
        EXPECT_EQ(e2e::ReadFileBytes(keyPath).value_or("<missing>"), c.before ? c.before : "<missing>");
        EXPECT_FALSE(e2e::FileExists(product.Destination() + "\\guard.dat")) << "rolled back";
        // Nothing else is left: no backup copy either.
        std::vector<std::string> left;
        e2e::WalkFolder(product.Destination(), [&](const e2e::FolderEntry& entry) { left.push_back(entry.strRelative); });
        EXPECT_EQ(left, c.before ? std::vector<std::string>{"ivanov.key"} : std::vector<std::string>{});
    }
}

}  // namespace
