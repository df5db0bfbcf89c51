/*
 * Builds the sample product that the end-to-end tests install, and reads back what a run left in
 * files, in the registry and in the queue of renames for the next start. WriteProduct and
 * Instructions make the input of a run; InstallBase clears the product's registry keys around each
 * test and starts setup. The readers return plain strings, maps and vectors, so a test can take a
 * state before and after a run and compare the two directly. InstallFirst has to succeed before
 * Maintain, which starts the Setup.exe inside the product folder.
 */
#include "ProductFixture.h"

#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

namespace e2e {

const char* const ProductFiles::kCoreData = "core data 1\r\n";
const char* const ProductFiles::kClientData = "client data 1\r\n";

// Both extra texts are pasted in raw and must end in "\r\n", or the next section header would be
// glued to their last line. extraSettings lands at the end of [Settings], so it can add keys there
// or open a section of its own; extraCore continues the file list of [Core.Files].
void WriteProduct(const Distribution& d, const std::string& extraCore, const std::string& extraSettings)
{
    const std::string disks = "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n";
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                          "ProductName=\"Шлюз\"\r\nSubDirectory=Gate\r\n" +
                              extraSettings +
                              "[Components]\r\ncore.inf=Core,11\r\nclient.inf=Client,0\r\ntools.inf=Tools,0\r\n"
                              "[DefaultInstall]\r\nCopyFiles=Root.Files\r\n[DefaultUninstall]\r\nDelFiles=Root.Files\r\n"
                              "[Root.Files]\r\nreadme.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                              disks + "[SourceDisksFiles]\r\nreadme.txt=1\r\n");
    // In [SourceDisksFiles] the number refers to the disk in `disks` and the word after it is the
    // source folder: "core.dat=1,Core" is read from Core\core.dat, so these entries must match the
    // Bytes calls below.
    d.Script("core.inf", "[Settings]\r\nTitle=\"Ядро\"\r\n"
                         "[DefaultInstall]\r\nCopyFiles=Core.Files\r\nAddReg=Core.Reg\r\n"
                         "[DefaultUninstall]\r\nDelFiles=Core.Files\r\nDelReg=Core.Reg\r\n"
                         "[Core.Files]\r\ncore.dat\r\ncore.cfg\r\n" +
                             extraCore +
                             "[Core.Reg]\r\nHKLM,\"Software\\Morvalen\\Gate\",\"Path\",,\"%65600%\"\r\n"
                             "[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                             disks + "[SourceDisksFiles]\r\ncore.dat=1,Core\r\ncore.cfg=1,Core\r\n");
    d.Script("client.inf", "[Settings]\r\nTitle=Client\r\nInstallDefault=1,0,1\r\n"
                           "[DefaultInstall]\r\nCopyFiles=Client.Files\r\n[DefaultUninstall]\r\nDelFiles=Client.Files\r\n"
                           "[Client.Files]\r\nclient.dat\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                               disks + "[SourceDisksFiles]\r\nclient.dat=1,Client\r\n");
    d.Script("tools.inf", "[Settings]\r\nTitle=Tools\r\nInstallDefault=0,0,1\r\n"
                          "[DefaultInstall]\r\nCopyFiles=Tools.Files\r\n[DefaultUninstall]\r\nDelFiles=Tools.Files\r\n"
                          "[Tools.Files]\r\ntool.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                              disks + "[SourceDisksFiles]\r\ntool.txt=1,Tools\r\n");
    d.Bytes("readme.txt", "readme\r\n");
    d.Bytes("Core\\core.dat", ProductFiles::kCoreData);
    d.Bytes("Core\\core.cfg", "[core]\r\n");
    d.Bytes("Client\\client.dat", ProductFiles::kClientData);
    d.Bytes("Tools\\tool.txt", "tool\r\n");
}

// `more` follows SetupType directly, so keys without a header of their own still belong to
// [Install].
std::string Instructions(int setupType, const std::string& components, const std::string& more)
{
    std::string text = "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Install]\r\nSetupType=" + std::to_string(setupType) + "\r\n" + more;
    if (!components.empty())
        text += "[Components]\r\n" + components;
    return text;
}

std::string FileOrMissing(const std::string& path)
{
    auto bytes = ReadFileBytes(path);
    return bytes ? *bytes : "<missing>";
}

std::string RecordValue(const char* name)
{
    auto value = ReadRegistryString(HKEY_LOCAL_MACHINE, kProductKey, name);
    return value ? *value : "<missing>";
}

// The prefix carries the relative path down the recursion: core.dat in Core gets the key
// "Core\core.dat". A folder that cannot be listed gives an empty map, not an error.
std::map<std::string, std::string> Snapshot(const std::string& folder, const std::string& prefix)
{
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA entry;
    UniqueFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &entry));
    if (!find)
        return files;
    do {
        std::string name = entry.cFileName;
        // The system lists these two entries as well; following "." would recurse into the same
        // folder without end.
        if (name == "." || name == "..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Folders get an entry too, so an empty folder left behind still shows up when two
            // snapshots are compared.
            files[prefix + name + "\\"] = "";
            auto inner = Snapshot(folder + "\\" + name, prefix + name + "\\");
            files.insert(inner.begin(), inner.end());
        } else {
            files[prefix + name] = FileOrMissing(folder + "\\" + name);
        }
    } while (FindNextFileA(find.get(), &entry));
    return files;
}

std::map<std::string, std::string> RecordSnapshot()
{
    std::map<std::string, std::string> values;
    for (const std::string& name : RegistryValueNames(HKEY_LOCAL_MACHINE, kProductKey))
        values[name] = RecordValue(name.c_str());
    return values;
}

// A key or value that cannot be read gives an empty list; the value is normally absent while
// nothing is waiting.
std::vector<PendingRename> PendingRenames()
{
    std::vector<PendingRename> renames;
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                      key.put()) != ERROR_SUCCESS)
        return renames;
    DWORD type = 0, size = 0;
    // Without a buffer the query only reports the size in bytes; the second query fetches the
    // data.
    if (RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return renames;
    std::string data(size + 2, '\0');
    if (RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type,
                         reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
        return renames;
    data.resize(size);
    // Pairs of strings; an empty target is a deletion, so only an empty source ends the list.
    size_t at = 0;
    // Cuts out one string and steps past its null. The data "a\0\0b\0c\0\0" gives the deletion of
    // a, then b to c, and then an empty source that ends the loop.
    auto next = [&]() {
        size_t end = data.find('\0', at);
        if (end == std::string::npos)
            end = data.size();
        std::string text = data.substr(at, end - at);
        at = end + 1;
        return text;
    };
    while (at < data.size()) {
        PendingRename rename;
        rename.source = next();
        if (rename.source.empty())
            break;
        // After a source without a closing null, `at` lies beyond the end and substr would throw,
        // so the target is left empty.
        rename.target = at < data.size() ? next() : std::string();
        renames.push_back(rename);
    }
    return renames;
}

std::string PendingPath(const std::string& recorded)
{
    std::string path = recorded;
    if (!path.empty() && path[0] == '!')
        path.erase(0, 1);
    if (path.compare(0, 4, "\\??\\") == 0)
        path.erase(0, 4);
    return path;
}

std::vector<PendingRename> NewPendingRenames(const std::vector<PendingRename>& before,
                                             const std::vector<PendingRename>& after)
{
    std::vector<PendingRename> fresh;
    for (const PendingRename& rename : after) {
        bool known = false;
        // An operation counts as known only if source and target both match; the same source with
        // a new target is reported as new.
        for (const PendingRename& old : before)
            known = known || (old.source == rename.source && old.target == rename.target);
        if (!known)
            fresh.push_back(rename);
    }
    return fresh;
}

std::string DescribePendingRenames(const std::vector<PendingRename>& renames)
{
    std::string text;
    for (const PendingRename& rename : renames)
        text += "\"" + rename.source + "\" -> \"" + rename.target + "\"\n";
    return text.empty() ? "(none)\n" : text;
}

void InstallBase::SetUp()
{
    // The cleanup runs before the test as well as after it, because a run that was killed never
    // reached its TearDown.
    DeleteFailedRunsLog();
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Gate");
    m_destination = m_target.PathOf("Gate");
}

void InstallBase::TearDown()
{
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Gate");
}

// `extra` is appended without a separator, so it must begin with a space, as in " -q".
SetupResult InstallBase::InstallFirst(const std::string& instructions, const std::string& script,
                                      const std::string& extra)
{
    m_dist.Text("silent.ini", instructions);
    return RunSetup(m_dist.SetupExe(), "-w -d " + Quote(m_destination) + " -a silent.ini" + extra, script);
}

SetupResult InstallBase::Maintain(const std::string& instructions, const std::string& script,
                                  const std::string& extra)
{
    m_dist.Text("maintain.ini", instructions);
    return RunSetup(Product("Setup.exe"), "-w -a maintain.ini" + extra, script);
}

} // namespace e2e
