/*
 * Carries out one scripted action by sending window messages to a control of another program. A
 * system command goes straight to the box's window; any other verb first looks its control up in
 * the snapshot, is refused if the control is missing or disabled, and is then checked against the
 * control's kind before a helper does the work. Clicks and keys are sent with a time limit and
 * report Pending when it runs out, because the program may be busy with what they started. Typing
 * and choosing report either Done or Failed.
 */
#include "ControlActions.h"

#include "ButtonNames.h"
#include "TextEncoding.h"

namespace testdriver {
namespace {

// Limits a click, and each single message of a key press, so that a handler showing a modal box
// cannot hold the driver.
const UINT kClickTimeoutMs = 1000;

ActionResult Failed(const std::string& problem) { return {ActionResult::Outcome::Failed, problem}; }

bool IsEditKind(const std::string& kind) { return kind == "edit" || kind == "password" || kind == "richedit"; }

// A click as the button sees one: pressed, released, then BN_CLICKED to its parent; auto check boxes
// and radio buttons change their state on the way, as they do under the mouse.
ActionResult Click(HWND button)
{
    DWORD_PTR ignored = 0;
    // A zero return means either a timeout or a failure, and only the last error tells them apart.
    // It is cleared first so that an old ERROR_TIMEOUT is not taken for this call's.
    SetLastError(0);
    if (SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kClickTimeoutMs, &ignored))
        return {};
    // The click was delivered but its handler has not returned, which is normal when it opens
    // another box.
    if (GetLastError() == ERROR_TIMEOUT)
        return {ActionResult::Outcome::Pending, std::string()};
    return Failed("the button did not answer");
}

// What a key press brings the focused control once the message loop has translated it: key down,
// the character it types, key up.
ActionResult PressKey(HWND control, const KeyName& key)
{
    const UINT scan = MapVirtualKeyW(key.virtualKey, MAPVK_VK_TO_VSC);
    // The low word is the repeat count 1, the scan code starts at bit 16 and bit 24 marks an
    // extended key. Left, with scan code 0x4B, gives 0x014B0001.
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (key.extended ? 1 << 24 : 0);
    // Bits 30 and 31 say that the key was down before and is now being released.
    const LPARAM up = down | 0xC0000000;
    const UINT messages[] = {WM_KEYDOWN, WM_CHAR, WM_KEYUP};
    for (UINT message : messages) {
        // Arrows and function keys type nothing, so they send only key down and key up.
        if (message == WM_CHAR && !key.character)
            continue;
        const WPARAM wParam = message == WM_CHAR ? key.character : static_cast<WPARAM>(key.virtualKey);
        DWORD_PTR ignored = 0;
        SetLastError(0);
        // The first message that does not come back ends the key press: if key down opens a modal
        // box, the result is Pending and the character and key up are not sent.
        if (!SendMessageTimeoutW(control, message, wParam, message == WM_KEYUP ? up : down, SMTO_ABORTIFHUNG,
                                 kClickTimeoutMs, &ignored))
            return GetLastError() == ERROR_TIMEOUT ? ActionResult{ActionResult::Outcome::Pending, std::string()}
                                                   : Failed("the control did not answer");
    }
    return {};
}

LONG CheckState(HWND button)
{
    DWORD_PTR state = 0;
    SendTo(button, BM_GETCHECK, 0, 0, &state);
    return static_cast<LONG>(state);
}

// The edit's whole text is replaced as typing over a selection does: the edit keeps its length
// limit and tells its parent (EN_UPDATE, EN_CHANGE) as it does for keys.
ActionResult Type(HWND edit, const std::string& utf8)
{
    const std::wstring text = Utf8ToWide(utf8);
    // Selecting from 0 to -1 covers the whole text; without it the new text would go in at the
    // caret and keep the old. An empty text therefore clears the edit.
    if (!SendTo(edit, EM_SETSEL, 0, -1) ||
        !SendTo(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()), nullptr, 2000))
        return Failed("the edit did not answer");
    return {};
}

