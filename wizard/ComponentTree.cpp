/*
 * Turns a plain tree view into the component selection list by replacing its window procedure.
 * Attach ties the object to the control, and Fill then inserts an item for each visible component,
 * with the Component pointer in its lParam. Mouse, keyboard and menu commands pass through
 * OnMessage to a change of the components, after which the pictures are set anew from their state
 * and the parent window is told by a posted message. The components hold the selection; the items
 * only mirror it. Detach undoes the link, also when the control is destroyed first.
 */
#include "wizard/ComponentTree.h"

#include "base/Prompt.h"
#include "engine/Installer.h"
#include "resources/resource.h"
#include "wizard/ComponentTreeRules.h"
#include "wizard/WindowSubclass.h"

#include <windowsx.h>

#include <string>

namespace {
// Keys of the window properties under which the control keeps its ComponentTree and its original
// window procedure.
const char kInstanceProperty[] = "MorvalenComponentTree";
const char kProcProperty[] = "MorvalenComponentTreeProc";
const int kPictureSize = 18;
const int kPictureCount = 6;
// Pixels of this colour in the picture strip become transparent.
const COLORREF kTransparent = RGB(255, 0, 255);
} // namespace

ComponentTree::ComponentTree() = default;

ComponentTree::~ComponentTree() { Detach(); }

