/*
 * Runs the screen-sized window behind a setup: a gradient with a shadowed title, which gives way
 * to bitmaps while files are copied. Create makes the window and then hands it WindowProc, which
 * routes messages to the object stored in the window. The script settings and the billboard list
 * belong before the copy; progress messages then drive OnProgress, which switches the mode and
 * moves through the list. Painting reads that shared state: EraseBackground draws the gradient,
 * and Paint puts the title or the current billboard over it.
 */
#include "wizard/BackgroundWindow.h"

#include "base/Messages.h"
#include "base/SetupLog.h"
#include "engine/Installer.h"
#include "resources/resource.h"
#include "script/InfFile.h"
#include "wizard/AboutDialog.h"

#include <setupapi.h>

namespace {
const char kClassName[] = "SetupBackground";

bool RegisterBackgroundClass(HINSTANCE instance)
{
    // Registering the same class twice fails, so a second window of the process reuses the first
    // registration.
    WNDCLASSA existing;
    if (GetClassInfoA(instance, kClassName, &existing))
        return true;
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DefWindowProcA; // replaced per window once it knows its object
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass) != 0;
}

// The file along the folders of `searchPath`; empty when none has it.
std::string FindAlong(const std::string& searchPath, const std::string& name)
{
    if (name.empty())
        return std::string();
    char found[MAX_PATH];
    char* filePart = nullptr;
    // A null path makes SearchPathA use the system's own search order. A result of MAX_PATH or
    // more is the size it would have needed, so `found` holds no path then.
    DWORD n = SearchPathA(searchPath.empty() ? nullptr : searchPath.c_str(), name.c_str(), nullptr, MAX_PATH, found,
                          &filePart);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return found;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
} // namespace

int BackgroundWindow::s_nFontScreenWidth = 0;

BackgroundWindow::BackgroundWindow(SetupLog& log) : m_log(log) {}

BackgroundWindow::~BackgroundWindow() { Destroy(); }

bool BackgroundWindow::Create()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterBackgroundClass(instance)) {
        m_log.Printf("Can't register the background window's class (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return false;
    }
    HWND window = CreateWindowExA(0, kClassName, "Application Title", WS_OVERLAPPEDWINDOW, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                  instance, nullptr);
    if (!window) {
        m_log.Printf("Can't create the background window (error %lu)\n", static_cast<unsigned long>(GetLastError()));
        return false;
    }
    m_hWnd = window;
    // The object is stored before the procedure is swapped, so WindowProc finds it from its first
    // message on. The messages sent during CreateWindowExA have gone to DefWindowProcA.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BackgroundWindow::WindowProc));

    MakeFont();
    // LR_SHARED icons belong to the system, so they are not kept and must not be destroyed here.
    HANDLE large = LoadImageA(instance, MAKEINTRESOURCEA(IDI_SETUP), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                              GetSystemMetrics(SM_CYICON), LR_SHARED);
    HANDLE small = LoadImageA(instance, MAKEINTRESOURCEA(IDI_SETUP), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                              GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    AddAboutMenuItem();
    return true;
}

void BackgroundWindow::AddAboutMenuItem()
{
    std::string about = LoadResourceString(IDS_ABOUT_MENU_ITEM);
    // FALSE asks for this window's own copy of the system menu, which can be changed without
    // touching other windows.
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    if (menu && !about.empty()) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, IDM_ABOUT_SETUP, about.c_str());
    }
}

