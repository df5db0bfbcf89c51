// Loads Tumbler2.dll, calls BioRandom on the main thread and drives its dialog from a second
// thread. The host carries a dialog 15000 and strings of its own, which the library must not
// pick up instead of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DialogDriver.h"
#include "base/Handles.h"
#include "base/ModulePath.h"
#include "tumbler2/BioRandom.h"

namespace {

const int kPromptId = 15002;
const int kPercentId = 15005;
const uint8_t kGuard = 0xCD;
const size_t kGuardLength = 16;

const wchar_t kCaption[] = L"Электронная вертушка";
const wchar_t kPrompt[] =
    L"Поводите мышью в пределах окна или\nнажимайте любые клавиши на клавиатуре\n(запоминать их не нужно). "
    L"Как результат\nваших случайных движений, будет создано\nслучайное число.";

std::wstring PercentText(int nPercent)
{
    return L"Процесс генерации... " + std::to_wstring(nPercent) + L"%";
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Through void (*)(), which converts to any function type without a warning.
using AnyFunction = void (*)();

BioRandomFunction FindBioRandom(HMODULE hModule, LPCSTR pszName)
{
    if (!hModule)
        return nullptr;
    return reinterpret_cast<BioRandomFunction>(reinterpret_cast<AnyFunction>(GetProcAddress(hModule, pszName)));
}

std::string LibraryPath() { return RunningProgramFolder() + "\\Tumbler2.dll"; }

// Bytes [0, length) for the call, then guard bytes that must survive it.
struct GuardedBuffer {
    GuardedBuffer(size_t nLength, uint8_t nFill) : bytes(nLength + kGuardLength, kGuard), nLength(nLength)
    {
        memset(bytes.data(), nFill, nLength);
    }
    unsigned char* Data() { return bytes.data(); }
    bool GuardIntact() const
    {
        for (size_t i = nLength; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
    bool AllZeroFrom(size_t nFirst) const
    {
        for (size_t i = nFirst; i < nLength; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    }
    bool AllZeroBefore(size_t nEnd) const
    {
        for (size_t i = 0; i < nEnd; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    }
    std::vector<unsigned char> bytes;
    size_t nLength;
};

using Failures = std::vector<std::string>;
using DriveFunction = std::function<void(DialogDriver&, Failures&)>;

#define DRIVER_CHECK(failures, condition) \
    do { \
        if (!(condition)) \
            (failures).push_back(std::string(#condition) + " (line " + std::to_string(__LINE__) + ")"); \
    } while (0)

#define DRIVER_CHECK_TEXT(failures, expected, actual) \
    do { \
        const std::wstring expectedText = (expected), actualText = (actual); \
        if (expectedText != actualText) \
            (failures).push_back("text \"" + Narrow(actualText) + "\" instead of \"" + Narrow(expectedText) + \
                                 "\" (line " + std::to_string(__LINE__) + ")"); \
    } while (0)

class BioRandomEndToEndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pLibrary = new UniqueLibrary(LoadLibraryA(LibraryPath().c_str()));
        s_pBioRandom = FindBioRandom(s_pLibrary->get(), "BioRandom");
    }
    static void TearDownTestSuite()
    {
        delete s_pLibrary;
        s_pLibrary = nullptr;
        s_pBioRandom = nullptr;
    }
    void SetUp() override { ASSERT_NE(nullptr, s_pBioRandom) << "cannot load " << LibraryPath(); }

    // Calls BioRandom here while drive() works the dialog from a second thread. A dialog
    // left open afterwards is a failure and is cancelled so that the call returns.
    int Call(unsigned char* pBuffer, unsigned nLength, const DriveFunction& drive, bool bExpectDialog = true)
    {
        const DWORD threadId = GetCurrentThreadId();
        std::thread driverThread([&] {
            DialogDriver driver(threadId);
            if (!driver.WaitForDialog(bExpectDialog ? 15000 : 1500)) {
                if (bExpectDialog)
                    m_failures.push_back("the dialog did not appear");
                return;
            }
            if (!bExpectDialog)
                m_failures.push_back("a dialog appeared");
            else
                drive(driver, m_failures);
            if (!driver.WaitForClose(5000)) {
                m_failures.push_back("the dialog is still open");
                driver.Post(WM_COMMAND, IDCANCEL, 0);
            }
        });
        const int result = s_pBioRandom(pBuffer, nLength);
        driverThread.join();
        return result;
    }

    void ExpectNoDriverFailures()
    {
        for (const std::string& failure : m_failures)
            ADD_FAILURE() << failure;
    }

    static UniqueLibrary* s_pLibrary;
    static BioRandomFunction s_pBioRandom;
    Failures m_failures;
};

UniqueLibrary* BioRandomEndToEndTest::s_pLibrary = nullptr;
BioRandomFunction BioRandomEndToEndTest::s_pBioRandom = nullptr;

TEST_F(BioRandomEndToEndTest, ExportedByNameAndAsOrdinalOne)
{
    EXPECT_EQ(s_pBioRandom, FindBioRandom(s_pLibrary->get(), MAKEINTRESOURCEA(1)));
}

TEST_F(BioRandomEndToEndTest, FullBufferReturnsZeroAfterTheClosingSample)
{
    const unsigned length = 16;  // 128 bits: 43 samples fill it, the 44th closes the dialog
    GuardedBuffer buffer(length, 0xAA);
    const int result = Call(buffer.Data(), length, [](DialogDriver& driver, Failures& failures) {
        DRIVER_CHECK_TEXT(failures, kCaption, driver.Text());
        DRIVER_CHECK_TEXT(failures, kPrompt, driver.ItemText(kPromptId));
        DRIVER_CHECK_TEXT(failures, PercentText(0), driver.ItemText(kPercentId));
        DRIVER_CHECK_TEXT(failures, L"Отменить", driver.ItemText(IDCANCEL));
        DRIVER_CHECK(failures, (GetWindowLongA(driver.Window(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);  // system-modal
        Stroker stroker(driver);
        stroker.Begin();
        for (int sample = 1; sample <= 43; ++sample) {
            if (!stroker.Stroke(std::min(3 * sample, 128))) {
                failures.push_back("no progress at sample " + std::to_string(sample));
                return;
            }
        }
        DialogDriver::Settle();
        DRIVER_CHECK(failures, driver.IsOpen());
        DRIVER_CHECK_TEXT(failures, PercentText(100), driver.ItemText(kPercentId));
        stroker.StrokeNoWait();
        DRIVER_CHECK(failures, driver.WaitForClose());
    });
    ExpectNoDriverFailures();
    EXPECT_EQ(0, result);
    EXPECT_TRUE(buffer.GuardIntact());
    bool allEqual = true;
    for (size_t i = 1; i < length; ++i)
        allEqual = allEqual && buffer.bytes[i] == buffer.bytes[0];
    EXPECT_FALSE(allEqual) << "all " << length << " bytes are " << int(buffer.bytes[0]);
}

TEST_F(BioRandomEndToEndTest, LengthOneShowsPercentagesAndClosesAtTheFourthSample)
{
    GuardedBuffer buffer(1, 0xAA);
    const int result = Call(buffer.Data(), 1, [](DialogDriver& driver, Failures& failures) {
        Stroker stroker(driver);
        stroker.Begin();
        const int percents[] = {37, 75, 112};
        const int positions[] = {3, 6, 8};  // the bar stops at its range of 8
        for (int i = 0; i < 3; ++i) {
            DRIVER_CHECK(failures, stroker.Stroke(positions[i]));
            DRIVER_CHECK_TEXT(failures, PercentText(percents[i]), driver.ItemText(kPercentId));
        }
        DialogDriver::Settle();
        DRIVER_CHECK(failures, driver.IsOpen());
        stroker.StrokeNoWait();
        DRIVER_CHECK(failures, driver.WaitForClose());
    });
    ExpectNoDriverFailures();
    EXPECT_EQ(0, result);
    EXPECT_TRUE(buffer.GuardIntact());
}

TEST_F(BioRandomEndToEndTest, EscapeReturnsOneWithTheCompletedBytesAndZerosAfterThem)
{
    const unsigned length = 16;
    GuardedBuffer buffer(length, 0xAA);
    const int samples = 22;  // 66 bits: 8 whole bytes and 2 bits that are never written
    const int result = Call(buffer.Data(), length, [samples](DialogDriver& driver, Failures& failures) {
        Stroker stroker(driver);
        stroker.Begin();
        for (int sample = 1; sample <= samples; ++sample)
            if (!stroker.Stroke(3 * sample)) {
                failures.push_back("no progress at sample " + std::to_string(sample));
                return;
            }
        driver.PostKeyDown(VK_ESCAPE);
        DRIVER_CHECK(failures, driver.WaitForClose());
    });
    ExpectNoDriverFailures();
    EXPECT_EQ(1, result);
    EXPECT_TRUE(buffer.AllZeroFrom(8)) << "bytes past the completed ones were written";
    EXPECT_FALSE(buffer.AllZeroBefore(8)) << "the completed bytes were not stored";
    EXPECT_TRUE(buffer.GuardIntact());
}

TEST_F(BioRandomEndToEndTest, EveryOtherWayOutIsACancel)
{
    struct Case {
        const char* pszName;
        std::function<void(DialogDriver&)> close;
    };
    const Case cases[] = {
        {"Escape", [](DialogDriver& d) { d.PostKeyDown(VK_ESCAPE); }},
        {"the Cancel button", [](DialogDriver& d) { SendDlgItemMessageA(d.Window(), IDCANCEL, BM_CLICK, 0, 0); }},
        {"the close box", [](DialogDriver& d) { d.Post(WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"OK before the buffer is full", [](DialogDriver& d) { d.Post(WM_COMMAND, IDOK, 0); }},
    };
    for (const Case& c : cases) {
        m_failures.clear();
        GuardedBuffer buffer(4, 0xAA);
        const int result = Call(buffer.Data(), 4, [&c](DialogDriver& driver, Failures& failures) {
            Stroker stroker(driver);
            stroker.Begin();
            DRIVER_CHECK(failures, stroker.Stroke(3));
            c.close(driver);
            DRIVER_CHECK(failures, driver.WaitForClose());
        });
        SCOPED_TRACE(c.pszName);
        ExpectNoDriverFailures();
        EXPECT_EQ(1, result);
        EXPECT_TRUE(buffer.AllZeroFrom(0));
        EXPECT_TRUE(buffer.GuardIntact());
    }
}

TEST_F(BioRandomEndToEndTest, EnterDoesNotCloseTheDialog)
{
    GuardedBuffer buffer(1, 0xAA);
    const int result = Call(buffer.Data(), 1, [](DialogDriver& driver, Failures& failures) {
        Stroker stroker(driver);
        stroker.Begin();
        DRIVER_CHECK(failures, stroker.Stroke(3));
        driver.PostKeyDown(VK_RETURN);
        DialogDriver::Settle();
        DRIVER_CHECK(failures, driver.IsOpen());
        DRIVER_CHECK(failures, driver.Progress() == 3);
        // The dialog still collects and closes by itself.
        DRIVER_CHECK(failures, stroker.Stroke(6));
        DRIVER_CHECK(failures, stroker.Stroke(8));
        stroker.StrokeNoWait();
        DRIVER_CHECK(failures, driver.WaitForClose());
    });
    ExpectNoDriverFailures();
    EXPECT_EQ(0, result);
}

TEST_F(BioRandomEndToEndTest, KeyReleasesSampleEachTimeTheirCodesAddUpPast191)
{
    GuardedBuffer buffer(4, 0xAA);
    const int result = Call(buffer.Data(), 4, [](DialogDriver& driver, Failures& failures) {
        driver.PostKeyUp(100);
        driver.PostKeyUp(91);
        DialogDriver::Settle();
        DRIVER_CHECK(failures, driver.Progress() == 0);  // 191 is not past 191
        driver.PostKeyUp(1);
        DRIVER_CHECK(failures, driver.WaitForProgress(3));
        driver.PostKeyUp(190);  // the remainder 1 carries: 191
        DialogDriver::Settle();
        DRIVER_CHECK(failures, driver.Progress() == 3);
        driver.PostKeyUp(2);
        DRIVER_CHECK(failures, driver.WaitForProgress(6));
        driver.PostKeyDown(VK_ESCAPE);
    });
    ExpectNoDriverFailures();
    EXPECT_EQ(1, result);
    EXPECT_TRUE(buffer.GuardIntact());
}

TEST_F(BioRandomEndToEndTest, MovesShorterThanATenthOfTheDiagonalProduceNoSample)
{
    GuardedBuffer buffer(4, 0xAA);
    const int result = Call(buffer.Data(), 4, [](DialogDriver& driver, Failures& failures) {
        const uint32_t threshold = driver.WindowThreshold();
        int shortStroke = 0;  // the longest whose square stays below the threshold
        while (uint32_t(shortStroke + 1) * uint32_t(shortStroke + 1) < threshold)
            ++shortStroke;
        driver.PostMove(250, 100);
        driver.PostMove(150, 100);  // back along x: the first sample, recorded at 150,100
        DRIVER_CHECK(failures, driver.WaitForProgress(3));
        for (int i = 0; i < 20; ++i) {
            driver.PostMove(150 + shortStroke, 100);
            driver.PostMove(150, 100);
            driver.PostMove(150, 100 + shortStroke);
            driver.PostMove(150 + i % 3, 100 - i % 4);
        }
        DialogDriver::Settle();
        DRIVER_CHECK(failures, driver.Progress() == 3);
        driver.PostMove(150 + shortStroke + 1, 100);
        DRIVER_CHECK(failures, driver.WaitForProgress(6));
        driver.PostKeyDown(VK_ESCAPE);
    });
    ExpectNoDriverFailures();
    EXPECT_EQ(1, result);
}

TEST_F(BioRandomEndToEndTest, LengthZeroClosesWithZeroAtTheFirstSample)
{
    GuardedBuffer buffer(0, 0);
    const int result = Call(buffer.Data(), 0, [](DialogDriver& driver, Failures& failures) {
        DRIVER_CHECK_TEXT(failures, PercentText(0), driver.ItemText(kPercentId));
        Stroker stroker(driver);
        stroker.Begin();
        DialogDriver::Settle();
        DRIVER_CHECK(failures, driver.IsOpen());
        stroker.StrokeNoWait();
        DRIVER_CHECK(failures, driver.WaitForClose());
    });
    ExpectNoDriverFailures();
    EXPECT_EQ(0, result);
    EXPECT_TRUE(buffer.GuardIntact());
}

TEST_F(BioRandomEndToEndTest, RefusesAMissingOrOverlongBufferWithoutADialog)
{
    EXPECT_EQ(1, Call(nullptr, 4, nullptr, false));
    // A bit count past the progress bar's range would wrap; the buffer is left alone.
    GuardedBuffer buffer(0, 0);
    EXPECT_EQ(1, Call(buffer.Data(), 0x10000000u, nullptr, false));
    EXPECT_TRUE(buffer.GuardIntact());
    ExpectNoDriverFailures();
}

// Last of the dialog tests: it moves the real cursor over the place where dialogs appear.
TEST_F(BioRandomEndToEndTest, RealKeyboardAndMouseInputReachTheDialog)
{
    GuardedBuffer buffer(4, 0xAA);
    const int result = Call(buffer.Data(), 4, [](DialogDriver& driver, Failures& failures) {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        GetGUIThreadInfo(GetWindowThreadProcessId(driver.Window(), nullptr), &info);
        DRIVER_CHECK(failures, info.hwndActive == driver.Window());
        // Keys count wherever the focus is inside the dialog: 90 + 90 + 90 passes 191 once.
        for (int i = 0; i < 3; ++i)
            driver.TypeKey('Z');
        DRIVER_CHECK(failures, driver.WaitForProgress(3));
        driver.MoveCursorTo(40, 30);
        driver.MoveCursorTo(200, 100);
        driver.MoveCursorTo(40, 30);
        DRIVER_CHECK(failures, driver.WaitForProgress(6));
        driver.MoveCursorTo(200, 100);
        DRIVER_CHECK(failures, driver.WaitForProgress(9));
        DialogDriver::ParkCursor();
        driver.TypeKey(VK_ESCAPE);
    });
    DialogDriver::ParkCursor();
    ExpectNoDriverFailures();
    EXPECT_EQ(1, result);
    EXPECT_TRUE(buffer.AllZeroFrom(1));
    EXPECT_TRUE(buffer.GuardIntact());
}

// Shows the dialog with a few samples taken, writes its screen rectangle to a file and keeps
// it open until a second file appears (or a minute passes), for a picture of it.
int ShowForScreenshot(const char* pszRectFile)
{
    UniqueLibrary library(LoadLibraryA(LibraryPath().c_str()));
    BioRandomFunction pBioRandom = FindBioRandom(library.get(), "BioRandom");
    if (!pBioRandom)
        return 2;
    const DWORD threadId = GetCurrentThreadId();
    const std::string doneFile = std::string(pszRectFile) + ".done";
    std::thread driverThread([&] {
        DialogDriver driver(threadId);
        if (!driver.WaitForDialog())
            return;
        Stroker stroker(driver);
        stroker.Begin();
        for (int i = 0; i < 8; ++i) {
            stroker.StrokeNoWait();
            Sleep(20);
        }
        Sleep(500);
        RECT rc = {};
        GetWindowRect(driver.Window(), &rc);
        if (FILE* f = fopen(pszRectFile, "w")) {
            fprintf(f, "%ld %ld %ld %ld\n", rc.right - rc.left, rc.bottom - rc.top, rc.left, rc.top);
            fclose(f);
        }
        for (int i = 0; i < 600 && GetFileAttributesA(doneFile.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(100);
        driver.PostKeyDown(VK_ESCAPE);
    });
    unsigned char buffer[8];
    pBioRandom(buffer, sizeof(buffer));
    driverThread.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--screenshot") == 0)
        return ShowForScreenshot(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