// Looks at direct children only. A drop-down list has no edit, so the result is null and typing
// into it fails as "no edit".
HWND EditOfComboBox(HWND combo)
{
    for (HWND child = GetWindow(combo, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (_wcsicmp(name, L"Edit") == 0)
            return child;
    }
    return nullptr;
}

// Returns the first row whose whole text or one of whose cells equals the text exactly, case
// included, or -1. Rows are tried in order, so a matching cell in row 0 wins over a full match in
// row 1.
int FindItem(const ListReading& list, const std::string& text)
{
    for (size_t i = 0; i < list.items.size(); ++i) {
        if (list.items[i].Text() == text)
            return static_cast<int>(i);
        for (const std::string& cell : list.items[i].cells)
            if (cell == text)
                return static_cast<int>(i);
    }
    return -1;
}

bool IsSelected(const ListReading& list, int index)
{
    for (int i : list.selected)
        if (i == index)
            return true;
    return false;
}

ActionResult Choose(const SnapshotControl& c, const std::string& text, HWND box)
{
    const std::string& kind = c.record.kind;
    if (kind != "listview" && kind != "treeview" && kind != "combobox" && kind != "listbox")
        return Failed("not a list, combo box, list view or tree view");
    if (!c.record.hasItems)
        return Failed("its items cannot be read");
    // The index counts rows of the snapshot's list, so the same list is handed on to the selection
    // below.
    const int index = FindItem(c.list, text);
    if (index < 0)
        return Failed("no item " + QuoteText(text));
    const TargetProcess process(box);
    const std::string problem = SelectListItem(c.window, kind, process, c.list, index);
    if (!problem.empty())
        return Failed(problem);
    // The program may refuse a selection (TVN_SELCHANGING): then the choice did not happen.
    ListReading after;
    // The list is read afresh because the snapshot still holds the selection from before the
    // choice.
    if (!ReadListItems(c.window, kind, process, after) || !IsSelected(after, index))
        return Failed("the item " + QuoteText(text) + " did not become selected");
    return {};
}

} // namespace

ActionResult PerformControlAction(const ControlAction& action, const WindowSnapshot& snapshot)
{
    // Handled before the lookup because controlId holds a command number here, not the id of a
    // control. Done means only that the command was queued.
    if (action.verb == ControlAction::Verb::SysCommand) {
        // Posted as the system menu does: the About box or whatever the command opens must not
        // hold the driver.
        if (!PostMessageW(snapshot.window, WM_SYSCOMMAND, static_cast<WPARAM>(action.controlId), 0))
            return Failed("the window took no system command (error " + std::to_string(GetLastError()) + ")");
        return {};
    }
    const SnapshotControl* c = snapshot.Control(action.controlId);
    if (!c)
        return Failed("the box has no visible control " + std::to_string(action.controlId));
    // A message sent directly reaches a disabled window too, so the check a user meets on the
    // screen has to be made here.
    if (!c->enabledChain)
        return Failed("control " + std::to_string(action.controlId) + " is disabled");
    const std::string& kind = c->record.kind;
    switch (action.verb) {
    case ControlAction::Verb::Type: {
        HWND edit = c->window;
        // The text belongs to the edit inside the combo box, not to the combo box window that the
        // snapshot lists.
        if (kind == "combobox")
            edit = EditOfComboBox(c->window);
        else if (!IsEditKind(kind))
            edit = nullptr;
        if (!edit)
            return Failed("control " + std::to_string(action.controlId) + " is no edit");
        // The read-only style stops the keyboard but not EM_REPLACESEL, so it has to be respected
        // here.
        if (c->record.readOnly)
            return Failed("control " + std::to_string(action.controlId) + " is read-only");
        return Type(edit, action.text);
    }
    case ControlAction::Verb::Click:
        if (kind != "button" && kind != "check" && kind != "radio")
            return Failed("control " + std::to_string(action.controlId) + " is no button");
        return Click(c->window);
    case ControlAction::Verb::Tick:
    case ControlAction::Verb::Untick: {
        const bool tick = action.verb == ControlAction::Verb::Tick;
        // A radio button can be ticked but not unticked, since clicking it again does not clear
        // it.
        if (kind != "check" && !(kind == "radio" && tick))
            return Failed("control " + std::to_string(action.controlId) +
                          (tick ? " is no check box or radio button" : " is no check box"));
        // A three-state box needs up to three clicks to come round to the wanted state.
        for (int clicks = 0; clicks < 3; ++clicks) {
            // Checked before each click, so a box already in the wanted state is left alone. The
            // indeterminate state counts as not ticked: ticking an automatic three-state box from
            // there takes two clicks, through unchecked to checked.
            if ((CheckState(c->window) == BST_CHECKED) == tick)
                return {};
            ActionResult result = Click(c->window);
            // A pending click ends the action at once, without waiting to see the new state.
            if (result.outcome != ActionResult::Outcome::Done)
                return result;
        }
        // The loop tests the state before a click, so the effect of the third click is seen only
        // here.
        if ((CheckState(c->window) == BST_CHECKED) == tick)
            return {};
        return Failed("control " + std::to_string(action.controlId) +
                      (tick ? " did not become ticked" : " did not become unticked"));
    }
    case ControlAction::Verb::Choose:
        return Choose(*c, action.text, snapshot.window);
    case ControlAction::Verb::Key:
        // These kinds only display something, so a key sent to them would be lost without a sign
        // of it.
        if (kind == "static" || kind == "picture" || kind == "group")
            return Failed("control " + std::to_string(action.controlId) + " takes no keys");
        if (std::optional<KeyName> key = KeyByName(action.text))
            return PressKey(c->window, *key);
        return Failed("unknown key " + action.text);
    case ControlAction::Verb::SysCommand:
        break;
    }
    return Failed("unknown action");
}

} // namespace testdriver
