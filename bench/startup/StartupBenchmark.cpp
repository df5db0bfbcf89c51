// Start-up cost against the number of components: a generated distribution of N component
// scripts in a tree (each group of ten under a parent), loaded as setup.exe loads it, timed to
// the end of the locked-file check. Prints one line per size and the cost per component, so
// that linear growth shows as a flat per-component figure.
#include "base/FolderRemoval.h"
#include "engine/Installer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// N components: parents p0.. each with up to nine children, every script with settings, a
// CheckMutex line and a [Billboards] section, as real component scripts carry them.
std::string MakeDistribution(int count)
{
    char temp[MAX_PATH], folder[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "bch", 0, folder);
    DeleteFileA(folder);
    CreateDirectoryA(folder, nullptr);
    std::string dir = folder;
    std::string rootComponents;
    int made = 0;
    for (int parent = 0; made < count; ++parent) {
        std::string parentName = "p" + std::to_string(parent) + ".inf";
        rootComponents += parentName + "=P" + std::to_string(parent) + ",0\r\n";
        ++made;
        std::string children;
        for (int child = 0; child < 9 && made < count; ++child, ++made) {
            std::string name = "c" + std::to_string(parent) + "_" + std::to_string(child) + ".inf";
            children += name + "=C" + std::to_string(child) + ",0\r\n";
            WriteFile(dir + "\\" + name, std::string(kHeader) + "[Settings]\r\nTitle=\"Component\"\r\n"
                                                                "InstallDefault=1,0,1\r\n"
                                                                "CheckMutex=,\"BenchMutex" +
                                             std::to_string(made) + "\",\"Program\"\r\n[Billboards]\r\nb.bmp\r\n");
        }
        WriteFile(dir + "\\" + parentName,
                  std::string(kHeader) + "[Settings]\r\nTitle=\"Parent\"\r\n[Components]\r\n" + children);
    }
    WriteFile(dir + "\\setup.inf", std::string(kHeader) +
                                       "[Settings]\r\nCompanyName=Bench\r\nInternalProductName=Start\r\n"
                                       "ProductName=Bench\r\n[Components]\r\n" +
                                       rootComponents);
    return dir;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

double StartUp(const std::string& dir, int& loaded)
{
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    {
        Installer installer;
        installer.m_strSearchPath = dir;
        installer.m_strSourcePath = dir;
        std::string log = dir + "\\bench.log";
        installer.m_log.Open(log.c_str(), false);
        installer.OpenScript((dir + "\\setup.inf").c_str());
        loaded = installer.LoadChildren(true);
        installer.AdjustInstalledComponents();
        installer.CheckMutexAll();
        installer.CheckLockedFilesAll();
        QueryPerformanceCounter(&end);
    }
    return Seconds(start, end);
}
} // namespace

int main()
{
    std::printf("components  start-up (ms, median of 5)  per component (us)\n");
    for (int count : {50, 100, 200, 300, 600}) {
        std::string dir = MakeDistribution(count);
        std::vector<double> runs;
        int loaded = 0;
        for (int i = 0; i < 5; ++i)
            runs.push_back(StartUp(dir, loaded));
        std::sort(runs.begin(), runs.end());
        double median = runs[2];
        std::printf("%10d  %26.1f  %18.1f\n", loaded, median * 1000.0, median * 1e6 / loaded);
        RemoveFolderTree(dir, kRemoveAll, FolderExclusions());
    }
    return 0;
}
