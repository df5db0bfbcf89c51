#pragma once
#include "app/CommandLine.h"
#include "app/MessageBoxPrompt.h"
#include "app/UnattendedPrompt.h"
#include "base/Handles.h"
#include "base/LoggedPrompt.h"
#include "app/win/WinApp.h"
#include "engine/Installer.h"

#include <memory>
#include <string>

class BackgroundWindow;

// Thread message by which the installation worker reports its end (wParam 1).
const UINT WM_SETUP_INSTALL_FINISHED = WM_USER + 5;

// Exit code of a run the user cancelled (ERROR_CANCELLED), the default of every run.
const int kExitCancelled = 1223;
const int kExitNoInstructions = 6;
// The result of a run that failed without an error code of its own.
const DWORD kResultUnknownFailure = 13;
const int kExitRebootNeeded = -16;
// A maintenance operation without an installed product (ERROR_UNKNOWN_PRODUCT).
const int kExitUnknownProduct = 1605;

// Results of the wizard.
const int kWizardFinished = 12325;
const int kWizardCancelled = 2;

// The setup program: start-up, the choice of the run mode, the installation on a worker thread
// (interactive) or on the main thread (silent), and the end of the run.
class CSetupApp : public WinApp {
public:
    CSetupApp();
    ~CSetupApp() override;

    Installer& GetInstaller() { return m_installer; }
    int ExitCode() const { return m_nExitCode; }

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(const MSG& msg) override;

private:
    enum class WizardKind { FirstInstallation, Maintenance };

    bool OpenLog();
    bool TakeSingleInstanceMutex();
    bool ParseCommandLine(const CommandLineOptions& options);
    // -q: from here on every question is answered by its default button and shown to nobody.
    void UseUnattendedPrompt();
    void ApplyOptions(const CommandLineOptions& options);
    bool OpenSetupScript();
    void InteractiveSetup();
    void SilentSetup();
    // Binds the common controls (comctl32) on the first call; only a run that shows windows needs them.
    void InitCommonControlsOnce();
    int RunWizard(WizardKind kind);
    // The full-screen window behind the wizard and the installation, the run's main window.
    void CreateBackgroundWindow(const std::string& title);
    void DestroyBackgroundWindow();
    // What the window shows while the files are copied, before the installation starts.
    void PrepareBillboards();
    bool StartInstallThread();
    void OnInstallFinished(WPARAM wParam, LPARAM lParam);
    // After a successful run: the completion dialog and, when the user asks, the readme.
    void ShowCompletionOffer();
    static DWORD WINAPI InstallThreadProc(LPVOID app) noexcept;
    void OfferLeftoverRemoval();
    // A silent add/remove, reinstall or remove-all needs the installed product and becomes its
    // maintenance run; false (the run ends) when there is none.
    bool TakeMaintenanceRoad();
    // A maintenance run's log goes on in "Setup.log" of the product folder.
    void FollowProductFolder();
    // The system's restart prompt, or the restart itself when the prompt answered Yes unseen.
    bool PromptForRestart();

    // Puts the silent default prompt back once everything below is gone.
    struct RunPromptReset {
        ~RunPromptReset() { SetRunPrompt(nullptr); }
    } m_promptReset;
    // Outlives the installer, whose end (the working folder's removal in safe mode) may still ask.
    MessageBoxPrompt m_boxes;
    bool m_bUnattended = false;

    std::string m_strInstructionsFile = "silent.ini";
    bool m_bShowBackground = true;
    bool m_bCommonControls = false;
    Installer m_installer;
    // Every question of the run and its answer go to the run's log.
    LoggedPrompt m_loggedBoxes{m_boxes, m_installer.m_log};
    UnattendedPrompt m_unattended;
    LoggedPrompt m_loggedUnattended{m_unattended, m_installer.m_log};
    HWND m_hWizard = nullptr; // the running wizard frame, while it is modal
    int m_nExitCode = kExitCancelled;
    UniqueHandle m_hWorkerThread;
    bool m_bRebootAllowed = true;
    // Gone before the installer, whose log and window handle it uses.
    std::unique_ptr<BackgroundWindow> m_pBackground;
    HANDLE m_hMainMutex = nullptr; // held until the process ends
};