bool ComponentTree::Attach(HWND treeView, Installer& installer)
{
    // Lets the object move to another control, or attach to the same one again, without replacing
    // the procedure twice.
    Detach();
    m_pInstaller = &installer;
    if (!treeView)
        return false;
    m_hWnd = treeView;
    // Set before the procedure is replaced, so WindowProc finds the object from the first message
    // on.
    SetPropA(treeView, kInstanceProperty, this);
    ReplaceWindowProc(treeView, kProcProperty, &ComponentTree::WindowProc);

    bool picturesLoaded = false;
    UniqueBitmap bitmap(static_cast<HBITMAP>(LoadImageA(
        GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_COMPONENT_PICTURES), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (bitmap) {
        // The bitmap is a strip of 18-pixel pictures. ImageList_AddMasked copies them, so the
        // bitmap may go at the end of this function.
        m_hImages.reset(ImageList_Create(kPictureSize, kPictureSize, ILC_COLOR24 | ILC_MASK, kPictureCount, 0));
        if (m_hImages && ImageList_AddMasked(m_hImages.get(), bitmap.get(), kTransparent) >= 0)
            picturesLoaded = true;
    }
    if (picturesLoaded)
        TreeView_SetImageList(treeView, m_hImages.get(), TVSIL_NORMAL);
    else
        installer.m_log.Printf("Component tree: cannot load the item pictures: error %lu\n",
                               static_cast<unsigned long>(GetLastError()));

    TreeView_SetBkColor(treeView, GetSysColor(COLOR_BTNFACE));
    TreeView_SetTextColor(treeView, GetSysColor(COLOR_BTNTEXT));
    // Gives the rows half as much height again, for example 24 instead of 16.
    int height = TreeView_GetItemHeight(treeView);
    if (height > 0)
        TreeView_SetItemHeight(treeView, height * 3 / 2);
    TreeView_SetIndent(treeView, 20);

    auto font = reinterpret_cast<HFONT>(SendMessageA(treeView, WM_GETFONT, 0, 0));
    // Remembered as reported, even when null: Detach hands it back, and a null font makes the
    // control use the system font. The stock font below only serves as a model for the bold one.
    m_hOriginalFont = font;
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTA description = {};
    if (font && GetObjectA(font, sizeof description, &description)) {
        description.lfWeight = 1000;
        m_hBoldFont.reset(CreateFontIndirectA(&description));
        if (m_hBoldFont)
            SendMessageA(treeView, WM_SETFONT, reinterpret_cast<WPARAM>(m_hBoldFont.get()), FALSE);
    }
    // Up selects the first item when none is selected yet.
    PostMessageA(treeView, WM_KEYDOWN, VK_UP, 0);
    return picturesLoaded;
}

// Rebuilds all items from the installer's component tree. The installer is the root and gets no
// item itself. Drawing is off meanwhile to avoid flicker, and what changed in that time is not
// repainted by itself, hence the InvalidateRect at the end.
void ComponentTree::Fill()
{
    if (!m_hWnd || !m_pInstaller)
        return;
    SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    TreeView_DeleteAllItems(m_hWnd);
    InsertChildren(*m_pInstaller, TVI_ROOT);
    SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Adds the children of `parent` below `parentItem`, depth first and in their own order. The items
// keep bare Component pointers, so the components must live as long as the items do.
void ComponentTree::InsertChildren(const Component& parent, HTREEITEM parentItem)
{
    for (Component* child : parent.Children()) {
        if (child->IsHidden()) {
            // Its children stand in its place.
            InsertChildren(*child, parentItem);
            continue;
        }
        std::string text = child->Title().empty() ? child->FileName() : child->Title();
        const int picture = ComponentPictureOf(child->IsSelected(), child->IsInstalled(), m_pInstaller->m_bMaintenance);
        TVINSERTSTRUCTA insert = {};
        insert.hParent = parentItem;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        // The control copies the text during the insertion, so a local string is enough.
        insert.item.pszText = const_cast<char*>(text.c_str());
        insert.item.iImage = picture;
        // The same picture for both states, so highlighting an item does not seem to change its
        // selection.
        insert.item.iSelectedImage = picture;
        insert.item.lParam = reinterpret_cast<LPARAM>(child);
        auto item = reinterpret_cast<HTREEITEM>(
            SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
        if (!item) {
            m_pInstaller->m_log.Printf("Component tree: cannot insert the item of \"%s\"\n", child->FileName().c_str());
            // Without an item there is no parent for the children, so the whole branch is left
            // out.
            continue;
        }
        // The children go in first, because an item without any cannot be expanded.
        InsertChildren(*child, item);
        TreeView_Expand(m_hWnd, item, TVE_EXPAND);
    }
    if (parentItem != TVI_ROOT)
        TreeView_Expand(m_hWnd, parentItem, TVE_EXPAND);
}

Component* ComponentTree::ComponentOf(HTREEITEM item) const
{
    if (!m_hWnd || !item)
        return nullptr;
    TVITEMA data = {};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    if (!SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)))
        return nullptr;
    return reinterpret_cast<Component*>(data.lParam);
}

namespace {
// The item after `item` in display order: its first child, else the next sibling, else the next
// sibling of the nearest ancestor that has one. With A holding A1, and B after A, the walk goes A,
// A1, B and then null.
HTREEITEM NextItem(HWND tree, HTREEITEM item)
{
    if (HTREEITEM child = TreeView_GetChild(tree, item))
        return child;
    while (item) {
        if (HTREEITEM sibling = TreeView_GetNextSibling(tree, item))
            return sibling;
        item = TreeView_GetParent(tree, item);
    }
    return nullptr;
}
} // namespace

// Searches all items one by one. A hidden component has none, so the result is null for it.
HTREEITEM ComponentTree::ItemOf(const Component* component) const
{
    if (!m_hWnd || !component)
        return nullptr;
    for (HTREEITEM item = TreeView_GetRoot(m_hWnd); item; item = NextItem(m_hWnd, item))
        if (ComponentOf(item) == component)
            return item;
    return nullptr;
}

void ComponentTree::RefreshPictures()
{
    if (!m_hWnd)
        return;
    for (HTREEITEM item = TreeView_GetRoot(m_hWnd); item; item = NextItem(m_hWnd, item))
        RefreshItem(item);
}

// Recomputes the picture with the same rule as InsertChildren, so a refreshed item looks like a
// newly inserted one.
void ComponentTree::RefreshItem(HTREEITEM item)
{
    Component* component = ComponentOf(item);
    if (!component || !m_pInstaller)
        return;
    TVITEMA data = {};
    data.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    data.hItem = item;
    data.iImage = data.iSelectedImage = ComponentPictureOf(component->IsSelected(), component->IsInstalled(),
                                                           m_pInstaller->m_bMaintenance);
    SendMessageA(m_hWnd, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
}

void ComponentTree::Toggle(HTREEITEM item)
{
    Component* component = ComponentOf(item);
    if (!component || !m_pInstaller)
        return;
    // A refusal is logged and reported to the user, but the pictures and the page are still
    // brought up to date below.
    if (!ToggleComponent(*component)) {
        m_pInstaller->m_log.Write("Component tree: the product itself is not selected").EndLine();
        AskRun("m_pInstaller not selected", MB_OK);
    }
    // The walk may have changed ancestors and descendants alike.
    RefreshPictures();
    NotifyPage();
}

void ComponentTree::SelectAll()
{
    if (m_pInstaller) {
        SelectEverything(*m_pInstaller);
        RefreshPictures();
    }
    NotifyPage();
}

// Works on the item selected in the tree; without one no component changes, though the page is
// still notified.
void ComponentTree::SelectWithChildren()
{
    if (Component* component = m_hWnd ? ComponentOf(TreeView_GetSelection(m_hWnd)) : nullptr) {
        SelectBranchOf(*component);
        RefreshPictures();
    }
    NotifyPage();
}

void ComponentTree::ClearAll()
{
    if (m_pInstaller) {
        ClearEverything(*m_pInstaller);
        RefreshPictures();
    }
    NotifyPage();
}

// Posted, not sent, so the page reacts only after the tree has finished the current message.
void ComponentTree::NotifyPage() const
{
    if (m_hWnd)
        PostMessageA(GetParent(m_hWnd), kComponentSelectionChanged, 0, 0);
}

// `position` holds screen coordinates, or -1 when the menu was asked for by keyboard.
void ComponentTree::ShowContextMenu(LPARAM position)
{
    POINT at = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (position == static_cast<LPARAM>(-1)) {
        // From the keyboard: just inside the tree's corner.
        RECT bounds = {};
        GetWindowRect(m_hWnd, &bounds);
        at.x = bounds.left + 5;
        at.y = bounds.top + 5;
    }
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_COMPONENT_MENU));
    if (!menu) {
        if (m_pInstaller)
            m_pInstaller->m_log.Printf("Component tree: cannot load the context menu: error %lu\n",
                                       static_cast<unsigned long>(GetLastError()));
        return;
    }
    HMENU popup = GetSubMenu(menu, 0);
    if (popup) {
        // SelectWithChildren needs a selected item, so its command is greyed without one.
        EnableMenuItem(popup, IDM_SELECT_WITH_CHILDREN,
                       MF_BYCOMMAND | (TreeView_GetSelection(m_hWnd) ? MF_ENABLED : MF_GRAYED));
        // The command comes back to the tree as WM_COMMAND.
        TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    }
    // Destroys the popup too, as it is a submenu of `menu`. By now TrackPopupMenu has returned and
    // the chosen command is already posted.
    DestroyMenu(menu);
}

LRESULT CALLBACK ComponentTree::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before OnMessage, which detaches the object on WM_NCDESTROY; that message still has to
    // reach the original procedure.
    WNDPROC original = OriginalProc(window, kProcProperty);
    auto* tree = static_cast<ComponentTree*>(GetPropA(window, kInstanceProperty));
    if (tree && tree->OnMessage(message, wParam, lParam))
        return 0;
    return CallOriginalProc(original, window, kProcProperty, message, wParam, lParam);
}

