#include "components/DiskSpaceList.h"

#include "base/AnsiText.h"

#include "components/DiskSpaceRules.h"
#include "base/Paths.h"
#include "base/SetupLog.h"
#include "components/Component.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

std::string DriveOfPath(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':' && IsCharAlphaA(path[0])) {
        return ToUpperAnsi(path.substr(0, 1)) + ":";
    }
    if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
        size_t server = path.find('\\', 2);
        if (server == std::string::npos || server == 2)
            return std::string();
        size_t share = path.find('\\', server + 1);
        std::string root = path.substr(0, share);
        if (root.size() == server + 1)
            return std::string();
        return ToUpperAnsi(root);
    }
    return std::string();
}

long long RoundUpToCluster(long long bytes, unsigned long cluster)
{
    if (cluster <= 1 || bytes <= 0)
        return bytes;
    long long c = static_cast<long long>(cluster);
    return (bytes + c - 1) / c * c;
}

long long CopyRequirement(long long source, long long existing, unsigned long cluster)
{
    long long need = RoundUpToCluster(source < 0 ? 0 : source, cluster);
    return existing < 0 ? need : need - RoundUpToCluster(existing, cluster);
}

long long DeleteRequirement(long long existing, unsigned long cluster)
{
    return existing < 0 ? 0 : -RoundUpToCluster(existing, cluster);
}

FileListItem ParseFileListItem(const std::string& item)
{
    FileListItem parsed;
    parsed.bSingleFile = !item.empty() && item[0] == '@';
    parsed.strName = parsed.bSingleFile ? item.substr(1) : item;
    return parsed;
}

namespace {
#ifdef _WIN64
const char kPlatformSuffix[] = ".amd64";
#else
const char kPlatformSuffix[] = ".x86";
#endif


bool Field(INFCONTEXT& context, DWORD field, std::string& text)
{
    char small[MAX_PATH];
    DWORD required = 0;
    if (SetupGetStringFieldA(&context, field, small, sizeof small, &required)) {
        text = small;
        return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0)
        return false;
    std::vector<char> buffer(required + 1, 0);
    if (!SetupGetStringFieldA(&context, field, buffer.data(), required + 1, &required))
        return false;
    text = buffer.data();
    return true;
}

bool Next(INFCONTEXT& context)
{
    INFCONTEXT next;
    if (!SetupFindNextLine(&context, &next))
        return false;
    context = next;
    return true;
}


// Size of a file; -1 when there is none (or it is a folder).
long long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    return static_cast<long long>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

struct SourceFile {
    std::string strDisk;
    std::string strSubFolder;
    long long nListedSize = -1;
};

// A script's [SourceDisksNames] and [SourceDisksFiles], read once: looking every file up with
// the system's line search would cost the square of the number of files.
struct SourceIndex {
    std::unordered_map<std::string, std::string> diskFolders;
    std::unordered_map<std::string, SourceFile> files;

    void Read(HINF inf)
    {
        // The platform's decorated sections win over the plain ones, as in SetupAPI.
        for (std::string suffix : {std::string(), std::string(kPlatformSuffix)}) {
            INFCONTEXT context;
            std::string names = "SourceDisksNames" + suffix;
            if (SetupFindFirstLineA(inf, names.c_str(), nullptr, &context)) {
                do {
                    std::string id, folder;
                    if (Field(context, 0, id))
                        diskFolders[ToLowerAnsi(id)] = Field(context, 4, folder) ? folder : std::string();
                } while (Next(context));
            }
            std::string files = "SourceDisksFiles" + suffix;
            if (SetupFindFirstLineA(inf, files.c_str(), nullptr, &context)) {
                do {
                    std::string name;
                    if (!Field(context, 0, name))
                        continue;
                    SourceFile file;
                    Field(context, 1, file.strDisk);
                    file.strDisk = ToLowerAnsi(file.strDisk);
                    Field(context, 2, file.strSubFolder);
                    INT listed = 0;
                    if (SetupGetIntField(&context, 3, &listed) && listed >= 0)
                        file.nListedSize = listed;
                    this->files[ToLowerAnsi(name)] = file;
                } while (Next(context));
            }
        }
    }

    // Where a source file lies below the distribution folder.
    std::string PathOf(const std::string& root, const std::string& name, long long& listedSize) const
    {
        listedSize = -1;
        auto it = files.find(ToLowerAnsi(name));
        if (it == files.end())
            return JoinPath(root, name);
        listedSize = it->second.nListedSize;
        std::string path = root;
        auto disk = diskFolders.find(it->second.strDisk);
        if (disk != diskFolders.end())
            path = JoinPath(path, disk->second);
        return JoinPath(JoinPath(path, it->second.strSubFolder), name);
    }
};
} // namespace

struct DiskSpaceList::Impl {
    using Key = std::pair<const Component*, std::string>;
    struct SectionSpace {
        std::map<std::string, long long> drives;
        bool bActive = false;
    };

    std::map<Key, SectionSpace> sections;
    std::map<std::string, long long> drives;
    std::map<std::string, unsigned long> clusters;
    std::unordered_map<const Component*, SourceIndex> sources;

    unsigned long ClusterOf(const std::string& drive)
    {
        auto it = clusters.find(drive);
        if (it != clusters.end())
            return it->second;
        DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
        std::string root = drive + "\\";
        unsigned long cluster = GetDiskFreeSpaceA(root.c_str(), &sectors, &bytes, &freeClusters, &total)
                                    ? static_cast<unsigned long>(sectors) * bytes
                                    : 1;
        clusters[drive] = cluster;
        return cluster;
    }

