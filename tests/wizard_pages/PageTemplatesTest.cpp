// The page templates as compiled into the program: size, font, and every control with its id,
// class, text, place and style.
#include "resources/resource.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

// One control as stored in the template, before any window exists.
struct Control {
    int nId;
    std::wstring strClass; // a window class, or "#<ordinal>" for the predefined ones
    std::wstring strText;  // or "#<ordinal>" for a resource
    // These are dialog units, which scale with the dialog's font, not pixels.
    short x, y, cx, cy;
    DWORD dwStyle;
};

// A template counts as invalid until it has been read to the end within its bounds, so a missing
// resource and a damaged one look the same to the tests.
struct Template {
    bool bValid = false;
    DWORD dwStyle = 0;
    short cx = 0, cy = 0;
    WORD nPointSize = 0;
    std::wstring strFont;
    std::vector<Control> controls;
};

// Reads a DIALOGEX template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX entries).
class TemplateReader {
public:
    // The reader borrows the bytes and copies what it keeps. LoadTemplate passes resource memory,
    // which stays mapped as long as the module is loaded.
    TemplateReader(const BYTE* data, size_t size) : m_pData(data), m_nSize(size) {}

    // Every field is read in stored order, and each read moves m_nAt. Reads whose result is
    // dropped are therefore still needed: leaving one out would shift everything after it.
    Template Read()
    {
        Template t;
        // An extended template opens with version 1 and the signature 0xFFFF. The || evaluates
        // left to right, so the two words are taken in that order. An older DLGTEMPLATE starts
        // with its style instead and is returned as invalid.
        if (Word() != 1 || Word() != 0xFFFF)
            return t;
        Dword(); // help id
        Dword(); // extended style
        t.dwStyle = Dword();
        const WORD count = Word();
        // The page's own x and y are passed over; only its size is kept.
        Short();
        Short();
        t.cx = Short();
        t.cy = Short();
        NameOrOrdinal(); // menu
        NameOrOrdinal(); // class
        NameOrOrdinal(); // caption
        // The font fields are present only when this style bit is set. Reading them regardless
        // would take the first control's bytes for a font.
        if (t.dwStyle & DS_SETFONT) {
            t.nPointSize = Word();
            Word(); // weight
            Byte(); // italic
            Byte(); // character set
            // A font name is stored as a plain null-terminated string, so the reader for names
            // serves here too.
            t.strFont = NameOrOrdinal();
        }
        // Checking m_bOk stops the loop at the first read past the end, so a damaged count cannot
        // add thousands of zeroed controls.
        for (WORD i = 0; i < count && m_bOk; ++i) {
            // Each control starts on a 4-byte boundary counted from the start of the template,
            // while the texts before it may end on any even offset.
            Align();
            Control c;
            // The extended form puts help id and extended style before the style and stores the id
            // in 32 bits. The older form differs in both, so this order cannot be shared with it.
            Dword(); // help id
            Dword(); // extended style
            c.dwStyle = Dword();
            c.x = Short();
            c.y = Short();
            c.cx = Short();
            c.cy = Short();
            c.nId = static_cast<int>(Dword());
            c.strClass = NameOrOrdinal();
            c.strText = NameOrOrdinal();
            // Creation data is counted in bytes, without the count itself. The tests do not need
            // it, so it is skipped.
            const WORD extra = Word();
            m_nAt += extra;
            t.controls.push_back(c);
        }
        // Skipping creation data moves m_nAt without a bounds check, so the last control could
        // carry it past the end with m_bOk still true. The comparison covers that case.
        t.bValid = m_bOk && m_nAt <= m_nSize;
        return t;
    }

private:
    // Once a read does not fit, m_bOk stays false for good, and every later read gives 0 without
    // moving. Read can therefore run through its fields and look at the outcome once, at the end.
    bool Has(size_t n)
    {
        if (m_nAt + n > m_nSize)
            m_bOk = false;
        return m_bOk;
    }
    BYTE Byte() { return Has(1) ? m_pData[m_nAt++] : 0; }
    WORD Word()
    {
        if (!Has(2))
            return 0;
        // The word is built from single bytes, low byte first, so the data needs no alignment:
        // 0x34 followed by 0x12 gives 0x1234.
        WORD w = static_cast<WORD>(m_pData[m_nAt] | (m_pData[m_nAt + 1] << 8));
        m_nAt += 2;
        return w;
    }
    short Short() { return static_cast<short>(Word()); }
    DWORD Dword()
    {
        // The low half is read in a statement of its own because C++ does not fix the order in
        // which the two sides of | are evaluated. With both calls in one expression the halves
        // could be swapped.
        DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    // Rounds up to the next multiple of 4: 30 becomes 32, and 32 stays 32.
    void Align() { m_nAt = (m_nAt + 3) & ~static_cast<size_t>(3); }
    // A first word of 0xFFFF announces a number in the next word, so 0xFFFF, 128 becomes "#128".
    // Otherwise that word is already the first character, or a lone 0 for an empty text, which is
    // why the loop starts from it instead of reading anew.
    std::wstring NameOrOrdinal()
    {
        WORD first = Word();
        if (first == 0xFFFF)
            return L"#" + std::to_wstring(Word());
        std::wstring text;
        for (WORD c = first; c != 0 && m_bOk; c = Word())
            text += static_cast<wchar_t>(c);
        return text;
    }

    const BYTE* m_pData;
    size_t m_nSize;
    size_t m_nAt = 0;
    bool m_bOk = true;
};

Template LoadTemplate(UINT id)
{
    // A null name means the running program, so the templates tested are those linked into the
    // test executable.
    HMODULE module = GetModuleHandleA(nullptr);
    // RT_DIALOG is a small number dressed as a string pointer whose type follows the UNICODE
    // setting. The cast changes that type only.
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (!resource)
        return Template();
    HGLOBAL loaded = LoadResource(module, resource);
    const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
    // The returned Template owns copies of its strings and controls, so the temporary reader can
    // go. Resource memory needs no release.
    return data ? TemplateReader(data, SizeofResource(module, resource)).Read() : Template();
}

// The predefined classes by their ordinals, every other class in capitals (the resource compiler
// may write either form; the dialog manager takes both alike).
std::wstring CanonicalClass(std::wstring name)
{
    // Window class names ignore case. Capitals leave a form such as "#128" as it is, so a name
    // already given by ordinal passes through unchanged.
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(towupper(c));
    if (name == L"BUTTON")
        return L"#128";
    if (name == L"EDIT")
        return L"#129";
    if (name == L"STATIC")
        return L"#130";
    return name;
}

std::string Narrow(const std::wstring& text)
{
    // With a length of -1 the count includes the closing null, so "abc" gives 4.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // At least one character is allocated even if the conversion fails, so that taking one off
    // below cannot wrap around.
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    // Drops the null that the conversion wrote, which would otherwise make comparisons with the
    // expected text fail.
    out.resize(out.size() - 1);
    return out;
}

// What a control must be: its class, its kind within the class (the style's type bits) and the
// style bits it must have and must not have.
struct Kind {
    const wchar_t* szClass;
    // The kind sits in the low style bits as a number, not as separate flags. SS_CENTER is 1,
    // SS_RIGHT 2 and SS_ICON 3, so testing single bits would take an icon for centred text. The
    // masked value must equal dwType exactly.
    DWORD dwTypeMask;
    DWORD dwType;
    // All the bits of dwWith must be set and none of dwWithout. A style bit named in neither is
    // left unchecked.
    DWORD dwWith;
    DWORD dwWithout;
};
const wchar_t kButton[] = L"#128";
const wchar_t kEdit[] = L"#129";
const wchar_t kStatic[] = L"#130";
const Kind kIcon = {kStatic, SS_TYPEMASK, SS_ICON, WS_VISIBLE, 0};
const Kind kCentredText = {kStatic, SS_TYPEMASK, SS_CENTER, WS_VISIBLE, 0};
const Kind kText = {kStatic, SS_TYPEMASK, SS_LEFT, WS_VISIBLE, 0};
// The hidden kinds ask for WS_VISIBLE to be absent, so a control that turns visible in the
// template fails the test just as a missing one would.
const Kind kHiddenText = {kStatic, SS_TYPEMASK, SS_LEFT, 0, WS_VISIBLE};
const Kind kRightText = {kStatic, SS_TYPEMASK, SS_RIGHT, WS_VISIBLE, 0};
const Kind kEtchedFrame = {kStatic, SS_TYPEMASK, SS_ETCHEDFRAME, WS_VISIBLE, 0};
const Kind kHiddenGroupBox = {kButton, BS_TYPEMASK, BS_GROUPBOX, 0, WS_VISIBLE};
const Kind kRadio = {kButton, BS_TYPEMASK, BS_AUTORADIOBUTTON, WS_VISIBLE, 0};
// Edit controls have no type number, so mask and type are both 0 and that check passes for any
// style. The kinds of edit are told apart by the required and forbidden bits alone: a plain one
// must not have ES_PASSWORD, which kPassword demands.
const Kind kEdit1 = {kEdit, 0, 0, WS_VISIBLE | WS_BORDER | WS_TABSTOP, ES_PASSWORD | ES_MULTILINE | ES_READONLY};
const Kind kPassword = {kEdit, 0, 0, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD, ES_MULTILINE};
const Kind kSummaryEdit = {kEdit, 0, 0, WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, ES_PASSWORD};
const Kind kReportList = {L"SysListView32", LVS_TYPEMASK, LVS_REPORT, WS_VISIBLE | WS_BORDER | LVS_SINGLESEL, 0};
const Kind kDriveList = {L"SysListView32", LVS_TYPEMASK, LVS_REPORT,
                         WS_VISIBLE | WS_BORDER | LVS_SINGLESEL | LVS_NOSORTHEADER, 0};
// Here expand buttons are forbidden, whereas the folder tree below requires them.
const Kind kComponentTree = {L"SysTreeView32", 0, 0, WS_VISIBLE | TVS_HASLINES | TVS_LINESATROOT | TVS_NOTOOLTIPS,
                             TVS_HASBUTTONS};
const Kind kFolderTree = {L"SysTreeView32", 0, 0,
                          WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_FULLROWSELECT |
                              TVS_DISABLEDRAGDROP,
                          0};
// The setup type page needs this kind: its minimal choice has the same place as the custom one,
// 17, 79, so only one of the two may be visible.
const Kind kHiddenRadio = {kButton, BS_TYPEMASK, BS_AUTORADIOBUTTON, 0, WS_VISIBLE};
const Kind kHiddenDisabledRadio = {kButton, BS_TYPEMASK, BS_AUTORADIOBUTTON, WS_DISABLED, WS_VISIBLE};
const Kind kHiddenDisabledText = {kStatic, SS_TYPEMASK, SS_LEFT, WS_DISABLED, WS_VISIBLE};
const Kind kGroupBox = {kButton, BS_TYPEMASK, BS_GROUPBOX, WS_VISIBLE, 0};
const Kind kCheckBox = {kButton, BS_TYPEMASK, BS_AUTOCHECKBOX, WS_VISIBLE | WS_TABSTOP, 0};
const Kind kPushButton = {kButton, BS_TYPEMASK, BS_PUSHBUTTON, WS_VISIBLE | WS_TABSTOP, 0};
const Kind kEtchedLine = {kStatic, SS_TYPEMASK, SS_ETCHEDHORZ, WS_VISIBLE, 0};
const Kind kHiddenEtchedLine = {kStatic, SS_TYPEMASK, SS_ETCHEDHORZ, 0, WS_VISIBLE};

struct ExpectedControl {
    int nId;
    // Points to one of the constants above, which live as long as the program, so many controls
    // can share a kind.
    const Kind* pKind;
    const char* szText; // UTF-8; "#n" for a resource
    short x, y, cx, cy;
};

// The size is in dialog units, like the places of the controls.
struct ExpectedPage {
    UINT nTemplate;
    short cx, cy;
    std::vector<ExpectedControl> controls;
};

const char kHeading[] = "Пожалуйста, укажите необходимые для продолжения установки сведения.";

// Controls stand in template order, because the test compares them by index. The order matters to
// the dialog as well: it is the tab order, and the mnemonic of a label such as "&Имя:" moves the
// focus to the next control that can take it. An id of -1 marks controls that are not looked up by
// id. Texts keep their %s as stored.
const ExpectedPage kPages[] = {
    {IDD_WELCOME,
     290,
     195,
     {{IDC_WELCOME_ICON, &kIcon, "#128", 23, 18, 20, 20},
      {IDC_WELCOME_TEXT, &kCentredText, "Добро пожаловать в программу установки приложения %s(%s).", 55, 12, 215, 44},
      {IDC_WELCOME_NOTE, &kText,
       "Программа установки не сможет обновить общие системные файлы, если они используются в данное время. "
       "Прежде чем продолжить, пожалуйста, закройте все запущенные  приложения.",
       17, 58, 253, 24},
      {IDC_WELCOME_PROMPT, &kCentredText, "Нажмите \"Далее\" для установки приложения %s или \"Отмена\" для выхода", 11,
       106, 266, 24},
      {-1, &kEtchedFrame, "", 11, 7, 266, 83},
      {-1, &kHiddenText,
       "Если Вы желаете узнать более подробную информацию о процессе установки, нажмите кнопку 'Подсказка' "
       "('Help'). На последующих окнах Вы можете таким же образом получать детальное описание для "
       "соответствующих шагов установки.",
       27, 137, 237, 35}}},
    {IDD_LICENSE,
     290,
     195,
     {{IDC_LICENSE_FRAME, &kHiddenGroupBox, "", 10, 10, 267, 149},
      {IDC_LICENSE_ACCEPT, &kRadio, "Я принимаю соглашение", 152, 165, 101, 10},
      {IDC_LICENSE_DECLINE, &kRadio, "Я не принимаю соглашение", 152, 177, 111, 10}}},
    {IDD_USER_INFO,
     290,
     195,
     {{IDC_PAGE_HEADING, &kCentredText, kHeading, 19, 17, 238, 39},
      {-1, &kText, "&Имя:", 7, 71, 49, 8},
      {IDC_USER_NAME, &kEdit1, "", 65, 69, 214, 14},
      {-1, &kText, "&Организация:", 7, 95, 49, 8},
      {IDC_USER_ORGANIZATION, &kEdit1, "", 65, 93, 214, 14}}},
    {IDD_REGISTRATION,
     290,
     195,
     {{IDC_PAGE_HEADING, &kCentredText, kHeading, 19, 17, 238, 39},
      {-1, &kRightText, "&Идентификатор:", 7, 71, 58, 8},
      {IDC_REGISTRATION_IDENTIFIER, &kEdit1, "", 69, 69, 210, 14},
      {-1, &kRightText, "&Пароль:", 7, 95, 58, 8},
      {IDC_REGISTRATION_PASSWORD, &kPassword, "", 69, 93, 210, 14}}},
    {IDD_TUNING,
     290,
     195,
     {{IDC_PAGE_HEADING, &kCentredText, kHeading, 19, 17, 238, 39},
      {-1, &kRightText,
       "Укажите номер COM порта, к которому будет присоединён считыватель персональных идентификаторов:", 7, 80, 238,
       16},
      {IDC_TUNING_PORT, &kEdit1, "", 250, 81, 19, 14}}},
    {IDD_PROGRAMS,
     293,
     195,
     {{IDC_PROGRAMS_LIST, &kReportList, "", 34, 48, 220, 118},
      {IDC_PAGE_HEADING, &kCentredText, "Следующие программы будут установлены тоже", 34, 9, 220, 30}}},
    {IDD_FINISH,
     290,
     195,
     {{IDC_FINISH_SUMMARY, &kSummaryEdit, "", 7, 34, 276, 125},
      {IDC_FINISH_HEADING, &kCentredText, "Подготовка завершена.", 7, 7, 276, 23},
      {IDC_FINISH_PROMPT, &kCentredText, "Если Вы уверены  в выбранных Вами настройках, нажмите кнопку \"%s\".", 7, 163,
       276, 25}}},
    {IDD_DESTINATION,
     290,
     195,
     {{-1, &kText, "&Папка для установки:", 10, 25, 132, 8},
      {IDC_DESTINATION_PATH, &kEdit1, "", 10, 39, 245, 14},
      {IDC_DESTINATION_BROWSE, &kPushButton, "...", 260, 39, 18, 14},
      {-1, &kText, "&Доступные диски:", 10, 60, 63, 8},
      {IDC_DRIVE_LIST, &kDriveList, "", 10, 72, 268, 115}}},
    {IDD_SETUP_TYPE,
     290,
     195,
     {{IDC_SETUP_TYPE_GROUP, &kGroupBox, "Выберите тип установки", 12, 14, 265, 168},
      {IDC_SETUP_TYPICAL, &kRadio, "&Типичная", 17, 31, 150, 10},
      {IDC_SETUP_MINIMAL, &kHiddenRadio, "&Минимальная", 17, 79, 150, 10},
      {IDC_SETUP_CUSTOM, &kRadio, "&Выборочная", 17, 79, 150, 10},
      {IDC_SETUP_TYPICAL_TEXT, &kText,
       "Рекомендован для большинства пользователей. Устанавливает наиболее популярные компоненты.", 29, 45, 245, 18},
      {IDC_SETUP_MINIMAL_TEXT, &kHiddenText,
       "Для компьютеров с минимально доступным местом на жёстком диске. Устанавливаются только необходимые файлы.", 29,
       94, 245, 16},
      {IDC_SETUP_CUSTOM_TEXT, &kText,
       "Рекомендуется для опытных пользователей. Включает типичную установку и возможность добавления или удаления "
       "компонент.",
       29, 94, 237, 21},
      {-1, &kEtchedLine, "", 29, 66, 221, 1},
      {-1, &kHiddenEtchedLine, "", 29, 122, 220, 1}}},
    {IDD_COMPONENTS,
     290,
     195,
     {{IDC_COMPONENTS_HEADING, &kText,
       "Для установки компонента установите напротив него метку, для удаления снимите его метку.", 15, 7, 258, 19},
      {IDC_COMPONENT_TREE, &kComponentTree, "", 18, 32, 252, 86},
      {IDC_DRIVE_LIST, &kDriveList, "", 15, 127, 258, 64},
      {-1, &kEtchedFrame, "", 15, 28, 258, 93}}},
    {IDD_SHELL_LINKS,
     290,
     195,
     {{IDC_SHELL_LINKS_FOLDER, &kEdit1, "", 14, 14, 266, 14},
      {IDC_FOLDER_TREE, &kFolderTree, "", 14, 42, 266, 137},
      {-1, &kText, "Введите имя папки \"Старт меню\", в которой будут содержаться ярлыки", 14, 2, 246, 8},
      {-1, &kText, "Доступные папки в \"Старт меню\"", 14, 32, 116, 8},
      {IDC_DESKTOP_SHORTCUTS, &kCheckBox, "Создавать ярлыки на Рабочем столе", 133, 179, 147, 13}}},
    {IDD_MAINTENANCE,
     290,
     195,
     {{IDC_MAINTENANCE_ADD_REMOVE, &kRadio, "&Добавить/Удалить компоненты", 15, 30, 150, 10},
      {IDC_MAINTENANCE_REINSTALL, &kHiddenDisabledRadio, "&Переустановить", 15, 138, 150, 10},
      {IDC_MAINTENANCE_REMOVE_ALL, &kRadio, "&Удалить все компоненты", 15, 81, 150, 10},
      {-1, &kGroupBox, "Выберите тип установки", 7, 10, 271, 173},
      {IDC_MAINTENANCE_ADD_REMOVE_TEXT, &kText,
       "Добавить новые компоненты или удалить установленные компоненты данной установки.", 27, 46, 240, 18},
      {-1, &kEtchedLine, "", 21, 68, 221, 1},
      {-1, &kHiddenDisabledText, "Повторить последнюю установку для восстановления отсутствующих файлов и настроек.",
       27, 154, 240, 21},
      {-1, &kHiddenEtchedLine, "", 21, 122, 222, 1},
      {IDC_MAINTENANCE_REMOVE_ALL_TEXT, &kText, "Удалить все ранее установленные компоненты.", 27, 97, 240, 10}}},
};

TEST(PageTemplatesTest, EveryPageHasItsControlsAsLaidOut)
{
    for (const ExpectedPage& page : kPages) {
        SCOPED_TRACE("template " + std::to_string(page.nTemplate));
        const Template t = LoadTemplate(page.nTemplate);
        // There is nothing to compare in a template that could not be read, so the whole test ends
        // here, later pages included. The EXPECT checks below go on and report every difference.
        ASSERT_TRUE(t.bValid);
        EXPECT_EQ(t.cx, page.cx);
        EXPECT_EQ(t.cy, page.cy);
        // Font and point size decide how many pixels a dialog unit takes. If either changed, every
        // control would change size even with equal numbers.
        EXPECT_EQ(t.nPointSize, 8);
        EXPECT_EQ(t.strFont, L"MS Sans Serif");
        // A child of the frame, shown and enabled by it.
        EXPECT_EQ(t.dwStyle & (WS_CHILD | WS_POPUP | WS_CAPTION), static_cast<DWORD>(WS_CHILD));
        // The loop indexes both lists with the same i, so a differing count has to end the test
        // before it could read past the shorter one.
        ASSERT_EQ(t.controls.size(), page.controls.size());
        for (size_t i = 0; i < page.controls.size(); ++i) {
            const ExpectedControl& e = page.controls[i];
            const Control& c = t.controls[i];
            SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(e.nId));
            // An id of -1 may be stored as 0xFFFFFFFF or as 65535, depending on the resource
            // compiler. Cut to 16 bits, both become -1, and small positive ids are not affected.
            EXPECT_EQ(static_cast<short>(c.nId), e.nId);
            // Both names are brought to one form, so "SysListView32" matches whatever its
            // capitals, and "BUTTON" matches "#128".
            EXPECT_EQ(CanonicalClass(c.strClass), CanonicalClass(e.pKind->szClass)) << Narrow(c.strClass);
            EXPECT_EQ(Narrow(c.strText), e.szText);
            EXPECT_EQ(c.x, e.x);
            EXPECT_EQ(c.y, e.y);
            EXPECT_EQ(c.cx, e.cx);
            EXPECT_EQ(c.cy, e.cy);
            EXPECT_EQ(c.dwStyle & e.pKind->dwTypeMask, e.pKind->dwType);
            EXPECT_EQ(c.dwStyle & e.pKind->dwWith, e.pKind->dwWith);
            EXPECT_EQ(c.dwStyle & e.pKind->dwWithout, 0u);
            EXPECT_NE(c.dwStyle & WS_CHILD, 0u);
        }
    }
}