// True means the message is finished and the tree view's own handling is skipped; false passes it
// on.
bool ComponentTree::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = m_hWnd;
    auto hitTest = [&](UINT& flags) {
        TVHITTESTINFO hit = {};
        hit.pt.x = GET_X_LPARAM(lParam);
        hit.pt.y = GET_Y_LPARAM(lParam);
        auto item = reinterpret_cast<HTREEITEM>(SendMessageA(window, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        flags = hit.flags;
        return item;
    };
    switch (message) {
    case WM_LBUTTONDOWN: {
        // The control's own handling of the click is skipped, so the focus has to be set by hand.
        SetFocus(window);
        UINT flags = 0;
        HTREEITEM item = hitTest(flags);
        // A click on the picture toggles the component, while one elsewhere on the item only
        // selects the item.
        if (item && (flags & TVHT_ONITEMICON))
            Toggle(item);
        else if (item)
            TreeView_SelectItem(window, item);
        return true;
    }
    // The first click has already come as WM_LBUTTONDOWN. A double click on the picture therefore
    // toggles twice, and one on the text selects the item and then toggles it once.
    case WM_LBUTTONDBLCLK: {
        UINT flags = 0;
        HTREEITEM item = hitTest(flags);
        // Never the default: it would collapse the item.
        if (item && (flags & (TVHT_ONITEM | TVHT_ONITEMSTATEICON)))
            Toggle(item);
        return true;
    }
    case WM_RBUTTONDOWN: {
        SetFocus(window);
        UINT flags = 0;
        // Selects the item under the pointer first, so that the menu's command for a branch
        // applies to it.
        if (HTREEITEM item = hitTest(flags))
            TreeView_SelectItem(window, item);
        return true;
    }
    case WM_RBUTTONUP: {
        // The coordinates are signed: on a monitor left of the main one they are negative.
        // Finishing the message here also keeps the default procedure from sending a
        // WM_CONTEXTMENU, which would open the menu a second time.
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &at);
        ShowContextMenu(MAKELPARAM(at.x, at.y));
        return true;
    }
    case WM_CONTEXTMENU:
        ShowContextMenu(lParam);
        return true;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_SELECT_ALL:
            SelectAll();
            return true;
        case IDM_SELECT_WITH_CHILDREN:
            SelectWithChildren();
            return true;
        case IDM_CLEAR_ALL:
            ClearAll();
            return true;
        default:
            break;
        }
        break;
    case WM_KEYDOWN:
        // Swallowing the key does not stop the WM_CHAR that follows it, so the space is caught
        // there as well.
        if (wParam == VK_SPACE) {
            if (HTREEITEM item = TreeView_GetSelection(window))
                Toggle(item);
            return true;
        }
        if (wParam == VK_LEFT)
            return true; // items stay expanded
        // This also serves the key that Attach posts, provided the tree has items by the time it
        // arrives. With an item selected the key moves the selection as usual.
        if (wParam == VK_UP && !TreeView_GetSelection(window)) {
            // Not every tree view moves from no item to the first one by itself.
            if (HTREEITEM first = TreeView_GetRoot(window)) {
                TreeView_SelectItem(window, first);
                return true;
            }
        }
        break;
    case WM_CHAR:
        if (wParam == ' ')
            return true; // not a search for an item beginning with a space
        break;
    case WM_NCDESTROY:
        // Must happen while the handle is still valid. The message then goes on to the original
        // procedure.
        Detach();
        break;
    default:
        break;
    }
    return false;
}

// Can be called repeatedly: without a window it only clears members that are already empty. The
// control has to let go of the image list and the bold font before their handles are released at
// the end, or it would go on drawing with deleted ones.
void ComponentTree::Detach()
{
    if (m_hWnd) {
        RemovePropA(m_hWnd, kInstanceProperty);
        RestoreWindowProc(m_hWnd, kProcProperty, &ComponentTree::WindowProc);
        TreeView_SetImageList(m_hWnd, nullptr, TVSIL_NORMAL);
        // The bold font stays the tree's until the window goes; give it its own font back first.
        if (m_hBoldFont)
            SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hOriginalFont), FALSE);
    }
    m_hWnd = nullptr;
    m_hOriginalFont = nullptr;
    m_hImages.reset();
    m_hBoldFont.reset();
}
