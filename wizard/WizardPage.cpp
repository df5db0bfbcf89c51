/*
 * Common base of the wizard pages: it creates the dialog window, routes its messages to the page
 * object and reads the page's script settings. CreatePageWindow hands the object to PageProc,
 * which keeps it in DWLP_USER, prepares the window at WM_INITDIALOG and from then on calls
 * OnPageMessage. Buttons and caption go through m_pSheet, which is set when the window is created.
 * DestroyPageWindow breaks the link again and frees the fonts.
 */
#include "wizard/WizardPage.h"

#include "base/Cabinet.h"
#include "base/Messages.h"
#include "base/Paths.h"
#include "engine/Installer.h"
#include "wizard/PageSettingsRule.h"
#include "wizard/WizardSheet.h"

#include <utility>
#include <vector>

WizardPage::WizardPage(Installer& installer, UINT templateId, std::string pageName, UINT titleId)
    : m_pInstaller(&installer), m_nTemplateId(templateId), m_strPageName(std::move(pageName))
{
    if (titleId)
        m_strTitle = LoadResourceString(titleId);
}

// The window holds a raw pointer to this object, so it must be gone before the object is.
WizardPage::~WizardPage() { DestroyPageWindow(); }

void WizardPage::SetPicture(UINT resourceId, const std::string& file)
{
    m_nPictureId = resourceId;
    // Resource and file exclude each other: a nonzero id drops the file, and only id 0 lets a file
    // count.
    m_strPictureFile = resourceId ? std::string() : file;
}

void WizardPage::LoadPageSettings(InfFile& script)
{
    // Defaults come first, so a page without a name keeps the side picture and is not skipped, and
    // a repeated load starts afresh.
    SetPicture(IDB_SIDE_PICTURE);
    m_bSkip = false;
    if (m_strPageName.empty())
        return;
    PageSettingsLine line;
    // The fields below belong to the line found here. A line without a third field counts as
    // shown, since nShown then gets 1.
    bool found = script.FindLine("Wizard Pages", m_strPageName.c_str());
    if (found) {
        line.strPicture = script.GetString(1, "");
        line.strCabinet = script.GetString(2, "");
        line.nShown = script.GetInt(3, 1);
    }
    // Null stands for a page without a line in the script, which differs from a line with empty
    // fields.
    PageSettings settings = ResolvePageSettings(found ? &line : nullptr);
    m_bSkip = settings.bSkip;
    SetupLog& log = m_pInstaller->m_log;
    if (settings.bUnsafeMember)
        log.Printf("Wizard page %s: the picture \"%s\" is no plain file name; it is not taken out of \"%s\"\n",
                   m_strPageName.c_str(), line.strPicture.c_str(), line.strCabinet.c_str());
    if (settings.strCabinet.empty()) {
        SetPicture(settings.nPictureId, settings.strPictureFile);
        return;
    }
    const std::string& folder = m_pInstaller->m_workFolder.Path();
    std::string cabinet = JoinPath(m_pInstaller->m_strSourcePath, settings.strCabinet);
    // Without the file the picture area stays empty, which is no error.
    std::string file;
    // Without a work folder nothing is extracted, as there is nowhere to put the picture.
    if (!folder.empty() && ExtractFromCabinet(cabinet, settings.strPictureFile, folder, &log))
        file = JoinPath(folder, settings.strPictureFile);
    SetPicture(0, file);
}

void WizardPage::OnSetActive()
{
    if (m_pSheet)
        m_pSheet->SetCaption(m_strTitle);
}

bool WizardPage::OnPageMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

void WizardPage::SetButtons(DWORD flags) const
{
    if (m_pSheet)
        m_pSheet->SetWizardButtons(flags);
}

HWND WizardPage::FrameButton(int id) const { return m_pSheet ? m_pSheet->Button(id) : nullptr; }

