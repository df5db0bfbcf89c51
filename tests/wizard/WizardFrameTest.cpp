// The wizard frame run in the test program over pages of the test's own (made from the
// program's page templates), pressed step by step while it is modal.
#include "engine/Installer.h"
#include "resources/resource.h"
#include "wizard/WizardSheet.h"

#include "e2esupport/TestArguments.h"
#include "e2esupport/WindowsPath.h"

#include "FakePage.h"
#include "FrameRunner.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const int kBack = IDC_WIZARD_BACK;
const int kNext = IDC_WIZARD_NEXT;
const int kFinish = IDC_WIZARD_FINISH;
// The tests count on the program having no dialog template with this id, so that making the page's
// window fails.
const UINT kMissingTemplate = 999;

// Builds a list of fake pages, runs the real frame over it and keeps everything alive for checks
// after the run. A test first adds pages and sets their answers, then calls Run once: Run hands
// the pages to the sheet, while m_raw still points to them, which holds as long as m_pSheet keeps
// the sheet and its pages.
class WizardFrameTest : public ::testing::Test {
protected:
    FakePage& Add(UINT templateId, const std::string& name = std::string())
    {
        m_pages.push_back(std::make_unique<FakePage>(m_installer, templateId, name));
        m_raw.push_back(static_cast<FakePage*>(m_pages.back().get()));
        return *m_raw.back();
    }
    // The usual four: pages 1 to 4 from the templates of welcome, user data, licence and summary.
    void AddFour()
    {
        for (UINT id : {IDD_WELCOME, IDD_USER_INFO, IDD_LICENSE, IDD_FINISH})
            Add(id);
    }
    // Pages count from 1 in the order they were added. A number out of range throws: 0 turns into
    // the largest size_t, which at() rejects.
    FakePage& Page(int number) { return *m_raw.at(static_cast<size_t>(number - 1)); }

