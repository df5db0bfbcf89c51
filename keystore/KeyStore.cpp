#include "keystore/KeyStore.h"

#include <objbase.h>

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "base/Paths.h"
#include "base/SetupLog.h"
#include "keystore/StoreFormat.h"
#include "keystore/StoreHandles.h"

using storeformat::SecretBytes;

namespace {

const char kStoreFileName[] = "base.dst";
const size_t kMaxElementName = 31;  // compound-file limit for storage and stream names

std::wstring ToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

HRESULT OpenStoreFile(const std::string& path, ComRef<IStorage>& storage) {
    const std::wstring wide = ToWide(path);
    if (wide.empty()) return STG_E_INVALIDNAME;
    return StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, storage.Put());
}

HRESULT OpenChildStorage(IStorage* parent, const std::string& name, ComRef<IStorage>& child) {
    const std::wstring wide = ToWide(name);
    if (wide.empty() || wide.size() > kMaxElementName) return STG_E_INVALIDNAME;
    return parent->OpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, child.Put());
}

// Reads a whole stream as stored; `reason` says what failed (never the data itself).
bool ReadStreamBytes(IStorage* parent, const std::string& name, SecretBytes& bytes, const char*& reason) {
    const std::wstring wide = ToWide(name);
    if (wide.empty() || wide.size() > kMaxElementName) {
        reason = "invalid stream name";
        return false;
    }
    ComRef<IStream> stream;
    if (FAILED(parent->OpenStream(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Put()))) {
        reason = "stream missing";
        return false;
    }
    STATSTG stat = {};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) {
        reason = "stream statistics unavailable";
        return false;
    }
    if (stat.cbSize.QuadPart > storeformat::kMaxStreamSize) {
        reason = "stream too large";
        return false;
    }
    bytes = SecretBytes(static_cast<size_t>(stat.cbSize.QuadPart));
    size_t total = 0;
    while (total < bytes.size()) {
        ULONG got = 0;
        const ULONG want = static_cast<ULONG>(bytes.size() - total);
        const HRESULT hr = stream->Read(bytes.data() + total, want, &got);
        if (FAILED(hr) || got == 0) {
            reason = "read fault";
            return false;
        }
        total += got;
    }
    return true;
}

class StepLog {
public:
    StepLog(SetupLog* pLog, const char* step) : m_pLog(pLog) {
        if (m_pLog) {
            m_pLog->Write(step).EndLine();
            m_pLog->Indent(SetupLog::Direction::In);
        }
    }
    ~StepLog() {
        if (m_pLog) m_pLog->Indent(SetupLog::Direction::Out);
    }
    StepLog(const StepLog&) = delete;
    StepLog& operator=(const StepLog&) = delete;

    void Line(const char* format, ...) __attribute__((format(gnu_printf, 2, 3))) {
        if (!m_pLog) return;
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        m_pLog->Write(text).EndLine();
    }

private:
    SetupLog* m_pLog;
};

}  // namespace

KeyStore::KeyStore(std::string strStoreFile, bool bStoreHouse, std::string strStoreKeyText, SetupLog* pLog)
    : m_strStoreFile(std::move(strStoreFile)),
      m_bStoreHouse(bStoreHouse),
      m_strStoreKeyText(storeformat::StoreKeyTextFromSetting(strStoreKeyText)),
      m_pLog(pLog) {}

std::string KeyStore::StoreFilePath(int nSourceKind, const std::string& strExtractorPath,
                                    const std::string& strSourcePath) {
    std::string folder;
    if (nSourceKind == 3) {
        const size_t slash = strExtractorPath.find_last_of("\\/");
        if (slash != std::string::npos) folder = strExtractorPath.substr(0, slash);
    } else {
        folder = strSourcePath;
    }
    if (folder.empty()) return std::string();
    return JoinPath(folder, kStoreFileName);
}

bool KeyStore::IsStoreConfigured() const { return m_bStoreHouse && !m_strStoreFile.empty(); }

bool KeyStore::IsStorePresent() const {
    if (!IsStoreConfigured() || !IsExistingFile(m_strStoreFile)) return false;
    ComRef<IStorage> storage;
    return SUCCEEDED(OpenStoreFile(m_strStoreFile, storage));
}