std::string WizardPage::ItemText(int id) const
{
    HWND item = Item(id);
    if (!item)
        return std::string();
    int length = GetWindowTextLengthA(item);
    if (length <= 0)
        return std::string();
    // One place more than the length, for the terminating zero.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    int copied = GetWindowTextA(item, text.data(), length + 1);
    // The count actually copied decides, since GetWindowTextLengthA may report more than the text
    // holds.
    return std::string(text.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

void WizardPage::SetItemText(int id, const std::string& text) const
{
    if (HWND item = Item(id))
        SetWindowTextA(item, text.c_str());
}

bool WizardPage::CreatePageWindow(WizardSheet& sheet, HWND frame)
{
    // Set before the window is made, because CreateDialogParamA already runs PageProc and page
    // code may need the sheet.
    m_pSheet = &sheet;
    HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_nTemplateId), frame, PageProc,
                                     reinterpret_cast<LPARAM>(this));
    if (!window) {
        m_pInstaller->m_log.Printf("Can't create the wizard page %u (%s): error %lu\n", m_nTemplateId,
                                   m_strPageName.c_str(), static_cast<unsigned long>(GetLastError()));
        return false;
    }
    m_hWnd = window;
    m_bCreated = true;
    return true;
}

void WizardPage::DestroyPageWindow()
{
    if (m_hWnd) {
        // Both links are cut before DestroyWindow, so messages sent during destruction find no
        // page and PageProc ignores them. That matters in the destructor, when the derived page is
        // already gone and its OnPageMessage can no longer be called.
        HWND window = std::exchange(m_hWnd, nullptr);
        SetWindowLongPtrA(window, DWLP_USER, 0);
        DestroyWindow(window);
    }
    m_bCreated = false;
    m_bActive = false;
    // The fonts go last, once no control of the page can still be using them.
    m_hBoldFont.reset();
    m_hTitleFont.reset();
}

void WizardPage::InitPageWindow(HWND window)
{
    // Set here already, since messages can reach the page before CreateDialogParamA returns its
    // handle.
    m_hWnd = window;
    // Tab goes on from the page's last control to the frame's buttons and back.
    SetWindowLongPtrA(window, GWL_EXSTYLE, GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);

    // A negative height asks for 15 units of character height, without the internal leading that a
    // positive value would include.
    m_hTitleFont.reset(CreateFontA(-15, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
    if (HWND heading = GetDlgItem(window, IDC_PAGE_HEADING))
        if (m_hTitleFont)
            SendMessageA(heading, WM_SETFONT, reinterpret_cast<WPARAM>(m_hTitleFont.get()), FALSE);

    // WM_GETFONT gives null for a dialog in the system font; no bold font is made then, and
    // BoldFont's users must cope with that.
    auto dialogFont = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    LOGFONTA font = {};
    if (dialogFont && GetObjectA(dialogFont, sizeof font, &font)) {
        // 1000 is the top of the weight scale; the rest of the description stays that of the
        // dialog's font, so the bold text matches it.
        font.lfWeight = 1000;
        m_hBoldFont.reset(CreateFontIndirectA(&font));
    }
}

INT_PTR CALLBACK WizardPage::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // At WM_INITDIALOG lParam is the page pointer given to CreateDialogParamA. Messages that come
    // earlier, such as WM_SETFONT, find 0 in DWLP_USER and are left to the dialog manager.
    auto* page = reinterpret_cast<WizardPage*>(message == WM_INITDIALOG ? lParam
                                                                        : GetWindowLongPtrA(window, DWLP_USER));
    if (!page)
        return FALSE;
    // Nothing may be thrown through the dialog manager: the wizard ends as failed instead.
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(window, DWLP_USER, lParam);
            page->InitPageWindow(window);
            return TRUE;
        }
        if (message == WM_NCDESTROY) {
            // Gone with the frame: the page must not reach for the window again.
            SetWindowLongPtrA(window, DWLP_USER, 0);
            page->m_hWnd = nullptr;
            page->m_bCreated = false;
            page->m_bActive = false;
            return FALSE;
        }
        INT_PTR result = 0;
        if (!page->OnPageMessage(message, wParam, lParam, result))
            return FALSE;
        if (message == WM_NOTIFY) {
            // A dialog procedure's return value only says whether the message was handled; the
            // answer to a notification has to go into DWLP_MSGRESULT. A page that answers 0 and
            // returns true is therefore still reported as handled.
            SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
            return TRUE;
        }
        // For other messages the page's result is returned as it is, so a handler must set TRUE,
        // as the EN_CHANGE handlers do, to stop default handling.
        return result;
    } catch (...) {
        if (page->m_pSheet)
            page->m_pSheet->Fail("a page");
        return FALSE;
    }
}
