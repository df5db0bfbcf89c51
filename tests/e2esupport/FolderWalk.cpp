#include "FolderWalk.h"

#include "base/Handles.h"

namespace e2e {
namespace {

void WalkBelow(const std::string& folder, const std::string& relative,
               const std::function<void(const FolderEntry&)>& visit)
{
    WIN32_FIND_DATAA found;
    UniqueFindHandle search(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (!search)
        return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        FolderEntry entry;
        entry.strPath = folder + "\\" + name;
        entry.strRelative = relative.empty() ? name : relative + "\\" + name;
        entry.dwAttributes = found.dwFileAttributes;
        visit(entry);
        if (entry.IsFolder())
            WalkBelow(entry.strPath, entry.strRelative, visit);
    } while (FindNextFileA(search.get(), &found));
}

} // namespace

void WalkFolder(const std::string& folder, const std::function<void(const FolderEntry&)>& visit)
{
    WalkBelow(folder, std::string(), visit);
}

} // namespace e2e
