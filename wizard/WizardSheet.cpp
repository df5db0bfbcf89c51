/*
 * Runs the wizard frame as a modal dialog and moves its pages in and out of it. RunWizard loads
 * the page settings, gives the pages to a WizardSheet and calls DoModal; the dialog's messages
 * then come through FrameProc to OnInitDialog and OnMessage. Button commands lead to the Press
 * methods: Next and Back ask the current page for a target, let ActivatePage swap the windows and
 * set the buttons afterwards. The current page, the history and the button flags carry the state
 * from one press to the next. Page windows are made when first shown and torn down on WM_DESTROY.
 */
#include "wizard/WizardSheet.h"

#include "base/Messages.h"
#include "engine/Installer.h"
#include "wizard/AboutDialog.h"
#include "wizard/CancelConfirmDialog.h"
#include "wizard/FrameButtons.h"
#include "wizard/PageNavigation.h"
#include "wizard/PageSettingsRule.h"

#include <commctrl.h>

#include <utility>

WizardSheet::WizardSheet(Installer& installer, std::vector<std::unique_ptr<WizardPage>> pages)
    : m_installer(installer), m_pages(std::move(pages))
{
}

// The pages are cleared in the body because members declared after m_pages would otherwise be
// destroyed before it; this way the pages go while the rest of the sheet still exists.
WizardSheet::~WizardSheet()
{
    DestroyPages();
    m_pages.clear();
}

INT_PTR WizardSheet::DoModal(HWND owner, const FrameObserver& observer)
{
    // OnInitDialog takes m_pages.front() unchecked, so an empty list must end here.
    if (m_pages.empty()) {
        m_installer.m_log.Write("The wizard has no pages").EndLine();
        return -1;
    }
    m_hOwner = owner;
    m_observer = observer;
    // The sheet travels as the init parameter; FrameProc gets it with WM_INITDIALOG and stores it
    // in the window.
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_WIZARD), owner, FrameProc,
                                     reinterpret_cast<LPARAM>(this));
    if (result == -1)
        m_installer.m_log.Printf("The wizard could not run to its end (error %lu)\n",
                                 static_cast<unsigned long>(GetLastError()));
    if (m_observer)
        m_observer(nullptr);
    m_observer = nullptr;
    return result;
}

std::vector<WizardPage*> WizardSheet::PageList() const
{
    std::vector<WizardPage*> list;
    list.reserve(m_pages.size());
    for (const auto& page : m_pages)
        list.push_back(page.get());
    return list;
}

// Returns the first page with that template id, or null when none has it.
WizardPage* WizardSheet::FindPage(int templateId) const
{
    for (const auto& page : m_pages)
        if (static_cast<int>(page->TemplateId()) == templateId)
            return page.get();
    return nullptr;
}

void WizardSheet::SetCaption(const std::string& caption)
{
    if (m_hWnd)
        SetWindowTextA(m_hWnd, caption.c_str());
}

