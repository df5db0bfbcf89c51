// The background window in the test's own process: the progress messages and the billboards they
// bring, the close box, the gradient it paints, and what it adds to its system menu.
#include "wizard/BackgroundWindow.h"

#include "TestFiles.h"
#include "base/SetupLog.h"
#include "script/InfFile.h"

#include <windows.h>
#include <setupapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A bottom-up 24-bit bitmap file of one colour.
std::string BitmapFile(int width, int height, BYTE red, BYTE green, BYTE blue)
{
    // Each row of a bitmap file takes a multiple of four bytes. A width of 30 gives 90 bytes of
    // pixels and a row of (90 + 3) & ~3 = 92; a width of 12 gives 36, which needs no padding.
    const int row = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    // For the 30x20 picture this is 54 bytes of headers plus 92 * 20, so 1894 in all.
    file.bfSize = file.bfOffBits + static_cast<DWORD>(row * height);
    info.biSize = sizeof info;
    info.biWidth = width;
    // A positive height means that the bottom row comes first. With one colour throughout, the
    // order of the rows makes no difference here.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    // One row is built once and repeated for the whole height. The bytes of a pixel go in the
    // order blue, green, red.
    std::string line;
    for (int x = 0; x < width; ++x)
        line += std::string{static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red)};
    // Zero bytes fill the row up to its padded length, such as the last 2 of 92 for a width of 30.
    // Without them each following row would start at the wrong offset.
    line.resize(static_cast<size_t>(row), '\0');
    for (int y = 0; y < height; ++y)
        bytes += line;
    return bytes;
}

// Counts occurrences that don't overlap, since the search goes on behind the end of each match.
// The needle must not be empty, or the search would never move forward.
size_t Count(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

// The members are destroyed in reverse order: the window goes before the log it was constructed
// with, and both go before the scratch folders.
class BackgroundWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use the log
        // and the window handle without checking them again.
        ASSERT_TRUE(m_log.Open(m_folder.File("test.log").c_str(), false));
        ASSERT_TRUE(m_window.Create());
        m_hWnd = m_window.Window();
        ASSERT_NE(m_hWnd, nullptr);
    }
    // Reads the file afresh on every call, so a test that needs one consistent state keeps the
    // result in a variable.
    std::string Log() { return ReadFileBytes(m_folder.File("test.log")); }
    // The window belongs to the test's thread, so SendMessage calls its procedure directly and
    // returns when it is done. The log can be checked right after the call, without pumping
    // messages.
    LRESULT Progress(WPARAM wParam, LPARAM lParam) { return SendMessageA(m_hWnd, WM_SETUP_PROGRESS, wParam, lParam); }
    // Prepares two loadable pictures and one file that has the right extension but isn't a bitmap.
    // The two search path calls add up to "first;second", and the pictures lie only in the second
    // folder, so finding them shows that the search goes on past the first.
    void UseBillboards(const std::vector<std::string>& names)
    {
        m_pictures.WriteBytes("red.bmp", BitmapFile(30, 20, 255, 0, 0));
        m_pictures.WriteBytes("green.bmp", BitmapFile(12, 6, 0, 255, 0));
        m_pictures.WriteBytes("text.bmp", "no picture\r\n");
        m_window.SetBillboardSearchPath(m_folder.Path());
        m_window.SetBillboardSearchPath(m_pictures.Path());
        m_window.SetBillboards(names);
    }
    // Builds the complete log line, full path included, so a match also proves in which folder the
    // picture was found.
    std::string Shown(const char* name, const char* size)
    {
        return "Billboard \"" + m_pictures.File(name) + "\" shown (" + size + ")\r\n";
    }

    ScratchFolder m_folder;
    ScratchFolder m_pictures;
    SetupLog m_log;
    BackgroundWindow m_window{m_log};
    HWND m_hWnd = nullptr;
};

