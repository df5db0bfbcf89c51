/*
 * Fills a tree view with folders level by level and subclasses both the tree window and its parent
 * to do so. Fill puts in the top level; a folder with content gets one blank child. ParentProc
 * sees the expand notification before the parent does and has OnExpanding replace that child with
 * the real listing; after a collapse ResetCollapsed puts a blank child back. Item paths are not
 * stored but rebuilt from the item texts and m_strRoot. Detach undoes both subclassings, whether
 * the object or a window goes first.
 */
#include "wizard/FolderTree.h"

#include "wizard/FolderListing.h"
#include "wizard/SystemImageList.h"
#include "wizard/WindowSubclass.h"

#include "base/Handles.h"

#include <windowsx.h>

#include <cstdio>
#include <vector>

namespace {
// Window properties by which the static procedures find their object and the procedure they
// replaced; tree and parent use separate names, as each has its own pair.
const char kInstanceProperty[] = "MorvalenFolderTree";
const char kProcProperty[] = "MorvalenFolderTreeProc";
const char kParentProperty[] = "MorvalenFolderTreeParent";
const char kParentProcProperty[] = "MorvalenFolderTreeParentProc";

std::vector<FolderEntry> EntriesOf(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA found = {};
    UniqueFindHandle find(FindFirstFileA((WithTrailingBackslash(folder) + "*").c_str(), &found));
    // A folder that cannot be read gives the same empty result as one without entries, so it is
    // shown without an expand button.
    if (!find)
        return entries;
    do {
        FolderEntry entry;
        entry.strName = found.cFileName;
        entry.dwAttributes = found.dwFileAttributes;
        entries.push_back(entry);
    } while (FindNextFileA(find.get(), &found));
    return entries;
}

// Redrawing suspended and the wait cursor shown while items go in.
class BusyTree {
public:
    explicit BusyTree(HWND tree) : m_hWnd(tree), m_hPrevious(SetCursor(LoadCursor(nullptr, IDC_WAIT)))
    {
        SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    }
    ~BusyTree()
    {
        SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(m_hWnd, nullptr, TRUE);
        SetCursor(m_hPrevious);
    }
    BusyTree(const BusyTree&) = delete;
    BusyTree& operator=(const BusyTree&) = delete;

private:
    HWND m_hWnd;
    HCURSOR m_hPrevious;
};
} // namespace

FolderTree::~FolderTree() { Detach(); }

void FolderTree::Attach(HWND treeView)
{
    Detach();
    if (!treeView)
        return;
    m_hWnd = treeView;
    SetPropA(treeView, kInstanceProperty, this);
    ReplaceWindowProc(treeView, kProcProperty, &FolderTree::WindowProc);
    m_hParent = GetParent(treeView);
    // A parent that already carries the property serves another tree: m_hParent is then left null,
    // so that Detach does not take away that tree's hook.
    if (m_hParent && !GetPropA(m_hParent, kParentProperty)) {
        SetPropA(m_hParent, kParentProperty, this);
        ReplaceWindowProc(m_hParent, kParentProcProperty, &FolderTree::ParentProc);
    } else {
        m_hParent = nullptr;
    }
}

bool FolderTree::Fill(const std::string& root, bool showFiles)
{
    m_strError.clear();
    if (!m_hWnd)
        return false;
    TreeView_DeleteAllItems(m_hWnd);
    DWORD error = 0;
    m_hImages = SystemSmallImageList(error);
    if (!m_hImages) {
        char text[160];
        std::snprintf(text, sizeof text, "Cannot retrieve the Handle of SystemImageList! \r\n Error = %u",
                      static_cast<unsigned>(error));
        m_strError = text;
        return false;
    }
    TreeView_SetImageList(m_hWnd, m_hImages, TVSIL_NORMAL);
    m_bShowFiles = showFiles;
    m_strRoot = WithTrailingBackslash(root);
    BusyTree busy(m_hWnd);
    if (m_strRoot.empty()) {
        // Room for 26 drives of four characters each ("C:\" and its null) and the final null, 105
        // in all.
        char drives[128] = "";
        DWORD length = GetLogicalDriveStringsA(sizeof drives, drives);
        // On success the length leaves out the final null; a value of the buffer's size or more
        // means that the strings did not fit.
        if (length == 0 || length >= sizeof drives) {
            m_strError = "Error Getting Logical DriveStrings!";
            return false;
        }
        for (const char* drive = drives; *drive; drive += lstrlenA(drive) + 1) {
            const std::vector<FolderEntry> entries = EntriesOf(drive);
            InsertItem(drive, drive, TVI_ROOT, HasContent(entries, false));
        }
        // A drive whose icons fail does not stop the loop, but the error text it left makes the
        // result false.
        return m_strError.empty();
    }
    if (m_bShowRoot) {
        // No placeholder: the real children follow at once, and they must be there before the
        // expand, which does nothing on an item without children.
        if (!InsertItem(m_strRoot, m_strRoot, TVI_ROOT, false))
            return false;
        HTREEITEM rootItem = TreeView_GetRoot(m_hWnd);
        ListFolder(m_strRoot, rootItem);
        TreeView_Expand(m_hWnd, rootItem, TVE_EXPAND);
    } else {
        ListFolder(m_strRoot, TVI_ROOT);
    }
    return m_strError.empty();
}

