#pragma once
#include <windows.h>

#include <string>

class SetupLog;

// The identity that CheckIdentity found, kept by the installer until ExtractUserKey uses it
// (the installer's m_strUserId and m_strKeyFile).
struct StoreIdentity {
    std::string strUserId;   // as the user typed it
    std::string strKeyFile;  // from the directory record
    bool IsSet() const { return !strUserId.empty() && !strKeyFile.empty(); }
};

// The key distribution file "base.dst": checks a user's identifier and password and writes the
// user's key file. The compound file is opened anew, exclusively, for each operation.
//
// How the installer uses it:
//   KeyStore store(KeyStore::StoreFilePath(m_nSourceKind, m_strExtractorPath, m_strSourcePath),
//                  <[Settings] has a "StoreHouse" line>, <its field 1, "" when absent>, &m_log);
//   wizard:   RegistrationPage only when store.IsStorePresent();
//   page OK:  StoreIdentity id; if (!store.CheckIdentity(typedId, typedPassword, id)) message 169,
//             stay; else m_strUserId = id.strUserId, m_strKeyFile = id.strKeyFile;
//   sequence: after the queue is committed, before the services:
//             if (DWORD e = store.ExtractUserKey({m_strUserId, m_strKeyFile}, m_strDestinationPath)) throw e;
class KeyStore {
public:
    // strStoreFile: path of "base.dst" (StoreFilePath), empty when there is no store folder.
    // bStoreHouse: the [Settings] line "StoreHouse" exists. strStoreKeyText: its field 1 as read
    // (empty, or the key itself for a line without "=", mean the format's default store key).
    // pLog may be null.
    KeyStore(std::string strStoreFile, bool bStoreHouse, std::string strStoreKeyText, SetupLog* pLog);

    // The folder of the extractor path for a run from an extractor (source kind 3, option -e),
    // else the source folder; joined with "base.dst". Empty when that folder is empty.
    static std::string StoreFilePath(int nSourceKind, const std::string& strExtractorPath,
                                     const std::string& strSourcePath);

    // The store is declared and has a folder (whether or not the file is there).
    bool IsStoreConfigured() const;
    // Declared, the file exists and opens as a compound file for exclusive reading.
    bool IsStorePresent() const;
    // True when there is no store, or when the user's entry exists and the password opens it;
    // identity is then filled (left empty when there is no store).
    bool CheckIdentity(const std::string& strIdentifier, const std::string& strPassword,
                       StoreIdentity& identity) const;
    // Writes the user's key file (still protected by the password) into the destination folder.
    // Returns ERROR_SUCCESS when written or when there is nothing to write (no store, no file, no
    // identity, an unreadable or damaged entry); a Win32 error when the output file could not be
    // created or written (no partial file is left).
    DWORD ExtractUserKey(const StoreIdentity& identity, const std::string& strDestinationPath) const;

private:
    std::string m_strStoreFile;
    bool m_bStoreHouse;
    std::string m_strStoreKeyText;
    SetupLog* m_pLog;
};
