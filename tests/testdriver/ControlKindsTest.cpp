#include "testdriver/ControlKinds.h"
#include "testdriver/PictureFiles.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace testdriver {
namespace {

TEST(ControlKinds, NamesControlsAsTheUserSeesThem)
{
    struct {
        const wchar_t* windowClass;
        LONG style;
        bool password;
        const char* kind;
        bool holdsControls;
    } const cases[] = {
        {L"Button", BS_PUSHBUTTON, false, "button", false},
        {L"BUTTON", BS_DEFPUSHBUTTON, false, "button", false},
        {L"Button", BS_AUTOCHECKBOX, false, "check", false},
        {L"Button", BS_AUTO3STATE, false, "check", false},
        {L"Button", BS_AUTORADIOBUTTON, false, "radio", false},
        {L"Button", BS_GROUPBOX, false, "group", false},
        {L"Static", SS_LEFT, false, "static", false},
        {L"Static", SS_CENTER | SS_NOPREFIX, false, "static", false},
        {L"Static", SS_ICON, false, "picture", false},
        {L"Static", SS_BITMAP, false, "picture", false},
        {L"Static", SS_ETCHEDFRAME, false, "", false},
        {L"Static", SS_ETCHEDHORZ, false, "", false},
        {L"Edit", ES_AUTOHSCROLL, false, "edit", false},
        {L"Edit", ES_PASSWORD, true, "password", false},
        {L"RichEdit20A", 0, false, "richedit", false},
        {L"RICHEDIT50W", 0, false, "richedit", false},
        {L"SysListView32", LVS_REPORT, false, "listview", false},
        {L"SysTreeView32", 0, false, "treeview", false},
        {L"ComboBox", CBS_DROPDOWNLIST, false, "combobox", false},
        {L"ListBox", 0, false, "listbox", false},
        {L"#32770", WS_CHILD, false, "", true},
        {L"DriveList", 0, false, "DriveList", true},
        {L"odd \"class\"", 0, false, "odd__class_", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ControlKind(c.windowClass, c.style | WS_CHILD | WS_VISIBLE, c.password), c.kind);
        EXPECT_EQ(HoldsControls(c.windowClass), c.holdsControls);
    }
}

TEST(PictureFiles, NamesEachPictureByBoxAndCaption)
{
    struct {
        int number;
        const char* caption;
        const char* name;
    } const cases[] = {
        {1, "Мастер", "01-Мастер.bmp"},
        {12, "Анкета: итог", "12-Анкета_ итог.bmp"},
        {3, "a/b\\c|d?e*f<g>h\"i", "03-a_b_c_d_e_f_g_h_i.bmp"},
        {4, "line\nbreak\t", "04-line_break_.bmp"},
        {5, "", "05-box.bmp"},
        {6, "trailing. . ", "06-trailing.bmp"},
        {123, "x", "123-x.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureFileName(c.number, c.caption), c.name) << c.caption;
    // A long caption is cut, never inside a UTF-8 character.
    std::string longCaption;
    for (int i = 0; i < 60; ++i)
        longCaption += "Ж";
    const std::string name = PictureFileName(1, longCaption);
    EXPECT_LE(name.size(), 3 + 80 + 4u);
    EXPECT_EQ((name.size() - 3 - 4) % 2, 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".bmp");
}

TEST(PictureFiles, WritesA24BitBmp)
{
    const int width = 3, height = 2;
    ASSERT_EQ(BmpRowBytes(width), 12u);
    EXPECT_EQ(BmpRowBytes(4), 12u);
    EXPECT_EQ(BmpRowBytes(1), 4u);
    std::vector<unsigned char> pixels(BmpRowBytes(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i);
    const std::vector<unsigned char> file = BmpFile(width, height, pixels);
    ASSERT_EQ(file.size(), 54u + pixels.size());
    auto u32 = [&](size_t at) {
        return static_cast<unsigned long>(file[at] | file[at + 1] << 8 | file[at + 2] << 16) |
               static_cast<unsigned long>(file[at + 3]) << 24;
    };
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(2), file.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(file[26] | file[27] << 8, 1);
    EXPECT_EQ(file[28] | file[29] << 8, 24);
    EXPECT_EQ(u32(30), 0u); // BI_RGB
    EXPECT_EQ(u32(34), pixels.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + 54));
    EXPECT_TRUE(BmpFile(width, height, std::vector<unsigned char>(pixels.size() - 1)).empty());
    EXPECT_TRUE(BmpFile(0, height, {}).empty());
}

} // namespace
} // namespace testdriver