void FolderTree::ListFolder(const std::string& folder, HTREEITEM parent)
{
    BusyTree busy(m_hWnd);
    const FolderListing listing = ListingOf(EntriesOf(folder), m_bShowFiles);
    const std::string base = WithTrailingBackslash(folder);
    for (const std::string& name : listing.folders) {
        const std::string path = base + name;
        // Reads each subfolder as well, one level ahead, only to decide on its expand button; a
        // listing thus costs one more enumeration per subfolder.
        if (!InsertItem(path, name, parent, HasContent(EntriesOf(path), m_bShowFiles)))
            return;
    }
    for (const std::string& name : listing.files)
        if (!InsertItem(base + name, name, parent, false))
            return;
}

bool FolderTree::InsertItem(const std::string& path, const std::string& text, HTREEITEM parent, bool placeholder)
{
    DWORD error = 0;
    const int icon = SystemSmallIconIndex(path, false, error);
    const int openIcon = icon >= 0 ? SystemSmallIconIndex(path, true, error) : -1;
    if (icon < 0 || openIcon < 0) {
        m_strError = "Error Gettting SystemFileInfo!";
        return false;
    }
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(text.c_str());
    insert.item.iImage = icon;
    insert.item.iSelectedImage = openIcon;
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    // A blank child is enough for the control to draw the expand button; OnExpanding removes it
    // before the real listing goes in.
    if (item && placeholder) {
        TVINSERTSTRUCTA child = {};
        child.hParent = item;
        child.hInsertAfter = TVI_LAST;
        child.item.mask = TVIF_TEXT;
        child.item.pszText = const_cast<char*>("");
        SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&child));
    }
    return item != nullptr;
}

void FolderTree::RemoveChildren(HTREEITEM item)
{
    while (HTREEITEM child = TreeView_GetChild(m_hWnd, item))
        TreeView_DeleteItem(m_hWnd, child);
}

void FolderTree::ResetCollapsed(HTREEITEM item)
{
    // Emptied, with one placeholder, so that it can be expanded (and listed) again.
    RemoveChildren(item);
    TVINSERTSTRUCTA child = {};
    child.hParent = item;
    child.hInsertAfter = TVI_LAST;
    child.item.mask = TVIF_TEXT;
    child.item.pszText = const_cast<char*>("");
    SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&child));
    // An item expanded once is expanded later without a word to the parent; this one must tell.
    TreeView_SetItemState(m_hWnd, item, 0, TVIS_EXPANDEDONCE);
}

namespace {
std::string ItemText(HWND tree, HTREEITEM item)
{
    char text[MAX_PATH + 1] = "";
    TVITEMA data = {};
    data.mask = TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)))
        return std::string();
    return text;
}

// The texts from the top item down to `item`.
std::vector<std::string> TextsDownTo(HWND tree, HTREEITEM item)
{
    // Built from the bottom up, each parent put in front: "Utilities" under "Tools" gives
    // {"Tools", "Utilities"}.
    std::vector<std::string> texts;
    for (; item; item = TreeView_GetParent(tree, item))
        texts.insert(texts.begin(), ItemText(tree, item));
    return texts;
}
} // namespace