void WizardSheet::SetWizardButtons(DWORD flags)
{
    // Kept even without a window, since PressNext and PressBack compute the next flags from this
    // value.
    m_dwButtons = flags;
    if (!m_hWnd)
        return;
    FrameButtonStates states = FrameButtonsFor(flags);
    HWND back = Button(IDC_WIZARD_BACK);
    HWND next = Button(IDC_WIZARD_NEXT);
    HWND finish = Button(IDC_WIZARD_FINISH);
    // A disabled button cannot keep the focus: it goes on to the next control first.
    HWND focus = GetFocus();
    if ((focus == back && !states.bBackEnabled) || (focus == next && !states.bNextEnabled) ||
        (focus == finish && !states.bFinishShown))
        SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(back, states.bBackEnabled);
    EnableWindow(next, states.bNextEnabled);
    ShowWindow(next, states.bNextShown ? SW_SHOWNA : SW_HIDE);
    EnableWindow(finish, states.bFinishShown);
    ShowWindow(finish, states.bFinishShown ? SW_SHOWNA : SW_HIDE);
    // Finish lies exactly over Next, so it is also raised to the top of the Z order.
    if (states.bFinishShown)
        SetWindowPos(finish, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(m_hWnd, DM_SETDEFID, states.nDefaultId, 0);
}

RECT WizardSheet::PageRectangle() const
{
    RECT area = {};
    HWND placeholder = GetDlgItem(m_hWnd, m_nPlaceholderId);
    if (placeholder) {
        GetClientRect(placeholder, &area);
        // A RECT is passed as two points, its corners. A 300 by 200 placeholder at (10, 10) maps
        // to (10, 10, 310, 210), and after the inset below the page gets (12, 12, 308, 208).
        MapWindowPoints(placeholder, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    } else {
        GetClientRect(m_hWnd, &area);
    }
    InflateRect(&area, -2, -2);
    return area;
}

void WizardSheet::ShowPicture(const WizardPage& page)
{
    // Remembered even when there is no picture control, so that ActivatePage can compare the next
    // page's picture with this one.
    m_pPicturePage = &page;
    if (!m_hPicture)
        return;
    // The control must let go of the old bitmap before the handle is released on the next line;
    // otherwise it could paint a deleted bitmap.
    SendMessageA(m_hPicture, STM_SETIMAGE, IMAGE_BITMAP, 0);
    m_hPictureBitmap.reset();
    HANDLE image = nullptr;
    // A resource id wins over a file name; with neither, image stays null and the area is left
    // empty.
    if (page.PictureId()) {
        image = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(page.PictureId()), IMAGE_BITMAP, 0, 0,
                           LR_DEFAULTCOLOR);
        if (!image)
            m_installer.m_log.Printf("Can't load the side picture %u (error %lu)\n", page.PictureId(),
                                     static_cast<unsigned long>(GetLastError()));
    } else if (!page.PictureFile().empty()) {
        // A picture that does not load leaves the area empty: no error for the user.
        image = LoadImageA(nullptr, page.PictureFile().c_str(), IMAGE_BITMAP, 0, 0,
                           LR_LOADFROMFILE | LR_CREATEDIBSECTION);
        if (!image)
            m_installer.m_log.Printf("Can't load the side picture \"%s\" (error %lu)\n", page.PictureFile().c_str(),
                                     static_cast<unsigned long>(GetLastError()));
    }
    m_hPictureBitmap.reset(static_cast<HBITMAP>(image));
    InvalidateRect(m_hPicture, nullptr, TRUE);
    if (m_hPictureBitmap)
        SendMessageA(m_hPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_hPictureBitmap.get()));
}

// Swaps the shown page. The new page is made and prepared before the current one is asked to
// leave, so a failure up to that point leaves the current page showing and active. Returns false
// when the page could not be made or the current page refused; the history is then unchanged.
bool WizardSheet::ActivatePage(WizardPage& page, bool pushOnHistory)
{
    if (!page.IsCreated()) {
        if (!page.CreatePageWindow(*this, m_hWnd))
            return false;
        if (!page.OnCreatePage()) {
            m_installer.m_log.Printf("The wizard page %s could not be prepared\n", page.PageName().c_str());
            // Without its window the page is made afresh at the next attempt instead of being
            // shown half prepared.
            page.DestroyPageWindow();
            return false;
        }
    }
    // The page being left may keep the user; only then does the picture change.
    WizardPage* current = m_pCurrent;
    if (current) {
        if (!current->OnKillActive())
            return false;
        ShowWindow(current->Window(), SW_HIDE);
        current->SetActiveFlag(false);
    }
    if (!m_pPicturePage || !IsSamePicture(m_pPicturePage->PictureId(), m_pPicturePage->PictureFile(), page.PictureId(),
                                          page.PictureFile()))
        ShowPicture(page);

    RECT area = PageRectangle();
    SetWindowPos(page.Window(), HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE);
    EnableWindow(page.Window(), TRUE);
    ShowWindow(page.Window(), SW_SHOW);
    UpdateWindow(page.Window());
    page.SetActiveFlag(true);
    // Set before OnSetActive, so a page that asks the sheet for the current page there finds
    // itself.
    m_pCurrent = &page;
    page.OnSetActive();
    if (pushOnHistory)
        m_history.push_back(&page);
    return true;
}