    const SourceIndex& SourcesOf(Component& component)
    {
        auto it = sources.find(&component);
        if (it == sources.end()) {
            it = sources.emplace(&component, SourceIndex()).first;
            it->second.Read(component.Handle());
        }
        return it->second;
    }

    SectionSpace Measure(Component& component, const std::string& section);
};

namespace {
// A file list's target folder through [DestinationDirs]; a single file goes to DefaultDestDir,
// which is the key of its own line there.
bool TargetFolder(SetupLog& log, Component& component, const std::string& list, std::string& folder)
{
    HINF inf = component.Handle();
    std::vector<char> buffer(MAX_PATH, 0);
    DWORD required = 0;
    BOOL ok = SetupGetTargetPathA(inf, nullptr, list.c_str(), buffer.data(), MAX_PATH, &required);
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && required > MAX_PATH) {
        buffer.assign(required + 1, 0);
        ok = SetupGetTargetPathA(inf, nullptr, list.c_str(), buffer.data(), required + 1, &required);
    }
    if (ok) {
        folder = buffer.data();
        return true;
    }
    DWORD error = GetLastError();
    log.Printf("Disk space: cannot get the target folder of [%s] in %s: %s\n", list.c_str(),
               component.FileName().c_str(), InfFile::ErrorText(error).c_str());
    return false;
}

// Calls `visit(folder, field1, field2)` for every line of every file list that a directive
// (CopyFiles or DelFiles) of `section` names.
template <typename Visit>
void ForEachListedFile(SetupLog& log, Component& component, const std::string& section, const char* directive,
                       Visit visit)
{
    HINF inf = component.Handle();
    INFCONTEXT line;
    if (!SetupFindFirstLineA(inf, section.c_str(), directive, &line))
        return;
    do {
        DWORD count = SetupGetFieldCount(&line);
        for (DWORD field = 1; field <= count; ++field) {
            std::string text;
            if (!Field(line, field, text) || text.empty())
                continue;
            FileListItem item = ParseFileListItem(text);
            std::string folder;
            if (!TargetFolder(log, component, item.bSingleFile ? "DefaultDestDir" : item.strName, folder))
                continue;
            if (item.bSingleFile) {
                visit(folder, item.strName, std::string());
                continue;
            }
            INFCONTEXT file;
            if (!SetupFindFirstLineA(inf, item.strName.c_str(), nullptr, &file))
                continue;
            do {
                std::string target, source;
                if (!Field(file, 1, target) || target.empty())
                    continue;
                Field(file, 2, source);
                visit(folder, target, source);
            } while (Next(file));
        }
        INFCONTEXT next;
        if (!SetupFindNextMatchLineA(&line, directive, &next))
            break;
        line = next;
    } while (true);
}
} // namespace

DiskSpaceList::Impl::SectionSpace DiskSpaceList::Impl::Measure(Component& component, const std::string& section)
{
    SectionSpace space;
    ComponentRoot* tree = component.Owner();
    if (!tree || !component.IsOpen())
        return space;
    SetupLog& log = tree->Log();
    tree->SetComponentDirectoryIds(component);
    const SourceIndex& index = SourcesOf(component);
    const std::string& root = tree->SourcePath();

    ForEachListedFile(log, component, section, "CopyFiles",
                      [&](const std::string& folder, const std::string& target, const std::string& sourceName) {
                          std::string targetPath = JoinPath(folder, target);
                          std::string drive = DriveOfPath(targetPath);
                          if (drive.empty())
                              return;
                          long long listed = -1;
                          std::string sourcePath = index.PathOf(root, sourceName.empty() ? target : sourceName, listed);
                          long long size = FileSize(sourcePath);
                          if (size < 0)
                              size = listed; // a compressed source: the script gives the size
                          if (size < 0)
                              log.Printf("Disk space: source file \"%s\" not found\n", sourcePath.c_str());
                          space.drives[drive] += CopyRequirement(size, FileSize(targetPath), ClusterOf(drive));
                      });
    ForEachListedFile(log, component, section, "DelFiles",
                      [&](const std::string& folder, const std::string& target, const std::string&) {
                          std::string targetPath = JoinPath(folder, target);
                          std::string drive = DriveOfPath(targetPath);
                          if (!drive.empty())
                              space.drives[drive] += DeleteRequirement(FileSize(targetPath), ClusterOf(drive));
                      });
    return space;
}

DiskSpaceList::DiskSpaceList() : m_pImpl(new Impl) {}

DiskSpaceList::~DiskSpaceList() { delete m_pImpl; }

void DiskSpaceList::AddSection(Component& component, const char* section)
{
    if (!section)
        return;
    Impl::Key key(&component, ToLowerAnsi(section));
    auto it = m_pImpl->sections.find(key);
    // Measured once: the list never looks at the disk again, so a toggle costs only the sums.
    if (it == m_pImpl->sections.end())
        it = m_pImpl->sections.emplace(key, m_pImpl->Measure(component, section)).first;
    if (it->second.bActive)
        return;
    it->second.bActive = true;
    for (const auto& drive : it->second.drives)
        m_pImpl->drives[drive.first] += drive.second;
}

void DiskSpaceList::RemoveSection(Component& component, const char* section)
{
    if (!section)
        return;
    auto it = m_pImpl->sections.find(Impl::Key(&component, ToLowerAnsi(section)));
    if (it == m_pImpl->sections.end() || !it->second.bActive)
        return;
    it->second.bActive = false;
    for (const auto& drive : it->second.drives)
        m_pImpl->drives[drive.first] -= drive.second;
}

long long DiskSpaceList::SpaceRequiredOnDrive(const char* drive) const
{
    if (!drive)
        return 0;
    auto it = m_pImpl->drives.find(DriveOfPath(drive));
    return it == m_pImpl->drives.end() ? 0 : it->second;
}
