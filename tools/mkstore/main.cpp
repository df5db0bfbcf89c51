// mkstore: builds a key distribution file ("base.dst") from a list of users.
//
//   mkstore [-inf <setup.inf> | -key <store key text>] [-allow-duplicates] [-dump <folder>]
//           <users.txt> <base.dst>
//
// The store key is the one setup uses: the [Settings] "StoreHouse" field 1 of the given setup
// script (or the -key text) when not empty, else the format's default. Each user's container is
// enciphered with a fresh random synchro. -dump writes each user's store-deciphered key file as
// <folder>\<n>.key (n = the user's position in the list, from 1): the bytes setup writes into the
// destination folder, for checking a store.
#include <windows.h>
#include <ntsecapi.h>
#include <objbase.h>
#include <setupapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "keystore/StoreFormat.h"
#include "keystore/StoreHandles.h"
#include "tools/mkstore/StoreBuilder.h"

namespace {

using storeformat::SecretBytes;

const char kUsage[] =
    "usage: mkstore [-inf <setup.inf> | -key <store key text>] [-allow-duplicates] [-dump <folder>]\n"
    "               <users.txt> <base.dst>\n"
    "users.txt: one user a line: identifier, password, key file name, key container\n"
    "           (76 hex digits, or @ and the path of a 38-byte file); UTF-8 with a BOM or ANSI.\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "mkstore: %s\n", message.c_str());
    return 1;
}

std::string HResultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(hr));
    return text;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (16 << 20)) return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    return bytes.empty() || (ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                             got == bytes.size());
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file) return false;
    DWORD done = 0;
    const bool ok = size == 0 || (WriteFile(file.get(), data, static_cast<DWORD>(size), &done, nullptr) && done == size);
    return CloseWrittenFile(file) && ok;
}

// A list saved as UTF-8 with a BOM is turned into the ANSI code page, which setup compares in.
bool ToAnsi(std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") != 0) return true;
    text.erase(0, 3);
    if (text.empty()) return true;
    const int wn = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wn <= 0) return false;
    std::wstring wide(static_cast<size_t>(wn), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], wn);
    BOOL lossy = FALSE;
    const int an = WideCharToMultiByte(CP_ACP, 0, wide.data(), wn, nullptr, 0, nullptr, &lossy);
    if (an <= 0 || lossy) return false;
    std::string ansi(static_cast<size_t>(an), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), wn, &ansi[0], an, nullptr, nullptr);
    storeformat::SecureWipe(&text[0], text.size());
    text.swap(ansi);
    return true;
}

std::wstring ToWide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

// The store key setting exactly as setup reads it: [Settings] "StoreHouse", field 1.
bool ReadStoreKeySetting(const std::string& infPath, std::string& keyText) {
    HINF inf = SetupOpenInfFileA(infPath.c_str(), nullptr, INF_STYLE_WIN4 | INF_STYLE_OLDNT, nullptr);
    if (inf == INVALID_HANDLE_VALUE) return false;
    INFCONTEXT context;
    keyText.clear();
    if (SetupFindFirstLineA(inf, "Settings", "StoreHouse", &context)) {
        char value[1024] = "";
        DWORD needed = 0;
        if (SetupGetStringFieldA(&context, 1, value, sizeof value, &needed))
            keyText = storeformat::StoreKeyTextFromSetting(value);
        storeformat::SecureWipe(value, sizeof value);
    } else {
        std::fprintf(stderr, "mkstore: warning: %s has no [Settings] StoreHouse line, so setup will not use a store\n",
                     infPath.c_str());
    }
    SetupCloseInfFile(inf);
    return true;
}

bool LoadContainer(const std::string& field, uint8_t container[storeformat::kContainerSize]) {
    if (!field.empty() && field[0] == '@') {
        std::string bytes;
        if (!ReadWholeFile(field.substr(1), bytes) || bytes.size() != storeformat::kContainerSize) return false;
        std::memcpy(container, bytes.data(), storeformat::kContainerSize);
        storeformat::SecureWipe(&bytes[0], bytes.size());
        return true;
    }
    return storebuilder::ParseHexContainer(field, container);
}