void WizardSheet::OnInitDialog()
{
    // Must come before the first ActivatePage, because ShowPicture does nothing without this
    // handle.
    m_hPicture = GetDlgItem(m_hWnd, IDC_SIDE_PICTURE);
    // Told before the first page is made, so a question asked while that page is prepared can
    // already have the frame as its owner.
    if (m_observer)
        m_observer(m_hWnd);

    // Finish shares the place of Next; only one of them shows at a time.
    HWND next = Button(IDC_WIZARD_NEXT);
    HWND finish = Button(IDC_WIZARD_FINISH);
    if (next && finish) {
        RECT place = {};
        GetWindowRect(next, &place);
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
        SetWindowPos(finish, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    const size_t count = m_pages.size();
    if (!ActivatePage(*m_pages.front(), true)) {
        // A wizard without its first page is of no use: the caller reports the failure.
        m_installer.m_log.Write("The first page of the wizard cannot be shown").EndLine();
        EndDialog(m_hWnd, -1);
        return;
    }
    // A single page starts with Finish (4), a longer list with Next (2). Back is off in both
    // cases, as the history holds just the first page.
    SetWizardButtons((count < 2 ? kWizardFinish : 0) | (count > 1 ? kWizardNext : 0));

    // The background window answers its system menu and close box while the wizard is up.
    if (m_hOwner)
        EnableWindow(m_hOwner, TRUE);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    // Icons loaded with LR_SHARED belong to the system and must not be destroyed here.
    HANDLE large = LoadImageA(instance, MAKEINTRESOURCEA(IDI_SETUP), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                              GetSystemMetrics(SM_CYICON), LR_SHARED);
    HANDLE small = LoadImageA(instance, MAKEINTRESOURCEA(IDI_SETUP), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                              GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

    std::string about = LoadResourceString(IDS_ABOUT_MENU_ITEM);
    // With FALSE the system hands out this window's own copy of the menu, so the added item shows
    // in no other window.
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    if (menu && !about.empty()) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, IDM_ABOUT_SETUP, about.c_str());
    }

    m_installer.m_log.Write("OnInitDialog()::Maintenance = ").WriteInt(m_installer.m_bMaintenance ? 1 : 0).EndLine();
    if (m_installer.m_bMaintenance)
        SetDlgItemTextA(m_hWnd, IDC_WIZARD_FINISH, LoadResourceString(IDS_TITLE_DONE).c_str());

    // This focus lasts because FrameProc returns FALSE for WM_INITDIALOG; TRUE would let the
    // dialog manager choose the control.
    SetFocus(Button(count > 1 ? IDC_WIZARD_NEXT : IDC_WIZARD_FINISH));
}

// Asks the current page for its answer, resolves it to a target and shows that page. With no
// target the current page stays and the buttons switch to Finish.
void WizardSheet::PressNext()
{
    WizardPage* current = m_pCurrent;
    if (!current)
        return;
    int result = current->OnWizardNext();
    if (result == kStayOnPage)
        return;
    const std::vector<WizardPage*> list = PageList();
    WizardPage* target = ResolveNextTarget(list, *current, result);
    if (target) {
        // The skipped pages are told before the target is shown. If the target then fails to
        // activate, they have had OnSkip already and can get it again at the next press.
        for (WizardPage* passed : PagesPassedOver(list, *current, *target))
            passed->OnSkip();
        if (!ActivatePage(*target, true))
            return;
    }
    // Read after ActivatePage, so flags that the new page set in OnSetActive are carried on. From
    // the first page's 2, a middle page gets 2 | 1 = 3 and the last page (3 & ~2) | 4 = 5.
    DWORD flags = m_dwButtons | kWizardBack;
    if (target && !IsLastPage(list, *target)) {
        SetWizardButtons(flags);
        return;
    }
    SetWizardButtons((flags & ~kWizardNext) | kWizardFinish);
    SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Button(IDC_WIZARD_FINISH)), TRUE);
}

// Goes to the page named by OnWizardBack or, by default, to the one before the latest in the
// history. With A, B, C in the history, C is taken off and B shown; B is not pushed again, since
// it is already the last entry.
void WizardSheet::PressBack()
{
    WizardPage* current = m_pCurrent;
    if (!current)
        return;
    int result = current->OnWizardBack();
    if (result == kStayOnPage)
        return;
    WizardPage* target = nullptr;
    WizardPage* popped = nullptr;
    if (result != kFollowingPage) {
        target = FindPage(result);
    } else if (!m_history.empty()) {
        // With one entry left, taking it off leaves no target, and it is put back below.
        popped = m_history.back();
        m_history.pop_back();
        if (!m_history.empty())
            target = m_history.back();
    }
    if (!target || !ActivatePage(*target, false)) {
        // The page stays: so does its place in the history.
        if (popped)
            m_history.push_back(popped);
        return;
    }
    DWORD flags = m_dwButtons;
    // The first page has nothing before it: coming back to it from flags 5 gives 5 & ~5 = 0, and
    // then 2 with Next.
    if (target == m_pages.front().get())
        flags &= ~(kWizardBack | kWizardFinish);
    SetWizardButtons(flags | kWizardNext);
}

