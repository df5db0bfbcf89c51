// The small dialogs of an interactive run and the frame's template, as the program shows them.
#include "resources/resource.h"
#include "wizard/CancelConfirmDialog.h"
#include "wizard/CompletionDialog.h"

#include "FrameRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One expected control, with place and size in dialog units. Controls without an id of their own
// carry -1.
struct ControlLayout {
    int nId;
    const wchar_t* szClass;
    const wchar_t* szText; // null: neither text nor size compared (pictures, icons and etched lines size themselves)
    int x, y, cx, cy;
};

// One expected dialog. The size is that of the client area in dialog units, and the controls stand
// in the order of the dialog's child windows, because the test walks both side by side.
struct DialogLayout {
    UINT nTemplate;
    const wchar_t* szCaption;
    int cx, cy;
    std::vector<ControlLayout> controls;
};

// Does nothing but accept the default focus at WM_INITDIALOG, so that the texts and places read
// are those of the template and not of the program's own dialog code.
INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Makes each dialog from its template alone and compares caption, client size, font and then
// control after control with the table. A control added, dropped or moved in the order needs the
// same change in the table.
TEST(WizardDialogLayoutTest, TemplatesHoldTheirTextsAndPlaces)
{
    const std::vector<DialogLayout> dialogs = {
        {IDD_WIZARD,
         L"Wizard",
         392,
         222,
         {
             {IDC_SIDE_PICTURE, L"Static", nullptr, 0, 1, 101, 195},
             {-1, L"Static", nullptr, 5, 208, 92, 1},
             {-1, L"Static", L"Morvalen", 30, 205, 41, 8},
             {IDC_WIZARD_BACK, L"Button", L"< &Назад", 152, 201, 50, 14},
             {IDC_WIZARD_NEXT, L"Button", L" &Далее >", 202, 201, 50, 14},
             {IDCANCEL, L"Button", L"Отмена", 258, 201, 50, 14},
             {IDC_WIZARD_FINISH, L"Button", L"&Готово", 338, 201, 50, 14},
             {IDC_PAGE_PLACEHOLDER, L"Static", L"", 100, 0, 291, 196},
         }},
        {IDD_ABOUT,
         L"О программе установки",
         202,
         82,
         {
             {-1, L"Static", nullptr, 7, 7, 20, 20},
             {-1, L"Static", L"Morvalen. Программа установки.", 43, 10, 152, 9},
             {-1, L"Static", L"Версия ", 77, 20, 32, 8},
             {IDC_ABOUT_VERSION, L"Static", L"????", 110, 20, 67, 8},
             {-1, L"Static", L"© Morvalen. Все права защищены.", 43, 36, 152, 9},
             {-1, L"Static", nullptr, 43, 52, 152, 1},
             {IDOK, L"Button", L"OK", 79, 61, 50, 14},
         }},
        {IDD_CANCEL_CONFIRM,
         L"Установка",
         177,
         86,
         {
             {IDCANCEL, L"Button", L"&Продолжить", 27, 65, 50, 14},
             {IDOK, L"Button", L"Выход", 106, 65, 50, 14},
             {-1, L"Static", L"Если Вы выйдете сейчас, программа не будет установлена.", 18, 7, 152, 17},
             {-1, L"Static", L"Для продолжения установки нажмите \"Продолжить\". Для выхода нажмите \"Выход\".", 18, 28,
              152, 23},
         }},
        {IDD_COMPLETION,
         L"Установка",
         204,
         106,
         {
             {IDOK, L"Button", L"OK", 76, 85, 50, 14},
             {IDC_COMPLETION_MESSAGE, L"Static", L"Установка программы успешно завершена!", 45, 14, 147, 35},
             {IDC_COMPLETION_README, L"Button", L"Показать \"readme.txt\"", 102, 61, 90, 10},
             {-1, L"Static", nullptr, 7, 54, 185, 1},
             {-1, L"Static", nullptr, 7, 7, 21, 20},
         }},
        {IDD_RIGHTS_PROGRESS,
         L"Назначение атрибутов безопасности на папку установки",
         256,
         41,
         {
             {IDC_RIGHTS_PROGRESS_ITEM, L"Static", L".", 7, 13, 242, 8},
         }},
    };
    for (const DialogLayout& d : dialogs) {
        // A modeless dialog is complete when the call returns, so it can be measured without a
        // message loop.
        HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(d.nTemplate), nullptr, QuietProc,
                                         0);
        ASSERT_TRUE(dialog) << d.nTemplate;
        EXPECT_EQ(TextOf(dialog), d.szCaption) << d.nTemplate;
        RECT client = {};
        GetClientRect(dialog, &client);
        // MapDialogRect goes by the dialog's own font: at base units of 6 by 13 pixels, 392 by 222
        // units come to 588 by 361 pixels.
        EXPECT_TRUE(SameRect(client, DialogUnits(dialog, 0, 0, d.cx, d.cy))) << d.nTemplate << ": " << Describe(client);
        // "MS Sans Serif" 8 on every one of them
        LOGFONTW font = {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Sans Serif") << d.nTemplate;
        HWND control = GetWindow(dialog, GW_CHILD);
        // The child windows advance with the table index; after the last entry the handle should
        // be null, which the check behind the loop uses to find surplus controls.
        for (size_t i = 0; i < d.controls.size(); ++i, control = GetWindow(control, GW_HWNDNEXT)) {
            const ControlLayout& c = d.controls[i];
            ASSERT_TRUE(control) << d.nTemplate << ": control " << i << " missing";
            // An id kept in 16 bits comes back as 65535 for -1; the cast to short turns that into
            // -1 again and leaves small positive ids alone.
            EXPECT_EQ(static_cast<int>(static_cast<short>(GetDlgCtrlID(control))), c.nId) << d.nTemplate << " " << i;
            EXPECT_EQ(ClassOf(control), c.szClass) << d.nTemplate << " " << i;
            if (c.szText) {
                EXPECT_EQ(TextOf(control), c.szText) << d.nTemplate << " " << i;
            }
            RECT place = {};
            GetWindowRect(control, &place);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
            // the dialog manager maps place and size each on its own
            RECT origin = DialogUnits(dialog, c.x, c.y, 0, 0);
            RECT size = DialogUnits(dialog, 0, 0, c.cx, c.cy);
            // At 13 pixels to 8 units, y 201 maps to 327 and height 14 to 23, so the bottom is
            // 350; mapping the sum 215 at once would give 349.
            RECT expected = {origin.left, origin.top, origin.left + size.right, origin.top + size.bottom};
            if (c.szText) {
                EXPECT_TRUE(SameRect(place, expected))
                    << d.nTemplate << " " << i << ": " << Describe(place) << " / " << Describe(expected);
            } else {
                EXPECT_EQ(place.left, expected.left) << d.nTemplate << " " << i;
                EXPECT_EQ(place.top, expected.top) << d.nTemplate << " " << i;
            }
        }
        EXPECT_EQ(control, nullptr) << d.nTemplate << ": more controls than expected";
        DestroyWindow(dialog);
    }
}

