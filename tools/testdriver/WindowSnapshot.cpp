#include "WindowSnapshot.h"

#include "ControlKinds.h"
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

bool IsPasswordEdit(HWND edit)
{
    if (GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD)
        return true;
    DWORD_PTR character = 0;
    return _wcsicmp(ClassName(edit).c_str(), L"Edit") == 0 &&
           SendMessageTimeoutW(edit, EM_GETPASSWORDCHAR, 0, 0, SMTO_ABORTIFHUNG, kReadTimeoutMs, &character) &&
           character != 0;
}

LONG CheckState(HWND button)
{
    DWORD_PTR state = 0;
    SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kReadTimeoutMs, &state);
    return static_cast<LONG>(state);
}

// 0xFFFF is what a 16-bit template makes of -1.
int ControlId(HWND control)
{
    const int id = GetDlgCtrlID(control);
    return id == 0xFFFF ? -1 : id;
}

SnapshotControl ReadControl(HWND control, const std::string& kind, LONG style, const TargetProcess& process)
{
    SnapshotControl c;
    c.window = control;
    TranscriptControl& r = c.record;
    r.id = ControlId(control);
    r.kind = kind;
    r.disabled = !IsWindowEnabled(control);
    if (kind == "password") {
        r.hasText = true;
        DWORD_PTR length = 0;
        SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kReadTimeoutMs, &length);
        r.filled = length > 0;
    } else if (kind == "listview" || kind == "treeview" || kind == "listbox") {
        r.hasText = false;
    } else if (kind != "picture") {
        r.text = ControlText(control);
        r.hasText = kind != "progress" || !r.text.empty();
    }
    if (kind == "check" || kind == "radio") {
        const LONG state = CheckState(control);
        r.checked = state == BST_CHECKED;
        r.indeterminate = state == BST_INDETERMINATE;
    }
    if (kind == "button")
        r.isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (kind == "edit" || kind == "password" || kind == "richedit")
        r.readOnly = (style & ES_READONLY) != 0;
    if (kind == "listview" || kind == "treeview" || kind == "listbox" || kind == "combobox") {
        r.hasItems = ReadListItems(control, kind, process, c.list);
        r.items = c.list.items;
        r.selected = c.list.selected;
        r.states = c.list.states;
        r.images = c.list.images;
    }
    return c;
}

// Depth first in z-order: the order in which Tab visits a dialog's controls, a page's after the frame's.
void ReadControlsBelow(HWND parent, bool enabledChain, const TargetProcess& process,
                       std::vector<SnapshotControl>& controls)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        const std::wstring cls = ClassName(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        const bool enabled = enabledChain && IsWindowEnabled(child);
        const std::string kind = ControlKind(cls, style, _wcsicmp(cls.c_str(), L"Edit") == 0 && IsPasswordEdit(child));
        if (!kind.empty()) {
            controls.push_back(ReadControl(child, kind, style, process));
            controls.back().enabledChain = enabled;
        }
        if (HoldsControls(cls))
            ReadControlsBelow(child, enabled, process, controls);
    }
}

SnapshotControl* FocusedControl(HWND window, std::vector<SnapshotControl>& controls)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus)
        return nullptr;
    // A combo box's edit has the focus for the combo box.
    for (HWND w = info.hwndFocus; w && w != window; w = GetParent(w))
        for (SnapshotControl& c : controls)
            if (c.window == w)
                return &c;
    return nullptr;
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
        // What a password edit holds is never written down.
        if (!IsPasswordEdit(child))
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

const SnapshotControl* WindowSnapshot::Control(int id) const
{
    for (const SnapshotControl& c : controls)
        if (c.record.id == id)
            return &c;
    return nullptr;
}

std::string WindowSnapshot::Signature() const
{
    std::string s = caption + '\x01' + text + '\x01' + icon + (enabled ? "" : "\x01disabled");
    for (const DialogButton& b : buttons)
        s += '\x01' + std::to_string(b.id) + (b.enabled ? ':' : '!') + b.text;
    // The focus moves while nothing else does: it is no new contents.
    for (const SnapshotControl& c : controls) {
        TranscriptControl record = c.record;
        record.focused = false;
        s += '\x02' + FormatControl(record);
    }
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
    snapshot.enabled = IsWindowEnabled(window) != FALSE;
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
    const TargetProcess process(window);
    ReadControlsBelow(window, snapshot.enabled, process, snapshot.controls);
    if (SnapshotControl* focused = FocusedControl(window, snapshot.controls)) {
        focused->record.focused = true;
        snapshot.focusId = focused->record.id;
    }
    return snapshot;
}

}  // namespace testdriver