// WS_GROUP on the first radio button opens a group, and its absence on the second keeps that one
// inside. Only then does choosing one clear the other. Index 0 is the hidden frame, so the buttons
// are 1 and 2.
TEST(PageTemplatesTest, TheLicenceRadioButtonsAreOneGroup)
{
    const Template t = LoadTemplate(IDD_LICENSE);
    ASSERT_TRUE(t.bValid);
    ASSERT_EQ(t.controls.size(), 3u);
    EXPECT_NE(t.controls[1].dwStyle & WS_GROUP, 0u);
    EXPECT_EQ(t.controls[2].dwStyle & WS_GROUP, 0u);
}

// Returning FALSE leaves every message to the dialog manager's default handling, so only the
// template decides whether the window comes about.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Every page's template makes a window (the list view's class registered first).
TEST(PageTemplatesTest, EveryPageTemplateMakesAWindow)
{
    // A dialog is not created if the class of one of its controls is unknown, so the list view and
    // tree view classes have to be registered before the loop.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&classes));
    // The pages are child windows and cannot be created without a parent. This one lacks
    // WS_VISIBLE, so nothing appears on the screen while the test runs.
    HWND parent = CreateWindowExA(0, "STATIC", "pages", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    for (const ExpectedPage& page : kPages) {
        HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(page.nTemplate), parent,
                                         PlainDialogProc, 0);
        EXPECT_NE(window, nullptr) << page.nTemplate << " error " << GetLastError();
        // A page that failed has no controls to look up, but the remaining pages are still tried.
        if (!window)
            continue;
        for (const ExpectedControl& e : page.controls) {
            // Several controls of a page can share -1, so a lookup by that id would say nothing
            // about any one of them.
            if (e.nId != -1) {
                EXPECT_NE(GetDlgItem(window, e.nId), nullptr) << page.nTemplate << " control " << e.nId;
            }
        }
        // Destroying the page destroys its controls too, so each page is gone before the next one
        // is made.
        DestroyWindow(window);
    }
    DestroyWindow(parent);
}

} // namespace
