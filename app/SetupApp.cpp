/*
 * Takes a setup run from start-up to its exit code. InitInstance opens the log, picks the prompt,
 * applies the options, opens the script and checks the machine, then takes one of two roads. A
 * silent run installs on the calling thread and is over when InitInstance returns; an interactive
 * one shows the wizard and leaves the installation to a worker thread. The worker posts a message
 * at its end, on which the main thread waits for it, reports the result and quits. ExitInstance
 * settles the log, leftovers and restart by m_nExitCode. The installer object holds the state
 * these steps share.
 */
#include "app/SetupApp.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/PreflightChecks.h"
#include "base/SafeMode.h"
#include "base/SystemLibrary.h"
#include "base/FolderRemoval.h"
#include "engine/RunRecovery.h"
#include "integration/LogonSteps.h"
#include "resources/resource.h"
#include "wizard/BackgroundWindow.h"
#include "wizard/CompletionDialog.h"
#include "wizard/PageSets.h"
#include "wizard/WizardSheet.h"

#include <commctrl.h>

#include <cstdio>

namespace {
// What the system's restart prompt does on Yes.
bool RestartComputer(SetupLog& log)
{
    // NT gives the right to restart only to a process that enables it; Windows 9x has no tokens.
    UniqueHandle token;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) {
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // AdjustTokenPrivileges can return TRUE without having granted the privilege, so the last
        // error must be checked as well. A failure here is only logged: ExitWindowsEx below
        // decides whether the restart happens.
        if (!LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) ||
            !AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) ||
            GetLastError() != ERROR_SUCCESS)
            log.Printf("Can't enable the shutdown privilege (error %lu)\n", static_cast<unsigned long>(GetLastError()));
    }
    // Success means only that the restart has begun; the call returns while the system is still
    // shutting down, so the caller goes on running for a while.
    if (!ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                       SHTDN_REASON_FLAG_PLANNED)) {
        log.Printf("Can't restart the computer (error %lu)\n", static_cast<unsigned long>(GetLastError()));
        return false;
    }
    log.Write("Restarting the computer").EndLine();
    return true;
}
} // namespace

CSetupApp::CSetupApp()
{
    SetMessageCaption(DefaultTitle());
    SetRunPrompt(&m_loggedBoxes);
}

// The log ends with the installer; what the installer still asks at its end is not logged.
CSetupApp::~CSetupApp() { SetRunPrompt(m_bUnattended ? nullptr : &m_boxes); }

// The flag is kept for the destructor, which by it leaves an unattended run without message boxes
// to the very end.
void CSetupApp::UseUnattendedPrompt()
{
    m_bUnattended = true;
    SetRunPrompt(&m_loggedUnattended);
}

// GetTempFileNameA, given 0 as its number, creates a file with a unique name in the working
// folder, and the log opens that file. InitInstance does not look at the result, so a run goes on
// even when no log could be opened.
bool CSetupApp::OpenLog()
{
    const std::string& folder = m_installer.m_workFolder.Path();
    char name[MAX_PATH];
    if (folder.empty() || !GetTempFileNameA(folder.c_str(), "log", 0, name))
        return false;
    if (!m_installer.m_log.Open(name, true))
        return false;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16], time[16];
    // The year is cut to two digits: 5 March 2024 gives "03/05/24", eight characters and the
    // terminator in a buffer of 16.
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", now.wMonth, now.wDay, now.wYear % 100);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    m_installer.m_log.Printf("\n%s %s 0x%lX Setup started ...\n\n", date, time,
                             static_cast<unsigned long>(GetCurrentThreadId()));
    return true;
}