void BackgroundWindow::ReadBackgroundSettings(InfFile& script)
{
    // Without this line the colours stay as they were. With it both are replaced, and a missing
    // field comes as "" and counts as 0, so a line of three fields gives a black bottom.
    if (script.FindLine("Settings", "GradientColors")) {
        std::vector<std::string> fields;
        for (int field = 1; field <= 6; ++field)
            fields.push_back(script.GetString(field, ""));
        ApplyGradientFields(fields, m_settings);
    }
    m_settings.strText = script.GetSettingString("Settings", "ShowText", 1, "");
    int seconds = script.FindLine("Settings", "BillboardsPeriod") ? script.GetInt(1, 0) : 0;
    m_settings.dwPeriod = BillboardPeriod(seconds);
    const COLORREF top = m_settings.crTop, bottom = m_settings.crBottom;
    m_log.Printf("Background : top RGB(%u,%u,%u), bottom RGB(%u,%u,%u), period %lu ms\n", GetRValue(top),
                 GetGValue(top), GetBValue(top), GetRValue(bottom), GetGValue(bottom), GetBValue(bottom),
                 static_cast<unsigned long>(m_settings.dwPeriod));
    // No client height is -1, so the next EraseBackground rebuilds the colour table even when the
    // window's size is unchanged.
    m_nColorsHeight = -1;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void BackgroundWindow::SetCaption(const std::string& caption)
{
    if (m_hWnd)
        SetWindowTextA(m_hWnd, caption.c_str());
}

void BackgroundWindow::SetBillboardSearchPath(const std::string& folder)
{
    m_strSearchPath = AppendSearchFolder(m_strSearchPath, folder);
}

void BackgroundWindow::BuildBillboardList(Installer& installer)
{
    std::vector<std::string> names;
    for (Component* component : installer.Components())
        if (component->IsSelected())
            component->AddBillboards(names);
    SetBillboards(std::move(names));
}

void BackgroundWindow::SetBillboards(std::vector<std::string> names)
{
    // Assign also puts the cursor back to the first name.
    m_billboards.Assign(std::move(names));
    m_log.Write("Billboards :");
    for (const std::string& name : m_billboards.Names())
        m_log.Write(" \"" + name + "\"");
    m_log.EndLine();
}

// The mode is left before the repaint, because UpdateWindow calls Paint at once and Paint would
// otherwise not draw the title. Without a window only the state is reset.
void BackgroundWindow::StopBillboards()
{
    m_bBillboardMode = false;
    m_hBillboard.reset();
    m_billboardRect = RECT{0, 0, 0, 0};
    if (m_hWnd) {
        InvalidateRect(m_hWnd, nullptr, TRUE);
        UpdateWindow(m_hWnd);
    }
}

// DestroyWindow sends WM_NCDESTROY before it returns; WindowProc then clears m_hWnd and calls the
// destroyed handler, also when the destructor got here. A second call finds no window and does
// nothing. It must run on the thread that created the window.
void BackgroundWindow::Destroy()
{
    if (!m_hWnd)
        return;
    m_bCloseAllowed = true;
    DestroyWindow(m_hWnd);
}

LRESULT CALLBACK BackgroundWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<BackgroundWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(window, message, wParam, lParam);
    // This is the window's last message. The links between window and object are cut before the
    // handler runs, so the handler sees no window any more, and `self` is not touched after it.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        self->m_hWizard = nullptr;
        if (self->m_onDestroyed)
            self->m_onDestroyed();
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT BackgroundWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETUP_PROGRESS:
        OnProgress(wParam, lParam);
        return 0;
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(wParam));
        // The class has no background brush; a nonzero result tells the system that the erasing is
        // done.
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off. The menu id
        // must have them zero to match.
        if ((wParam & 0xFFF0) == IDM_ABOUT_SETUP) {
            ShowAbout(m_hWnd);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// An open wizard only gets the request passed on, posted so that this window does not wait for the
// answer. Without one the window goes only while m_bCloseAllowed is set. Otherwise the request is
// dropped, since OnMessage returns 0 without calling the default procedure, which would destroy
// the window.
void BackgroundWindow::OnClose()
{
    // The wizard asks whether to end the run; during the installation nothing may end it.
    if (m_hWizard && IsWindow(m_hWizard)) {
        PostMessageA(m_hWizard, WM_CLOSE, 0, 0);
        return;
    }
    if (m_bCloseAllowed)
        DestroyWindow(m_hWnd);
}

void BackgroundWindow::OnProgress(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kProgressQueue) {
        // A thread message has no window, so DispatchMessage would drop it: the thread's message
        // loop has to pick it up itself.
        PostThreadMessageA(GetWindowThreadProcessId(m_hWnd, nullptr), WM_SETUP_PROGRESS, wParam, lParam);
        return;
    }
    switch (lParam) {
    case SPFILENOTIFY_STARTQUEUE:
        m_bBillboardMode = true;
        m_billboards.Restart();
        // The first billboard's time counts from here, as ShowNextBillboard does not set the tick
        // itself.
        m_dwLastChange = GetTickCount();
        InvalidateRect(m_hWnd, nullptr, TRUE);
        ShowNextBillboard();
        // A box of the worker may have left the window disabled.
        if (!IsWindowEnabled(m_hWnd))
            EnableWindow(m_hWnd, TRUE);
        break;
    case SPFILENOTIFY_ENDQUEUE:
        StopBillboards();
        break;
    // Every other code counts as a copied file. With a period of 5000 and the last change at tick
    // 1000, a message at 6000 changes nothing and one at 6001 brings the next billboard.
    default: {
        if (!IsWindowEnabled(m_hWnd))
            EnableWindow(m_hWnd, TRUE);
        DWORD now = GetTickCount();
        if (IsTimeForNextBillboard(now, m_dwLastChange, m_settings.dwPeriod)) {
            ShowNextBillboard();
            m_dwLastChange = now;
        }
        break;
    }
    }
}

