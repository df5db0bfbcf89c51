#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace e2e {

// One file or folder met below a walked folder.
struct FolderEntry {
    std::string strPath;     // full path
    std::string strRelative; // below the walked folder, without a leading separator
    DWORD dwAttributes = 0;
    bool IsFolder() const { return (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

// Calls `visit` for every file and folder below `folder`, each folder before what it holds.
// A folder that cannot be listed is passed over as empty.
void WalkFolder(const std::string& folder, const std::function<void(const FolderEntry&)>& visit);

} // namespace e2e
