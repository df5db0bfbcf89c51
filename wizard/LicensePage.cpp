/*
 * Shows the licence and lets the user move on only after accepting it. Creating the page selects
 * Decline, opens the file LocateLicense names, taken out of its cabinet first if there is one, and
 * streams it into a rich edit laid over the frame box. When a step before the streaming fails, the
 * page comes up without text and the answer can still be given. The radio buttons alone hold that
 * answer: activation and Next both read it from them.
 */
#include "wizard/LicensePage.h"

#include "base/Cabinet.h"
#include "base/SystemLibrary.h"
#include "engine/Installer.h"
#include "wizard/LicenseSource.h"

#include <richedit.h>

#include <cstring>

namespace {
// Posted to the page by its activation: the caret and the focus move once the frame is done.
const UINT kPlaceCaret = WM_APP + 1;

// The control calls this until it reports 0 bytes, as ReadFile does at the end of the file, or
// returns nonzero, which stops the stream and ends up in dwError.
DWORD CALLBACK ReadLicenseFile(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read)
{
    DWORD count = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(cookie), buffer, static_cast<DWORD>(size), &count, nullptr)) {
        *read = 0;
        return 1;
    }
    *read = static_cast<LONG>(count);
    return 0;
}

// A file given as rich text that does not begin like one is shown as the text it is.
bool BeginsAsRichText(HANDLE file)
{
    // Five bytes, the length of "{\rtf" without its terminator; a shorter file gives a smaller
    // count and so passes for plain text.
    char head[5] = {};
    DWORD count = 0;
    const bool read = ReadFile(file, head, sizeof head, &count, nullptr) != FALSE;
    // The stream later reads through the same handle: without this it would start five bytes into
    // the file.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return read && count == sizeof head && std::memcmp(head, "{\\rtf", sizeof head) == 0;
}
} // namespace

LicensePage::LicensePage(Installer& installer) : WizardPage(installer, IDD_LICENSE, "License", IDS_TITLE_LICENSE) {}

// Members are released after this body, so the window is gone by the time m_hRichEditLibrary lets
// go of the DLL.
LicensePage::~LicensePage() { DestroyTextWindow(); }

void LicensePage::DestroyTextWindow()
{
    // The control's class lives in the library: the window goes first.
    if (m_hText && IsWindow(m_hText))
        DestroyWindow(m_hText);
    m_hText = nullptr;
}

bool LicensePage::OnCreatePage()
{
    CheckRadioButton(Window(), IDC_LICENSE_ACCEPT, IDC_LICENSE_DECLINE, IDC_LICENSE_DECLINE);
    if (OpenLicenseFile())
        ShowLicenseText(m_bRichText);
    return true;
}

