/*
 * Runs a list of redistributable programs: first those lying loose in the source's "redist"
 * folder, then the rest as they come out of redist1.cab, redist2.cab and so on. m_done records
 * which programs need no further search, and the cabinets are walked until no entry is left.
 * During a walk SetupAPI calls WalkCallback, and CabinetWalk has each wanted file extracted, run
 * and deleted before the next. The cabinet number and folder are shared with the outer loop,
 * because a file continued in another cabinet moves both on in mid-walk. The first program that
 * fails ends the run.
 */
#include "integration/ExternalPrograms.h"

#include "base/FolderRemoval.h"
#include "base/Messages.h"
#include "base/Paths.h"
#include "base/Prompt.h"
#include "base/RunAndWait.h"
#include "base/SetupLog.h"
#include "resources/resource.h"

#include <setupapi.h>

#include <new>
#include <utility>

namespace {
const char kCabinetBase[] = "redist";
// A cabinet set longer than this is taken for a loop of continuations, not a real set.
const unsigned kMostCabinets = 99;

// Numbers are not padded: 3 gives "redist3.cab".
std::string CabinetName(unsigned number) { return kCabinetBase + std::to_string(number) + ".cab"; }

// The name after any folder a cabinet member carries.
std::string MemberFileName(const char* nameInCabinet)
{
    // Both separators count, so "x86/tools\setup.exe" becomes "setup.exe". Members are thus
    // matched by file name alone and land directly in the extraction folder.
    const char* name = nameInCabinet;
    for (const char* p = nameInCabinet; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// An empty folder stays empty; a separator alone would mean the root of the drive.
std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}
} // namespace

// One walk of one cabinet: what SetupIterateCabinet reports is answered here.
struct CabinetWalk {
    ExternalPrograms& programs;
    std::string strExtractFolder;
    // Set once the walk must end: Wine ignores FILEOP_ABORT, so every later member is skipped.
    DWORD dwStop = NO_ERROR;

    UINT FileInCabinet(FILE_IN_CABINET_INFO_A& info)
    {
        std::string name = MemberFileName(info.NameInCabinet);
        // Passes over members nobody asked for as well as those whose program has already had its
        // turn.
        if (programs.FindPending(name) < 0)
            return FILEOP_SKIP;
        // The target is a fixed buffer of MAX_PATH characters; the copy is cut to fit and always
        // terminated.
        lstrcpynA(info.FullTargetName, JoinPath(strExtractFolder, name).c_str(), MAX_PATH);
        return FILEOP_DOIT;
    }

    UINT FileExtracted(const FILEPATHS_A& paths)
    {
        const std::string target = paths.Target ? paths.Target : "";
        const int index = programs.FindPending(MemberFileName(target.c_str()));
        if (paths.Win32Error != NO_ERROR) {
            // A continuation that failed leaves part of the file behind.
            programs.m_log.Printf("ERROR : cannot extract \"%s\" (error %u)\n", target.c_str(), paths.Win32Error);
            DeleteFileA(target.c_str());
            // Stores the stop code and returns it in one go: the return value asks SetupAPI to end
            // the walk, the stored one holds where that is ignored.
            return dwStop = ERROR_CANCELLED;
        }
        if (index < 0)
            return NO_ERROR;
        // Marked before the run, so a program that was started and failed is not listed as "not
        // runned" afterwards, and a second copy in a later cabinet is skipped.
        programs.m_done[index] = true;
        const bool ran = programs.Run(programs.m_programs[index], strExtractFolder);
        // Deleted whether or not the program succeeded. A file that can't be deleted is only
        // logged, as Execute removes the whole folder at the end.
        if (!DeleteFileA(target.c_str()))
            programs.m_log.Printf("Cannot delete \"%s\" (error %lu)\n", target.c_str(), GetLastError());
        if (!ran)
            return dwStop = ERROR_CANCELLED;
        return NO_ERROR;
    }

