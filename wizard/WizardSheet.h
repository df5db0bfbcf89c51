#pragma once
#include "base/Handles.h"
#include "wizard/WizardPage.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Installer;

// The wizard frame: its pages lie one at a time over the placeholder of the frame, which has
// the Back, Next, Cancel and Finish buttons, the side picture of the current page and the
// page's title as its caption. It keeps the pages that Next reached, so that Back unwinds them.
class WizardSheet {
public:
    WizardSheet(Installer& installer, std::vector<std::unique_ptr<WizardPage>> pages);
    ~WizardSheet();
    WizardSheet(const WizardSheet&) = delete;
    WizardSheet& operator=(const WizardSheet&) = delete;

    // Told the frame window when it opens and null when it goes: whoever asks the user something
    // while the wizard is open makes it the owner of the box.
    using FrameObserver = std::function<void(HWND frame)>;

    // Runs the frame modally: IDC_WIZARD_FINISH (12325) when the user finished it, IDCANCEL (2)
    // when they cancelled it, anything else when the frame could not run.
    INT_PTR DoModal(HWND owner, const FrameObserver& observer = FrameObserver());

    // kWizardBack | kWizardNext | kWizardFinish.
    void SetWizardButtons(DWORD flags);
    void SetCaption(const std::string& caption);
    HWND Window() const { return m_hWnd; }
    HWND Button(int id) const { return m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr; }
    WizardPage* CurrentPage() const { return m_pCurrent; }
    DWORD WizardButtons() const { return m_dwButtons; }
    const std::vector<std::unique_ptr<WizardPage>>& Pages() const { return m_pages; }
    const std::deque<WizardPage*>& History() const { return m_history; }
    WizardPage* FindPage(int templateId) const;
    Installer& GetInstaller() const { return m_installer; }

    // Something went wrong beyond what the pages report: the frame ends with a failure (-1).
    void Fail(const char* where);

    // The buttons as the user presses them (also for pages that press one themselves).
    void PressNext();
    void PressBack();
    void PressFinish();
    void PressCancel();

private:
    static INT_PTR CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    bool ActivatePage(WizardPage& page, bool pushOnHistory);
    void ShowPicture(const WizardPage& page);
    void DestroyPages();
    RECT PageRectangle() const;
    std::vector<WizardPage*> PageList() const;

    Installer& m_installer;
    std::vector<std::unique_ptr<WizardPage>> m_pages;
    // The pages Next reached (and the first one), the latest last; Back unwinds it.
    std::deque<WizardPage*> m_history;
    WizardPage* m_pCurrent = nullptr;
    DWORD m_dwButtons = 0;
    HWND m_hWnd = nullptr;
    HWND m_hOwner = nullptr;
    int m_nPlaceholderId = IDC_PAGE_PLACEHOLDER;
    HWND m_hPicture = nullptr;
    UniqueBitmap m_hPictureBitmap;
    const WizardPage* m_pPicturePage = nullptr;
    FrameObserver m_observer;
};

// The wizard of a run: reads the [Wizard Pages] settings of every page, in list order, from the
// product's script and runs the frame modally over `owner`. 12325 when the user finished it (the
// record then holds their choices), 2 when they cancelled it, anything else when it failed.
// `observer` is told the frame window while it is open (null when it closes).
int RunWizard(Installer& installer, HWND owner, std::vector<std::unique_ptr<WizardPage>> pages,
              const WizardSheet::FrameObserver& observer = WizardSheet::FrameObserver());