TEST(WizardDialogLayoutTest, TheMakersNameIsGreyedAndPicturesAreBitmaps)
{
    HWND frame = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_WIZARD), nullptr, QuietProc, 0);
    ASSERT_TRUE(frame);
    // Two children carry the id -1, so the name is reached by order: the first child, then two
    // further, as in the layout table.
    HWND maker = GetWindow(GetWindow(GetWindow(frame, GW_CHILD), GW_HWNDNEXT), GW_HWNDNEXT);
    EXPECT_EQ(TextOf(maker), L"Morvalen");
    EXPECT_FALSE(IsWindowEnabled(maker));
    auto picture = reinterpret_cast<HBITMAP>(
        SendDlgItemMessageW(frame, IDC_SIDE_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP bitmap = {};
    ASSERT_TRUE(picture && GetObjectW(picture, sizeof bitmap, &bitmap));
    EXPECT_EQ(bitmap.bmWidth, 148);
    EXPECT_EQ(bitmap.bmHeight, 315);
    EXPECT_EQ(GetWindowLongW(GetDlgItem(frame, IDC_WIZARD_NEXT), GWL_STYLE) & BS_DEFPUSHBUTTON, BS_DEFPUSHBUTTON);
    DestroyWindow(frame);
    // the last page's picture has the same size
    auto finish = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_FINISH_PICTURE), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_TRUE(finish && GetObjectW(finish, sizeof bitmap, &bitmap));
    EXPECT_EQ(bitmap.bmWidth, 148);
    EXPECT_EQ(bitmap.bmHeight, 315);
    // Loaded without LR_SHARED, so it is the test's to delete; the icon below is shared and must
    // be left to the system.
    DeleteObject(finish);
    EXPECT_TRUE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_COMPLETION), IMAGE_ICON, 0, 0, LR_SHARED));
}