// Each call with a name left uses that name up, even if its file is missing or unreadable; that is
// logged and the next call goes on with the following one. Afterwards m_billboardRect is the size
// of the loaded bitmap, or empty when there is none, which is what Paint relies on.
void BackgroundWindow::ShowNextBillboard()
{
    if (!m_billboards.HasNext())
        return; // the last one stays
    m_hBillboard.reset();
    const std::string name = m_billboards.TakeNext();
    // Copied because m_billboardRect is overwritten below, while the area of the previous picture
    // has to be invalidated too.
    const RECT old = m_billboardRect;
    const std::string path = FindAlong(m_strSearchPath, name);
    if (path.empty()) {
        m_log.Printf("Billboard \"%s\" not found along \"%s\"\n", name.c_str(), m_strSearchPath.c_str());
    } else {
        m_hBillboard.reset(static_cast<HBITMAP>(
            LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
        if (!m_hBillboard)
            m_log.Printf("Billboard \"%s\" can't be loaded (error %lu)\n", path.c_str(),
                         static_cast<unsigned long>(GetLastError()));
    }
    BITMAP info = {};
    if (m_hBillboard && GetObjectA(m_hBillboard.get(), sizeof info, &info)) {
        m_billboardRect = RECT{0, 0, info.bmWidth, info.bmHeight};
        InvalidateRect(m_hWnd, &old, FALSE);
        InvalidateRect(m_hWnd, &m_billboardRect, FALSE);
        m_log.Printf("Billboard \"%s\" shown (%ldx%ld)\n", path.c_str(), static_cast<long>(info.bmWidth),
                     static_cast<long>(info.bmHeight));
    } else {
        m_hBillboard.reset();
        InvalidateRect(m_hWnd, &old, FALSE);
        m_billboardRect = RECT{0, 0, 0, 0};
    }
    // Paints while the notification is still being handled instead of waiting for an idle message
    // queue.
    UpdateWindow(m_hWnd);
}

void BackgroundWindow::EraseBackground(HDC dc)
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    RECT area;
    // With nothing usable as a clip box the whole client area is drawn.
    if (GetClipBox(dc, &area) == NULLREGION || IsEmpty(area))
        area = client;
    const int height = client.bottom - client.top;
    // The table depends on the height alone, apart from the colours, for which
    // ReadBackgroundSettings resets m_nColorsHeight. Widening the window therefore costs no new
    // table.
    if (height != m_nColorsHeight) {
        m_colors = GradientTable(m_settings.crTop, m_settings.crBottom, height);
        m_nColorsHeight = height;
    }
    const COLORREF oldColor = GetBkColor(dc);
    // Both limits keep `y` a valid index into m_colors, even if the clip box reaches beyond the
    // client area. A height of 0 leaves the table empty and the loop does not run.
    for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < height; ++y) {
        RECT line = {area.left, y, area.right, y + 1};
        SetBkColor(dc, m_colors[static_cast<size_t>(y)]);
        // With ETO_OPAQUE and no text this only fills the rectangle with the background colour, so
        // no brush is needed for each line.
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
    }
    SetBkColor(dc, oldColor);
}

void BackgroundWindow::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (!dc)
        return;
    // In billboard mode a missing bitmap leaves the bare background; the title does not come back
    // until StopBillboards.
    if (m_bBillboardMode) {
        if (m_hBillboard) {
            HDC memory = CreateCompatibleDC(dc);
            if (memory) {
                HGDIOBJ old = SelectObject(memory, m_hBillboard.get());
                BitBlt(dc, 0, 0, m_billboardRect.right, m_billboardRect.bottom, memory, 0, 0, SRCCOPY);
                // The bitmap has to leave the memory DC before the DC is deleted, since
                // m_hBillboard goes on owning it.
                SelectObject(memory, old);
                DeleteDC(memory);
            }
        }
    } else if (!m_settings.strText.empty()) {
        DrawTitle(dc);
    }
    EndPaint(m_hWnd, &paint);
}

// Draws the text twice, first in dark blue and then in white, 5 pixels further left and 10 higher,
// so the dark copy shows as a shadow at the lower right.
void BackgroundWindow::DrawTitle(HDC dc)
{
    RECT area;
    GetClientRect(m_hWnd, &area);
    InflateRect(&area, -50, -50);
    // A changed screen width calls for a new size. MakeFont replaces m_hFont, so it has to run
    // before the font is selected.
    if (GetSystemMetrics(SM_CXSCREEN) != s_nFontScreenWidth)
        MakeFont();
    HGDIOBJ oldFont = m_hFont ? SelectObject(dc, m_hFont.get()) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, RGB(0, 0, 100));
    const std::string& text = m_settings.strText;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_WORDBREAK);
    OffsetRect(&area, -5, -10);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_WORDBREAK);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Sizes the font by the screen: a width of 1920 gives a cell 93 high and 37 wide. On failure the
// earlier font and the recorded width both stay, so DrawTitle tries again as long as the widths
// differ.
void BackgroundWindow::MakeFont()
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    HFONT font = CreateFontA(TitleFontHeight(width), TitleFontWidth(width), 0, 1000, FW_BOLD, TRUE, FALSE, FALSE,
                             RUSSIAN_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, FIXED_PITCH,
                             "Times New Roman");
    if (!font) {
        m_log.Printf("Can't make the title font (error %lu)\n", static_cast<unsigned long>(GetLastError()));
        return;
    }
    m_hFont.reset(font);
    s_nFontScreenWidth = width;
}