// Returns true when this run may go on, false when the user gives up waiting for the other setup.
// The mutex handle is deliberately never closed here once taken, as it has to last as long as the
// process.
bool CSetupApp::TakeSingleInstanceMutex()
{
    for (;;) {
        HANDLE mutex = CreateMutexA(nullptr, TRUE, "MainMutexMorvalenSetup");
        if (!mutex)
            return true; // no mutex at all: go on without it
        // CreateMutexA also returns a valid handle when the mutex already exists; only the last
        // error tells the two cases apart, so no other call may come between.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            m_hMainMutex = mutex;
            return true;
        }
        // The handle must go before the question: while this process held it, the mutex would
        // outlive the other setup and every retry would find it again.
        CloseHandle(mutex);
        std::string text = LoadResourceString(IDS_ANOTHER_SETUP_RUNNING);
        m_installer.m_log.Write(text).EndLine();
        if (AskRun(text, MB_RETRYCANCEL, 0, 0, IDS_ANOTHER_SETUP_RUNNING) != IDRETRY)
            return false;
    }
}

void CSetupApp::ApplyOptions(const CommandLineOptions& o)
{
    Installer& in = m_installer;
    // Stays 2 unless -e is given, which sets 3 further down.
    in.m_nSourceKind = 2;
    if (o.bSafeMode)
        EnterSafeMode();
    if (o.bSilent) {
        in.m_bSilent = true;
        m_strInstructionsFile = o.strInstructionsFile;
    }
    if (o.bNoBackground)
        m_bShowBackground = false;
    if (o.bKeepLog)
        in.m_bKeepLog = true;
    if (o.bLogFile) {
        char full[MAX_PATH];
        // The result is a length only when it fits; a value of MAX_PATH or more is the size
        // needed, and then the name is used as typed. Resolving it now keeps a later change of the
        // current directory from redirecting a relative name.
        DWORD n = GetFullPathNameA(o.strLogFile.c_str(), MAX_PATH, full, nullptr);
        std::string path = (n > 0 && n < MAX_PATH) ? std::string(full) : o.strLogFile;
        // A log file named by the user stays put: with this flag off, neither the product folder
        // nor the Windows folder receives the log, and the leftover removal does not delete it.
        in.m_bMoveLog = false;
        in.m_log.MoveToAndContinue(path);
    }
    if (o.bDestination)
        in.SetDestinationPath(o.strDestination);
    // With "-s A -s B" and a search path P, the path becomes "B;A;P" and the source path B: the
    // last source given is searched first.
    for (const std::string& source : o.sources) {
        in.m_strSourcePath = NormalizeFolderPath(source);
        in.m_strSearchPath = in.m_strSourcePath + ";" + in.m_strSearchPath;
    }
    if (o.bNoReboot)
        m_bRebootAllowed = false;
    if (o.bExtractor) {
        in.m_strExtractorPath = o.strExtractor;
        in.m_nSourceKind = 3;
    }
    if (o.bMaintenance)
        in.m_bMaintenance = true;
}

bool CSetupApp::ParseCommandLine(const CommandLineOptions& options)
{
    // The options are applied before they are judged, so that a problem is written to the log file
    // -l asked for.
    ApplyOptions(options);
    std::string problem = CommandLineProblem(options);
    if (!problem.empty())
        m_installer.m_log.Write(problem).EndLine();
    // Under -q the unattended prompt is already in place, so the usage text of a refused -q
    // reaches no screen. Returning false ends start-up with the exit code still at kExitCancelled.
    if (options.bHelp || !problem.empty()) {
        PromptQuestion usage;
        usage.strText = kUsageText;
        usage.strCaption = "Help";
        RunPrompt().Ask(usage);
        return false;
    }
    return true;
}

// Needs the options applied first, since -s changes the path along which the script is searched.
bool CSetupApp::OpenSetupScript()
{
    Installer& in = m_installer;
    std::string path = in.FindScript("setup.inf");
    if (!path.empty() && in.OpenScript(path.c_str()))
        return true;
    // The log tells a script that was not found from one that would not open, and gives the line
    // of the error; the user gets the same message for both.
    if (path.empty())
        in.m_log.Printf("\"setup.inf\" not found along \"%s\"\n", in.m_strSearchPath.c_str());
    else if (in.OpenError())
        in.m_log.Printf("Can't open \"%s\" (line %u): %s\n", path.c_str(), in.OpenErrorLine(),
                        InfFile::ErrorText(in.OpenError()).c_str());
    std::string text = FormatResourceString(IDS_CANNOT_OPEN_FILE, "setup.inf");
    in.m_log.Write(text).EndLine();
    AskRun(text, MB_OK, MB_ICONERROR, 0, IDS_CANNOT_OPEN_FILE);
    return false;
}

