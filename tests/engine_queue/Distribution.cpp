#include "Distribution.h"

#include "base/FolderRemoval.h"
#include "base/Paths.h"

#include <cstdio>
#include <fstream>
#include <sstream>

std::string Utf8ToAnsi(const std::string& utf8)
{
    if (utf8.empty())
        return utf8;
    int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::vector<wchar_t> w(static_cast<size_t>(wide));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), wide);
    int n = WideCharToMultiByte(CP_ACP, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), wide, &out[0], n, nullptr, nullptr);
    return out;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadLog(const std::string& path)
{
    std::string text = ReadBytes(path), out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

std::string ProgramFolderFile(const char* name) { return JoinPath(FolderOfPath(RunningProgramPath()), name); }

Distribution::Distribution()
{
    char temp[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "eq", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    m_root = name;
    m_source = m_root + "\\src";
    m_destination = m_root + "\\dst";
    CreateDirectoryA(m_source.c_str(), nullptr);
    CreateDirectoryA(m_destination.c_str(), nullptr);
}

Distribution::~Distribution() { RemoveFolderTree(m_root, kRemoveAll, FolderExclusions()); }

void Distribution::WriteScript(const std::vector<File>& files, const std::string& extra)
{
    std::string list, disks;
    for (const File& file : files) {
        list += file.name + "\n";
        disks += file.name + "=" + std::to_string(file.disk ? file.disk : 1) + "\n";
        if (file.disk)
            WriteBytes(SourceFile(Utf8ToAnsi(file.name)), file.bytes);
    }
    std::string script = "[Version]\nSignature=\"$CHICAGO$\"\n\n"
                         "[Settings]\nProductName=\"Queue test\"\nCompanyName=\"Test\"\nInternalProductName=\"QueueTest\"\n\n"
                         "[DefaultInstall]\nCopyFiles=Files.Main\n\n"
                         "[DestinationDirs]\nDefaultDestDir=-1,\"" +
                         m_destination + "\"\n\n[Files.Main]\n" + list +
                         "\n[SourceDisksNames]\n1=\"Main disk\",,0\n2=\"System files\",,0\n\n[SourceDisksFiles]\n" +
                         disks + "\n" + extra;
    WriteBytes(m_root + "\\setup.inf", Utf8ToAnsi(script));
}

std::unique_ptr<Installer> Distribution::MakeInstaller(const OsVersion& version) const
{
    std::unique_ptr<Installer> installer(new Installer(version));
    installer->m_strSearchPath = m_root;
    installer->m_strSourcePath = m_source;
    installer->m_bSilent = true;
    installer->m_bMaintenance = true; // no folder questions unless a test asks for them
    installer->m_log.Open(LogPath().c_str(), false);
    if (Exists(m_root + "\\setup.inf"))
        installer->OpenScript((m_root + "\\setup.inf").c_str());
    installer->SetDestinationPath(m_destination);
    return installer;
}

bool QueueSection(Installer& installer, const char* section)
{
    return SetupInstallFilesFromInfSectionA(installer.Handle(), nullptr, installer.m_pQueue->hQueue.get(), section,
                                            installer.m_strSourcePath.c_str(),
                                            SP_COPY_NEWER | SP_COPY_IN_USE_NEEDS_REBOOT) != FALSE;
}

bool CommitQueue(Installer& installer, DWORD* error)
{
    BOOL ok = SetupCommitFileQueueA(installer.m_hWnd, installer.m_pQueue->hQueue.get(), Installer::QueueCallback,
                                    &installer);
    if (error)
        *error = ok ? 0 : GetLastError();
    return ok != FALSE;
}

Watchdog::Watchdog(DWORD milliseconds) : m_limit(milliseconds)
{
    m_done.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    m_thread.reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
}

Watchdog::~Watchdog()
{
    SetEvent(m_done.get());
    WaitForSingleObject(m_thread.get(), INFINITE);
}

DWORD WINAPI Watchdog::Run(void* self) noexcept
{
    Watchdog* dog = static_cast<Watchdog*>(self);
    if (WaitForSingleObject(dog->m_done.get(), dog->m_limit) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "watchdog: the test hung, ending the process\n");
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}
