#include "ListControls.h"

#include "TextEncoding.h"

#include <commctrl.h>

#include <cstdint>

namespace testdriver {
namespace {

const size_t kMaxItems = 1000;
const int kTextChars = 1024;
const size_t kStructBytes = 256; // room for the largest item structure of either layout
const size_t kRemoteBytes = kStructBytes + kTextChars * sizeof(wchar_t);

// The item structures as the other process lays them out: Ptr is its pointer size.
template <typename Ptr>
struct RemoteListViewItem {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    alignas(sizeof(Ptr)) Ptr pszText;
    int cchTextMax;
    int iImage;
    alignas(sizeof(Ptr)) Ptr lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    alignas(sizeof(Ptr)) Ptr puColumns;
    alignas(sizeof(Ptr)) Ptr piColFmt;
    int iGroup;
};

template <typename Ptr>
struct RemoteTreeViewItem {
    UINT mask;
    alignas(sizeof(Ptr)) Ptr hItem;
    UINT state;
    UINT stateMask;
    alignas(sizeof(Ptr)) Ptr pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    alignas(sizeof(Ptr)) Ptr lParam;
};

static_assert(sizeof(RemoteListViewItem<uint64_t>) <= kStructBytes, "list view item fits");
static_assert(sizeof(RemoteTreeViewItem<uint64_t>) <= kStructBytes, "tree view item fits");

std::string ReadRemoteText(const RemoteMemory& memory)
{
    std::wstring text(kTextChars, L'\0');
    if (!memory.Read(kStructBytes, &text[0], kTextChars * sizeof(wchar_t)))
        return std::string();
    text.resize(wcsnlen(text.c_str(), kTextChars));
    return WideToUtf8(text);
}

template <typename Ptr>
bool ListViewCell(HWND control, const RemoteMemory& memory, int item, int subItem, std::string& text)
{
    RemoteListViewItem<Ptr> lv = {};
    lv.mask = LVIF_TEXT;
    lv.iItem = item;
    lv.iSubItem = subItem;
    lv.pszText = static_cast<Ptr>(memory.Address(kStructBytes));
    lv.cchTextMax = kTextChars;
    const wchar_t empty = 0;
    if (!memory.Write(0, &lv, sizeof lv) || !memory.Write(kStructBytes, &empty, sizeof empty) ||
        !SendTo(control, LVM_GETITEMTEXTW, item, static_cast<LPARAM>(memory.Address())))
        return false;
    text = ReadRemoteText(memory);
    return true;
}

template <typename Ptr>
bool ListViewImage(HWND control, const RemoteMemory& memory, int item, int& image)
{
    RemoteListViewItem<Ptr> lv = {};
    lv.mask = LVIF_IMAGE;
    lv.iItem = item;
    DWORD_PTR ok = 0;
    if (!memory.Write(0, &lv, sizeof lv) ||
        !SendTo(control, LVM_GETITEMW, 0, static_cast<LPARAM>(memory.Address()), &ok) || !ok ||
        !memory.Read(0, &lv, sizeof lv))
        return false;
    image = lv.iImage;
    return true;
}

template <typename Ptr>
bool SetListViewState(HWND control, const RemoteMemory& memory, int item, UINT state, UINT mask)
{
    RemoteListViewItem<Ptr> lv = {};
    lv.stateMask = mask;
    lv.state = state;
    return memory.Write(0, &lv, sizeof lv) &&
           SendTo(control, LVM_SETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(memory.Address()));
}

template <typename Ptr>
bool TreeViewItem(HWND control, const RemoteMemory& memory, ULONG_PTR handle, std::string& text, UINT& state,
                  int& image)
{
    RemoteTreeViewItem<Ptr> tv = {};
    tv.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE | TVIF_IMAGE;
    tv.hItem = static_cast<Ptr>(handle);
    tv.stateMask = TVIS_STATEIMAGEMASK | TVIS_SELECTED;
    tv.pszText = static_cast<Ptr>(memory.Address(kStructBytes));
    tv.cchTextMax = kTextChars;
    DWORD_PTR ok = 0;
    if (!memory.Write(0, &tv, sizeof tv) ||
        !SendTo(control, TVM_GETITEMW, 0, static_cast<LPARAM>(memory.Address()), &ok) || !ok ||
        !memory.Read(0, &tv, sizeof tv))
        return false;
    state = tv.state;
    image = tv.iImage;
    text = ReadRemoteText(memory);
    return true;
}

bool ReadListView(HWND control, const TargetProcess& process, ListReading& reading)
{
    RemoteMemory memory(process, kRemoteBytes);
    if (!memory)
        return false;
    DWORD_PTR count = 0;
    if (!SendTo(control, LVM_GETITEMCOUNT, 0, 0, &count))
        return false;
    int columns = 1;
    if ((GetWindowLongW(control, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT) {
        DWORD_PTR header = 0;
        DWORD_PTR headerItems = 0;
        if (SendTo(control, LVM_GETHEADER, 0, 0, &header) && header &&
            SendTo(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, &headerItems) &&
            static_cast<int>(headerItems) > 1)
            columns = static_cast<int>(headerItems);
    }
    DWORD_PTR imageList = 0;
    SendTo(control, LVM_GETIMAGELIST, LVSIL_SMALL, 0, &imageList);
    if (!imageList)
        SendTo(control, LVM_GETIMAGELIST, LVSIL_NORMAL, 0, &imageList);
    bool anyState = false;
    for (int i = 0; i < static_cast<int>(count) && reading.items.size() < kMaxItems; ++i) {
        TranscriptItem item;
        for (int column = 0; column < columns; ++column) {
            std::string text;
            const bool ok = process.Uses32BitPointers() ? ListViewCell<uint32_t>(control, memory, i, column, text)
                                                        : ListViewCell<uint64_t>(control, memory, i, column, text);
            if (!ok)
                return false;
            item.cells.push_back(text);
        }
        DWORD_PTR state = 0;
        SendTo(control, LVM_GETITEMSTATE, i, LVIS_SELECTED | LVIS_STATEIMAGEMASK, &state);
        if (state & LVIS_SELECTED)
            reading.selected.push_back(i);
        const int image = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
        anyState = anyState || image != 0;
        reading.states.push_back(image);
        reading.items.push_back(item);
        int picture = 0;
        if (imageList && (process.Uses32BitPointers() ? ListViewImage<uint32_t>(control, memory, i, picture)
                                                      : ListViewImage<uint64_t>(control, memory, i, picture)))
            reading.images.push_back(picture);
    }
    if (reading.images.size() != reading.items.size())
        reading.images.clear();
    if (!anyState)
        reading.states.clear();
    return true;
}

bool ReadTreeView(HWND control, const TargetProcess& process, ListReading& reading)
{
    RemoteMemory memory(process, kRemoteBytes);
    if (!memory)
        return false;
    DWORD_PTR caret = 0;
    SendTo(control, TVM_GETNEXTITEM, TVGN_CARET, 0, &caret);
    DWORD_PTR item = 0;
    SendTo(control, TVM_GETNEXTITEM, TVGN_ROOT, 0, &item);
    DWORD_PTR imageList = 0;
    SendTo(control, TVM_GETIMAGELIST, TVSIL_NORMAL, 0, &imageList);
    int depth = 0;
    bool anyState = false;
    // Depth first, as the tree shows its items when everything is expanded.
    while (item && reading.items.size() < kMaxItems) {
        std::string text;
        UINT state = 0;
        int picture = 0;
        const bool ok = process.Uses32BitPointers()
                            ? TreeViewItem<uint32_t>(control, memory, item, text, state, picture)
                            : TreeViewItem<uint64_t>(control, memory, item, text, state, picture);
        if (!ok)
            return false;
        if (item == caret)
            reading.selected.push_back(static_cast<int>(reading.items.size()));
        const int image = static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12);
        anyState = anyState || image != 0;
        reading.states.push_back(image);
        reading.items.push_back({{text}, depth});
        reading.handles.push_back(item);
        if (imageList)
            reading.images.push_back(picture);

        DWORD_PTR next = 0;
        if (SendTo(control, TVM_GETNEXTITEM, TVGN_CHILD, item, &next) && next) {
            ++depth;
            item = next;
            continue;
        }
        for (;;) {
            if (SendTo(control, TVM_GETNEXTITEM, TVGN_NEXT, item, &next) && next) {
                item = next;
                break;
            }
            if (depth == 0 || !SendTo(control, TVM_GETNEXTITEM, TVGN_PARENT, item, &next) || !next) {
                item = 0;
                break;
            }
            --depth;
            item = next;
        }
    }
    if (!anyState)
        reading.states.clear();
    return true;
}

// List and combo boxes: the system copies their texts across processes itself.
bool ReadStringList(HWND control, bool combo, ListReading& reading)
{
    const UINT getCount = combo ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT getLength = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const UINT getText = combo ? CB_GETLBTEXT : LB_GETTEXT;
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const bool ownerData = combo ? (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !(style & CBS_HASSTRINGS)
                                 : (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !(style & LBS_HASSTRINGS);
    DWORD_PTR count = 0;
    if (!SendTo(control, getCount, 0, 0, &count) || static_cast<LONG_PTR>(count) < 0)
        return false;
    const bool multiple = !combo && (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    DWORD_PTR current = static_cast<DWORD_PTR>(-1);
    if (!multiple)
        SendTo(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0, &current);
    for (int i = 0; i < static_cast<int>(count) && reading.items.size() < kMaxItems; ++i) {
        std::string text;
        DWORD_PTR length = 0;
        if (!ownerData && SendTo(control, getLength, i, 0, &length) && static_cast<LONG_PTR>(length) >= 0) {
            std::wstring wide(length + 1, L'\0');
            DWORD_PTR copied = 0;
            if (SendTo(control, getText, i, reinterpret_cast<LPARAM>(&wide[0]), &copied) &&
                static_cast<LONG_PTR>(copied) >= 0) {
                wide.resize(copied < wide.size() ? copied : wide.size() - 1);
                text = WideToUtf8(wide);
            }
        }
        DWORD_PTR on = 0;
        if (multiple ? SendTo(control, LB_GETSEL, i, 0, &on) && static_cast<LONG_PTR>(on) > 0
                     : static_cast<int>(current) == i)
            reading.selected.push_back(i);
        reading.items.push_back({{text}, 0});
    }
    return true;
}

void NotifyParent(HWND control, WORD code)
{
    const int id = GetDlgCtrlID(control);
    SendTo(GetParent(control), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

} // namespace

bool SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result, UINT timeoutMs)
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, timeoutMs,
                               result ? result : &ignored) != 0;
}

bool ReadListItems(HWND control, const std::string& kind, const TargetProcess& process, ListReading& reading)
{
    reading = ListReading();
    if (kind == "listview")
        return ReadListView(control, process, reading);
    if (kind == "treeview")
        return ReadTreeView(control, process, reading);
    if (kind == "combobox" || kind == "listbox")
        return ReadStringList(control, kind == "combobox", reading);
    return false;
}

std::string SelectListItem(HWND control, const std::string& kind, const TargetProcess& process,
                           const ListReading& reading, int index)
{
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (kind == "combobox") {
        if (!SendTo(control, CB_SETCURSEL, index, 0))
            return "the combo box did not answer";
        // Only a user's choice is announced; the program set nothing itself.
        NotifyParent(control, CBN_SELCHANGE);
        return "";
    }
    if (kind == "listbox") {
        if (style & LBS_EXTENDEDSEL) {
            SendTo(control, LB_SETSEL, FALSE, -1);
            SendTo(control, LB_SETSEL, TRUE, index);
        } else if (style & LBS_MULTIPLESEL) {
            SendTo(control, LB_SETSEL, TRUE, index);
        } else if (!SendTo(control, LB_SETCURSEL, index, 0)) {
            return "the list box did not answer";
        }
        if (style & LBS_NOTIFY)
            NotifyParent(control, LBN_SELCHANGE);
        return "";
    }
    RemoteMemory memory(process, kRemoteBytes);
    if (!memory)
        return "cannot reach the memory of the program";
    if (kind == "listview") {
        // The list view itself tells its parent (LVN_ITEMCHANGED), as it does for a click.
        const bool b32 = process.Uses32BitPointers();
        if (!(style & LVS_SINGLESEL))
            b32 ? SetListViewState<uint32_t>(control, memory, -1, 0, LVIS_SELECTED)
                : SetListViewState<uint64_t>(control, memory, -1, 0, LVIS_SELECTED);
        const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
        if (!(b32 ? SetListViewState<uint32_t>(control, memory, index, both, both)
                  : SetListViewState<uint64_t>(control, memory, index, both, both)))
            return "the list view did not answer";
        SendTo(control, LVM_ENSUREVISIBLE, index, FALSE);
        return "";
    }
    if (kind == "treeview") {
        // TVN_SELCHANGING and TVN_SELCHANGED come from the tree view itself.
        const ULONG_PTR item = reading.handles[index];
        if (!SendTo(control, TVM_SELECTITEM, TVGN_CARET, static_cast<LPARAM>(item)))
            return "the tree view did not answer";
        SendTo(control, TVM_ENSUREVISIBLE, 0, static_cast<LPARAM>(item));
        return "";
    }
    return "not a list";
}

} // namespace testdriver
