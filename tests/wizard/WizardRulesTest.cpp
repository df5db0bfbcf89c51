// The frame's rules without a window: a page's [Wizard Pages] line, where Next goes over skipped
// pages, the buttons for a set of flags and the About box's version text.
#include "engine/Installer.h"
#include "script/InfFile.h"
#include "wizard/AboutDialog.h"
#include "wizard/FrameButtons.h"
#include "wizard/PageNavigation.h"
#include "wizard/PageSettingsRule.h"

#include "e2esupport/TestArguments.h"
#include "e2esupport/WindowsPath.h"

#include "FakePage.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cabinet with side.bmp that the build makes for these tests.
std::string PictureCabinet()
{
    // A missing argument becomes an empty string instead of a failure here, so the test that needs
    // the cabinet can stop with its own message about --picturecab.
    std::optional<std::string> path = e2e::FindTestArgument("picturecab");
    return path ? e2e::ToWindowsPath(*path) : std::string();
}

TEST(PageSettingsRuleTest, TheLineChoosesPictureAndSkipFlag)
{
    // In each row at most one of id and file is set: 141 or 133 goes with an empty file, and a
    // file goes with id 0. Id 0 with an empty file means no picture at all. Only shown 0 sets
    // skip; 1, 7 and -1 all leave the page visible.
    struct {
        const char* name;
        bool line;
        const char* picture;
        const char* cabinet;
        int shown;
        UINT id;
        const char* file;
        const char* fromCabinet;
        bool skip;
    } const cases[] = {
        {"no line", false, "", "", 1, 141, "", "", false},
        {"empty line", true, "", "", 1, 141, "", "", false},
        {".1", true, ".1", "", 1, 141, "", "", false},
        {".2", true, ".2", "", 1, 133, "", "", false},
        {".3 is no picture", true, ".3", "", 1, 0, "", "", false},
        {".0 is no picture", true, ".0", "", 1, 0, "", "", false},
        {"a point alone", true, ".", "", 1, 0, "", "", false},
        {".2 ignores a cabinet", true, ".2", "pics.cab", 1, 133, "", "", false},
        {"a file as written", true, "C:\\pics\\side.bmp", "", 1, 0, "C:\\pics\\side.bmp", "", false},
        {"a file of a cabinet", true, "side.bmp", "pics.cab", 1, 0, "side.bmp", "pics.cab", false},
        {"a cabinet member leaving the folder", true, "..\\side.bmp", "pics.cab", 1, 0, "", "", false},
        {"a cabinet member with a folder", true, "pics\\side.bmp", "pics.cab", 1, 0, "", "", false},
        {"hidden, picture kept", true, "", "", 0, 141, "", "", true},
        {"hidden with .2", true, ".2", "", 0, 133, "", "", true},
        {"any other number shows it", true, "", "", 7, 141, "", "", false},
        {"a negative number shows it", true, "", "", -1, 141, "", "", false},
    };
    for (const auto& c : cases) {
        PageSettingsLine line;
        line.strPicture = c.picture;
        line.strCabinet = c.cabinet;
        line.nShown = c.shown;
        // A null pointer stands for a page that has no line. It must give the same result as a
        // line with empty fields: picture 141 and not skipped.
        PageSettings s = ResolvePageSettings(c.line ? &line : nullptr);
        EXPECT_EQ(s.nPictureId, c.id) << c.name;
        EXPECT_EQ(s.strPictureFile, c.file) << c.name;
        EXPECT_EQ(s.strCabinet, c.fromCabinet) << c.name;
        EXPECT_EQ(s.bSkip, c.skip) << c.name;
    }
}