void CSetupApp::InitCommonControlsOnce()
{
    if (m_bCommonControls)
        return;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    m_bCommonControls = true;
}

// Returns true only when an installation worker is running, because its final message is what
// leads to Quit. A silent run, a cancelled wizard and each refusal on the way return false.
// Refusals before either road is taken leave m_nExitCode at its initial kExitCancelled.
bool CSetupApp::InitInstance()
{
    Installer& in = m_installer;
    SetupLog& log = in.m_log;
    // Comes before everything else, so that the refusals below can be logged.
    OpenLog();
    // The run's prompt is chosen before the first question, which comes before the options.
    CommandLineOptions options = ParseCommandLineOptions(TokenizeCommandLine(GetCommandLineA()));
    if (options.bUnattended)
        UseUnattendedPrompt();
    if (!TakeSingleInstanceMutex())
        return false;
    // Holding the mutex, no other setup runs: a journal left on disk is a killed run's.
    RecoverUnfinishedRuns(log);
    if (!in.m_bOsSupported) {
        std::string text = LoadResourceString(IDS_UNSUPPORTED_WINDOWS);
        log.Write(text).EndLine();
        AskRun(text, MB_OK, MB_ICONERROR, 0, IDS_UNSUPPORTED_WINDOWS);
        return false;
    }

    // The common controls serve the wizard and the progress window only: a silent run binds the
    // library when its instructions ask for progress. COM is initialised by the steps that use
    // it, on their own thread (the installation may run on a worker); start-up needs none of it.
    if (!options.bSilent)
        InitCommonControlsOnce();

    log.Printf("Command line = %s\n", GetCommandLineA());
    if (!ParseCommandLine(options))
        return false;
    log.Write("Parse command line - ok").EndLine();

    if (!OpenSetupScript())
        return false;

    log.Write("CSetupApp::InitInstance()::Maintenance = ").WriteInt(in.m_bMaintenance ? 1 : 0).EndLine();
    if (in.m_bMaintenance && in.m_bMoveLog)
        FollowProductFolder();

    if (!HasAdministratorRights(in.m_bNT)) {
        std::string text = FormatResourceString(IDS_ADMIN_RIGHTS_REQUIRED, in.m_strProductName.c_str());
        log.Write(text).EndLine();
        AskRun(text, MB_OK, 0, 0, IDS_ADMIN_RIGHTS_REQUIRED);
        return false;
    }
    // Unlike missing administrator rights, this is only a warning: the run goes on after the
    // message.
    if (!CanWriteSharedDllKey()) {
        std::string text = FormatResourceString(IDS_REGISTRY_KEY_ACCESS_DENIED, kSharedDllsKey);
        log.Write(text).EndLine();
        AskRun(text, MB_OK, 0, 0, IDS_REGISTRY_KEY_ACCESS_DENIED);
    }

    log.Write("Loading Children").EndLine();
    int count = in.LoadChildren(true);
    in.SetKind(kKindRequired);
    log.Write("Found ").WriteInt(count).Write(" Component(s)").EndLine();

    log.Write("AdjustInstalledComponents").EndLine();
    in.AdjustInstalledComponents();
    log.Write("CheckMutexAll").EndLine();
    // Both checks come before the wizard and before the silent installation, so a refusal ends the
    // run with no installation started.
    if (!in.CheckMutexAll())
        return false;
    log.Write("CheckLockedFilesAll").EndLine();
    if (!in.CheckLockedFilesAll())
        return false;

    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, current);
    log.Printf("CurrentDirectory = %s\n", current);

    if (in.m_bSilent) {
        log.Write("Starting Silent Setup").EndLine();
        SilentSetup();
    } else {
        // Our loader would push another security program's GINA out of the chain: its user decides.
        if (!ConfirmForeignLogon(in))
            return false;
        log.Write("Starting Interactive Setup").EndLine();
        InteractiveSetup();
    }
    return static_cast<bool>(m_hWorkerThread);
}