bool KeyStore::CheckIdentity(const std::string& strIdentifier, const std::string& strPassword,
                             StoreIdentity& identity) const {
    identity = StoreIdentity();
    if (!IsStoreConfigured()) return true;
    StepLog log(m_pLog, "CheckIdentity");
    if (!IsExistingFile(m_strStoreFile)) {
        log.Line("The key distribution file %s does not exist", m_strStoreFile.c_str());
        return false;
    }
    ComRef<IStorage> storage;
    const HRESULT hr = OpenStoreFile(m_strStoreFile, storage);
    if (FAILED(hr)) {
        log.Line("Cannot open the key distribution file %s (error %08lX)", m_strStoreFile.c_str(),
                 static_cast<unsigned long>(hr));
        return false;
    }
    SecretBytes directoryStream;
    const char* reason = "";
    if (!ReadStreamBytes(storage.Get(), storeformat::kDirectoryStreamName, directoryStream, reason)) {
        log.Line("Cannot read the directory of the key distribution file: %s", reason);
        return false;
    }
    storeformat::StoreKey storeKey = storeformat::MakeStoreKey(m_strStoreKeyText);
    storeformat::DirectoryRecord record;
    const storeformat::LookupResult lookup = storeformat::LookUpUser(
        directoryStream.data(), directoryStream.size(), storeKey, strIdentifier, record);
    directoryStream.Wipe();
    if (lookup == storeformat::LookupResult::DirectoryUnreadable ||
        lookup == storeformat::LookupResult::DirectoryDamaged) {
        storeKey.Wipe();
        log.Line("The directory of the key distribution file is damaged");
        return false;
    }

    // From here on every failure is reported alike: the log must not tell which identifiers exist.
    bool accepted = false;
    if (lookup == storeformat::LookupResult::Found) {
        ComRef<IStorage> user;
        SecretBytes entryStream, keyFile;
        if (SUCCEEDED(OpenChildStorage(storage.Get(), record.strIdentifier, user)) &&
            ReadStreamBytes(user.Get(), record.strKeyFile, entryStream, reason) &&
            storeformat::ReadEntry(entryStream.data(), entryStream.size(), storeKey, keyFile))
            accepted = storeformat::CheckPassword(keyFile.data(), keyFile.size(), strPassword);
    }
    storeKey.Wipe();
    std::string strKeyFile = accepted ? record.strKeyFile : std::string();
    storeformat::SecureWipe(&record.strIdentifier[0], record.strIdentifier.size());
    storeformat::SecureWipe(&record.strKeyFile[0], record.strKeyFile.size());
    if (!accepted) {
        log.Line("The identifier or the password is not accepted");
        return false;
    }
    identity.strUserId = strIdentifier;
    identity.strKeyFile = strKeyFile;
    log.Line("The identity is accepted");
    return true;
}

DWORD KeyStore::ExtractUserKey(const StoreIdentity& identity, const std::string& strDestinationPath) const {
    if (!IsStoreConfigured() || !identity.IsSet() || !IsExistingFile(m_strStoreFile)) return ERROR_SUCCESS;
    StepLog log(m_pLog, "ExtractUserKey");
    if (!storeformat::IsSafeKeyFileName(identity.strKeyFile)) {
        log.Line("The key file name is not a plain file name; no key file is written");
        return ERROR_SUCCESS;
    }
    if (strDestinationPath.empty()) {
        log.Line("No destination folder; no key file is written");
        return ERROR_BAD_PATHNAME;
    }
    ComRef<IStorage> storage;
    const HRESULT hr = OpenStoreFile(m_strStoreFile, storage);
    if (FAILED(hr)) {
        log.Line("Cannot open the key distribution file %s (error %08lX); no key file is written",
                 m_strStoreFile.c_str(), static_cast<unsigned long>(hr));
        return ERROR_SUCCESS;
    }
    ComRef<IStorage> user;
    SecretBytes entryStream, keyFile;
    const char* reason = "user storage missing";
    storeformat::StoreKey storeKey = storeformat::MakeStoreKey(m_strStoreKeyText);
    bool read = SUCCEEDED(OpenChildStorage(storage.Get(), identity.strUserId, user)) &&
                ReadStreamBytes(user.Get(), identity.strKeyFile, entryStream, reason);
    if (read && !storeformat::ReadEntry(entryStream.data(), entryStream.size(), storeKey, keyFile)) {
        reason = "damaged value stream";
        read = false;
    }
    storeKey.Wipe();
    entryStream.Wipe();
    if (!read) {
        log.Line("Cannot read the user's entry (%s); no key file is written", reason);
        return ERROR_SUCCESS;
    }
    user.Reset();
    storage.Reset();

    const std::string path = JoinPath(strDestinationPath, identity.strKeyFile);
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        log.Line("Cannot create the key file in %s (error %lu)", strDestinationPath.c_str(),
                 static_cast<unsigned long>(error));
        return error ? error : ERROR_CANNOT_MAKE;
    }
    DWORD error = ERROR_SUCCESS;
    size_t written = 0;
    while (written < keyFile.size() && error == ERROR_SUCCESS) {
        DWORD done = 0;
        const DWORD chunk = static_cast<DWORD>(keyFile.size() - written);
        if (!WriteFile(file.get(), keyFile.data() + written, chunk, &done, nullptr) || done == 0)
            error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        written += done;
    }
    if (!CloseWrittenFile(file) && error == ERROR_SUCCESS) error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    if (error != ERROR_SUCCESS) {
        DeleteFileA(path.c_str());
        log.Line("Cannot write the key file in %s (error %lu)", strDestinationPath.c_str(),
                 static_cast<unsigned long>(error));
        return error;
    }
    log.Line("The user's key file is written into %s", strDestinationPath.c_str());
    return ERROR_SUCCESS;
}
