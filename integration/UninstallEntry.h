#pragma once
#include <windows.h>

#include <string>

class StepContext;

// The product's entry in Programs and Features (the system's list of installed programs): a
// key of its own under the system's uninstall key, named like the product record.
struct UninstallEntry {
    std::string strKey; // below HKEY_LOCAL_MACHINE
    std::string strDisplayName;
    std::string strDisplayVersion; // not written when empty
    std::string strPublisher;      // not written when empty
    std::string strInstallLocation;
    std::string strDisplayIcon;
    std::string strUninstallString;
    std::string strQuietUninstallString;
    DWORD dwEstimatedSize = 0; // KiB
};

extern const char kUninstallKey[];
// The instructions file the quiet uninstall command runs with, in the product folder.
extern const char kUninstallInstructionsName[];
// Its contents: everything is removed.
extern const char kUninstallInstructionsText[];

// The entry's key for a product record key's company and internal name.
std::string UninstallKeyFor(const std::string& companyName, const std::string& internalProductName);
// The name shown: the product name, else the setup title, else the key's own name.
std::string UninstallDisplayName(const std::string& productName, const std::string& setupTitle,
                                 const std::string& keyName);
// KiB, rounded up, at most what a DWORD holds.
DWORD SizeInKibibytes(ULONGLONG bytes);

struct UninstallEntryInput {
    std::string strCompanyName;
    std::string strInternalProductName;
    std::string strProductName;
    std::string strSetupTitle;
    std::string strVersion;
    std::string strDestination;
    ULONGLONG nBytes = 0;
};
UninstallEntry MakeUninstallEntry(const UninstallEntryInput& input);

namespace steps {
// A run that keeps the product writes its entry anew (journalled first, like the product
// record) and the quiet uninstall's instructions file; a remove-all run deletes the entry.
// Never fails the run.
DWORD WriteUninstallEntry(StepContext& context);
// A remove-all run takes the quiet uninstall's instructions file with the other setup files.
DWORD QueueUninstallInstructionsDeletion(StepContext& context);
} // namespace steps