// Returns the wizard's own result, which InteractiveSetup compares with kWizardFinished and
// kWizardCancelled; any other value is treated there as a failure. The pages are handed over to
// the wizard.
int CSetupApp::RunWizard(WizardKind kind)
{
    Installer& in = m_installer;
    const bool first = kind == WizardKind::FirstInstallation;
    in.m_log.Write(first ? "Wizard: first installation page set" : "Wizard: maintenance page set").EndLine();
    std::vector<std::unique_ptr<WizardPage>> pages = first ? MakeFirstInstallationPages(in) : MakeMaintenancePages(in);
    // While the wizard is up, every question of the run belongs to its frame.
    return ::RunWizard(in, in.m_hWnd, std::move(pages), [this](HWND frame) {
        // The frame is remembered for the background window's destroyed handler, which gives the
        // boxes back to it. A null frame passes the boxes to the background window, or to no owner
        // when there is none, as with -w.
        m_hWizard = frame;
        m_boxes.SetOwner(frame ? frame : m_installer.m_hWnd);
        if (m_pBackground)
            m_pBackground->SetWizard(frame);
    });
}

// Chooses the road from two flags. With neither maintenance nor a found product, the first
// installation wizard runs. With a product found but no maintenance, the user is asked: Yes
// reinstalls at once, No goes through the first installation wizard, anything else cancels.
// Maintenance with a product runs the maintenance wizard; without one it is refused.
void CSetupApp::InteractiveSetup()
{
    Installer& in = m_installer;
    SetupLog& log = in.m_log;
    if (m_bShowBackground) {
        // The cut comes before the suffix, so the safe mode mark is kept whole: a title of 300
        // characters becomes 259 plus the 14 of the mark. With -w this block is skipped and the
        // caption stays the default title set by the constructor.
        std::string title = in.m_strSetupTitle.substr(0, 259);
        if (title.empty())
            title = DefaultTitle();
        if (IsSafeMode())
            title += " : [SAFE MODE]";
        SetMessageCaption(title);
        CreateBackgroundWindow(title);
    }
    // The boxes belong to the run's top window (none until the background window exists).
    m_boxes.SetOwner(in.m_hWnd);
    log.Write("CSetupApp::InteractiveSetup()::Maintenance = ").WriteInt(in.m_bMaintenance ? 1 : 0).EndLine();
    if (in.m_bMaintenance || !in.m_bProductFound)
        log.Write("CSetupApp::InteractiveSetup()::Maintenance = ").WriteInt(in.m_bMaintenance ? 1 : 0).EndLine();

    int result = 0;
    bool startNow = false;
    if (!in.m_bMaintenance) {
        bool firstInstallation = !in.m_bProductFound;
        if (in.m_bProductFound) {
            std::string text =
                FormatResourceString(IDS_INSTALLED_VERSION_FOUND, in.m_strProductName.c_str(), in.m_strProductName.c_str());
            int answer = AskRun(text, MB_YESNOCANCEL, MB_ICONQUESTION, 0, IDS_INSTALLED_VERSION_FOUND);
            if (answer == IDYES) {
                // The run becomes the found product's maintenance, and startNow takes the place of
                // a wizard result, since no wizard is shown on this road.
                in.m_bMaintenance = true;
                in.m_nSetupType = kSetupReinstall;
                startNow = true;
            } else if (answer == IDNO) {
                firstInstallation = true;
            } else {
                m_nExitCode = kExitCancelled;
                DestroyBackgroundWindow();
                return;
            }
        }
        if (firstInstallation) {
            // Also reached when a product was found and the user answered No, so the components
            // are reset here before the pages are made.
            in.SetInstalled(false, true);
            in.SelectBySetupType(kSetupCustom, true);
            result = RunWizard(WizardKind::FirstInstallation);
        }
    } else if (in.m_bProductFound) {
        result = RunWizard(WizardKind::Maintenance);
    } else {
        std::string text = FormatResourceString(IDS_PREVIOUS_INSTALLATION_NOT_FOUND, in.m_strProductName.c_str());
        log.Write(text).EndLine();
        AskRun(text, MB_OK, MB_ICONERROR, 0, IDS_PREVIOUS_INSTALLATION_NOT_FOUND);
        m_nExitCode = kExitCancelled;
        DestroyBackgroundWindow();
        return;
    }

    if (startNow || result == kWizardFinished) {
        PrepareBillboards();
        StartInstallThread();
    } else if (result == kWizardCancelled) {
        m_nExitCode = kExitCancelled;
    } else {
        AskRun("Internal Error: WIZARD failed !", MB_OK, MB_ICONERROR);
    }
    // While a worker runs the window stays up, and OnInstallFinished takes it down. On the other
    // roads, a thread that failed to start included, it has to go here.
    if (!m_hWorkerThread)
        DestroyBackgroundWindow();
}