std::string FolderTree::ItemPath(HTREEITEM item) const
{
    if (!m_hWnd || !item)
        return std::string();
    // With m_strRoot "C:\Menu\" not shown as an item, "Utilities" under "Tools" gives
    // "C:\Menu\Tools\Utilities"; with it shown, the top text brings the root along and m_strRoot
    // is not added.
    return ItemFolderPath(m_strRoot, m_bShowRoot, TextsDownTo(m_hWnd, item));
}

std::string FolderTree::SelectedRelativePath() const
{
    if (!m_hWnd)
        return std::string();
    HTREEITEM selected = TreeView_GetSelection(m_hWnd);
    if (!selected)
        return std::string();
    // With the root shown, its full path is the first text and so part of the result.
    return JoinItemTexts(TextsDownTo(m_hWnd, selected));
}

// Runs before the control expands the item, so that it opens onto the fresh children. A collapse
// changes nothing here; ResetCollapsed waits for the notification sent after it.
bool FolderTree::OnExpanding(const NMTREEVIEWA& change)
{
    HTREEITEM item = change.itemNew.hItem;
    if (!item)
        return false;
    if (change.action & TVE_EXPAND) {
        // Listed again each time, so that folders made meanwhile show.
        RemoveChildren(item);
        ListFolder(ItemPath(item), item);
    }
    return true;
}

LRESULT CALLBACK FolderTree::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Fetched first: on WM_NCDESTROY Detach ends the subclassing, yet the message must still go on
    // to this procedure.
    WNDPROC original = OriginalProc(window, kProcProperty);
    auto* tree = static_cast<FolderTree*>(GetPropA(window, kInstanceProperty));
    if (tree && message == WM_LBUTTONDOWN) {
        TVHITTESTINFO hit = {};
        hit.pt.x = GET_X_LPARAM(lParam);
        hit.pt.y = GET_Y_LPARAM(lParam);
        // Tested before the control handles the click, which may scroll or expand and so move
        // items under the point.
        SendMessageA(window, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // A click on an item's button counts as on the item and leaves the selection alone; blank
        // space and the indent clear it.
        const bool onItem = (hit.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON)) != 0;
        LRESULT result = CallOriginalProc(original, window, kProcProperty, message, wParam, lParam);
        // Afterwards: taking the focus may have selected an item of its own accord.
        if (!onItem)
            TreeView_SelectItem(window, nullptr);
        return result;
    }
    if (tree && message == WM_NCDESTROY)
        tree->Detach();
    return CallOriginalProc(original, window, kProcProperty, message, wParam, lParam);
}

LRESULT CALLBACK FolderTree::ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = OriginalProc(window, kParentProcProperty);
    auto* tree = static_cast<FolderTree*>(GetPropA(window, kParentProperty));
    if (!tree)
        return CallOriginalProc(original, window, kParentProcProperty, message, wParam, lParam);
    if (message == WM_NOTIFY && tree->m_hWnd) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only a notification from this tree may be read as NMTREEVIEWA, since other controls send
        // other structures.
        if (header && header->hwndFrom == tree->m_hWnd) {
            const auto& change = *reinterpret_cast<const NMTREEVIEWA*>(lParam);
            // The ANSI and Unicode forms differ only in the items' text, which is not read here.
            if (header->code == TVN_ITEMEXPANDINGA || header->code == TVN_ITEMEXPANDINGW)
                tree->OnExpanding(change);
            else if ((header->code == TVN_ITEMEXPANDEDA || header->code == TVN_ITEMEXPANDEDW) &&
                     (change.action & TVE_COLLAPSE) && change.itemNew.hItem)
                tree->ResetCollapsed(change.itemNew.hItem);
        }
    } else if (message == WM_NCDESTROY) {
        tree->Detach();
    }
    // Handled notifications go on too, and the result stays the parent's, which can therefore
    // still refuse an expansion.
    return CallOriginalProc(original, window, kParentProcProperty, message, wParam, lParam);
}

void FolderTree::Detach()
{
    if (m_hParent) {
        RemovePropA(m_hParent, kParentProperty);
        RestoreWindowProc(m_hParent, kParentProcProperty, &FolderTree::ParentProc);
    }
    if (m_hWnd) {
        RemovePropA(m_hWnd, kInstanceProperty);
        RestoreWindowProc(m_hWnd, kProcProperty, &FolderTree::WindowProc);
    }
    // Null handles make a second call do nothing, as when the destructor runs after the window is
    // gone.
    m_hWnd = nullptr;
    m_hParent = nullptr;
}
