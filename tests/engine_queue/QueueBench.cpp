// Commits a queue of many files through the installer's callback and installs the same files with
// Wine's own InstallHinfSection, and prints the times and the peak memory of each.
#include "Distribution.h"

#include <psapi.h>

#include <cstdio>
#include <cstdlib>

namespace {
double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

size_t PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

std::vector<Distribution::File> ManyFiles(int count)
{
    std::vector<Distribution::File> files;
    for (int i = 0; i < count; ++i)
        files.push_back({"file" + std::to_string(i) + ".dat", std::string(512, char('a' + i % 26)), 1});
    return files;
}
} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    bool overwrite = argc > 2 && std::atoi(argv[2]) != 0;
    bool wine = argc > 3 && std::atoi(argv[3]) != 0;
    bool log = !(argc > 4 && std::atoi(argv[4]) == 0);
    std::printf("peak working set at start %.1f MB\n", PeakMemory() / 1048576.0);
    Distribution dist;
    dist.WriteScript(ManyFiles(count));
    if (overwrite)
        for (int i = 0; i < count; ++i)
            WriteBytes(dist.Target("file" + std::to_string(i) + ".dat"), "old");

    LARGE_INTEGER start, end;
    if (wine) {
        // Wine's own INF installer on the same script, placed beside the files as it expects.
        std::string script = dist.Source() + "\\setup.inf";
        CopyFileA((dist.Root() + "\\setup.inf").c_str(), script.c_str(), FALSE);
        std::string command = "DefaultInstall 128 " + script;
        QueryPerformanceCounter(&start);
        InstallHinfSectionA(nullptr, nullptr, command.c_str(), 0);
        QueryPerformanceCounter(&end);
    } else {
        auto installer = dist.MakeInstaller();
        if (!log)
            installer->m_log.Close();
        QueryPerformanceCounter(&start);
        installer->PrepareInstallation();
        QueueSection(*installer);
        LARGE_INTEGER queued;
        QueryPerformanceCounter(&queued);
        std::printf("queued in %.3f s\n", Seconds(start, queued));
        DWORD error = 0;
        if (std::getenv("BARE_DEFAULT")) {
            // The platform's callback alone, for comparison.
            SetupCommitFileQueueA(nullptr, installer->m_pQueue->hQueue.get(), SetupDefaultQueueCallbackA,
                                  installer->m_pQueue->pDefaultContext.get());
        } else if (!CommitQueue(*installer, &error))
            std::printf("commit failed: %lu\n", static_cast<unsigned long>(error));
        installer->DismissInstallation(true);
        QueryPerformanceCounter(&end);
    }
    int copied = 0;
    for (int i = 0; i < count; ++i)
        copied += ReadBytes(dist.Target("file" + std::to_string(i) + ".dat")).size() == 512;
    std::printf("%s%s: %d files (%s), %d copied, %.3f s, peak working set %.1f MB\n", wine ? "InstallHinfSection" : "engine",
                wine || log ? "" : " without log",
                count, overwrite ? "over existing" : "new", copied, Seconds(start, end), PeakMemory() / 1048576.0);
    return 0;
}