// The window object is local until the last line, so m_pBackground stays null when creation fails.
// The other methods test that pointer instead of asking whether -w was given.
void CSetupApp::CreateBackgroundWindow(const std::string& title)
{
    Installer& in = m_installer;
    auto window = std::make_unique<BackgroundWindow>(in.m_log);
    if (!window->Create())
        return; // the run goes on without it, as with -w
    window->ReadBackgroundSettings(in);
    window->SetCaption(title);
    // Whoever closes it, nothing of the run may go on using it.
    HWND handle = window->Window();
    // The handle is captured by value, and the comparisons leave alone a main window or installer
    // window that has since become another one. The boxes go to the wizard frame if it is up,
    // otherwise to no owner.
    window->SetDestroyedHandler([this, handle]() {
        if (MainWindow() == handle)
            SetMainWindow(nullptr);
        if (m_installer.m_hWnd == handle)
            m_installer.m_hWnd = nullptr;
        m_boxes.SetOwner(m_hWizard);
    });
    in.m_hWnd = window->Window();
    SetMainWindow(window->Window());
    ShowWindow(window->Window(), SW_SHOW);
    UpdateWindow(window->Window());
    in.m_log.Printf("Background window \"%s\" shown\n", title.c_str());
    m_pBackground = std::move(window);
}

// Does nothing when there is no window object, so every road out of a run can call it, with or
// without -w.
void CSetupApp::DestroyBackgroundWindow()
{
    if (!m_pBackground)
        return;
    m_pBackground->Destroy();
    m_pBackground.reset();
}

// Runs on the main thread just before the worker starts, so the list is built from the installer
// while no installation is using it.
void CSetupApp::PrepareBillboards()
{
    // The object can still be there when its window is already gone, hence the second test.
    if (!m_pBackground || !m_pBackground->Window())
        return;
    Installer& in = m_installer;
    m_pBackground->SetBillboardSearchPath(in.m_strSourcePath);
    m_pBackground->SetBillboardSearchPath(in.m_workFolder.Path());
    m_pBackground->BuildBillboardList(in);
    // From here until the installation ends, the window has to stay: it shows the billboards while
    // the worker runs.
    m_pBackground->SetCloseAllowed(false);
}

bool CSetupApp::StartInstallThread()
{
    DWORD id = 0;
    // Created suspended, so that the handle is stored and the priority set before the worker
    // executes anything. The thread receives this object by plain pointer, so the object must
    // outlive it; OnInstallFinished waits for the thread before quitting.
    HANDLE thread = CreateThread(nullptr, 0, InstallThreadProc, this, CREATE_SUSPENDED, &id);
    if (!thread) {
        m_installer.m_log.Printf("Can't start the installation thread (error %lu)\n",
                                 static_cast<unsigned long>(GetLastError()));
        return false;
    }
    m_hWorkerThread.reset(thread);
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
    ResumeThread(thread);
    return true;
}