TEST_F(BackgroundWindowTest, TheQueueBringsTheBillboardsOneAfterTheOther)
{
    // The five names cover a shown picture, a missing file, an unreadable one and a repeated name.
    // The start of the queue brings the first, and the six copied files are more than the four
    // names left, so the list runs out during the loop.
    UseBillboards({"red.bmp", "absent.bmp", "text.bmp", "green.bmp", "red.bmp"});
    EXPECT_EQ(m_window.BillboardSearchPath(), m_folder.Path() + ";" + m_pictures.Path());
    Progress(kProgressQueue, SPFILENOTIFY_STARTQUEUE);
    EXPECT_EQ(Count(Log(), Shown("red.bmp", "30x20")), 1u) << Log();
    for (int file = 0; file < 6; ++file)
        Progress(kProgressQueue, SPFILENOTIFY_STARTCOPY);
    std::string log = Log();
    EXPECT_NE(log.find("Billboard \"absent.bmp\" not found along \"" + m_window.BillboardSearchPath() + "\"\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Billboard \"" + m_pictures.File("text.bmp") + "\" can't be loaded"), std::string::npos) << log;
    EXPECT_EQ(Count(log, Shown("green.bmp", "12x6")), 1u) << log;
    // the same picture twice is shown twice; then the list is over and the last one stays
    EXPECT_EQ(Count(log, Shown("red.bmp", "30x20")), 2u) << log;
    // One line for each of the five names, whether shown or failed: the surplus files add nothing.
    EXPECT_EQ(Count(log, "Billboard \""), 5u) << log;
    // The first red line comes before green in any case, so rfind is used to look at the second
    // one.
    EXPECT_LT(log.find(Shown("green.bmp", "12x6")), log.rfind(Shown("red.bmp", "30x20")));

    // the queue's end and a second queue: from the top again
    Progress(kProgressQueue, SPFILENOTIFY_ENDQUEUE);
    // The earlier run had used up the list. A third red line can only come from starting over with
    // the first name.
    Progress(kProgressQueue, SPFILENOTIFY_STARTQUEUE);
    EXPECT_EQ(Count(Log(), Shown("red.bmp", "30x20")), 3u) << Log();
}

TEST_F(BackgroundWindowTest, APeriodHoldsTheBillboardWhileFilesComeQuickly)
{
    // The period is written in seconds and kept in milliseconds: 30 becomes 30000.
    m_folder.WriteAnsi("setup.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Settings]\r\nBillboardsPeriod=30\r\n");
    InfFile script;
    ASSERT_TRUE(script.OpenScript(m_folder.File("setup.inf").c_str()));
    m_window.ReadBackgroundSettings(script);
    EXPECT_EQ(m_window.Settings().dwPeriod, 30000u);
    UseBillboards({"red.bmp", "green.bmp"});
    // The first billboard comes at once. The five files after it arrive well within 30 seconds, so
    // green.bmp must not have its turn.
    Progress(kProgressQueue, SPFILENOTIFY_STARTQUEUE);
    for (int file = 0; file < 5; ++file)
        Progress(kProgressQueue, SPFILENOTIFY_STARTCOPY);
    EXPECT_EQ(Count(Log(), Shown("red.bmp", "30x20")), 1u) << Log();
    EXPECT_EQ(Count(Log(), "Billboard \""), 1u) << Log();
}

TEST_F(BackgroundWindowTest, ProgressEnablesTheWindowAndOtherNewsGoesToTheThread)
{
    // The window is disabled by hand before each message, so that finding it enabled is the work
    // of that message alone.
    EnableWindow(m_hWnd, FALSE);
    Progress(kProgressQueue, SPFILENOTIFY_STARTCOPY);
    EXPECT_TRUE(IsWindowEnabled(m_hWnd));
    EnableWindow(m_hWnd, FALSE);
    Progress(kProgressQueue, SPFILENOTIFY_STARTQUEUE);
    EXPECT_TRUE(IsWindowEnabled(m_hWnd));

    // Progress messages left in the queue by earlier steps would otherwise be taken for the one
    // sent next.
    MSG stale;
    while (PeekMessageA(&stale, nullptr, WM_SETUP_PROGRESS, WM_SETUP_PROGRESS, PM_REMOVE)) {
    }
    Progress(1, 7);
    MSG msg = {};
    // The window handle -1 limits PeekMessage to messages posted to the thread itself, which
    // belong to no window. A message posted to some window wouldn't be found.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), WM_SETUP_PROGRESS, WM_SETUP_PROGRESS, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 7);
}

TEST_F(BackgroundWindowTest, CloseGoesToTheWizardIsRefusedDuringTheInstallationAndOtherwiseCloses)
{
    int destroyed = 0;
    m_window.SetDestroyedHandler([&]() { ++destroyed; });
    HWND wizard = CreateWindowExA(0, "STATIC", "wizard", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wizard, nullptr);
    m_window.SetWizard(wizard);
    SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(m_hWnd));
    MSG msg = {};
    // PeekMessage returns posted messages only, so this also shows that the close request was
    // posted to the wizard and not sent.
    EXPECT_TRUE(PeekMessageA(&msg, wizard, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    // The handle is withdrawn before the wizard is destroyed. The closes below must be decided by
    // the background window itself.
    m_window.SetWizard(nullptr);
    DestroyWindow(wizard);

    m_window.SetCloseAllowed(false);
    SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(m_hWnd));
    EXPECT_EQ(destroyed, 0);

    m_window.SetCloseAllowed(true);
    SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(m_hWnd));
    // The object forgets its handle when the window is destroyed, whoever asked for the closing.
    EXPECT_EQ(m_window.Window(), nullptr);
    EXPECT_EQ(destroyed, 1);
    // a late message of the queue finds no window; nothing is drawn or shown any more
    m_window.StopBillboards();
}

