#include "WindowSnapshot.h"

#include "Mnemonics.h"
#include "TextEncoding.h"
#include "base/ExceptionCarrier.h"

namespace testdriver {
namespace {

const UINT kReadTimeoutMs = 1000;

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// Controls of another process answer WM_GETTEXT only when asked directly; a hung one must not hang us.
std::string ControlText(HWND control)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kReadTimeoutMs, &length))
        return std::string();
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                             kReadTimeoutMs, &copied))
        return std::string();
    text.resize(copied < text.size() ? copied : text.size() - 1);
    return WideToUtf8(text);
}

std::string CaptionText(HWND window)
{
    int length = GetWindowTextLengthW(window);
    std::wstring text(length + 1, L'\0');
    int copied = GetWindowTextW(window, &text[0], length + 1);
    text.resize(copied > 0 ? copied : 0);
    return WideToUtf8(text);
}

// Standard icons are shared objects on Windows, so the handle a box shows equals our own copy.
std::string IconKind(HWND iconControl)
{
    DWORD_PTR icon = 0;
    if (!SendMessageTimeoutW(iconControl, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kReadTimeoutMs, &icon))
        return "unknown";
    if (!icon)
        return "none";
    struct {
        LPCTSTR id;
        const char* name;
    } const kinds[] = {{IDI_ERROR, "error"}, {IDI_WARNING, "warning"}, {IDI_INFORMATION, "information"},
                       {IDI_QUESTION, "question"}};
    for (const auto& kind : kinds)
        if (reinterpret_cast<HICON>(icon) == LoadIcon(nullptr, kind.id))
            return kind.name;
    return "unknown";
}

struct ChildReader {
    WindowSnapshot* snapshot;
    bool iconSeen;
    ExceptionCarrier carrier;
};

void ReadOneChild(HWND child, ChildReader& reader)
{
    if (!IsWindowVisible(child))
        return;
    const std::wstring cls = ClassName(child);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    auto addText = [&](const std::string& text) {
        if (text.empty())
            return;
        if (!reader.snapshot->text.empty())
            reader.snapshot->text += '\n';
        reader.snapshot->text += text;
    };
    if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        const LONG type = style & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            reader.snapshot->buttons.push_back(
                {GetDlgCtrlID(child), RemoveMnemonics(ControlText(child)), IsWindowEnabled(child) != FALSE});
    } else if (_wcsicmp(cls.c_str(), L"Static") == 0) {
        const LONG type = style & SS_TYPEMASK;
        if (type == SS_ICON) {
            if (!reader.iconSeen) {
                reader.iconSeen = true;
                reader.snapshot->icon = IconKind(child);
                reader.snapshot->iconControlId = GetDlgCtrlID(child);
            }
        } else if (type != SS_BITMAP && type != SS_ENHMETAFILE && type != SS_BLACKRECT && type != SS_GRAYRECT &&
                   type != SS_WHITERECT && type != SS_BLACKFRAME && type != SS_GRAYFRAME && type != SS_WHITEFRAME &&
                   type != SS_ETCHEDHORZ && type != SS_ETCHEDVERT && type != SS_ETCHEDFRAME) {
            const std::string text = ControlText(child);
            addText((style & SS_NOPREFIX) ? text : RemoveMnemonics(text));
        }
    } else if (_wcsicmp(cls.c_str(), L"Edit") == 0 || _wcsnicmp(cls.c_str(), L"RichEdit", 8) == 0) {
        addText(ControlText(child));
    }
}

BOOL CALLBACK ReadChild(HWND child, LPARAM param) noexcept
{
    ChildReader& reader = *reinterpret_cast<ChildReader*>(param);
    return reader.carrier.Guard(FALSE, [&] {
        ReadOneChild(child, reader);
        return TRUE;
    });
}

}  // namespace

std::string WindowSnapshot::Signature() const
{
    std::string s = caption + '\x01' + text + '\x01' + icon;
    for (const DialogButton& b : buttons)
        s += '\x01' + std::to_string(b.id) + (b.enabled ? ':' : '!') + b.text;
    return s;
}

WindowSnapshot ReadWindowSnapshot(HWND window)
{
    WindowSnapshot snapshot;
    snapshot.window = window;
    const std::wstring cls = ClassName(window);
    snapshot.windowClass = WideToUtf8(cls);
    snapshot.isDialog = cls == L"#32770";
    snapshot.caption = CaptionText(window);
    if (!snapshot.isDialog)
        return snapshot;
    ChildReader reader{&snapshot, false, {}};
    EnumChildWindows(window, ReadChild, reinterpret_cast<LPARAM>(&reader));
    reader.carrier.RethrowCaught();
    if (!reader.iconSeen)
        snapshot.icon = "none";
    DWORD_PTR defId = 0;
    if (SendMessageTimeoutW(window, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, kReadTimeoutMs, &defId) &&
        HIWORD(defId) == DC_HASDEFID)
        snapshot.defaultId = LOWORD(defId);
    return snapshot;
}

}  // namespace testdriver
