/*
 * Sorts windows by class name and style into the words a transcript uses, and decides which
 * windows are searched for further controls. The two answers are independent: a dialog gets no
 * word of its own but is still searched, while a list gets a word and is not. Class names are
 * compared without regard to case.
 */
#include "ControlKinds.h"

#include "TextEncoding.h"

#include <cwchar>

namespace testdriver {
namespace {

bool Is(const std::wstring& cls, const wchar_t* name) { return _wcsicmp(cls.c_str(), name) == 0; }

// Only the first eight characters count, which takes in versioned classes such as RichEdit20W and
// RICHEDIT50W.
bool IsRichEdit(const std::wstring& cls) { return _wcsnicmp(cls.c_str(), L"RichEdit", 8) == 0; }

struct NamedClass {
    const wchar_t* windowClass;
    const char* kind;
};
// Used by both functions: a class added here gets its word and also stops being searched for
// children.
const NamedClass kLists[] = {
    {L"SysListView32", "listview"}, {L"SysTreeView32", "treeview"},  {L"ComboBox", "combobox"},
    {L"ListBox", "listbox"},        {L"ComboBoxEx32", "comboboxex"}, {L"msctls_progress32", "progress"},
};

} // namespace

std::string ControlKind(const std::wstring& cls, LONG style, bool password)
{
    if (Is(cls, L"Button")) {
        // The button type is a number in the low bits, not a set of flags, so the other style bits
        // are masked off before comparing.
        switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return "check";
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return "radio";
        case BS_GROUPBOX:
            return "group";
        default:
            return "button";
        }
    }
    if (Is(cls, L"Static")) {
        switch (style & SS_TYPEMASK) {
        case SS_ICON:
        case SS_BITMAP:
        case SS_ENHMETAFILE:
            return "picture";
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
        case SS_ETCHEDHORZ:
        case SS_ETCHEDVERT:
        case SS_ETCHEDFRAME:
            return std::string();
        default:
            return "static";
        }
    }
    if (Is(cls, L"Edit"))
        return password ? "password" : "edit";
    if (IsRichEdit(cls))
        return "richedit";
    for (const NamedClass& list : kLists)
        if (Is(cls, list.windowClass))
            return list.kind;
    if (Is(cls, L"#32770"))
        return std::string();
    // One word in the transcript whatever the class is called.
    std::string name = WideToUtf8(cls);
    // "My Grid" becomes "My_Grid". The unsigned cast keeps bytes of 0x80 and above, so UTF-8
    // letters survive.
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\')
            c = '_';
    return name.empty() ? "window" : name;
}

bool HoldsControls(const std::wstring& cls)
{
    if (Is(cls, L"#32770"))
        return true;
    if (Is(cls, L"Button") || Is(cls, L"Static") || Is(cls, L"Edit") || IsRichEdit(cls) || Is(cls, L"ScrollBar"))
        return false;
    for (const NamedClass& list : kLists)
        if (Is(cls, list.windowClass))
            return false;
    // An unknown class may be a container, so it is searched even though it also gets a word of
    // its own.
    return true;
}

} // namespace testdriver
