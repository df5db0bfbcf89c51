#include "base/Cabinet.h"

#include "base/SetupLog.h"

#include <windows.h>
#include <setupapi.h>

#include <new>

namespace {
struct ExtractRequest {
    std::string strMember;
    std::string strTarget;
    bool bExtracted = false;
    // Set when the callback threw: what ended the iteration.
    DWORD dwCallbackError = NO_ERROR;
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

UINT AnswerNotification(ExtractRequest& request, UINT notification, UINT_PTR param1)
{
    switch (notification) {
    case SPFILENOTIFY_FILEINCABINET: {
        auto* info = reinterpret_cast<FILE_IN_CABINET_INFO_A*>(param1);
        if (request.bExtracted || !SameMemberName(info->NameInCabinet, request.strMember))
            return FILEOP_SKIP;
        lstrcpynA(info->FullTargetName, request.strTarget.c_str(), MAX_PATH);
        return FILEOP_DOIT;
    }
    case SPFILENOTIFY_FILEEXTRACTED: {
        auto* paths = reinterpret_cast<FILEPATHS_A*>(param1);
        if (paths->Win32Error == NO_ERROR)
            request.bExtracted = true;
        return NO_ERROR;
    }
    case SPFILENOTIFY_NEEDNEWCABINET:
        // Cabinet sets are not followed: a missing continuation ends the extraction.
        return ERROR_FILE_NOT_FOUND;
    default:
        return NO_ERROR;
    }
}

UINT CALLBACK ExtractCallback(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR) noexcept
{
    auto& request = *static_cast<ExtractRequest*>(context);
    // After a throw every further member is skipped too: Wine ignores FILEOP_ABORT.
    if (request.dwCallbackError != NO_ERROR)
        return notification == SPFILENOTIFY_FILEINCABINET ? FILEOP_SKIP : request.dwCallbackError;
    try {
        return AnswerNotification(request, notification, param1);
    } catch (const std::bad_alloc&) {
        request.dwCallbackError = ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        request.dwCallbackError = ERROR_GEN_FAILURE;
    }
    SetLastError(request.dwCallbackError);
    return notification == SPFILENOTIFY_FILEINCABINET ? FILEOP_ABORT : request.dwCallbackError;
}
} // namespace

bool ExtractFromCabinet(const std::string& cabinet, const std::string& member, const std::string& targetFolder,
                        SetupLog* log)
{
    ExtractRequest request;
    request.strMember = member;
    request.strTarget = targetFolder + "\\" + member;
    BOOL ok = SetupIterateCabinetA(cabinet.c_str(), 0, ExtractCallback, &request);
    const DWORD error = ok ? ERROR_FILE_NOT_FOUND : GetLastError();
    if (!ok || !request.bExtracted || request.dwCallbackError != NO_ERROR) {
        if (log)
            log->Printf(
                "Can't extract \"%s\" from \"%s\" (error %lu)\n", member.c_str(), cabinet.c_str(),
                static_cast<unsigned long>(request.dwCallbackError != NO_ERROR ? request.dwCallbackError : error));
        return false;
    }
    return true;
}