    UINT NeedNewCabinet(const CABINET_INFO_A& info, char* newPath)
    {
        if (programs.m_nCabinet >= kMostCabinets) {
            programs.m_log.Printf("ERROR : the cabinet set goes on past \"%s\"\n", CabinetName(kMostCabinets).c_str());
            return dwStop = ERROR_CANCELLED;
        }
        // Moves the outer loop on as well: if the walk of cabinet 1 continues into cabinet 2, the
        // loop goes on with 3 and doesn't walk 2 again.
        ++programs.m_nCabinet;
        std::string folder = programs.AskForDisk(programs.m_nCabinet, info.CabinetPath ? info.CabinetPath : "");
        if (folder.empty()) {
            programs.m_log.Printf("ERROR : file \"%s\" not found!\n",
                                  JoinPath(programs.m_strCabinetFolder, CabinetName(programs.m_nCabinet)).c_str());
            return dwStop = ERROR_CANCELLED;
        }
        // Later cabinets are looked for where this one was found.
        programs.m_strCabinetFolder = folder;
        // Answering without a new path makes Wine ask for the same cabinet forever.
        lstrcpynA(newPath, WithSeparator(folder).c_str(), MAX_PATH);
        return NO_ERROR;
    }

    void LogStop() { programs.m_log.Printf("ERROR : the cabinet walk failed (error %lu)\n", dwStop); }

