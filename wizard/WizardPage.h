#pragma once
#include "base/Handles.h"
#include "resources/resource.h"

#include <windows.h>

#include <string>

class InfFile;
class Installer;
class WizardSheet;

// Results of OnWizardNext, OnWizardBack and GetNextPageId: stay on the page, go to the following
// page of the list (Back: the previous page of the history), or any other value: the template id
// of the page to go to.
const int kStayOnPage = -1;
const int kFollowingPage = 0;

// Flags of SetWizardButtons.
const DWORD kWizardBack = 1;
const DWORD kWizardNext = 2;
const DWORD kWizardFinish = 4; // Finish shown and enabled; hidden and disabled without it

// One page of the wizard: a modeless child dialog of the frame, made from its own template the
// first time it is shown and kept until the frame goes, so that it keeps what the user entered.
// A page reaches the run's record directly and owns nothing of it. Page templates are
// DS_CONTROL | WS_CHILD without WS_VISIBLE; the frame places and shows them.
class WizardPage {
public:
    // `pageName` is the key of the page in [Wizard Pages]; `titleId` the string of the frame
    // caption while the page is shown (0: none).
    WizardPage(Installer& installer, UINT templateId, std::string pageName, UINT titleId);
    virtual ~WizardPage();
    WizardPage(const WizardPage&) = delete;
    WizardPage& operator=(const WizardPage&) = delete;

    UINT TemplateId() const { return m_nTemplateId; }
    const std::string& PageName() const { return m_strPageName; }
    const std::string& Title() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    bool IsSkipped() const { return m_bSkip; }
    void SetSkipped(bool skip) { m_bSkip = skip; }
    // The side picture: a resource of the program (0: none), else a bitmap file when named.
    UINT PictureId() const { return m_nPictureId; }
    const std::string& PictureFile() const { return m_strPictureFile; }
    void SetPicture(UINT resourceId, const std::string& file = std::string());
    int DefaultNextPageId() const { return m_nDefaultNextId; }
    void SetDefaultNextPageId(int id) { m_nDefaultNextId = id; }
    bool IsCreated() const { return m_bCreated; }
    bool IsActive() const { return m_bActive; }
    HWND Window() const { return m_hWnd; }
    WizardSheet* Sheet() const { return m_pSheet; }
    Installer& GetInstaller() const { return *m_pInstaller; }

    // --- what the frame calls; the base behaviour of each is the plain one ---
    // A Next jump passes over the page.
    virtual void OnSkip() {}
    // Once for every page before the wizard opens: the page's line of [Wizard Pages] (side
    // picture, skip flag). Pages that override it call the base first.
    virtual void LoadPageSettings(InfFile& script);
    // Right after the page window is made; false: the page is not shown.
    virtual bool OnCreatePage() { return true; }
    // When the frame goes, before the page window is destroyed.
    virtual void OnDestroyPage() {}
    // Before the page is hidden (also before Finish); false keeps it.
    virtual bool OnKillActive() { return true; }
    // After the page is shown: the frame caption becomes the page title.
    virtual void OnSetActive();
    // Cancel pressed; false ignores it.
    virtual bool OnQueryCancel() { return true; }
    virtual int OnWizardBack() { return kFollowingPage; }
    virtual int OnWizardNext() { return kFollowingPage; }
    // Finish pressed, for every page made; false keeps the wizard open.
    virtual bool OnWizardFinish() { return true; }
    // Which page would follow, without doing anything (the result convention of OnWizardNext).
    virtual int GetNextPageId() const { return m_nDefaultNextId; }
    // The page's own controls: every message of the page dialog after WM_INITDIALOG. True when
    // handled; `result` is then what the dialog procedure returns, for WM_NOTIFY the
    // notification's answer (put into DWLP_MSGRESULT).
    virtual bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

    // --- for the pages ---
    void SetButtons(DWORD flags) const;
    // The frame's buttons: IDC_WIZARD_BACK, IDC_WIZARD_NEXT, IDC_WIZARD_FINISH, IDCANCEL.
    HWND FrameButton(int id) const;
    HWND Item(int id) const { return m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr; }
    std::string ItemText(int id) const;
    void SetItemText(int id, const std::string& text) const;
    // "MS Sans Serif", 15 pixels, bold: the heading (control 1028) of every page that has one.
    HFONT TitleFont() const { return m_hTitleFont.get(); }
    // The page's own dialog font at weight 1000: radio buttons and headings.
    HFONT BoldFont() const { return m_hBoldFont.get(); }

    // --- the frame's side of a page ---
    // Makes the page window as a child of the frame; false when the template cannot be made.
    bool CreatePageWindow(WizardSheet& sheet, HWND frame);
    void DestroyPageWindow();
    void SetActiveFlag(bool active) { m_bActive = active; }

protected:
    Installer* m_pInstaller;

private:
    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void InitPageWindow(HWND window);

    UINT m_nTemplateId;
    std::string m_strPageName;
    std::string m_strTitle;
    bool m_bSkip = false;
    UINT m_nPictureId = IDB_SIDE_PICTURE;
    std::string m_strPictureFile;
    int m_nDefaultNextId = kFollowingPage;
    bool m_bCreated = false;
    bool m_bActive = false;
    WizardSheet* m_pSheet = nullptr;
    HWND m_hWnd = nullptr;
    UniqueFont m_hTitleFont;
    UniqueFont m_hBoldFont;
};