HRESULT WriteStream(IStorage* parent, const std::string& name, const std::vector<uint8_t>& bytes) {
    ComRef<IStream> stream;
    const std::wstring wide = ToWide(name);
    HRESULT hr = parent->CreateStream(wide.c_str(), STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_FAILIFTHERE, 0, 0,
                                      stream.Put());
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (SUCCEEDED(hr) && written != bytes.size()) hr = STG_E_MEDIUMFULL;
    return hr;
}

// Enciphers with the store key and wraps as a value stream.
std::vector<uint8_t> StoreValue(const storeformat::StoreKey& storeKey, const uint8_t* plain, size_t size) {
    SecretBytes enciphered(plain, size);
    storeformat::EncipherWithStoreKey(storeKey, enciphered.data(), enciphered.size());
    return storebuilder::MakeValueStream(enciphered.data(), enciphered.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::string infPath, keyText, dumpFolder, listPath, outPath;
    bool keyGiven = false, allowDuplicates = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-inf" || arg == "-key" || arg == "-dump") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "-inf") infPath = value;
            else if (arg == "-key") { keyText = storeformat::StoreKeyTextFromSetting(value); keyGiven = true; }
            else dumpFolder = value;
        } else if (arg == "-allow-duplicates") {
            allowDuplicates = true;
        } else if (arg == "-h" || arg == "-?" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fputs(kUsage, stderr);
            return Fail("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2 || (keyGiven && !infPath.empty())) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    listPath = positional[0];
    outPath = positional[1];
    if (!infPath.empty() && !ReadStoreKeySetting(infPath, keyText)) return Fail("cannot open the setup script " + infPath);

    std::string listText;
    if (!ReadWholeFile(listPath, listText)) return Fail("cannot read the user list " + listPath);
    if (!ToAnsi(listText)) return Fail("the user list is not valid UTF-8 or holds characters outside the ANSI code page");
    std::vector<storebuilder::UserEntry> users;
    std::string error;
    const bool parsed = storebuilder::ParseUserList(listText, users, error);
    storeformat::SecureWipe(&listText[0], listText.size());
    if (!parsed) return Fail(listPath + ": " + error);
    if (users.empty()) return Fail(listPath + ": no users");

    struct BuiltUser {
        std::string strIdentifier, strKeyFile;
        SecretBytes keyFile;
    };
    std::vector<BuiltUser> built;
    std::vector<uint8_t> directory;
    for (size_t u = 0; u < users.size(); ++u) {
        const storebuilder::UserEntry& user = users[u];
        const std::string where = listPath + ": line " + std::to_string(user.nLine) + ": ";
        if (!storebuilder::IsValidIdentifier(user.strIdentifier, error)) return Fail(where + error);
        if (!storebuilder::IsValidKeyFileName(user.strKeyFile, error)) return Fail(where + error);
        if (user.strPassword.empty() || user.strPassword.size() > storeformat::kMaxPasswordSize)
            return Fail(where + "a password has 1 to 32 bytes");
        for (const BuiltUser& other : built) {
            if (!storeformat::EqualsIgnoringLatinCase(other.strIdentifier, user.strIdentifier)) continue;
            if (!allowDuplicates)
                return Fail(where + "the identifier is already listed (setup tries only the first); "
                                    "-allow-duplicates builds it all the same");
            if (storeformat::EqualsIgnoringLatinCase(other.strKeyFile, user.strKeyFile))
                return Fail(where + "a user of this identifier already has this key file name");
            std::fprintf(stderr, "mkstore: warning: %sthe identifier is already listed; setup tries only the first\n",
                         where.c_str());
        }
        uint8_t container[storeformat::kContainerSize];
        if (!LoadContainer(user.strContainer, container))
            return Fail(where + "the key container is not 76 hex digits or a readable 38-byte file");

        BuiltUser result{user.strIdentifier, user.strKeyFile, SecretBytes()};
        // A tag may appear by chance inside the enciphered bytes; then draw another synchro.
        bool ok = false;
        for (int attempt = 0; attempt < 16 && !ok; ++attempt) {
            uint8_t synchro[storeformat::kSynchroSize];
            if (!RtlGenRandom(synchro, sizeof synchro)) return Fail("no random numbers available");
            if (!storebuilder::BuildKeyFile(user.strPassword, container, synchro, result.keyFile)) break;
            storeformat::KeyFileFields fields;
            ok = storeformat::ParseKeyFile(result.keyFile.data(), result.keyFile.size(), fields) &&
                 fields.nCheckValueOffset == storeformat::kTagFieldOffset &&
                 storeformat::CheckPassword(result.keyFile.data(), result.keyFile.size(), user.strPassword);
        }
        storeformat::SecureWipe(container, sizeof container);
        if (!ok) return Fail(where + "cannot build a key file that checks");
        storebuilder::AppendDirectoryRecord(user.strIdentifier, user.strKeyFile, directory);
        built.push_back(std::move(result));
    }
    for (storebuilder::UserEntry& user : users) storeformat::SecureWipe(&user.strPassword[0], user.strPassword.size());

    storeformat::StoreKey storeKey = storeformat::MakeStoreKey(keyText);
    storeformat::SecureWipe(&keyText[0], keyText.size());
    const std::string tempPath = outPath + ".tmp";
    {
        ComRef<IStorage> root;
        HRESULT hr = StgCreateDocfile(ToWide(tempPath).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                      root.Put());
        if (FAILED(hr)) return Fail("cannot create " + tempPath + " (error " + HResultText(hr) + ")");
        hr = WriteStream(root.Get(), storeformat::kDirectoryStreamName, StoreValue(storeKey, directory.data(), directory.size()));
        for (size_t u = 0; u < built.size() && SUCCEEDED(hr); ++u) {
            const std::wstring id = ToWide(built[u].strIdentifier);
            ComRef<IStorage> user;
            hr = root->CreateStorage(id.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_FAILIFTHERE, 0, 0,
                                     user.Put());
            // The file's own name rule may join identifiers that setup tells apart; they share a storage.
            if (hr == STG_E_FILEALREADYEXISTS)
                hr = root->OpenStorage(id.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, user.Put());
            if (SUCCEEDED(hr))
                hr = WriteStream(user.Get(), built[u].strKeyFile,
                                 StoreValue(storeKey, built[u].keyFile.data(), built[u].keyFile.size()));
            if (FAILED(hr)) {
                root.Reset();
                DeleteFileA(tempPath.c_str());
                return Fail("cannot write the entry of list line " + std::to_string(users[u].nLine) + " (error " +
                            HResultText(hr) + ")");
            }
        }
        if (SUCCEEDED(hr)) hr = root->Commit(STGC_DEFAULT);
        if (FAILED(hr)) {
            root.Reset();
            DeleteFileA(tempPath.c_str());
            return Fail("cannot write " + tempPath + " (error " + HResultText(hr) + ")");
        }
    }
    storeKey.Wipe();
    if (!MoveFileExA(tempPath.c_str(), outPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(tempPath.c_str());
        return Fail("cannot replace " + outPath + " (error " + std::to_string(GetLastError()) + ")");
    }
    if (!dumpFolder.empty()) {
        for (size_t u = 0; u < built.size(); ++u) {
            const std::string path = dumpFolder + "\\" + std::to_string(u + 1) + ".key";
            if (!WriteWholeFile(path, built[u].keyFile.data(), built[u].keyFile.size()))
                return Fail("cannot write " + path);
        }
    }
    std::printf("mkstore: %u users written to %s\n", static_cast<unsigned>(built.size()), outPath.c_str());
    return 0;
}