    // What the parameters point to depends on the notification; the second is used only as the
    // buffer for a new cabinet path. Notifications not handled here get NO_ERROR, which lets the
    // walk go on.
    UINT Answer(UINT notification, UINT_PTR param1, UINT_PTR param2)
    {
        switch (notification) {
        case SPFILENOTIFY_FILEINCABINET:
            return FileInCabinet(*reinterpret_cast<FILE_IN_CABINET_INFO_A*>(param1));
        case SPFILENOTIFY_FILEEXTRACTED:
            return FileExtracted(*reinterpret_cast<const FILEPATHS_A*>(param1));
        case SPFILENOTIFY_NEEDNEWCABINET:
            return NeedNewCabinet(*reinterpret_cast<const CABINET_INFO_A*>(param1), reinterpret_cast<char*>(param2));
        default:
            return NO_ERROR;
        }
    }
};

namespace {
// Exceptions are turned into stop codes here, since they must not pass through SetupAPI's own
// frames. The answer's form depends on the notification: a file offered for extraction takes a
// FILEOP value, the others an error code.
UINT CALLBACK WalkCallback(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR param2) noexcept
{
    auto& walk = *static_cast<CabinetWalk*>(context);
    if (walk.dwStop != NO_ERROR)
        return notification == SPFILENOTIFY_FILEINCABINET ? FILEOP_SKIP : walk.dwStop;
    try {
        return walk.Answer(notification, param1, param2);
    } catch (const std::bad_alloc&) {
        walk.dwStop = ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        walk.dwStop = ERROR_GEN_FAILURE;
    }
    walk.LogStop();
    SetLastError(walk.dwStop);
    return notification == SPFILENOTIFY_FILEINCABINET ? FILEOP_SKIP : walk.dwStop;
}
} // namespace

ExternalPrograms::ExternalPrograms(const std::vector<ExternalProgram>& programs, const std::string& sourcePath,
                                   SetupLog& log, HWND window, Expand expand)
    : m_programs(programs), m_done(programs.size(), false), m_strSourcePath(sourcePath), m_log(log),
      m_hWnd(window), m_expand(std::move(expand))
{
}

bool ExternalPrograms::Run(const ExternalProgram& program, const std::string& folder)
{
    // The quotes keep a path with spaces in one piece, while the arguments follow as they are.
    // "C:\my cd\redist", "setup.exe" and "/q" give "C:\my cd\redist\setup.exe" in quotes, then /q.
    std::string command = "\"" + m_expand(JoinPath(folder, program.strFile)) + "\" " + m_expand(program.strArguments);
    m_log.Write("Executing \"").Write(command).Write("\"").EndLine();
    DWORD exitCode = 0;
    if (!RunAndWait(command, program.bCheckExitCode, &exitCode)) {
        // Saved at once, because the log writes that follow could change it.
        const DWORD error = GetLastError();
        m_log.Write("ERROR : Cannot execute program !").EndLine();
        m_log.Printf("Cannot start \"%s\" (error %lu)\n", JoinPath(folder, program.strFile).c_str(), error);
        AskRun(FormatResourceString(IDS_CANNOT_EXECUTE_PROGRAM, program.strDescription.c_str()), MB_OK,
               MB_ICONERROR, IDOK, IDS_CANNOT_EXECUTE_PROGRAM);
        return false;
    }
    // The code counts only for programs that ask for the check. Both sides are compared unsigned,
    // so an expected -1 matches an exit code of 0xFFFFFFFF.
    if (program.bCheckExitCode && exitCode != static_cast<DWORD>(program.nSuccessCode)) {
        m_log.Write("ERROR : Invalid return code !").EndLine();
        m_log.Printf("\"%s\" returned %lu, %d expected\n", program.strFile.c_str(), exitCode, program.nSuccessCode);
        AskRun(FormatResourceString(IDS_PROGRAM_RETURNED_ERROR, program.strDescription.c_str()), MB_OK, MB_ICONERROR,
               IDOK, IDS_PROGRAM_RETURNED_ERROR);
        return false;
    }
    m_log.Write("Successed").EndLine();
    return true;
}

// Compares without regard to case and takes the first entry not yet done. If a file is listed
// twice, one extracted copy serves one entry.
int ExternalPrograms::FindPending(const std::string& memberName) const
{
    for (size_t i = 0; i < m_programs.size(); ++i)
        if (!m_done[i] && lstrcmpiA(m_programs[i].strFile.c_str(), memberName.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

// True for an empty list too, so no cabinet is looked for when there is nothing to run.
bool ExternalPrograms::AllDone() const
{
    for (bool done : m_done)
        if (!done)
            return false;
    return true;
}

// Returns the folder that holds the cabinet, without a trailing separator, or an empty string when
// the prompt was cancelled or failed.
std::string ExternalPrograms::AskForDisk(unsigned number, const std::string& folder)
{
    const std::string diskName = "Redistibutable files DISK " + std::to_string(number);
    const std::string file = CabinetName(number);
    const std::string tag = kCabinetBase + std::to_string(number);
    // What IDF_CHECKFIRST does without a window: an unattended run must not miss a present disk.
    if (!folder.empty() && PathExists(JoinPath(folder, file)))
        return TrimTrailingSeparators(folder);
    std::string chosen;
    // Stays at cancel if the system's dialog is never shown.
    UINT answer = DPROMPT_CANCEL;
    PromptQuestion question;
    question.strText = "Insert " + diskName;
    question.nButtons = MB_OKCANCEL;
    question.nDefault = IDCANCEL;
    // The system's disk prompt asks the question itself; an unattended run answers Cancel.
    question.showSystemDialog = [&]() {
        char path[MAX_PATH] = "";
        DWORD required = 0;
        answer = SetupPromptForDiskA(m_hWnd, nullptr, diskName.c_str(), folder.c_str(), file.c_str(), tag.c_str(),
                                     IDF_CHECKFIRST, path, MAX_PATH, &required);
        if (answer == DPROMPT_SUCCESS)
            chosen = path;
        return answer == DPROMPT_SUCCESS ? IDOK : answer == DPROMPT_CANCEL ? IDCANCEL : 0;
    };
    // OK alone is not enough: without DPROMPT_SUCCESS from the dialog there is no chosen path, so
    // both are required.
    if (RunPrompt().Ask(question) != IDOK || answer != DPROMPT_SUCCESS) {
        if (answer != DPROMPT_SUCCESS && answer != DPROMPT_CANCEL)
            m_log.Printf("SetupPromptForDisk returned unknown code (%u)\n", answer);
        return std::string();
    }
    return TrimTrailingSeparators(chosen);
}

bool ExternalPrograms::ExecuteFromCabinets(const std::string& extractFolder)
{
    m_strCabinetFolder = m_strSourcePath;
    // The number can also be raised during a walk, so the limit is tested again on each round.
    for (m_nCabinet = 1; !AllDone(); ++m_nCabinet) {
        if (m_nCabinet > kMostCabinets) {
            m_log.Printf("ERROR : no program left to find past \"%s\"\n", CabinetName(kMostCabinets).c_str());
            return false;
        }
        std::string cabinet = JoinPath(m_strCabinetFolder, CabinetName(m_nCabinet));
        if (!PathExists(cabinet)) {
            // A missing cabinet may be on another disk. The folder given for it replaces the old
            // one for the cabinets after it too.
            std::string folder = AskForDisk(m_nCabinet, m_strCabinetFolder);
            if (folder.empty()) {
                m_log.Write("ERROR : file \"").Write(cabinet).Write("\" not found!").EndLine();
                return false;
            }
            m_strCabinetFolder = folder;
            cabinet = JoinPath(m_strCabinetFolder, CabinetName(m_nCabinet));
        }
        CabinetWalk walk{*this, extractFolder};
        const BOOL walked = SetupIterateCabinetA(cabinet.c_str(), 0, WalkCallback, &walk);
        // The stop code is tested as well, since a walk whose abort was ignored can still report
        // success. It also comes first as the error to log.
        if (!walked || walk.dwStop != NO_ERROR) {
            const DWORD error = walk.dwStop != NO_ERROR ? walk.dwStop : GetLastError();
            m_log.Printf("Cannot walk \"%s\" (error %lu)\n", cabinet.c_str(), error);
            for (size_t i = 0; i < m_programs.size(); ++i)
                if (!m_done[i])
                    m_log.Write("ERROR : \"").Write(m_programs[i].strFile).Write("\" not runned!").EndLine();
            return false;
        }
    }
    return true;
}

bool ExternalPrograms::Execute()
{
    m_log.Write("ExecuteExternalPrograms Start").EndLine();
    bool ok = true;
    {
        // Lives only to the end of this block, so the closing log line is back at the outer
        // indent.
        LogIndent indent(m_log);
        // Starts afresh, so a repeated call runs the whole list again.
        m_done.assign(m_programs.size(), false);
        const std::string redist = JoinPath(m_strSourcePath, kCabinetBase);
        bool missing = false;
        for (size_t i = 0; i < m_programs.size() && ok; ++i) {
            // A program that isn't lying loose doesn't hold up those after it. With A and C loose
            // and B in a cabinet, the order is A, C, B.
            if (!PathExists(JoinPath(redist, m_programs[i].strFile))) {
                missing = true;
                continue;
            }
            ok = Run(m_programs[i], redist);
            m_done[i] = ok;
        }
        // The cabinets are opened only if a loose file was missing, and not at all once a program
        // has failed.
        if (ok && missing) {
            char temp[MAX_PATH] = "";
            GetTempPathA(MAX_PATH, temp);
            const std::string extractFolder = JoinPath(TrimTrailingSeparators(temp), "Redist");
            // A folder left by another run is not taken over: its files are not ours to run.
            if (!CreateDirectoryA(extractFolder.c_str(), nullptr)) {
                const DWORD error = GetLastError();
                m_log.Printf("Cannot create temp directory = \"%s\"\n", extractFolder.c_str());
                m_log.Printf("CreateDirectory failed with error %lu\n", error);
                ok = false;
            } else {
                ok = ExecuteFromCabinets(extractFolder);
                // Done after a failure as well, so no extracted program is meant to stay behind. A
                // failed removal is logged but doesn't change the result.
                if (!RemoveFolderTree(extractFolder, kRemoveAll, FolderExclusions()))
                    m_log.Printf("Cannot remove \"%s\"\n", extractFolder.c_str());
            }
        }
    }
    if (ok)
        m_log.Write("ExecuteExternalProgramsEnd").EndLine();
    return ok;
}
