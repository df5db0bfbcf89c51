#include "integration/AddOnFiles.h"

#include "base/Handles.h"
#include "base/Paths.h"
#include "base/RunAndWait.h"
#include "base/SetupLog.h"
#include "components/Component.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"

#include <vector>

namespace addons {

std::string Backslashed(const std::string& folder)
{
    if (folder.empty() || folder.back() == '\\')
        return folder;
    return folder + "\\";
}

std::string PrimarySource(const std::string& extractorPath, const std::string& sourcePath)
{
    return Backslashed(extractorPath.empty() ? sourcePath : FolderOfPath(extractorPath));
}

std::string FallbackSource(const std::string& extractorPath, const std::string& sourcePath)
{
    return extractorPath.empty() ? std::string() : Backslashed(sourcePath);
}

} // namespace addons

using namespace addons;

namespace {

std::vector<std::string> Matches(const std::string& sourceFolder, const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    UniqueFindHandle search(FindFirstFileA((sourceFolder + pattern).c_str(), &found));
    if (!search)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileA(search.get(), &found));
    return names;
}

// Started from its own folder, which is the current one while it runs.
void Launch(const std::string& destFolder, const std::string& file, SetupLog& log)
{
    char previous[MAX_PATH] = "";
    DWORD n = GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(destFolder.c_str());
    bool started = RunAndWait("\"" + file + "\"", false, nullptr);
    log.Write(started ? "\nLaunch file - ok: " : "\nLaunch file - failed: ").Write(file);
    if (n > 0 && n < MAX_PATH)
        SetCurrentDirectoryA(previous);
}

void CopyOne(StepContext& context, const std::string& source, const std::string& dest, bool launch,
             const std::string& destFolder)
{
    SetupLog& log = context.Log();
    bool existed = GetFileAttributesA(dest.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (existed) {
        SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
        // A failed run puts the file that was there back.
        context.BackupFile(dest);
    } else {
        context.NoteCreatedFile(dest);
    }
    if (!CopyFileA(source.c_str(), dest.c_str(), FALSE)) {
        log.Write("\nCopy file - failed: ").Write(source);
        return;
    }
    log.Write("\nCopy file - ok: ").Write(source);
    if (launch)
        Launch(destFolder, dest, log);
}

// True when something matched.
bool CopyFrom(StepContext& context, const std::string& sourceFolder, const std::string& pattern, bool launch,
              const std::string& destFolder)
{
    std::vector<std::string> names = Matches(sourceFolder, pattern);
    if (names.empty()) {
        context.Log().Write("\nFile not found - failed: ").Write(sourceFolder + pattern);
        return false;
    }
    for (const std::string& name : names)
        CopyOne(context, sourceFolder + name, destFolder + name, launch, destFolder);
    return true;
}

} // namespace

DWORD steps::CopyAddOnFiles(StepContext& context)
{
    Component* component = context.Current();
    if (!component)
        return 0;
    SetupLog& log = context.Log();
    if (!component->FindLine(kSection)) {
        log.Write("\nAddOnFiles, end\n");
        return 0;
    }
    const std::string primary = PrimarySource(context.ExtractorPath(), context.SourcePath());
    const std::string fallback = FallbackSource(context.ExtractorPath(), context.SourcePath());
    const std::string folder = component->FullFolder().empty() ? context.Record().ComponentFolderPath(*component)
                                                               : component->FullFolder();
    const std::string dest = Backslashed(folder);
    log.Write("\nAddOnFiles, begin\n source = ").Write(primary).Write("\n dest = ").Write(dest).Write("\n");
    struct Entry {
        std::string pattern;
        bool bLaunch;
    };
    std::vector<Entry> entries;
    do {
        std::string pattern = component->GetString(1, "");
        if (!pattern.empty())
            entries.push_back({pattern, component->GetInt(2, 0) == 1});
    } while (component->NextLine());
    for (const Entry& entry : entries) {
        if (!CopyFrom(context, primary, entry.pattern, entry.bLaunch, dest) && !fallback.empty())
            CopyFrom(context, fallback, entry.pattern, entry.bLaunch, dest);
    }
    log.Write("\nAddOnFiles, end\n");
    return 0;
}
