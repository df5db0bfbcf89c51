#include "base/Cabinet.h"

#include "base/SetupLog.h"

#include <windows.h>
#include <setupapi.h>

namespace {
struct ExtractRequest {
    std::string member;
    std::string target;
    bool bExtracted = false;
};

bool SameMemberName(const char* cabinetName, const std::string& member)
{
    // Cabinet members may carry a folder; the name after it is what is asked for.
    const char* name = cabinetName;
    for (const char* p = cabinetName; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return lstrcmpiA(name, member.c_str()) == 0;
}

UINT CALLBACK ExtractCallback(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR)
{
    auto* request = static_cast<ExtractRequest*>(context);
    switch (notification) {
    case SPFILENOTIFY_FILEINCABINET: {
        auto* info = reinterpret_cast<FILE_IN_CABINET_INFO_A*>(param1);
        if (request->bExtracted || !SameMemberName(info->NameInCabinet, request->member))
            return FILEOP_SKIP;
        lstrcpynA(info->FullTargetName, request->target.c_str(), MAX_PATH);
        return FILEOP_DOIT;
    }
    case SPFILENOTIFY_FILEEXTRACTED: {
        auto* paths = reinterpret_cast<FILEPATHS_A*>(param1);
        if (paths->Win32Error == NO_ERROR)
            request->bExtracted = true;
        return NO_ERROR;
    }
    case SPFILENOTIFY_NEEDNEWCABINET:
        // Cabinet sets are not followed: a missing continuation ends the extraction.
        return ERROR_FILE_NOT_FOUND;
    default:
        return NO_ERROR;
    }
}
} // namespace

bool ExtractFromCabinet(const std::string& cabinet, const std::string& member, const std::string& targetFolder,
                        SetupLog* log)
{
    ExtractRequest request;
    request.member = member;
    request.target = targetFolder + "\\" + member;
    BOOL ok = SetupIterateCabinetA(cabinet.c_str(), 0, ExtractCallback, &request);
    if (!ok || !request.bExtracted) {
        if (log)
            log->Printf("Can't extract \"%s\" from \"%s\" (error %lu)\n", member.c_str(), cabinet.c_str(),
                        static_cast<unsigned long>(ok ? ERROR_FILE_NOT_FOUND : GetLastError()));
        return false;
    }
    return true;
}
