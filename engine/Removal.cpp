#include "engine/Removal.h"

#include "base/Handles.h"
#include "base/SystemLibrary.h"
#include "engine/Installer.h"

#include <cstring>

namespace {
const char kRenameHeader[] = "[Rename]\r\n";
const char kBatchName[] = "unsetup.bat";

struct ViewTraits {
    static void* Invalid() { return nullptr; }
    static bool IsValid(void* view) { return view != nullptr; }
    static void Close(void* view) { UnmapViewOfFile(view); }
};
using UniqueView = UniqueResource<void*, ViewTraits>;

// cmd expands %...% even inside quotes; doubling keeps a path's percent signs literal.
std::string BatchLiteral(const std::string& path)
{
    std::string text;
    for (char c : path) {
        if (c == '%')
            text += '%';
        text += c;
    }
    return text;
}

std::string TempFolderPath()
{
    char folder[MAX_PATH] = "";
    DWORD n = GetTempPathA(MAX_PATH, folder);
    return n > 0 && n < MAX_PATH ? std::string(folder) : std::string();
}

bool WriteWholeFile(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool SetFileLength(HANDLE file, DWORD length)
{
    return SetFilePointer(file, static_cast<LONG>(length), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           SetEndOfFile(file);
}
} // namespace

std::string WinInitRenameLine(const char* newName, const std::string& file)
{
    return std::string(newName ? newName : "NUL") + "=" + file + "\r\n";
}

std::string InsertWinInitRename(const std::string& text, const std::string& line)
{
    size_t header = text.find(kRenameHeader);
    if (header == std::string::npos)
        return text + kRenameHeader + line;
    std::string updated = text;
    updated.insert(header + std::strlen(kRenameHeader), line);
    return updated;
}

bool AddWinInitRename(const std::string& iniPath, const std::string& line)
{
    UniqueFile file(CreateFileA(iniPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE)
        return false;
    DWORD room = size + static_cast<DWORD>(line.size() + std::strlen(kRenameHeader));
    std::string updated;
    {
        // Mapping with room grows the file; it is cut back to the text's length below.
        UniqueHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READWRITE, 0, room, nullptr));
        UniqueView view(mapping ? MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0) : nullptr);
        if (!view) {
            view.reset();
            mapping.reset();
            SetFileLength(file.get(), size);
            return false;
        }
        char* bytes = static_cast<char*>(view.get());
        updated = InsertWinInitRename(std::string(bytes, size), line);
        std::memcpy(bytes, updated.data(), updated.size());
    }
    return SetFileLength(file.get(), static_cast<DWORD>(updated.size()));
}

std::string ShortPathOf(const std::string& path)
{
    char shortPath[MAX_PATH] = "";
    DWORD n = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(shortPath) : path;
}

bool ScheduleWinInitRename(const std::string& iniPath, const std::string& file, const char* newName)
{
    return AddWinInitRename(iniPath, WinInitRenameLine(newName, ShortPathOf(file)));
}

bool ScheduleRename(const std::string& file, const char* newName)
{
    if (MoveFileExA(file.c_str(), newName, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
        return true;
    // Windows 9x has no delayed move: WinInit.Ini does it at the next start.
    std::string windows = WindowsFolder();
    return !windows.empty() && ScheduleWinInitRename(windows + "\\WinInit.Ini", file, newName);
}

std::string UnsetupBatchText(const std::string& program, const std::string& folder, const std::string& parent)
{
    std::string p = BatchLiteral(program);
    return ":Repeat\r\n"
           "del \"" + p + "\"\r\n"
           "if exist \"" + p + "\" goto Repeat\r\n"
           "rmdir \"" + BatchLiteral(folder) + "\"\r\n"
           "rmdir \"" + BatchLiteral(parent) + "\"\r\n"
           "del \"" + kBatchName + "\"\r\n";
}

namespace {
// Depth first: a removed child's own removed children go before its folder.
void RemoveFoldersOfRemovedChildren(Installer& installer, const Component& component)
{
    for (Component* child : component.Children()) {
        // A kept component may have removed children of its own.
        RemoveFoldersOfRemovedChildren(installer, *child);
        if (!child->IsToRemove())
            continue;
        // A component without a folder of its own shares its parent's: nothing of its own to remove.
        if (child->Folder().empty())
            continue;
        // The full path, so that a nested component's folder is the one removed.
        std::string folder = child->FullFolder().empty() ? installer.ComponentFolderPath(*child) : child->FullFolder();
        // Only an empty folder goes: the ordinary removal refuses any other.
        bool removed = RemoveDirectoryA(folder.c_str()) != FALSE;
        installer.m_log.Printf("Removing directory \"%s\" return \"%s\"\n", folder.c_str(), removed ? "TRUE" : "FALSE");
    }
}
} // namespace

void Installer::RemoveComponentFolders() { RemoveFoldersOfRemovedChildren(*this, *this); }

bool Installer::DeleteSetupProgram(bool restartPending)
{
    std::string running = RunningProgramPath();
    if (running.empty()) {
        m_log.Printf("Can't get the setup program's path, error %lu\n", GetLastError());
        return false;
    }
    // Only ever the setup copy in the product folder: a removal started from a distribution
    // leaves the distribution's own program alone.
    std::string program = SetupCopyPath();
    std::string folder = FolderOfPath(program);
    std::string parent = FolderOfPath(folder);
    bool isRunning = lstrcmpiA(running.c_str(), program.c_str()) == 0;

    if (restartPending) {
        ScheduleRename(program, nullptr);
        ScheduleRename(folder, nullptr);
        ScheduleRename(parent, nullptr);
        return true;
    }
    // Files that go at the next restart keep the folders until then: they go after them.
    if (!m_changes.inUseFiles.empty()) {
        ScheduleRename(folder, nullptr);
        ScheduleRename(parent, nullptr);
    }
    if (!isRunning) {
        SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileA(program.c_str()) || GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
            RemoveDirectoryA(folder.c_str()); // only when empty
            RemoveDirectoryA(parent.c_str());
            return true;
        }
        // In use after all (this very program under another spelling): the batch file waits for it.
    }

    std::string temp = TempFolderPath();
    std::string batch = temp + kBatchName;
    std::string text = UnsetupBatchText(ShortPathOf(program), ShortPathOf(folder), ShortPathOf(parent));
    {
        UniqueFile file(CreateFileA(batch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        if (!file || !WriteWholeFile(file.get(), text)) {
            m_log.Printf("Can't create %s, error %lu\n", batch.c_str(), GetLastError());
            return false;
        }
    }

    // The setup program's own folder must not stay current, or it could not be removed.
    SetCurrentDirectoryA(temp.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    std::string command = "\"" + batch + "\"";
    UniqueProcessInformation process;
    if (!CreateOwnedProcess(nullptr, &command[0], FALSE, CREATE_SUSPENDED | IDLE_PRIORITY_CLASS, temp.c_str(), startup,
                            process)) {
        m_log.Printf("Can't start %s, error %lu\n", batch.c_str(), GetLastError());
        return true;
    }
    // The batch file spins until this program has ended: let this one finish first.
    SetThreadPriority(process.thread(), THREAD_PRIORITY_IDLE);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    ResumeThread(process.thread());
    return true;
}