DWORD WINAPI CSetupApp::InstallThreadProc(LPVOID param) noexcept
{
    auto* app = static_cast<CSetupApp*>(param);
    // Stands as the result if an exception escapes before RunInstallation returns: the main thread
    // then gets 13 and shows an error ending in "(0xD)".
    DWORD result = kResultUnknownFailure;
    // A thread's entry point lets nothing through: whatever escapes the sequence is a failure.
    try {
        result = app->m_installer.RunInstallation();
    } catch (...) {
        app->m_installer.m_log.Write("ERROR : Unknown error occuped, installation breaked.\n");
    }
    // Posted on both outcomes, since without it the main thread would never learn that the
    // installation is over.
    PostThreadMessageA(app->MainThreadId(), WM_SETUP_INSTALL_FINISHED, 1, 0);
    return result;
}

void CSetupApp::OnThreadMessage(const MSG& msg)
{
    if (msg.message == WM_SETUP_INSTALL_FINISHED)
        OnInstallFinished(msg.wParam, msg.lParam);
}

void CSetupApp::OnInstallFinished(WPARAM wParam, LPARAM)
{
    // The stored handle also guards against a second message: it is released below, after which a
    // repeated one is ignored.
    if (wParam != 1 || !m_hWorkerThread)
        return;
    // The worker posts its message before it returns, so it may still be running here. Without the
    // wait, GetExitCodeThread could give STILL_ACTIVE instead of the result.
    WaitForSingleObject(m_hWorkerThread.get(), INFINITE);
    if (m_pBackground)
        m_pBackground->StopBillboards();
    DWORD code = 0;
    GetExitCodeThread(m_hWorkerThread.get(), &code);
    m_hWorkerThread.reset();
    if (m_installer.m_hWnd) {
        SetWindowPos(m_installer.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(m_installer.m_hWnd);
    }
    // The cast brings back negative results: 0xFFFFFFFF becomes -1. Only a result of 0 changes
    // m_nExitCode; after the others an interactive run still exits with kExitCancelled.
    int result = static_cast<int>(code);
    if (result == 0) {
        m_nExitCode = 0;
        ShowCompletionOffer();
    } else if (result == -1) {
        // the sequence has already told the user
    } else if (result == kExitCancelled) {
        AskRun(LoadResourceString(IDS_SETUP_INTERRUPTED), MB_OK, 0, 0, IDS_SETUP_INTERRUPTED);
    } else {
        char text[1200];
        std::snprintf(text, sizeof text, "%s (0x%lX)", InfFile::ErrorText(code).c_str(),
                      static_cast<unsigned long>(code));
        PromptQuestion error;
        error.strText = text;
        error.strCaption = "Error";
        error.nIcon = MB_ICONWARNING;
        RunPrompt().Ask(error);
    }
    DestroyBackgroundWindow();
    // The window's end is not the loop's: a run without one (-w) ends its loop the same way.
    Quit();
}

void CSetupApp::ShowCompletionOffer()
{
    Installer& in = m_installer;
    const int mode = in.m_nSetupType;
    // Other setup types, remove-all among them, get no completion dialog; OfferLeftoverRemoval
    // announces the end of a removal itself.
    if (mode != kSetupTypical && mode != kSetupMinimal && mode != kSetupCustom && mode != kSetupAddRemove &&
        mode != kSetupReinstall)
        return;
    // FindLine must come first: GetString then reads the value from the line it found.
    const bool readme = in.FindLine("Settings", "ReadmeFile");
    std::string name = readme ? std::string(in.GetString(1, "")).substr(0, 259) : std::string();
    std::string path = in.m_strDestinationPath + "\\" + name;
    if (!ShowCompletion(in.m_hWnd, readme))
        return;
    in.m_log.Printf("Opening the readme file \"%s\"\n", path.c_str());
    // The shell is wanted only here: loaded from the system folder, never from beside the program.
    UniqueLibrary shell = LoadSystemLibrary("shell32.dll");
    using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    // The pointer is valid only while the shell variable keeps the library loaded, that is, until
    // this method returns.
    auto execute = GetProcAddressAs<ShellExecuteFn>(shell.get(), "ShellExecuteA");
    if (!execute) {
        in.m_log.Printf("Can't find ShellExecuteA (error %lu)\n", static_cast<unsigned long>(GetLastError()));
        return;
    }
    // What the shell does with a readme it cannot open is its own affair: only the log hears of it.
    auto answer = reinterpret_cast<INT_PTR>(execute(in.m_hWnd, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteA reports success by a value above 32; 2, for instance, means the file was not
    // found.
    if (answer <= 32)
        in.m_log.Printf("The shell could not open \"%s\" (%ld)\n", path.c_str(), static_cast<long>(answer));
}

void CSetupApp::SilentSetup()
{
    Installer& in = m_installer;
    if (!in.ReadInstructions(m_strInstructionsFile.c_str())) {
        std::string text = "Cannot open Silent instructions file : " + m_strInstructionsFile;
        in.m_log.Write(text).EndLine();
        AskRun(text, MB_OK);
        m_nExitCode = kExitNoInstructions;
        return;
    }
    // On refusal the exit code has already been set there.
    if (!TakeMaintenanceRoad())
        return;
    if (in.m_bShowProgress)
        InitCommonControlsOnce();
    // Must follow TakeMaintenanceRoad, which may have just turned this run into a maintenance one;
    // such a run keeps its components' installed state.
    if (!in.m_bMaintenance)
        in.SetInstalled(false, true);
    // Runs on the calling thread, and its result becomes the exit code unchanged, unlike in the
    // interactive road.
    m_nExitCode = static_cast<int>(in.RunInstallation());
}

// Returns true for the other setup types without touching anything.
bool CSetupApp::TakeMaintenanceRoad()
{
    Installer& in = m_installer;
    int type = in.m_nSetupType;
    if (type != kSetupAddRemove && type != kSetupReinstall && type != kSetupRemoveAll)
        return true;
    if (!in.m_bProductFound) {
        in.m_log.Printf("There is no installed product for the maintenance operation %d (%s): nothing is changed\n",
                        type, in.SetupTypeText() ? in.SetupTypeText() : "");
        m_nExitCode = kExitUnknownProduct;
        return false;
    }
    // A run already in maintenance had its log moved by InitInstance, so nothing is left to do.
    if (in.m_bMaintenance)
        return true;
    // Started from a distribution: the operation is the found product's own maintenance.
    in.m_log.Printf("The maintenance operation %d runs on the installed product in \"%s\"\n", type,
                    in.m_strDestinationPath.c_str());
    in.m_bMaintenance = true;
    if (in.m_bMoveLog)
        FollowProductFolder();
    return true;
}

void CSetupApp::FollowProductFolder()
{
    Installer& in = m_installer;
    // Without a product folder, or with one no run may use (the run will be refused), the log
    // stays where it is: never a drive root's "Setup.log".
    if (!UnsafeDestinationReason(in.m_strDestinationPath).empty())
        return;
    in.m_log.MoveToAndContinue(in.m_strDestinationPath + "\\Setup.log");
}

int CSetupApp::ExitInstance()
{
    Installer& in = m_installer;
    SetupLog& log = in.m_log;
    log.Printf("ExitCode = %d\n", m_nExitCode);
    // A failed or cancelled run gets no leftover removal and no restart question. Its log is moved
    // to the Windows folder, unless m_bMoveLog is off.
    if (m_nExitCode != 0) {
        std::string windows = WindowsFolder();
        if (in.m_bMoveLog && !windows.empty()) {
            std::string target = windows + "\\MorvalenSetup.log";
            log.MoveTo(target.c_str(), false);
        }
        log.Close();
        return m_nExitCode;
    }
    // Leftovers are dealt with before the restart question, because a restart accepted there would
    // cut the removal short.
    if (in.m_nSetupType == kSetupRemoveAll)
        OfferLeftoverRemoval();
    bool restarting = false;
    if (in.m_bRebootNeeded) {
        if (m_bRebootAllowed) {
            restarting = PromptForRestart();
        } else {
            // With -r nobody is asked; the exit code -16 tells the caller that a restart is still
            // due.
            m_nExitCode = kExitRebootNeeded;
        }
    }
    // Comes last because it needs to know whether a restart is under way.
    if (in.m_nSetupType == kSetupRemoveAll)
        in.DeleteSetupProgram(restarting);
    return m_nExitCode;
}

// Returns whether a restart has begun. A prompt that shows the system dialog sets shown, and the
// dialog has then started any restart itself. A Yes given without the dialog leaves shown false,
// and RestartComputer does the work; any other answer returns false.
bool CSetupApp::PromptForRestart()
{
    bool shown = false;
    bool restarting = false;
    PromptQuestion question;
    question.strText = "The computer must be restarted to finish the setup. Restart now?";
    question.nButtons = MB_YESNO;
    question.nIcon = MB_ICONQUESTION;
    question.nDefault = IDYES;
    question.showSystemDialog = [&]() {
        shown = true;
        // With no file queue given, the system takes a restart as needed and asks. The result is a
        // set of bits, of which only the one for a restart in progress counts; -1 means the call
        // failed and is passed on as 0, which is not a Yes.
        INT answer = SetupPromptReboot(nullptr, nullptr, FALSE);
        if (answer == -1)
            return 0;
        restarting = (answer & SPFILEQ_REBOOT_IN_PROGRESS) != 0;
        return restarting ? IDYES : IDNO;
    };
    if (RunPrompt().Ask(question) != IDYES || shown)
        return restarting;
    // Answered without the system's prompt: what that prompt would have done.
    return RestartComputer(m_installer.m_log);
}

void CSetupApp::OfferLeftoverRemoval()
{
    Installer& in = m_installer;
    // The setup copy goes by itself after the run, whichever setup.exe ran the removal.
    std::string program = in.SetupCopyPath();
    // The name is taken before the log is closed, and the log is closed so that its file can be
    // deleted further down.
    std::string logFile = in.m_log.FileName();
    in.m_log.Close();
    // Nor is the running program, whatever its spelling, nor a file held open during the
    // removal: that goes at the next restart.
    std::vector<std::string> kept = {program, ProgramPath(), logFile};
    kept.insert(kept.end(), in.m_changes.inUseFiles.begin(), in.m_changes.inUseFiles.end());
    FolderExclusions keep(kept);
    const std::string& folder = in.m_strDestinationPath;
    // The exclusions apply here too: a folder holding only the kept files counts as empty, and no
    // question is asked.
    if (!IsFolderEmpty(folder, keep)) {
        // The second question comes only after a Yes to the first. Both default to No, so a run
        // answered by default buttons leaves the user's files alone.
        if (AskRun(LoadResourceString(IDS_USER_FILES_LEFT), MB_YESNO, 0, IDNO, IDS_USER_FILES_LEFT) == IDYES &&
            AskRun(FormatResourceString(IDS_FOLDER_WILL_BE_DELETED, folder.c_str()), MB_YESNO, 0, IDNO,
                   IDS_FOLDER_WILL_BE_DELETED) == IDYES) {
            if (!RemoveFolderTree(folder, kRemoveAll, keep))
                AskRun(LoadResourceString(IDS_CANNOT_REMOVE_ALL_FILES), MB_OK, 0, 0, IDS_CANNOT_REMOVE_ALL_FILES);
            // The log was excluded from the tree removal, so it is deleted separately, and only
            // when neither flag says it should stay.
            if (!in.m_bKeepLog && in.m_bMoveLog && !logFile.empty())
                DeleteFileA(logFile.c_str());
        }
    }
    AskRun(LoadResourceString(IDS_REMOVAL_COMPLETE), MB_OK, MB_ICONINFORMATION, 0, IDS_REMOVAL_COMPLETE);
}