// With no frame to leave out, finds whichever dialog the thread has open.
HWND OpenDialog() { return OtherDialog(nullptr); }

// Runs the dialog once per case, first checking and setting the tick, then ending it. The answer
// is true only for OK with the tick still set; closing the dialog declines the offer.
TEST(CompletionDialogTest, TheReadmeOfferIsTickedWhenThereIsAReadme)
{
    struct {
        const char* name;
        bool readme;
        bool untick;
        int press; // IDOK, or 0 to close the dialog
        bool shown;
        bool result;
    } const cases[] = {
        {"OK with the offer ticked", true, false, IDOK, true, true},
        {"OK with the offer unticked", true, true, IDOK, true, false},
        {"OK without a readme", false, false, IDOK, false, false},
        {"closed with the offer ticked", true, false, 0, true, false},
    };
    for (const auto& c : cases) {
        // Must exist before the modal call, whose message loop delivers the timer ticks that play
        // the steps. One runner per round, because the tick handler finds the runner through a
        // single global pointer.
        FrameRunner runner({
            [&] {
                HWND dialog = OpenDialog();
                ASSERT_TRUE(dialog) << c.name;
                EXPECT_EQ(IsShown(dialog, IDC_COMPLETION_README), c.shown) << c.name;
                // Without a readme the box is hidden and must be unticked as well.
                EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_COMPLETION_README) == BST_CHECKED, c.readme) << c.name;
                // the message in the dialog's font, bolder and half as high again
                LOGFONTW dialogFont = {}, message = {};
                GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof dialogFont,
                           &dialogFont);
                GetObjectW(
                    reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, IDC_COMPLETION_MESSAGE, WM_GETFONT, 0, 0)),
                    sizeof message, &message);
                EXPECT_EQ(message.lfWeight, 1000) << c.name;
                // Heights may be negative, so only their size counts. The division comes last and
                // drops the fraction: 11 gives 33 / 2 = 16.
                EXPECT_EQ(std::abs(message.lfHeight), std::abs(dialogFont.lfHeight) * 3 / 2) << c.name;
                if (c.untick)
                    CheckDlgButton(dialog, IDC_COMPLETION_README, BST_UNCHECKED);
            },
            [&] {
                HWND dialog = OpenDialog();
                ASSERT_TRUE(dialog) << c.name;
                // Both ways are posted, so the step returns before the dialog starts to end.
                if (c.press)
                    Press(dialog, c.press);
                else
                    PostMessageW(dialog, WM_CLOSE, 0, 0);
            },
        });
        // Blocks until the dialog ends, so the steps above run inside this call.
        EXPECT_EQ(ShowCompletion(nullptr, c.readme), c.result) << c.name;
        EXPECT_TRUE(runner.Done()) << c.name;
        // A dialog that ignored the press would be closed by the runner after its idle ticks, and
        // is caught here.
        EXPECT_FALSE(runner.ClosedByForce()) << c.name;
    }
}

TEST(CancelConfirmDialogTest, OnlyExitLeaves)
{
    // Exit carries IDOK and continue IDCANCEL, so closing the dialog counts as continuing.
    struct {
        const char* name;
        int press; // a button, or 0 to close the dialog
        int result;
    } const cases[] = {
        {"Выход", IDOK, IDOK},
        {"Продолжить", IDCANCEL, IDCANCEL},
        {"the close box", 0, IDCANCEL},
    };
    for (const auto& c : cases) {
        FrameRunner runner({
            [&] {
                HWND dialog = OpenDialog();
                ASSERT_TRUE(dialog) << c.name;
                if (c.press)
                    Press(dialog, c.press);
                else
                    PostMessageW(dialog, WM_CLOSE, 0, 0);
            },
        });
        EXPECT_EQ(ConfirmCancel(nullptr), c.result) << c.name;
        EXPECT_FALSE(runner.ClosedByForce()) << c.name;
    }
}

} // namespace