    // Runs the frame over the pages with the steps; the frame's result.
    INT_PTR Run(std::vector<FrameRunner::Step> steps)
    {
        m_pSheet = std::make_unique<WizardSheet>(m_installer, std::move(m_pages));
        // Started before DoModal, which returns only when the frame ends: the frame's message loop
        // delivers the ticks.
        FrameRunner runner(std::move(steps));
        INT_PTR result = m_pSheet->DoModal(nullptr, [this](HWND frame) {
            if (frame)
                m_hFrame = frame;
        });
        EXPECT_TRUE(runner.Done()) << "the frame ended before its steps";
        EXPECT_FALSE(runner.ClosedByForce()) << "the frame did not end after its steps";
        return result;
    }
    WizardPage* Current() const { return m_pSheet->CurrentPage(); }
    FrameRunner::Step Click(int id)
    {
        // m_hFrame is read when the step runs; while the list of steps is being built it is still
        // null. The press is posted, and a timer message is handed out only when no posted message
        // waits, so the next step sees the result.
        return [this, id] { Press(m_hFrame, id); };
    }
    // Presses `id` in the dialog that is open over the frame.
    FrameRunner::Step ClickInDialog(int id)
    {
        // A failed assertion leaves only this step. The following steps still run, and the
        // runner's forced closing ends a frame left open.
        return [this, id] {
            HWND dialog = OtherDialog(m_hFrame);
            ASSERT_TRUE(dialog) << "no dialog over the frame";
            Press(dialog, id);
        };
    }
    FrameRunner::Step Expect(std::function<void()> check) { return check; }
    HBITMAP Picture() const
    {
        return reinterpret_cast<HBITMAP>(
            SendDlgItemMessageW(m_hFrame, IDC_SIDE_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
    }

    // Declared first and so destroyed last, after the pages and the sheet made with it.
    Installer m_installer;
    std::vector<std::unique_ptr<WizardPage>> m_pages;
    std::vector<FakePage*> m_raw;
    std::unique_ptr<WizardSheet> m_pSheet;
    HWND m_hFrame = nullptr;
};

TEST_F(WizardFrameTest, APageSetOfOnePageOpensWithFinish)
{
    Add(IDD_WELCOME);
    HBITMAP picture = nullptr;
    INT_PTR result = Run({
        Expect([&] {
            EXPECT_EQ(TextOf(m_hFrame), L"Page 123");
            EXPECT_TRUE(IsShown(m_hFrame, kFinish));
            EXPECT_TRUE(IsEnabled(m_hFrame, kFinish));
            EXPECT_FALSE(IsEnabled(m_hFrame, kNext));
            EXPECT_FALSE(IsEnabled(m_hFrame, kBack));
            // Finish lies where Next is
            EXPECT_TRUE(SameRect(ItemRect(m_hFrame, kFinish), ItemRect(m_hFrame, kNext)))
                << Describe(ItemRect(m_hFrame, kFinish)) << " / " << Describe(ItemRect(m_hFrame, kNext));
            EXPECT_EQ(ItemTextOf(m_hFrame, kFinish), L"&Готово");
            wchar_t item[128] = {};
            // FALSE asks for the menu as the frame changed it; TRUE would put the standard menu
            // back and lose the added item.
            GetMenuStringW(GetSystemMenu(m_hFrame, FALSE), IDM_ABOUT_SETUP, item, 128, MF_BYCOMMAND);
            EXPECT_EQ(std::wstring(item), L"&О программе установки...");
            picture = Picture();
            EXPECT_NE(picture, nullptr);
        }),
        Click(kFinish),
    });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
    // The page is asked once whether it may be left before Finish is offered to it, and goes
    // through the same callback again on closing, before it is destroyed. A real page's
    // OnKillActive must therefore bear a second call.
    EXPECT_EQ(Page(1).m_calls, (std::vector<std::string>{"create", "set", "kill", "finish", "kill", "destroy"}));
}

// Walks forward over a skipped page, back to the start and forward again, then cancels. The
// history grows from 1 to 1, 3 and then 1, 3, 4 on the way out and shrinks by one page with each
// Back.
TEST_F(WizardFrameTest, NextPassesSkippedPagesBackUnwindsTheHistory)
{
    AddFour();
    Page(2).SetSkipped(true);
    INT_PTR result = Run({
        Expect([&] {
            EXPECT_EQ(Current(), &Page(1));
            EXPECT_FALSE(IsEnabled(m_hFrame, kBack));
            EXPECT_TRUE(IsEnabled(m_hFrame, kNext));
            EXPECT_FALSE(IsShown(m_hFrame, kFinish));
        }),
        Click(kNext), Expect([&] {
            EXPECT_EQ(Current(), &Page(3));
            EXPECT_EQ(TextOf(m_hFrame), L"Page 129");
            // Passing a page tells it so, but neither makes its window nor activates it.
            EXPECT_EQ(Page(2).m_calls, std::vector<std::string>{"skip"});
            EXPECT_FALSE(Page(2).IsCreated());
            EXPECT_FALSE(IsShownWindow(Page(1).Window()));
            EXPECT_TRUE(IsShownWindow(Page(3).Window()));
            EXPECT_TRUE(IsEnabled(m_hFrame, kBack));
            EXPECT_FALSE(IsShown(m_hFrame, kFinish));
        }),
        Click(kNext), Expect([&] {
            // the last page: Finish in the place of Next, with the focus
            EXPECT_EQ(Current(), &Page(4));
            EXPECT_FALSE(IsEnabled(m_hFrame, kNext));
            EXPECT_TRUE(IsShown(m_hFrame, kFinish));
            EXPECT_TRUE(IsEnabled(m_hFrame, kFinish));
            EXPECT_EQ(GetFocus(), GetDlgItem(m_hFrame, kFinish));
            // Pages 1, 3 and 4; the skipped page 2 has no entry, so Back cannot land on it.
            EXPECT_EQ(m_pSheet->History().size(), 3u);
        }),
        Click(kBack), Expect([&] {
            EXPECT_EQ(Current(), &Page(3));
            EXPECT_TRUE(IsEnabled(m_hFrame, kNext));
            EXPECT_EQ(m_pSheet->History().size(), 2u);
        }),
        Click(kBack), Expect([&] {
            // back on the first page: no Back, no Finish
            EXPECT_EQ(Current(), &Page(1));
            EXPECT_FALSE(IsEnabled(m_hFrame, kBack));
            EXPECT_FALSE(IsShown(m_hFrame, kFinish));
            EXPECT_TRUE(IsEnabled(m_hFrame, kNext));
        }),
        Click(kNext), Expect([&] {
            EXPECT_EQ(Current(), &Page(3));
            EXPECT_TRUE(IsEnabled(m_hFrame, kBack));
            // the page was made once: what it holds stays
            EXPECT_EQ(Page(3).Count("create"), 1);
            EXPECT_EQ(Page(2).Count("skip"), 2);
        }),
        Click(IDCANCEL),
        ClickInDialog(IDOK), // "Выход"
    });
    EXPECT_EQ(result, IDCANCEL);
    // every page made was asked, the skipped one was never made
    for (int n : {1, 3, 4})
        EXPECT_EQ(Page(n).Count("query cancel"), 1) << n;
    EXPECT_EQ(Page(2).Count("query cancel"), 0);
    for (int n : {1, 3, 4})
        EXPECT_EQ(Page(n).Count("destroy"), 1) << n;
}

TEST_F(WizardFrameTest, ContinueInTheConfirmationLeavesTheWizardWhereItWas)
{
    AddFour();
    INT_PTR result = Run({
        Click(kNext),
        Click(IDCANCEL),
        Expect([&] {
            HWND dialog = OtherDialog(m_hFrame);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(TextOf(dialog), L"Установка");
            EXPECT_FALSE(IsWindowEnabled(m_hFrame)); // modal over the frame
        }),
        ClickInDialog(IDCANCEL), // "&Продолжить"
        Expect([&] {
            EXPECT_EQ(OtherDialog(m_hFrame), nullptr);
            EXPECT_EQ(Current(), &Page(2));
            EXPECT_TRUE(IsShownWindow(Page(2).Window()));
            EXPECT_TRUE(IsEnabled(m_hFrame, kBack));
            EXPECT_TRUE(IsEnabled(m_hFrame, kNext));
        }),
        // Escape in the confirmation continues too
        Click(IDCANCEL),
        [this] {
            HWND dialog = OtherDialog(m_hFrame);
            ASSERT_TRUE(dialog);
            // By default a dialog turns WM_CLOSE into the IDCANCEL command, the one Escape gives
            // as well.
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        },
        Expect([&] { EXPECT_EQ(Current(), &Page(2)); }),
        Click(kNext),
        Expect([&] { EXPECT_EQ(Current(), &Page(3)); }),
        Click(IDCANCEL),
        ClickInDialog(IDOK),
    });
    EXPECT_EQ(result, IDCANCEL);
    // One question per press of Cancel. Page 2 was made by the first Next, so it is asked all
    // three times, also when page 3 is the one on show.
    EXPECT_EQ(Page(2).Count("query cancel"), 3);
}

TEST_F(WizardFrameTest, APageThatRefusesCancelGetsNoConfirmation)
{
    AddFour();
    Page(1).m_bCancelResult = false;
    INT_PTR result = Run({
        Click(IDCANCEL),
        Expect([&] {
            EXPECT_EQ(OtherDialog(m_hFrame), nullptr);
            EXPECT_EQ(Page(1).Count("query cancel"), 1);
            Page(1).m_bCancelResult = true;
        }),
        Click(IDCANCEL),
        ClickInDialog(IDOK),
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(WizardFrameTest, APageThatKeepsTheUserBlocksNextBackAndFinish)
{
    AddFour();
    INT_PTR result = Run({
        Click(kNext),
        Expect([&] {
            ASSERT_EQ(Current(), &Page(2));
            Page(2).m_bKillResult = false;
        }),
        Click(kNext),
        Click(kBack),
        Expect([&] {
            EXPECT_EQ(Current(), &Page(2));
            EXPECT_TRUE(IsShownWindow(Page(2).Window()));
            EXPECT_FALSE(IsShownWindow(Page(3).Window()));
            EXPECT_FALSE(Page(3).IsActive());
            // Back's history is what it was
            EXPECT_EQ(m_pSheet->History().size(), 2u);
            EXPECT_EQ(Page(1).Count("set"), 1);
            // Finish, shown by the page itself, is refused as well
            m_pSheet->SetWizardButtons(kWizardBack | kWizardFinish);
        }),
        Click(kFinish),
        Expect([&] {
            EXPECT_EQ(Current(), &Page(2));
            // OnKillActive is asked before any OnWizardFinish, and its refusal ends the attempt.
            EXPECT_EQ(Page(2).Count("finish"), 0);
            Page(2).m_bKillResult = true;
            Page(1).m_bFinishResult = false;
        }),
        // a page refusing Finish keeps the wizard open
        Click(kFinish),
        Expect([&] {
            EXPECT_EQ(Page(1).Count("finish"), 1);
            // Page 1 comes first in the list, and its refusal stops the round before page 2.
            EXPECT_EQ(Page(2).Count("finish"), 0);
            Page(1).m_bFinishResult = true;
        }),
        Click(kFinish),
    });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
    // Finish asks every page made, in list order
    EXPECT_EQ(Page(2).Count("finish"), 1);
    EXPECT_EQ(Page(4).Count("finish"), 0);
}

TEST_F(WizardFrameTest, APageThatCannotBeMadeIsNotShown)
{
    Add(IDD_WELCOME);
    Add(kMissingTemplate);
    FakePage& refusing = Add(IDD_LICENSE);
    refusing.m_bCreateResult = false;
    Add(IDD_FINISH);
    INT_PTR result = Run({
        Click(kNext),
        Expect([&] {
            // the template is missing: the first page stays
            EXPECT_EQ(Current(), &Page(1));
            EXPECT_TRUE(IsShownWindow(Page(1).Window()));
            EXPECT_FALSE(IsEnabled(m_hFrame, kBack));
            EXPECT_EQ(m_pSheet->History().size(), 1u);
            // The answer names a page by its template id, so the next press goes straight to page
            // 3 and past the one that cannot be made.
            Page(1).m_nNextResult = IDD_LICENSE;
        }),
        Click(kNext),
        Expect([&] {
            // OnCreatePage said no: the page went again, the first page stays
            EXPECT_EQ(Current(), &Page(1));
            EXPECT_FALSE(refusing.IsCreated());
            EXPECT_EQ(refusing.Window(), nullptr);
            // A target is made before the current page is asked to leave, so two failed moves have
            // not troubled page 1.
            EXPECT_EQ(Page(1).Count("kill"), 0);
            Page(1).m_nNextResult = IDD_FINISH;
        }),
        Click(kNext),
        Expect([&] {
            EXPECT_EQ(Current(), &Page(4));
            // the pages between were passed over
            EXPECT_EQ(refusing.Count("skip"), 1);
        }),
        Click(kFinish),
    });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
}

TEST_F(WizardFrameTest, AWizardWhoseFirstPageCannotBeMadeFails)
{
    Add(kMissingTemplate);
    Add(IDD_WELCOME);
    // Without steps the runner counts as done at once; the frame has to end by itself, before the
    // idle limit closes it by force.
    INT_PTR result = Run({});
    EXPECT_NE(result, IDC_WIZARD_FINISH);
    EXPECT_NE(result, IDCANCEL);
}

TEST_F(WizardFrameTest, APageThatThrowsEndsTheWizardAsFailed)
{
    AddFour();
    Page(1).m_bThrowOnNext = true;
    INT_PTR result = Run({Click(kNext)});
    // The exception must not leave DoModal; it comes out as the result -1.
    EXPECT_EQ(result, -1);
    // the page still went the usual way
    EXPECT_EQ(Page(1).Count("destroy"), 1);
}

TEST_F(WizardFrameTest, BackWithAPageIdGoesThereWithoutTouchingTheHistory)
{
    AddFour();
    INT_PTR result = Run({
        Click(kNext),
        Click(kNext),
        Expect([&] {
            ASSERT_EQ(Current(), &Page(3));
            Page(3).m_nBackResult = IDD_WELCOME;
        }),
        Click(kBack),
        Expect([&] {
            EXPECT_EQ(Current(), &Page(1));
            // The history still holds pages 1, 2 and 3 although page 1 is on show: only a plain
            // Back takes an entry away.
            EXPECT_EQ(m_pSheet->History().size(), 3u);
            // Back is off in spite of those three entries, so its state does not follow from the
            // history's length alone.
            EXPECT_FALSE(IsEnabled(m_hFrame, kBack));
            // a stay result keeps the page
            Page(1).m_nNextResult = kStayOnPage;
        }),
        Click(kNext),
        Expect([&] {
            EXPECT_EQ(Current(), &Page(1));
            // Counted when page 2 was left for page 3; neither the jump back nor the refused Next
            // went through it.
            EXPECT_EQ(Page(2).Count("kill"), 1);
        }),
        Click(IDCANCEL),
        ClickInDialog(IDOK),
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(WizardFrameTest, TheSidePictureChangesOnlyWhenThePageWantsAnother)
{
    std::optional<std::string> bitmap = e2e::FindTestArgument("sidebmp");
    // The run needs a bitmap file given on the command line; without it the test fails here
    // instead of being passed over.
    ASSERT_TRUE(bitmap) << "no --sidebmp=<file> given";
    const std::string file = e2e::ToWindowsPath(*bitmap);
    for (UINT id : {IDD_WELCOME, IDD_USER_INFO, IDD_LICENSE, IDD_FINISH, IDD_TUNING, IDD_REGISTRATION})
        Add(id);
    Page(2).SetPicture(0);                 // no picture
    Page(4).SetPicture(0, file);           // a file
    Page(5).SetPicture(0, file);           // the same file
    Page(6).SetPicture(0, file + ".none"); // a file that does not load
    // Handles noted in one step and compared in later ones; the steps take them by reference, so
    // they live out here.
    HBITMAP first = nullptr, third = nullptr, fourth = nullptr;
    INT_PTR result = Run({
        Expect([&] {
            first = Picture();
            EXPECT_NE(first, nullptr);
        }),
        Click(kNext),
        Expect([&] { EXPECT_EQ(Picture(), nullptr); }),
        Click(kNext),
        Expect([&] {
            third = Picture();
            EXPECT_NE(third, nullptr); // the default picture again
        }),
        Click(kNext),
        Expect([&] {
            fourth = Picture();
            ASSERT_NE(fourth, nullptr);
            EXPECT_NE(fourth, third);
            DIBSECTION section = {};
            // loaded as a section at its own size
            EXPECT_EQ(GetObjectW(fourth, sizeof section, &section), static_cast<int>(sizeof section));
            EXPECT_EQ(section.dsBm.bmWidth, 148);
            EXPECT_EQ(section.dsBm.bmHeight, 315);
        }),
        Click(kNext),
        Expect([&] { EXPECT_EQ(Picture(), fourth); }), // the same file: kept as it is
        Click(kNext),
        Expect([&] {
            EXPECT_EQ(Current(), &Page(6));
            // A file that fails to load clears the picture; the one from page 5 does not stay.
            EXPECT_EQ(Picture(), nullptr);
        }),
        Click(kFinish),
    });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
}

TEST_F(WizardFrameTest, PagesLieOnThePlaceholderWithTheTitleFont)
{
    Add(IDD_USER_INFO);
    INT_PTR result = Run({
        Expect([&] {
            HWND page = Page(1).Window();
            ASSERT_TRUE(page);
            // Without this style the Tab key would treat the page as one control and not step into
            // its controls.
            EXPECT_NE(GetWindowLongW(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
            EXPECT_TRUE(IsWindowEnabled(page));
            RECT placeholder = ItemRect(m_hFrame, IDC_PAGE_PLACEHOLDER);
            // The page leaves a border of 2 pixels on each side, so it is 4 pixels narrower and
            // lower than the placeholder.
            InflateRect(&placeholder, -2, -2);
            RECT place = {};
            GetWindowRect(page, &place);
            MapWindowPoints(nullptr, m_hFrame, reinterpret_cast<POINT*>(&place), 2);
            EXPECT_TRUE(SameRect(place, placeholder)) << Describe(place) << " / " << Describe(placeholder);
            auto font = reinterpret_cast<HFONT>(SendDlgItemMessageW(page, IDC_PAGE_HEADING, WM_GETFONT, 0, 0));
            LOGFONTW title = {};
            ASSERT_TRUE(font && GetObjectW(font, sizeof title, &title));
            // A negative height gives the character height in pixels without the internal leading.
            EXPECT_EQ(title.lfHeight, -15);
            EXPECT_EQ(title.lfWeight, 700);
            EXPECT_EQ(std::wstring(title.lfFaceName), L"MS Sans Serif");
            LOGFONTW bold = {};
            ASSERT_TRUE(Page(1).BoldFont() && GetObjectW(Page(1).BoldFont(), sizeof bold, &bold));
            EXPECT_EQ(bold.lfWeight, 1000);
        }),
        Click(kFinish),
    });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
}

TEST_F(WizardFrameTest, MaintenanceNamesFinishDone)
{
    m_installer.m_bMaintenance = true;
    Add(IDD_FINISH);
    INT_PTR result = Run({
        Expect([&] { EXPECT_EQ(ItemTextOf(m_hFrame, kFinish), L"Готово"); }),
        Click(kFinish),
    });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
}

TEST_F(WizardFrameTest, TheSystemMenuOpensTheAboutBoxWithTheProgramsVersion)
{
    Add(IDD_WELCOME);
    INT_PTR result = Run({
        [this] { PostMessageW(m_hFrame, WM_SYSCOMMAND, IDM_ABOUT_SETUP, 0); },
        Expect([&] {
            HWND about = OtherDialog(m_hFrame);
            ASSERT_TRUE(about);
            EXPECT_EQ(TextOf(about), L"О программе установки");
            // this program carries setup.exe's version resource: 2.9.0.749
            EXPECT_EQ(ItemTextOf(about, IDC_ABOUT_VERSION), L"2.9.749");
        }),
        ClickInDialog(IDOK),
        Expect([&] { EXPECT_EQ(OtherDialog(m_hFrame), nullptr); }),
        Click(kFinish),
    });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
}

// Calls RunWizard instead of the fixture's Run, so it needs its own runner and frame handle, and
// m_pSheet stays null: the helpers that ask the sheet or press in m_hFrame are of no use here.
TEST_F(WizardFrameTest, RunWizardReadsEveryPagesSettingsFirst)
{
    // no script is open: every page keeps its defaults, and the frame still runs
    FakePage& welcome = Add(IDD_WELCOME, "Welcome");
    // Values unlike the expected ones are set first, so the checks show that they were replaced by
    // the time the first step runs.
    welcome.SetSkipped(true);
    welcome.SetPicture(0, "x.bmp");
    Add(IDD_FINISH, "Finish");
    HWND frame = nullptr;
    FrameRunner runner({
        [&] {
            EXPECT_FALSE(welcome.IsSkipped());
            EXPECT_EQ(welcome.PictureId(), 141u);
            EXPECT_EQ(welcome.PictureFile(), "");
            Press(frame, kNext);
        },
        [&] { Press(frame, kFinish); },
    });
    int result = RunWizard(m_installer, nullptr, std::move(m_pages), [&](HWND f) {
        if (f)
            frame = f;
    });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
    EXPECT_TRUE(runner.Done());
}

} // namespace