// Only the current page is asked to leave, then each page made gets OnWizardFinish in list order.
// The first refusal stops the loop, but earlier pages have already run theirs, so OnWizardFinish
// must bear being called again at the next press.
void WizardSheet::PressFinish()
{
    if (!m_pCurrent || !m_pCurrent->OnKillActive())
        return;
    for (const auto& page : m_pages)
        if (page->IsCreated() && !page->OnWizardFinish())
            return;
    EndDialog(m_hWnd, IDC_WIZARD_FINISH);
}

void WizardSheet::PressCancel()
{
    // Hidden pages are asked as well as the current one, and any of them can stop the cancel
    // before the user sees the question.
    for (const auto& page : m_pages)
        if (page->IsCreated() && !page->OnQueryCancel())
            return;
    int answer = ConfirmCancel(m_hWnd);
    m_installer.m_log.Printf("Wizard: cancel %s\n", answer == IDCANCEL ? "withdrawn" : "confirmed");
    if (answer != IDCANCEL)
        EndDialog(m_hWnd, IDCANCEL);
}

void WizardSheet::DestroyPages()
{
    // Every page made gets OnKillActive here, hidden ones too; after a Finish the current page
    // thus gets it a second time.
    for (const auto& page : m_pages) {
        if (!page->IsCreated())
            continue;
        if (page->OnKillActive()) {
            page->OnDestroyPage();
            page->DestroyPageWindow();
        }
    }
    m_pCurrent = nullptr;
}

INT_PTR WizardSheet::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        // Enter and Escape come here too; a button the page has disabled does nothing.
        HWND button = Button(id);
        // Cancel is exempt: its command reaches PressCancel even while the button is disabled.
        if (id != IDCANCEL && button && !IsWindowEnabled(button))
            return TRUE;
        switch (id) {
        case IDC_WIZARD_NEXT:
            PressNext();
            return TRUE;
        case IDC_WIZARD_BACK:
            PressBack();
            return TRUE;
        case IDC_WIZARD_FINISH:
            PressFinish();
            return TRUE;
        case IDCANCEL:
            PressCancel();
            return TRUE;
        }
        return FALSE;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command itself, so they are masked off;
        // IDM_ABOUT_SETUP must have them zero to match.
        if ((wParam & 0xFFF0) == IDM_ABOUT_SETUP) {
            ShowAbout(m_hWnd);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // The frame gets WM_DESTROY before its children are destroyed, so the pages can still read
        // their controls.
        DestroyPages();
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK WizardSheet::FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* sheet = reinterpret_cast<WizardSheet*>(message == WM_INITDIALOG ? lParam
                                                                          : GetWindowLongPtrA(window, DWLP_USER));
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no sheet is stored yet.
    if (!sheet)
        return FALSE;
    // Nothing may be thrown through the dialog manager: the wizard ends as failed instead.
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(window, DWLP_USER, lParam);
            sheet->m_hWnd = window;
            sheet->OnInitDialog();
            return FALSE;
        }
        INT_PTR result = sheet->OnMessage(message, wParam, lParam);
        // The last message of the window. Clearing the handle here turns later SetCaption, Button
        // and Fail calls into calls that touch no window.
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrA(window, DWLP_USER, 0);
            sheet->m_hWnd = nullptr;
            sheet->m_hPicture = nullptr;
        }
        return result;
    } catch (...) {
        sheet->Fail("the frame");
        return FALSE;
    }
}

// Logs and ends the dialog with -1, which DoModal returns to its caller; without a window it only
// logs.
void WizardSheet::Fail(const char* where)
{
    m_installer.m_log.Printf("The wizard failed in %s: unexpected exception\n", where);
    if (m_hWnd)
        EndDialog(m_hWnd, -1);
}

int RunWizard(Installer& installer, HWND owner, std::vector<std::unique_ptr<WizardPage>> pages,
              const WizardSheet::FrameObserver& observer)
{
    // The pages' list views; done once for the process.
    static const bool controlsReady = [] {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)controlsReady;
    // Must run before the move below, which empties this vector, and before the first page is
    // shown, which already needs its picture setting.
    for (const auto& page : pages)
        page->LoadPageSettings(installer);
    WizardSheet sheet(installer, std::move(pages));
    return static_cast<int>(sheet.DoModal(owner, observer));
}