// The colours of the lines of a client area that high, as the window erases it.
std::vector<COLORREF> ErasedLines(HWND window, int width, int height)
{
    // Has the window erase its background into a bitmap in memory instead of the screen, then
    // reads one pixel per line. Other windows covering it can't disturb the result.
    std::vector<COLORREF> lines;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so its first row in memory is the top line.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits per pixel the colours come back exactly, without rounding to a coarser display
    // format.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The wParam of WM_ERASEBKGND is the device context to paint into. The window still goes by
    // its own client area, so width and height should be the ones of that area.
    SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
    // GDI may hold drawing calls back in a batch; this completes them before the pixels are read.
    GdiFlush();
    for (int y = 0; y < height; ++y)
        lines.push_back(GetPixel(memory, width / 2, y));
    // A bitmap can't be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return lines;
}

TEST_F(BackgroundWindowTest, TheGradientFollowsTheSettingsAndTheWindowsHeight)
{
    m_folder.WriteAnsi("setup.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Settings]\r\n"
                                    "GradientColors=255,0,0,0,0,255\r\nShowText=\"Шлюз\"\r\n");
    InfFile script;
    ASSERT_TRUE(script.OpenScript(m_folder.File("setup.inf").c_str()));
    m_window.ReadBackgroundSettings(script);
    // The script is written in the ANSI code page and its text is kept that way, so the UTF-8
    // literal is converted for the comparison.
    EXPECT_EQ(m_window.Settings().strText, Utf8ToAnsi("Шлюз"));
    EXPECT_NE(Log().find("Background : top RGB(255,0,0), bottom RGB(0,0,255), period 0 ms\r\n"), std::string::npos);

    // Two heights in one run show that the gradient is worked out anew after a change of size and
    // not kept from the first painting.
    for (int height : {64, 200}) {
        SetWindowPos(m_hWnd, nullptr, 0, 0, 300, height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(m_hWnd, &client);
        ASSERT_GT(client.bottom, 2) << height;
        // The table has one colour per client line. The client area is lower than the window by
        // its caption and frame, so its measured height is used and not the one set above.
        EXPECT_EQ(ErasedLines(m_hWnd, client.right, client.bottom),
                  GradientTable(RGB(255, 0, 0), RGB(0, 0, 255), client.bottom))
            << height;
    }
}

TEST_F(BackgroundWindowTest, WithoutAGradientLineTheBackgroundGoesFromBlueToBlack)
{
    // No settings are read in this test, so the colours are the ones the window starts with.
    RECT client;
    GetClientRect(m_hWnd, &client);
    ASSERT_GT(client.bottom, 2);
    std::vector<COLORREF> lines = ErasedLines(m_hWnd, client.right, client.bottom);
    EXPECT_EQ(lines.front(), RGB(0, 0, 255));
    EXPECT_EQ(lines, GradientTable(RGB(0, 0, 255), RGB(0, 0, 0), client.bottom));
}

TEST_F(BackgroundWindowTest, TheWindowCoversTheScreenWithItsCaptionAndAboutItem)
{
    RECT area;
    GetWindowRect(m_hWnd, &area);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(area.bottom, GetSystemMetrics(SM_CYSCREEN));
    char caption[100] = "";
    GetWindowTextA(m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Application Title");
    m_window.SetCaption(Utf8ToAnsi("Установка Шлюза"));
    GetWindowTextA(m_hWnd, caption, sizeof caption);
    EXPECT_EQ(AnsiToUtf8(caption), "Установка Шлюза");
    char item[100] = "";
    // With FALSE, GetSystemMenu returns the menu as this window has it, added items included. The
    // item is looked up by its command number, so its position doesn't matter.
    GetMenuStringA(GetSystemMenu(m_hWnd, FALSE), 16, item, sizeof item, MF_BYCOMMAND);
    EXPECT_EQ(AnsiToUtf8(item), "&О программе установки...");
    EXPECT_NE(SendMessageA(m_hWnd, WM_GETICON, ICON_BIG, 0), 0);
}

} // namespace