TEST(PageSettingsRuleTest, PicturesDifferByResourceOrByFileNameWithCase)
{
    // Two pictures are the same only if both the id and the file name agree. The names are
    // compared with case, so "a.bmp" and "A.bmp" count as different even where the file system
    // would open one file for both.
    struct {
        UINT id1;
        const char* file1;
        UINT id2;
        const char* file2;
        bool same;
    } const cases[] = {
        {141, "", 141, "", true},       {141, "", 133, "", false},       {0, "", 0, "", true},
        {0, "a.bmp", 0, "a.bmp", true}, {0, "a.bmp", 0, "A.bmp", false}, {0, "a.bmp", 0, "", false},
        {141, "", 0, "", false},        {0, "a.bmp", 141, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSamePicture(c.id1, c.file1, c.id2, c.file2), c.same)
            << c.id1 << " \"" << c.file1 << "\" / " << c.id2 << " \"" << c.file2 << "\"";
}

TEST(FrameButtonsTest, FlagsGiveTheButtons)
{
    // With no flags at all, Next is still shown but disabled, and it stays the default button. It
    // gives up its place and the default only when Finish is asked for without Next: Finish alone
    // gives 12325, while Next with Finish keeps 12324.
    struct {
        DWORD flags;
        bool back, next, nextShown, finish;
        int defaultId;
    } const cases[] = {
        {0, false, false, true, false, 12324},
        {kWizardBack, true, false, true, false, 12324},
        {kWizardNext, false, true, true, false, 12324},
        {kWizardBack | kWizardNext, true, true, true, false, 12324},
        // Finish takes Next's place and Enter
        {kWizardFinish, false, false, false, true, 12325},
        {kWizardBack | kWizardFinish, true, false, false, true, 12325},
        // a page that asks for both gets both
        {kWizardNext | kWizardFinish, false, true, true, true, 12324},
    };
    for (const auto& c : cases) {
        FrameButtonStates s = FrameButtonsFor(c.flags);
        EXPECT_EQ(s.bBackEnabled, c.back) << c.flags;
        EXPECT_EQ(s.bNextEnabled, c.next) << c.flags;
        EXPECT_EQ(s.bNextShown, c.nextShown) << c.flags;
        EXPECT_EQ(s.bFinishShown, c.finish) << c.flags;
        EXPECT_EQ(s.nDefaultId, c.defaultId) << c.flags;
    }
}

TEST(AboutVersionTest, MajorMinorAndTheFourthPart)
{
    // MAKELONG takes the low word first, so MAKELONG(20, 2) holds 2 in the high word and 20 in the
    // low one, which gives "2.20". The last number is the low word of the second argument, here
    // 15.
    EXPECT_EQ(AboutVersionText(MAKELONG(20, 2), MAKELONG(15, 0)), "2.20.15");
    EXPECT_EQ(AboutVersionText(MAKELONG(9, 2), MAKELONG(749, 0)), "2.9.749");
    // The largest words must print as 65535, so the parts have to be treated as unsigned; a signed
    // 16-bit reading would give -1.
    EXPECT_EQ(AboutVersionText(MAKELONG(65535, 65535), MAKELONG(65535, 65535)), "65535.65535.65535");
    // The 7 lies in the high word of the second argument, which is the third part of the version.
    // The text leaves that part out, so all that is printed is zeros.
    EXPECT_EQ(AboutVersionText(0, MAKELONG(0, 7)), "0.0.0");
}

// Pages 1..n with template ids 101, 102, ...
class NavigationTest : public ::testing::Test {
protected:
    FakePage& Add()
    {
        // The id comes from the size before the page is added, so the first page gets 101 and the
        // fourth 104. The pages are held by pointer, so references handed out earlier stay valid
        // when the vector grows.
        m_pages.push_back(std::make_unique<FakePage>(m_installer, 101 + static_cast<UINT>(m_pages.size())));
        return *m_pages.back();
    }
    void AddPages(int n)
    {
        for (int i = 0; i < n; ++i)
            Add();
    }
    // Numbers start at 1, so Page(2) is the page with id 102. A number outside the list makes at()
    // throw instead of reading past the end.
    FakePage& Page(int number) { return *m_pages.at(static_cast<size_t>(number - 1)); }
    std::vector<WizardPage*> List() const
    {
        // The list is built anew on each call and only borrows the pages, which stay owned by
        // m_pages.
        std::vector<WizardPage*> list;
        for (const auto& p : m_pages)
            list.push_back(p.get());
        return list;
    }
    // The template id of where Next goes from page `from` with `result`; 0 for none.
    int Target(int from, int result)
    {
        WizardPage* page = ResolveNextTarget(List(), Page(from), result);
        return page ? static_cast<int>(page->TemplateId()) : 0;
    }
    std::vector<int> Passed(int from, int to)
    {
        // Neither end is part of the result: with five plain pages, going from page 1 to page 4
        // gives 102 and 103.
        std::vector<int> ids;
        for (WizardPage* page : PagesPassedOver(List(), Page(from), Page(to)))
            ids.push_back(static_cast<int>(page->TemplateId()));
        return ids;
    }

    // Declared before the pages because they are constructed with it; members are destroyed in
    // reverse order, so it outlives them.
    Installer m_installer;
    std::vector<std::unique_ptr<FakePage>> m_pages;
};

TEST_F(NavigationTest, ResultsNameTheFollowingPageAPageByIdOrNone)
{
    AddPages(4);
    EXPECT_EQ(Target(1, kFollowingPage), 102);
    EXPECT_EQ(Target(1, kStayOnPage), 0);
    EXPECT_EQ(Target(1, 104), 104);
    EXPECT_EQ(Target(3, 101), 101); // backwards too
    EXPECT_EQ(Target(1, 999), 0);   // no page has it
    EXPECT_EQ(Target(4, kFollowingPage), 0);
}

TEST_F(NavigationTest, SkippedPagesPassTheJumpOnWithTheirOwnNextPage)
{
    AddPages(5);
    Page(2).SetSkipped(true);
    EXPECT_EQ(Target(1, kFollowingPage), 103);
    Page(3).SetSkipped(true);
    // The jump is passed on twice: 102 is skipped and hands over to 103, which is skipped too and
    // hands over to 104.
    EXPECT_EQ(Target(1, kFollowingPage), 104);
    // a skipped page that names its successor
    Page(2).m_nFollowing = 105;
    EXPECT_EQ(Target(1, kFollowingPage), 105);
    // a jump straight onto a skipped page goes on from it
    EXPECT_EQ(Target(1, 103), 104);
    // a skipped page that stays passes nowhere
    Page(2).m_nFollowing = kStayOnPage;
    // Page 104 could be shown, but the chain ends at page 2, because a skipped page's own answer
    // decides and the search does not look past it.
    EXPECT_EQ(Target(1, kFollowingPage), 0);
    // a skipped last page: nothing follows
    Page(5).SetSkipped(true);
    EXPECT_EQ(Target(4, kFollowingPage), 0);
}

TEST_F(NavigationTest, ARingOfSkippedPagesEndsInNoTarget)
{
    AddPages(4);
    Page(2).SetSkipped(true);
    Page(3).SetSkipped(true);
    Page(2).m_nFollowing = 103;
    Page(3).m_nFollowing = 102;
    // Page 102 sends the jump to 103 and 103 sends it back, and neither can be shown. The search
    // has to notice this and give up, otherwise Next would hang. The second check enters the same
    // ring at its other page.
    EXPECT_EQ(Target(1, kFollowingPage), 0);
    EXPECT_EQ(Target(1, 103), 0);
}

TEST_F(NavigationTest, TheWalkPassesTheListUntilTheTarget)
{
    AddPages(5);
    EXPECT_EQ(Passed(1, 2), std::vector<int>{});
    EXPECT_EQ(Passed(1, 4), (std::vector<int>{102, 103}));
    // each next page of the walk comes from the passed page's own GetNextPageId
    Page(2).m_nFollowing = 104;
    // Page 2 names 104 as its successor, so 103 is not part of the walk although it stands between
    // the two in the list.
    EXPECT_EQ(Passed(1, 5), (std::vector<int>{102, 104}));
    // a page that stays ends the walk
    Page(2).m_nFollowing = kStayOnPage;
    EXPECT_EQ(Passed(1, 5), std::vector<int>{102});
    // pages that send the walk round never make it endless
    Page(2).m_nFollowing = 103;
    Page(3).m_nFollowing = 102;
    // Only the length is checked, against the number of pages. Which ids a circular walk reports
    // is left open.
    EXPECT_LE(Passed(1, 5).size(), 5u);
}

TEST_F(NavigationTest, LastPageIsTheOneNothingFollows)
{
    AddPages(3);
    EXPECT_FALSE(IsLastPage(List(), Page(1)));
    EXPECT_TRUE(IsLastPage(List(), Page(3)));
    Page(3).SetSkipped(true);
    // Page 3 is still in the list, but it is skipped and has nothing after it. Page 2 therefore
    // has no target left and counts as the last page.
    EXPECT_TRUE(IsLastPage(List(), Page(2)));
    // a page whose own next page is named elsewhere
    Page(1).m_nFollowing = 103;
    // Page 1 jumps over page 2 straight to 103, which is skipped and leads nowhere. The visible
    // page 2 does not matter, because page 1 would not go there.
    EXPECT_TRUE(IsLastPage(List(), Page(1)));
    Page(1).m_nFollowing = kStayOnPage;
    EXPECT_TRUE(IsLastPage(List(), Page(1)));
}

// LoadPageSettings on a real script.
class PageSettingsTest : public ::testing::Test {
protected:
    // Opens "setup.inf" with `body` below [Version].
    void OpenScript(const std::string& body)
    {
        std::string path = m_dist.WriteAnsi("setup.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n" + body);
        // The scripts name their cabinets without a folder, and those cabinets are put here beside
        // setup.inf.
        m_installer.m_strSourcePath = m_dist.Path();
        // A fatal failure inside this helper ends only the helper; the test that called it runs
        // on.
        ASSERT_TRUE(m_script.OpenScript(path.c_str()));
    }

    ScratchFolder m_dist;
    Installer m_installer;
    InfFile m_script;
};

TEST_F(PageSettingsTest, TheLineOfThePageNameIsRead)
{
    // The fields of a line are the picture, its cabinet and the shown number. License leaves the
    // first two empty and gives 0, so it keeps picture 141 but is skipped.
    OpenScript("[Wizard Pages]\r\nWelcome=.3,,1\r\nLicense=,,0\r\nUserInfo=\"C:\\pics\\side.bmp\"\r\n");
    FakePage welcome(m_installer, 123, "Welcome");
    FakePage license(m_installer, 129, "License");
    FakePage user(m_installer, 126, "UserInfo");
    FakePage other(m_installer, 130, "Finish");
    FakePage nameless(m_installer, 131);
    for (FakePage* page : {&welcome, &license, &user, &other, &nameless}) {
        // what an earlier reading left is reset
        page->SetPicture(0, "old.bmp");
        page->SetSkipped(true);
        page->LoadPageSettings(m_script);
    }
    EXPECT_EQ(welcome.PictureId(), 0u);
    EXPECT_EQ(welcome.PictureFile(), "");
    EXPECT_FALSE(welcome.IsSkipped());
    EXPECT_EQ(license.PictureId(), 141u);
    EXPECT_TRUE(license.IsSkipped());
    EXPECT_EQ(user.PictureId(), 0u);
    EXPECT_EQ(user.PictureFile(), "C:\\pics\\side.bmp");
    for (FakePage* page : {&other, &nameless}) {
        EXPECT_EQ(page->PictureId(), 141u) << page->TemplateId();
        EXPECT_EQ(page->PictureFile(), "") << page->TemplateId();
        EXPECT_FALSE(page->IsSkipped()) << page->TemplateId();
    }
}

TEST_F(PageSettingsTest, WithoutTheSectionThePagesKeepTheirDefaults)
{
    // The line has the right page name but stands in another section. If it were read, the page
    // would get picture 133 and be skipped.
    OpenScript("[Settings]\r\nWelcome=.2,,0\r\n");
    FakePage welcome(m_installer, 123, "Welcome");
    welcome.LoadPageSettings(m_script);
    EXPECT_EQ(welcome.PictureId(), 141u);
    EXPECT_FALSE(welcome.IsSkipped());
}

TEST_F(PageSettingsTest, APictureOfACabinetComesOutIntoTheRunsTemporaryFolder)
{
    const std::string cabinet = PictureCabinet();
    ASSERT_FALSE(cabinet.empty()) << "no --picturecab=<cabinet> given";
    // The copy gets the name that the script lines use. No nocab.cab is created, which makes the
    // Finish line the case of an absent cabinet.
    ASSERT_TRUE(CopyFileA(cabinet.c_str(), m_dist.File("pics.cab").c_str(), FALSE));
    OpenScript("[Wizard Pages]\r\nLicense=side.bmp,pics.cab\r\nUserInfo=absent.bmp,pics.cab\r\n"
               "Finish=side.bmp,nocab.cab\r\nWelcome=..\\side.bmp,pics.cab\r\n");
    FakePage license(m_installer, 129, "License");
    FakePage user(m_installer, 126, "UserInfo");
    FakePage finish(m_installer, 130, "Finish");
    FakePage welcome(m_installer, 123, "Welcome");
    for (FakePage* page : {&license, &user, &finish, &welcome})
        page->LoadPageSettings(m_script);
    const std::string extracted = m_installer.m_workFolder.Path() + "\\side.bmp";
    EXPECT_EQ(license.PictureId(), 0u);
    EXPECT_EQ(license.PictureFile(), extracted);
    // A bitmap file begins with the letters BM, so this shows that real content was unpacked and
    // not just an empty file created.
    EXPECT_EQ(ReadFileBytes(extracted).substr(0, 2), "BM");
    // not in the cabinet, no cabinet at all, a name that would leave the folder: no picture
    for (FakePage* page : {&user, &finish, &welcome}) {
        EXPECT_EQ(page->PictureId(), 0u) << page->PageName();
        EXPECT_EQ(page->PictureFile(), "") << page->PageName();
    }
    // This is where the file would have landed had the "..\" in the Welcome line been followed:
    // beside the work folder and not in it.
    EXPECT_FALSE(FileExists(m_installer.m_workFolder.Path() + "\\..\\side.bmp"));
}

} // namespace