bool LicensePage::OpenLicenseFile()
{
    Installer& installer = *m_pInstaller;
    SetupLog& log = installer.m_log;
    const LicenseSource source = LocateLicense(installer, installer.m_strSourcePath, installer.m_workFolder.Path());
    if (!source.bDeclared)
        return false;
    if (source.strFile.empty()) {
        log.Write("License file: no plain file name to take out of the cabinet\n");
        return false;
    }
    // Extraction has to come before the open: strFile then names the file it puts into the work
    // folder.
    if (!source.strCabinet.empty() &&
        !ExtractFromCabinet(source.strCabinet, source.strMember, installer.m_workFolder.Path(), &log)) {
        log.Printf("Can't extract the license file %s from %s\n", source.strMember.c_str(), source.strCabinet.c_str());
        return false;
    }
    // Stays open after the text is read, until Next or the end of the page object; others may read
    // the file meanwhile but not write to it.
    m_hLicenseFile.reset(CreateFileA(source.strFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_hLicenseFile) {
        log.Printf("Can't open the license file %s: error %lu\n", source.strFile.c_str(),
                   static_cast<unsigned long>(GetLastError()));
        return false;
    }
    m_bRichText = source.bRichText;
    return true;
}

void LicensePage::ShowLicenseText(bool richText)
{
    SetupLog& log = m_pInstaller->m_log;
    // Loading the DLL registers the RichEdit20A class, so it must come before CreateWindowExA.
    if (!m_hRichEditLibrary)
        m_hRichEditLibrary = LoadSystemLibrary("riched20.dll");
    if (!m_hRichEditLibrary) {
        log.Printf("Can't load riched20.dll: error %lu\n", static_cast<unsigned long>(GetLastError()));
        return;
    }
    RECT area = {};
    HWND frame = Item(IDC_LICENSE_FRAME);
    if (!frame || !GetWindowRect(frame, &area))
        return;
    // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's
    // client coordinates; the RECT is converted as two points.
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&area), 2);
    m_hText = CreateWindowExA(0, "RichEdit20A", "",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP | ES_MULTILINE |
                                  ES_READONLY | ES_AUTOVSCROLL,
                              area.left, area.top, area.right - area.left, area.bottom - area.top, Window(), nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (!m_hText) {
        log.Printf("Can't create the license text control: error %lu\n", static_cast<unsigned long>(GetLastError()));
        return;
    }
    // Just after the frame box, before the radio buttons, in the Tab order.
    SetWindowPos(m_hText, frame, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(m_hText, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
    SendMessageA(m_hText, WM_SETFONT, SendMessageA(Window(), WM_GETFONT, 0, 0), FALSE);
    HANDLE file = m_hLicenseFile.get();
    UINT format = SF_TEXT;
    if (richText) {
        if (BeginsAsRichText(file))
            format = SF_RTF;
        else
            log.Write("The license file is no rich text; shown as plain text\n");
    }
    EDITSTREAM stream = {};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(file);
    stream.pfnCallback = ReadLicenseFile;
    // Sent, not posted: the reading is over when this returns, so the stream can be a local that
    // borrows the raw handle.
    SendMessageA(m_hText, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
    if (stream.dwError)
        log.Printf("Reading the license file stopped: error %lu\n", static_cast<unsigned long>(stream.dwError));
}

void LicensePage::OnDestroyPage() { DestroyTextWindow(); }

bool LicensePage::IsAccepted() const { return IsDlgButtonChecked(Window(), IDC_LICENSE_ACCEPT) == BST_CHECKED; }

void LicensePage::OnSetActive()
{
    // Goes by the radio buttons, so coming back to an accepted licence finds Next enabled.
    SetButtons(IsAccepted() ? kWizardBack | kWizardNext : kWizardBack);
    PostMessageA(Window(), kPlaceCaret, 0, 0);
    WizardPage::OnSetActive();
}

int LicensePage::OnWizardNext()
{
    // Next is only enabled once the licence is accepted; Enter must not get round that.
    if (!IsAccepted())
        return kStayOnPage;
    // The text was streamed into the control when the page was created, so the file can be let go.
    m_hLicenseFile.reset();
    return kFollowingPage;
}

bool LicensePage::OnPageMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result)
{
    if (message == kPlaceCaret) {
        // The message was queued, so the user may have left the page before it arrives; the focus
        // must not be taken then.
        if (m_hText && IsActive()) {
            SendMessageA(m_hText, EM_SETSEL, 0, 0);
            SendMessageA(m_hText, EM_SCROLLCARET, 0, 0);
            if (HWND next = FrameButton(IDC_WIZARD_NEXT))
                SetFocus(next);
        }
        result = TRUE;
        return true;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return false;
    switch (LOWORD(wParam)) {
    case IDC_LICENSE_ACCEPT:
        // Comes before SetFocus, as a disabled button can't take the focus.
        SetButtons(kWizardBack | kWizardNext);
        if (HWND next = FrameButton(IDC_WIZARD_NEXT))
            SetFocus(next);
        break;
    case IDC_LICENSE_DECLINE:
        SetButtons(kWizardBack);
        if (HWND cancel = FrameButton(IDCANCEL))
            SetFocus(cancel);
        break;
    default:
        return false;
    }
    result = TRUE;
    return true;
}
