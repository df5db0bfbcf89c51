// cabspan <folder> <base name> <largest cabinet in bytes> <file>...
// Stores the files, uncompressed and under their own names, in <base name>1.cab,
// <base name>2.cab, ... in <folder>; a file that does not fit goes on in the next cabinet.
// Prints the number of cabinets written; exit code 0 on success.
#include <windows.h>

#include <fci.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>

namespace {
struct SetNames {
    std::string strBase;
    int nCabinets = 1;
};

void NameCabinet(CCAB& cab, const SetNames& names)
{
    std::snprintf(cab.szCab, sizeof cab.szCab, "%s%d.cab", names.strBase.c_str(), cab.iCab);
    std::snprintf(cab.szDisk, sizeof cab.szDisk, "DISK %d", cab.iDisk);
}

FNFCIALLOC(Alloc) { return std::malloc(cb); }
FNFCIFREE(Free) { std::free(memory); }
FNFCIOPEN(Open)
{
    (void)pv;
    int fd = _open(pszFile, oflag | _O_BINARY, pmode);
    if (fd < 0)
        *err = errno;
    return fd;
}
FNFCIREAD(Read)
{
    (void)pv;
    int got = _read(static_cast<int>(hf), memory, cb);
    if (got < 0)
        *err = errno;
    return static_cast<UINT>(got);
}
FNFCIWRITE(Write)
{
    (void)pv;
    int put = _write(static_cast<int>(hf), memory, cb);
    if (put < 0)
        *err = errno;
    return static_cast<UINT>(put);
}
FNFCICLOSE(Close)
{
    (void)pv;
    int result = _close(static_cast<int>(hf));
    if (result != 0)
        *err = errno;
    return result;
}
FNFCISEEK(Seek)
{
    (void)pv;
    long result = _lseek(static_cast<int>(hf), dist, seektype);
    if (result < 0)
        *err = errno;
    return result;
}
FNFCIDELETE(Delete)
{
    (void)pv;
    int result = std::remove(pszFile);
    if (result != 0)
        *err = errno;
    return result;
}
FNFCIGETTEMPFILE(TempFile)
{
    (void)pv;
    char folder[MAX_PATH] = "";
    char name[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    if (!GetTempFileNameA(folder, "csp", 0, name))
        return FALSE;
    DeleteFileA(name);
    if (static_cast<int>(std::strlen(name)) >= cbTempName)
        return FALSE;
    std::strcpy(pszTempName, name);
    return TRUE;
}
FNFCIFILEPLACED(Placed)
{
    (void)pccab, (void)pszFile, (void)cbFile, (void)fContinuation, (void)pv;
    return 0;
}
FNFCIGETNEXTCABINET(NextCabinet)
{
    (void)cbPrevCab;
    auto& names = *static_cast<SetNames*>(pv);
    names.nCabinets = pccab->iCab;
    NameCabinet(*pccab, names);
    return TRUE;
}
FNFCISTATUS(Status)
{
    (void)typeStatus, (void)cb1, (void)cb2, (void)pv;
    return 0;
}
FNFCIGETOPENINFO(OpenInfo)
{
    (void)pv;
    BY_HANDLE_FILE_INFORMATION info = {};
    HANDLE file = CreateFileA(pszName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *err = ENOENT;
        return -1;
    }
    FILETIME local;
    GetFileInformationByHandle(file, &info);
    FileTimeToLocalFileTime(&info.ftLastWriteTime, &local);
    FileTimeToDosDateTime(&local, pdate, ptime);
    CloseHandle(file);
    *pattribs = _A_ARCH;
    return Open(pszName, _O_RDONLY, 0, err, pv);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: cabspan <folder> <base name> <largest cabinet> <file>...\n");
        return 2;
    }
    SetNames names;
    names.strBase = argv[2];
    CCAB cab = {};
    cab.cb = std::strtoul(argv[3], nullptr, 10);
    cab.cbFolderThresh = cab.cb;
    cab.iCab = 1;
    cab.iDisk = 1;
    cab.setID = 1234;
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    std::snprintf(cab.szCabPath, sizeof cab.szCabPath, "%s", folder.c_str());
    NameCabinet(cab, names);
    ERF erf = {};
    HFCI fci = FCICreate(&erf, Placed, Alloc, Free, Open, Read, Write, Close, Seek, Delete, TempFile, &cab, &names);
    if (!fci) {
        std::fprintf(stderr, "FCICreate failed: %d\n", erf.erfOper);
        return 1;
    }
    bool ok = true;
    for (int i = 4; i < argc && ok; ++i) {
        std::string source = argv[i];
        std::string name = source.substr(source.find_last_of("\\/") + 1);
        ok = FCIAddFile(fci, &source[0], &name[0], FALSE, NextCabinet, Status, OpenInfo, tcompTYPE_NONE) != FALSE;
        if (!ok)
            std::fprintf(stderr, "cannot add %s: %d\n", source.c_str(), erf.erfOper);
    }
    if (ok && !FCIFlushCabinet(fci, FALSE, NextCabinet, Status)) {
        std::fprintf(stderr, "cannot write the last cabinet: %d\n", erf.erfOper);
        ok = false;
    }
    FCIDestroy(fci);
    if (ok)
        std::printf("%d\n", names.nCabinets);
    return ok ? 0 : 1;
}
