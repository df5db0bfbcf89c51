// The three controls on windows of the test's own: what they show, what clicks, keys and the
// context menu's commands do, the drive list's worker, the folder tree's lazy listing.
#include "engine/Installer.h"
#include "resources/resource.h"
#include "wizard/ComponentTree.h"
#include "wizard/DriveSpaceList.h"
#include "wizard/DriveSpaceRules.h"
#include "wizard/FolderTree.h"

#include "TestFiles.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

// --- a parent window that counts the component tree's change messages ---
int g_nSelectionChanges = 0;

// Counts the message and still passes it on, so the parent otherwise behaves like any plain
// window.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kComponentSelectionChanged)
        ++g_nSelectionChanges;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Handles what is waiting for any window of this thread and returns as soon as the queue is empty.
// It doesn't wait for messages still to come; WaitUntilComputed repeats it for that.
void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Owns a visible parent with one common control in it. The tests declare it before the object
// attached to the control, so that object is destroyed first, while the windows still exist.
struct Host {
    HWND hParent = nullptr;
    HWND hControl = nullptr;

    Host(const char* controlClass, DWORD style)
    {
        // The tree view and list view classes must be registered before a control of theirs can be
        // created.
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&init);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ControlsTestParent";
        // The class lasts as long as the process. From the second Host on, this call fails because
        // the name is taken, and the class registered first goes on serving.
        RegisterClassA(&wc);
        hParent = CreateWindowExA(0, "ControlsTestParent", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 500,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        hControl = CreateWindowExA(0, controlClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 500, 400,
                                   hParent, reinterpret_cast<HMENU>(100), wc.hInstance, nullptr);
        // The counter is global, so each Host starts it anew for its test.
        g_nSelectionChanges = 0;
    }
    ~Host()
    {
        // Destroying the parent takes the control with it. The pumping afterwards clears the
        // queue, so nothing is left over for the next test.
        if (hParent)
            DestroyWindow(hParent);
        PumpMessages();
    }
};

// --- tree view reading ---
std::string ItemText(HWND tree, HTREEITEM item)
{
    // The buffer starts empty, so an item without a text, or a failed query, reads as an empty
    // string. The result is converted to UTF-8 to match the literals in the tests.
    char text[260] = "";
    TVITEMA data = {};
    data.mask = TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return AnsiToUtf8(text);
}

// Returns the index in the image list, which for the component tree is one of the picture
// constants: 0 checked, 1 unchecked, 2 and 3 the kept variants.
int ItemPicture(HWND tree, HTREEITEM item)
{
    TVITEMA data = {};
    data.mask = TVIF_IMAGE | TVIF_HANDLE;
    data.hItem = item;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return data.iImage;
}

bool IsExpanded(HWND tree, HTREEITEM item)
{
    return (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

// "text(picture)[children]" for every item, in tree order.
std::string Outline(HWND tree, HTREEITEM first, bool pictures = true)
{
    // Calls itself for the children of each item. A net item with a hub and a leaf below it, all
    // unselected, gives "Сеть(1)[Узел(1)[Лист(1)]]". An empty placeholder has no text, so without
    // pictures its parent appears as "Tools[]".
    std::string out;
    for (HTREEITEM item = first; item; item = TreeView_GetNextSibling(tree, item)) {
        if (!out.empty())
            out += " ";
        out += ItemText(tree, item);
        if (pictures)
            out += "(" + std::to_string(ItemPicture(tree, item)) + ")";
        if (HTREEITEM child = TreeView_GetChild(tree, item))
            out += "[" + Outline(tree, child, pictures) + "]";
    }
    return out;
}

// Searches depth first and returns the first match: an item, then everything below it, then its
// next sibling. A null start, as for an item without children, ends the recursion with null.
HTREEITEM FindItem(HWND tree, HTREEITEM first, const std::string& text)
{
    for (HTREEITEM item = first; item; item = TreeView_GetNextSibling(tree, item)) {
        if (ItemText(tree, item) == text)
            return item;
        if (HTREEITEM found = FindItem(tree, TreeView_GetChild(tree, item), text))
            return found;
    }
    return nullptr;
}

// --- the product of the component tree tests ---
//   Просмотр (viewer, optional), hidden tools: Команды (cmd), Окна (gui), then Сеть (net):
//   Узел (hub): hidden deep: Лист (leaf); Основа (base, required).
struct Product {
    // Declared before the installer, so the folder with the scripts is removed only after the
    // installer is gone.
    ScratchFolder dir;
    Installer installer;

    Product()
    {
        Write("setup.inf", "Продукт",
              "[Components]\r\nviewer.inf=,0\r\ntools.inf=,110\r\nnet.inf=,10\r\nbase.inf=,11\r\n");
        Write("viewer.inf", "Просмотр", "");
        Write("tools.inf", "Утилиты", "[Components]\r\ncmd.inf=,10\r\ngui.inf=,10\r\n");
        Write("cmd.inf", "Команды", "");
        Write("gui.inf", "Окна", "");
        Write("net.inf", "Сеть", "[Components]\r\nhub.inf=,0\r\n");
        Write("hub.inf", "Узел", "[Components]\r\ndeep.inf=,110\r\n");
        Write("deep.inf", "Глубина", "[Components]\r\nleaf.inf=,0\r\n");
        Write("leaf.inf", "Лист", "");
        // An empty title, to see what the tree shows when a component has none.
        Write("base.inf", "", "");
        installer.m_strSearchPath = dir.Path();
        installer.m_strSourcePath = dir.Path();
        EXPECT_TRUE(installer.OpenScript(dir.File("setup.inf").c_str()));
        installer.LoadChildren(true);
        installer.SetKind(kKindRequired);
        installer.SetInstalled(false, true);
        // Clears the whole tree first, then selects the root and the base component alone. The
        // tests rely on this start, with one checked item and all others unchecked.
        installer.SetSelected(false, true);
        installer.SetSelected(true, false);
        Find("base").SetSelected(true, false);
    }
    void Write(const char* name, const char* title, const std::string& body) const
    {
        dir.WriteAnsi(name, std::string(kHeader) + "[Settings]\r\nTitle=\"" + title + "\"\r\n" + body);
    }
    Component& Find(const std::string& name)
    {
        for (Component* c : installer.Components())
            if (c->FileName() == name + ".inf")
                return *c;
        // Records a failure without stopping the test. The installer is returned only because a
        // reference has to refer to something.
        ADD_FAILURE() << name;
        return installer;
    }
};

TEST(ComponentTreeControlTest, ShownComponentsAllExpandedWithTheirPictures)
{
    Product p;
    Host host(WC_TREEVIEWA, TVS_HASLINES | TVS_LINESATROOT);
    ComponentTree tree;
    // The tree is attached before it is filled, and the installer passed here is the source of the
    // components and of their flags.
    EXPECT_TRUE(tree.Attach(host.hControl, p.installer));
    tree.Fill();
    HWND view = host.hControl;
    // Hidden components leave their children in their place; an untitled one shows its file name.
    EXPECT_EQ(Outline(view, TreeView_GetRoot(view)),
              "Просмотр(1) Команды(1) Окна(1) Сеть(1)[Узел(1)[Лист(1)]] base.inf(0)");
    // Nothing has been expanded by the test, so both levels must have been opened while filling.
    EXPECT_TRUE(IsExpanded(view, FindItem(view, TreeView_GetRoot(view), "Сеть")));
    EXPECT_TRUE(IsExpanded(view, FindItem(view, TreeView_GetRoot(view), "Узел")));
    EXPECT_EQ(TreeView_GetIndent(view), 20u);
    // The pictures: six of 18 x 18.
    HIMAGELIST images = TreeView_GetImageList(view, TVSIL_NORMAL);
    ASSERT_TRUE(images);
    // Six pictures in the image list, although the components' states use only the indexes 0 to 3.
    EXPECT_EQ(ImageList_GetImageCount(images), 6);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 18);
    EXPECT_EQ(cy, 18);
    // The bold copy of the font.
    LOGFONTA font = {};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(view, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(font.lfWeight, 1000);
    // Up was posted so that an item is selected.
    PumpMessages();
    EXPECT_TRUE(TreeView_GetSelection(view));
}

TEST(ComponentTreeControlTest, MaintenancePicturesTellTheFourActionsApart)
{
    Product p;
    // The mode and the flags are set before filling, because the pictures are chosen from them at
    // that moment.
    p.installer.m_bMaintenance = true;
    p.Find("viewer").SetInstalled(true, false); // installed, not selected: removed
    p.Find("cmd").SetSelected(true, false);     // selected only: installed
    p.Find("base").SetInstalled(true, false);   // both: kept
    Host host(WC_TREEVIEWA, TVS_HASLINES | TVS_LINESATROOT);
    ComponentTree tree;
    tree.Attach(host.hControl, p.installer);
    tree.Fill();
    EXPECT_EQ(Outline(host.hControl, TreeView_GetRoot(host.hControl)),
              "Просмотр(1) Команды(0) Окна(3) Сеть(3)[Узел(3)[Лист(3)]] base.inf(2)");
    // The flags stay as they were and only the mode changes. "Kept" pictures turn into the plain
    // ones by selection alone: base goes from 2 to 0 and gui from 3 to 1, while viewer and cmd
    // look the same in both modes.
    p.installer.m_bMaintenance = false;
    // The pictures don't follow the installer by themselves. This reads the flags again for the
    // items already there, without refilling the tree.
    tree.RefreshPictures();
    EXPECT_EQ(Outline(host.hControl, TreeView_GetRoot(host.hControl)),
              "Просмотр(1) Команды(0) Окна(1) Сеть(1)[Узел(1)[Лист(1)]] base.inf(0)");
}

TEST(ComponentTreeControlTest, SpaceTogglesLeftArrowCollapsesNothing)
{
    Product p;
    Host host(WC_TREEVIEWA, TVS_HASLINES | TVS_LINESATROOT);
    ComponentTree tree;
    tree.Attach(host.hControl, p.installer);
    tree.Fill();
    HWND view = host.hControl;
    // Filling posts a key message to the tree. It is handled here, before the counter is cleared
    // and an item is selected, or it could move the selection later.
    PumpMessages();
    g_nSelectionChanges = 0;
    HTREEITEM leaf = FindItem(view, TreeView_GetRoot(view), "Лист");
    TreeView_SelectItem(view, leaf);
    // Sent messages bypass TranslateMessage, which would turn a pressed key into a character. Both
    // messages are therefore sent by hand, as a real key press would deliver them.
    SendMessageA(view, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(view, WM_CHAR, ' ', 0);
    PumpMessages();
    // The leaf with its shown and hidden ancestors; the pictures of all of them follow.
    EXPECT_TRUE(p.Find("leaf").IsSelected());
    EXPECT_TRUE(p.Find("deep").IsSelected());
    EXPECT_TRUE(p.Find("hub").IsSelected());
    EXPECT_TRUE(p.Find("net").IsSelected());
    EXPECT_EQ(Outline(view, TreeView_GetRoot(view)),
              "Просмотр(1) Команды(1) Окна(1) Сеть(0)[Узел(0)[Лист(0)]] base.inf(0)");
    // The key press and its character together count as one toggle.
    EXPECT_EQ(g_nSelectionChanges, 1);
    EXPECT_EQ(TreeView_GetSelection(view), leaf); // the space searched for no item

    HTREEITEM net = FindItem(view, TreeView_GetRoot(view), "Сеть");
    TreeView_SelectItem(view, net);
    // In a plain tree view the left arrow collapses an expanded item. This tree has to stay open,
    // with the selection where it was.
    SendMessageA(view, WM_KEYDOWN, VK_LEFT, 0);
    PumpMessages();
    EXPECT_TRUE(IsExpanded(view, net));
    EXPECT_EQ(TreeView_GetSelection(view), net);
    // The net component was selected along with the leaf, so the space now deselects it, and its
    // descendants with it.
    SendMessageA(view, WM_KEYDOWN, VK_SPACE, 0);
    PumpMessages();
    EXPECT_FALSE(p.Find("net").IsSelected());
    EXPECT_FALSE(p.Find("leaf").IsSelected());
    EXPECT_EQ(g_nSelectionChanges, 2);
}

// Packs client coordinates the way mouse messages carry them in their lParam.
LPARAM PointOf(int x, int y) { return MAKELPARAM(x, y); }

TEST(ComponentTreeControlTest, AClickOnThePictureTogglesElsewhereItSelectsADoubleClickToggles)
{
    Product p;
    Host host(WC_TREEVIEWA, TVS_HASLINES | TVS_LINESATROOT);
    ComponentTree tree;
    tree.Attach(host.hControl, p.installer);
    tree.Fill();
    HWND view = host.hControl;
    PumpMessages();
    g_nSelectionChanges = 0;
    HTREEITEM viewer = FindItem(view, TreeView_GetRoot(view), "Просмотр");
    // This item hangs under a hidden group, so toggling it also shows that a component without an
    // item of its own is selected along with it.
    HTREEITEM gui = FindItem(view, TreeView_GetRoot(view), "Окна");
    RECT label = {};
    // TRUE asks for the rectangle of the text alone, so the picture lies outside it on the left.
    ASSERT_TRUE(TreeView_GetItemRect(view, gui, &label, TRUE));
    const int y = (label.top + label.bottom) / 2;
    // The picture lies just left of the label.
    TVHITTESTINFO hit = {};
    hit.pt = {label.left - 9, y};
    // Checks the assumption about the layout first: the pictures are 18 wide, so 9 pixels left of
    // the text should be the middle of one. Otherwise the clicks below would prove nothing.
    ASSERT_EQ(TreeView_HitTest(view, &hit), gui);
    ASSERT_TRUE(hit.flags & TVHT_ONITEMICON) << hit.flags;

    // Three pixels inside the text: the item becomes selected in the tree, but its component must
    // not change and the parent must not be told.
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, PointOf(label.left + 3, y));
    SendMessageA(view, WM_LBUTTONUP, 0, PointOf(label.left + 3, y));
    PumpMessages();
    EXPECT_EQ(TreeView_GetSelection(view), gui);
    EXPECT_FALSE(p.Find("gui").IsSelected());
    EXPECT_EQ(g_nSelectionChanges, 0);

    // The same height as before, now on the picture: this toggles the component.
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, PointOf(label.left - 9, y));
    SendMessageA(view, WM_LBUTTONUP, 0, PointOf(label.left - 9, y));
    PumpMessages();
    EXPECT_TRUE(p.Find("gui").IsSelected());
    EXPECT_TRUE(p.Find("tools").IsSelected()); // its hidden group
    EXPECT_EQ(ItemPicture(view, gui), 0);
    EXPECT_EQ(g_nSelectionChanges, 1);

    RECT viewerLabel = {};
    TreeView_GetItemRect(view, viewer, &viewerLabel, TRUE);
    // A double click works on the text as well, where a single click only selects the item.
    SendMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON,
                 PointOf(viewerLabel.left + 3, (viewerLabel.top + viewerLabel.bottom) / 2));
    PumpMessages();
    EXPECT_TRUE(p.Find("viewer").IsSelected());
    EXPECT_EQ(g_nSelectionChanges, 2);

    // A double click on an item with children toggles it and leaves it expanded.
    HTREEITEM hub = FindItem(view, TreeView_GetRoot(view), "Узел");
    // Measured only now, as the rectangle is valid for the present layout and scroll position.
    RECT hubLabel = {};
    TreeView_GetItemRect(view, hub, &hubLabel, TRUE);
    SendMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON, PointOf(hubLabel.left + 3, (hubLabel.top + hubLabel.bottom) / 2));
    PumpMessages();
    EXPECT_TRUE(p.Find("hub").IsSelected());
    // A plain tree view collapses an expanded item on a double click, so that default must not
    // take effect here.
    EXPECT_TRUE(IsExpanded(view, hub));

    // The right button selects what it is on.
    SendMessageA(view, WM_RBUTTONDOWN, MK_RBUTTON,
                 PointOf(viewerLabel.left + 3, (viewerLabel.top + viewerLabel.bottom) / 2));
    // The double click had left the selection on another item, so finding it on this one is the
    // work of the right button.
    EXPECT_EQ(TreeView_GetSelection(view), viewer);
}

TEST(ComponentTreeControlTest, TheContextMenusCommands)
{
    Product p;
    Host host(WC_TREEVIEWA, TVS_HASLINES | TVS_LINESATROOT);
    ComponentTree tree;
    tree.Attach(host.hControl, p.installer);
    tree.Fill();
    HWND view = host.hControl;
    PumpMessages();
    // Set to zero after pumping, so that only the commands below are counted.
    g_nSelectionChanges = 0;
    TreeView_SelectItem(view, FindItem(view, TreeView_GetRoot(view), "Лист"));
    // The command goes straight to the tree view, as if chosen from its menu, so no menu has to be
    // opened. The leaf is nested under the net component, and the whole top-level branch gets
    // selected.
    SendMessageA(view, WM_COMMAND, IDM_SELECT_WITH_CHILDREN, 0);
    PumpMessages();
    EXPECT_EQ(Outline(view, TreeView_GetRoot(view)),
              "Просмотр(1) Команды(1) Окна(1) Сеть(0)[Узел(0)[Лист(0)]] base.inf(0)");
    EXPECT_EQ(g_nSelectionChanges, 1);
    // The hidden group has no item in the outline, so its flag is checked separately below.
    SendMessageA(view, WM_COMMAND, IDM_SELECT_ALL, 0);
    PumpMessages();
    EXPECT_EQ(Outline(view, TreeView_GetRoot(view)),
              "Просмотр(0) Команды(0) Окна(0) Сеть(0)[Узел(0)[Лист(0)]] base.inf(0)");
    EXPECT_TRUE(p.Find("tools").IsSelected());
    // Clearing takes even the required base component, but leaves the root selected.
    SendMessageA(view, WM_COMMAND, IDM_CLEAR_ALL, 0);
    PumpMessages();
    EXPECT_EQ(Outline(view, TreeView_GetRoot(view)),
              "Просмотр(1) Команды(1) Окна(1) Сеть(1)[Узел(1)[Лист(1)]] base.inf(1)");
    EXPECT_TRUE(p.installer.IsSelected());
    EXPECT_EQ(g_nSelectionChanges, 3);
    // Nothing selected: the branch command changes nothing, but the page still hears of it.
    TreeView_SelectItem(view, nullptr);
    SendMessageA(view, WM_COMMAND, IDM_SELECT_WITH_CHILDREN, 0);
    PumpMessages();
    EXPECT_FALSE(p.Find("net").IsSelected());
    // The count goes up with each command, not with each real change.
    EXPECT_EQ(g_nSelectionChanges, 4);
}

TEST(ComponentTreeControlTest, TheMenuAndThePicturesAsTheProgramCarriesThem)
{
    // A null module name means the running executable, so the menu and the pictures have to be
    // linked into the test program as resources.
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_COMPONENT_MENU));
    ASSERT_TRUE(menu);
    // The loaded menu is only a bar around the one that pops up, so the entries to check are in
    // its first submenu.
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_TRUE(popup);
    ASSERT_EQ(GetMenuItemCount(popup), 4);
    struct {
        UINT id;
        const char* text;
    } const items[] = {{IDM_SELECT_ALL, "Выбрать &все"},
                       {IDM_SELECT_WITH_CHILDREN, "Выбрать с &подчинёнными"},
                       {0, ""},
                       {IDM_CLEAR_ALL, "&Снять со всех выделение"}};
    for (int i = 0; i < 4; ++i) {
        char text[100] = "";
        GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        // A separator has the command number 0 and no text, which is why the third entry of the
        // table is empty.
        EXPECT_EQ(GetMenuItemID(popup, i), items[i].id == 0 ? 0u : items[i].id) << i;
        EXPECT_EQ(AnsiToUtf8(text), items[i].text) << i;
    }
    EXPECT_TRUE(GetMenuState(popup, 2, MF_BYPOSITION) & MF_SEPARATOR);
    DestroyMenu(menu);

    auto bitmap = static_cast<HBITMAP>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_COMPONENT_PICTURES), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_TRUE(bitmap);
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    // The pictures stand side by side in one strip, six of 18, which makes it 108 pixels wide.
    EXPECT_EQ(info.bmWidth, 6 * 18);
    EXPECT_EQ(info.bmHeight, 18);
    // Magenta around the boxes, white inside the first, something darker for its check mark.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The opposite corners of the first picture, 0 and 17, must have the colour around the boxes.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(dc, 17, 17), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 255, 255));
    // The second picture starts at x = 18, so 18 + 8 = 26 lies near its middle. Position 1 is the
    // unchecked picture, which has to be empty there.
    EXPECT_EQ(GetPixel(dc, 18 + 8, 9), RGB(255, 255, 255)); // the empty box
    EXPECT_NE(GetPixel(dc, 8, 11), RGB(255, 255, 255));     // the check mark
    // The bitmap is taken out of the device context first, because it can't be deleted while
    // selected there.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// --- the drive list ---
std::vector<std::string> Columns(HWND list)
{
    // Describes each column as "title/alignment/width", such as "Доступно/right/90". It asks for
    // one column after another until the list view refuses, so no count is needed.
    std::vector<std::string> columns;
    for (int i = 0;; ++i) {
        char text[100] = "";
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        if (!SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)))
            break;
        // Left alignment has the value 0 and can't be tested as a bit. The alignment bits are
        // therefore masked out and compared as a whole, with left as what remains.
        const char* format = (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? "right"
                             : (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? "centre"
                                                                                  : "left";
        columns.push_back(AnsiToUtf8(text) + "/" + format + "/" + std::to_string(column.cx));
    }
    return columns;
}

// Column 0 is the item's own label and the others are its subitems; one message reads both. The
// buffer starts empty, so a cell without text reads as an empty string.
std::string CellText(HWND list, int row, int column)
{
    char text[200] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return AnsiToUtf8(text);
}

int RowCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

int RowOfDrive(HWND list, char letter)
{
    for (int row = 0; row < RowCount(list); ++row) {
        std::string label = CellText(list, row, 0);
        if (label.size() >= 3 && label[0] == letter && label.compare(1, 2, ":\\") == 0)
            return row;
    }
    return -1;
}

// What the list should show for a drive: the label by the volume's name.
std::string ExpectedLabel(char letter)
{
    // A volume that can't be read gives the bare root, and so does an empty volume name, for which
    // DriveLabel adds nothing.
    char root[4] = {letter, ':', '\\', 0};
    char name[101] = "";
    if (!GetVolumeInformationA(root, name, sizeof name, nullptr, nullptr, nullptr, nullptr, 0))
        return root;
    return AnsiToUtf8(DriveLabel(root, name));
}

// A number of kilobytes or megabytes as shown, in bytes (roughly).
long long ShownBytes(const std::string& text)
{
    // Turns "3 MB" into 3145728. The display has already dropped the rest below a whole unit, so
    // the result suits only a comparison with some tolerance. A text that is neither a size nor
    // "0" gives -1.
    std::smatch match;
    if (!std::regex_match(text, match, std::regex("(-?[0-9]+) (kB|MB)")))
        return text == "0" ? 0 : -1;
    long long value = std::stoll(match[1]);
    return match[2] == "kB" ? value * 1024 : value * 1024 * 1024;
}

// Gives the worker up to 300 * 20 ms, about six seconds, and pumps meanwhile so that messages for
// this thread's windows are handled. It doesn't fail on a timeout; the caller checks what it
// needs.
void WaitUntilComputed(DriveSpaceList& list)
{
    for (int i = 0; i < 300 && list.IsBusy(); ++i) {
        PumpMessages();
        Sleep(20);
    }
    // Once more after the end, for messages that arrived between the last pumping and the moment
    // the list stopped being busy.
    PumpMessages();
}

TEST(DriveSpaceListTest, ColumnsByTheMask)
{
    Installer installer;
    Host host(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER);
    DriveSpaceList list;
    EXPECT_TRUE(list.Attach(host.hControl, installer));
    // The columns that are there right after attaching, before a mask is set.
    EXPECT_EQ(Columns(host.hControl), (std::vector<std::string>{"Устройство/centre/100", "Доступно/right/90"}));
    list.SetColumns(kDriveColumnAvailable | kDriveColumnRequired | kDriveColumnDifference);
    EXPECT_EQ(Columns(host.hControl), (std::vector<std::string>{"Устройство/centre/100", "Доступно/right/90",
                                                                "Требуется/right/90", "Разница/right/80"}));
    // A new mask replaces the set of columns and doesn't add to it: three go down to two, and the
    // device column stays although no bit asks for it.
    list.SetColumns(kDriveColumnDifference);
    EXPECT_EQ(Columns(host.hControl), (std::vector<std::string>{"Устройство/centre/100", "Разница/right/80"}));
    // The system's image list, shared: the list view must not destroy it.
    EXPECT_TRUE(GetWindowLongPtrA(host.hControl, GWL_STYLE) & LVS_SHAREIMAGELISTS);
    // An image list that isn't marked as shared is destroyed together with its list view. The
    // system's own would then be lost to everything else in the process.
    EXPECT_TRUE(ListView_GetImageList(host.hControl, LVSIL_SMALL));
    EXPECT_EQ(ListView_GetBkColor(host.hControl), GetSysColor(COLOR_BTNFACE));
}

// A product whose one component copies a file of 3 MB into the destination.
struct SpaceProduct {
    ScratchFolder dir;
    Installer installer;
    std::string strDrive;

    SpaceProduct()
    {
        dir.WriteAnsi("setup.inf",
                      std::string(kHeader) + "[Settings]\r\nTitle=\"П\"\r\n[Components]\r\napp.inf=App,0\r\n");
        dir.WriteAnsi("app.inf", std::string(kHeader) + "[DestinationDirs]\r\nDefaultDestDir=65600\r\n"
                                                        "[DefaultInstall]\r\nCopyFiles=@big.dat\r\n");
        // The 100 bytes on top of 3 MB make no difference to the text, which shows whole
        // megabytes: "3 MB".
        dir.WriteBytes("big.dat", std::string(3 * 1024 * 1024 + 100, 'b'));
        installer.m_strSearchPath = dir.Path();
        installer.m_strSourcePath = dir.Path();
        EXPECT_TRUE(installer.OpenScript(dir.File("setup.inf").c_str()));
        installer.LoadChildren(true);
        installer.SetKind(kKindRequired);
        installer.SetInstalled(false, true);
        // Selects the root and all its descendants, so the component's file counts.
        installer.SetSelected(true, true);
        installer.SetDestinationPath(dir.File("dest"));
        // Comes last, because the needed space depends on both the selection and the destination
        // set above.
        installer.RebuildDiskSpaceList();
        // The scratch folder's drive, such as "C:", without a backslash. The destination lies in
        // the same folder, so this is also the drive the space is needed on.
        strDrive = dir.Path().substr(0, 2);
    }
};

TEST(DriveSpaceListTest, EveryDriveButCdRomsAndFloppiesWithItsSpace)
{
    SpaceProduct product;
    const LONGLONG required = product.installer.SpaceRequiredOnDrive(product.strDrive.c_str());
    ASSERT_GE(required, 3 * 1024 * 1024);
    Host host(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER);
    DriveSpaceList list;
    list.Attach(host.hControl, product.installer);
    list.SetColumns(kDriveColumnAvailable | kDriveColumnRequired | kDriveColumnDifference);
    // With false the list is filled before the call returns, so the cells can be read without
    // waiting or pumping.
    list.Refresh(false);

    int expectedRows = 0;
    const DWORD drives = GetLogicalDrives();
    // Starts at 2, which is C:, as the floppy letters A and B aren't listed.
    for (int drive = 2; drive < 26; ++drive) {
        char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
        // The condition for a row is worked out here independently of the list: the bit in the
        // drive mask is set and the drive isn't a CD-ROM.
        if ((drives & (1u << drive)) && GetDriveTypeA(root) != DRIVE_CDROM) {
            ++expectedRows;
            EXPECT_EQ(CellText(host.hControl, RowOfDrive(host.hControl, root[0]), 0), ExpectedLabel(root[0])) << root;
        }
    }
    // The loop above only proves that no expected drive is missing; the equal count proves that
    // there is no extra row.
    EXPECT_EQ(RowCount(host.hControl), expectedRows);
    EXPECT_EQ(RowOfDrive(host.hControl, 'A'), -1);

    const int row = RowOfDrive(host.hControl, product.strDrive[0]);
    ASSERT_GE(row, 0);
    ULONGLONG free = 0;
    ASSERT_TRUE(DiskFreeSpace((product.strDrive + "\\").c_str(), free));
    // Other programs write to the same disk meanwhile: compared to within 256 MB.
    const long long shownFree = ShownBytes(CellText(host.hControl, row, 1));
    // 256 shifted left by 20 is 268435456 bytes. The limit also absorbs the rounding to whole
    // megabytes in the cell.
    EXPECT_LT(std::llabs(shownFree - static_cast<long long>(free)), 256LL << 20) << CellText(host.hControl, row, 1);
    EXPECT_EQ(CellText(host.hControl, row, 2), SignedSizeText(required));
    // The line above uses the program's own formatting. The literal makes sure that a mistake
    // there can't go unnoticed.
    EXPECT_EQ(CellText(host.hControl, row, 2), "3 MB");
    const long long shownDifference = ShownBytes(CellText(host.hControl, row, 3));
    EXPECT_LT(std::llabs(shownDifference - (static_cast<long long>(free) - required)), 256LL << 20);
    // Other drives need nothing.
    for (int other = 0; other < RowCount(host.hControl); ++other) {
        // Each drive but the destination's needs nothing and shows a bare "0", without a unit.
        if (other != row) {
            EXPECT_EQ(CellText(host.hControl, other, 2), "0") << CellText(host.hControl, other, 0);
        }
    }
    EXPECT_TRUE(list.HasEnoughSpace());
}

TEST(DriveSpaceListTest, TheWorkerFillsTheListAndTheListWaitsForIt)
{
    SpaceProduct product;
    Host host(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER);
    DriveSpaceList list;
    list.Attach(host.hControl, product.installer);
    list.SetColumns(kDriveColumnAvailable | kDriveColumnRequired);
    // With true the computation runs on a worker and the call returns before the rows are there.
    list.Refresh(true);
    list.Refresh(true); // while it runs: one more follows, never two at once
    WaitUntilComputed(list);
    // Reached after the timeout too, so this is the place where a worker that never ends is
    // noticed.
    ASSERT_FALSE(list.IsBusy());
    const int row = RowOfDrive(host.hControl, product.strDrive[0]);
    ASSERT_GE(row, 0);
    EXPECT_EQ(CellText(host.hControl, row, 2), "3 MB");

    // A change while the list is shown: the next computation shows it.
    product.installer.SetSelected(false, true);
    // The change of the selection alone doesn't alter the rows; a new computation has to be asked
    // for.
    list.Refresh(true);
    WaitUntilComputed(list);
    EXPECT_EQ(CellText(host.hControl, RowOfDrive(host.hControl, product.strDrive[0]), 2), "0");

    // The window goes while a worker runs: its end is waited for, nothing crashes.
    list.Refresh(true);
    // Destroyed right after a refresh was started, so a worker may still be computing for this
    // window.
    DestroyWindow(host.hControl);
    host.hControl = nullptr;
    // No messages were pumped in between: the list must be idle as soon as DestroyWindow returns.
    EXPECT_FALSE(list.IsBusy());
    EXPECT_FALSE(list.Window());
    // A message the worker may have posted before its end must do no harm now that the window is
    // gone.
    PumpMessages();
}

TEST(DriveSpaceListTest, TheListObjectGoingFirstWaitsForItsWorker)
{
    SpaceProduct product;
    Host host(WC_LISTVIEWA, LVS_REPORT);
    {
        // The inner scope ends the list while its window lives on, the reverse of the order in the
        // test before.
        DriveSpaceList list;
        list.Attach(host.hControl, product.installer);
        list.Refresh(true);
    }
    // The control is a plain list view again and stays usable.
    PumpMessages();
    // The object went before any message was pumped, so the worker's result must not have reached
    // the control.
    EXPECT_EQ(RowCount(host.hControl), 0);
    // The control has to answer by its own procedure again. A call still routed through the
    // destroyed object would fail here.
    EXPECT_EQ(SendMessageA(host.hControl, LVM_DELETEALLITEMS, 0, 0), TRUE);
}

TEST(DriveSpaceListTest, WithoutAWindowTheAnswerIsComputedAtOnce)
{
    SpaceProduct product;
    DriveSpaceList list;
    // Gives the list its installer without attaching it to a control, so there are columns and an
    // answer but no rows.
    list.SetInstaller(product.installer);
    list.SetColumns(kDriveColumnAvailable | kDriveColumnRequired);
    // Asks for the worker, but without a window the result has to be there when the call returns.
    list.Refresh(true);
    // No worker is left waiting for a window to report to.
    EXPECT_FALSE(list.IsBusy());
    EXPECT_TRUE(list.HasEnoughSpace());
}

TEST(DriveSpaceListTest, ADriveThatCannotBeReadShowsNoFreeSpaceAndMakesTheSelectionNotFit)
{
    SpaceProduct product;
    // A drive letter standing for a folder that does not exist: its volume cannot be read.
    const std::string missing = product.dir.File("gone");
    char letter = 0;
    // Takes the first letter from Q to Y that the system doesn't use. The condition on the letter
    // ends the loop once one is found.
    for (char c = 'Q'; c <= 'Y' && !letter; ++c)
        if (!(GetLogicalDrives() & (1u << (c - 'A'))))
            letter = c;
    ASSERT_TRUE(letter);
    const std::string device = std::string(1, letter) + ":";
    if (!DefineDosDeviceA(0, device.c_str(), missing.c_str()))
        GTEST_SKIP() << "no drive letter can be defined here";
    // Whether the new letter appears among the drives, and whether its volume really can't be
    // read, depends on the system. Both are established before the list is tested with it.
    const bool listed = (GetLogicalDrives() & (1u << (letter - 'A'))) != 0;
    char root[4] = {letter, ':', '\\', 0};
    const bool unreadable = !GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (!listed || !unreadable || GetDriveTypeA(root) == DRIVE_CDROM) {
        // The definition isn't bound to this process and would stay after the test, so it is
        // removed before skipping.
        DefineDosDeviceA(DDD_REMOVE_DEFINITION, device.c_str(), nullptr);
        GTEST_SKIP() << "the defined drive is not an unreadable one here";
    }
    Host host(WC_LISTVIEWA, LVS_REPORT);
    DriveSpaceList list;
    list.Attach(host.hControl, product.installer);
    list.SetColumns(kDriveColumnAvailable | kDriveColumnRequired | kDriveColumnDifference);
    list.Refresh(false);
    const int row = RowOfDrive(host.hControl, letter);
    EXPECT_GE(row, 0);
    // The label is the bare root, as there is no volume name to add.
    EXPECT_EQ(CellText(host.hControl, row, 0), std::string(root));
    EXPECT_EQ(CellText(host.hControl, row, 1), "Нет");
    EXPECT_EQ(CellText(host.hControl, row, 2), "0");
    // Nothing is needed there: it fits.
    EXPECT_TRUE(list.HasEnoughSpace());
    // The set is shared by the whole process, so the drive is remembered there beyond this list
    // and this refresh.
    EXPECT_TRUE(UnreadableDrives::Shared().Contains(letter - 'A'));
    // The destination moved onto that drive: 3 MB needed where nothing is known to be free.
    product.installer.SetDestinationPath(std::string(root) + "Product");
    // The needed space is kept per drive, so moving the destination calls for rebuilding the list
    // before the question below.
    product.installer.RebuildDiskSpaceList();
    const LONGLONG required = product.installer.SpaceRequiredOnDrive(device.c_str());
    ASSERT_GE(required, 3 * 1024 * 1024);
    list.Refresh(false);
    EXPECT_FALSE(list.HasEnoughSpace());
    // Unknown free space counts as 0, so the difference is 0 - required: the whole need with a
    // minus sign.
    EXPECT_EQ(CellText(host.hControl, RowOfDrive(host.hControl, letter), 3), SignedSizeText(-required));
    DefineDosDeviceA(DDD_REMOVE_DEFINITION, device.c_str(), nullptr);
}

// Run with a small drive S: of 4 MB (a test of its own): 5 MB do not fit there.
TEST(SmallDriveTest, ASelectionThatDoesNotFitAndOneThatDoes)
{
    // The drive must be prepared outside the test. Without it there is nothing to check, and the
    // test is skipped.
    if (GetDriveTypeA("S:\\") == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no small drive S: in this prefix";
    SpaceProduct product;
    // Replaces the 3 MB file. The constructor had already added up the old size, so the space list
    // is rebuilt below, once the destination is set too.
    product.dir.WriteBytes("big.dat", std::string(5 * 1024 * 1024, 'b'));
    product.installer.SetDestinationPath("S:\\Product");
    product.installer.RebuildDiskSpaceList();
    const LONGLONG required = product.installer.SpaceRequiredOnDrive("S:");
    ASSERT_GE(required, 5 * 1024 * 1024);
    ULONGLONG free = 0;
    ASSERT_TRUE(DiskFreeSpace("S:\\", free));
    // A drive of 4 MB is 4194304 bytes, just under this limit. It guards against a bigger drive
    // under the same letter, on which 5 MB would fit.
    ASSERT_LT(free, 4200000u);

    Host host(WC_LISTVIEWA, LVS_REPORT);
    DriveSpaceList list;
    list.Attach(host.hControl, product.installer);
    list.SetColumns(kDriveColumnAvailable | kDriveColumnRequired | kDriveColumnDifference);
    list.Refresh(true);
    WaitUntilComputed(list);
    const int row = RowOfDrive(host.hControl, 'S');
    ASSERT_GE(row, 0);
    // Compared exactly, without the tolerance used for the system drive, since nothing else is
    // expected to write to this one.
    EXPECT_EQ(CellText(host.hControl, row, 1), FreeSpaceText(free));
    EXPECT_EQ(CellText(host.hControl, row, 2), SignedSizeText(required));
    EXPECT_EQ(CellText(host.hControl, row, 3), SignedSizeText(static_cast<LONGLONG>(free) - required));
    // Checked on the shown text itself, so that the sign can't be lost in the formatting.
    EXPECT_EQ(CellText(host.hControl, row, 3).substr(0, 1), "-");
    EXPECT_FALSE(list.HasEnoughSpace());

    // The component left out: nothing is needed, everything fits.
    product.installer.SetSelected(false, true);
    list.Refresh(true);
    WaitUntilComputed(list);
    EXPECT_EQ(CellText(host.hControl, RowOfDrive(host.hControl, 'S'), 2), "0");
    EXPECT_TRUE(list.HasEnoughSpace());

    // A list without a window answers as well.
    product.installer.SetSelected(true, true);
    {
        // A second list on the same installer, with no control of its own. It has to reach the
        // answer by itself, as it can't look at the rows of the first.
        DriveSpaceList detached;
        detached.SetInstaller(product.installer);
        detached.SetColumns(kDriveColumnAvailable | kDriveColumnRequired);
        detached.Refresh(true);
        EXPECT_FALSE(detached.HasEnoughSpace());
    }

    // Without the required column the need counts nothing, as on the destination page.
    product.installer.SetSelected(true, true);
    // The selection still needs 5 MB. Only the columns change, and with them the answer: the need
    // is compared with the free space only while the required column is chosen.
    list.SetColumns(kDriveColumnAvailable);
    list.Refresh(false);
    EXPECT_TRUE(list.HasEnoughSpace());
}

// --- the folder tree ---
struct Folders {
    ScratchFolder dir;
    Folders()
    {
        // CreateDirectory makes one level at a time, so each parent stands before its subfolders
        // in the list. The mixed capitals are there for the sorting.
        for (const char* folder : {"Tools", "tools2", "Alpha", "Tools\\Utilities", "Tools\\Utilities\\Deep", "Empty",
                                   "OnlyFiles", "OnlyHidden"})
            CreateDirectoryA(dir.File(folder).c_str(), nullptr);
        dir.WriteBytes("readme.txt", "r");
        dir.WriteBytes("Zeta.lnk", "z");
        dir.WriteBytes("OnlyFiles\\a.lnk", "a");
        dir.WriteBytes("OnlyHidden\\h.lnk", "h");
        // Hidden only after writing, so that the folder holds a single file, which a listing with
        // files must not count as content.
        SetFileAttributesA(dir.File("OnlyHidden\\h.lnk").c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
};

bool HasChild(HWND tree, HTREEITEM item) { return TreeView_GetChild(tree, item) != nullptr; }

TEST(FolderTreeControlTest, FoldersListedAsTheyAreExpandedWithPlaceholdersForContent)
{
    Folders folders;
    Host host(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    FolderTree tree;
    tree.Attach(host.hControl);
    // Without files, only subfolders count as content. That is why OnlyFiles gets no placeholder
    // here and Tools is the one folder that does.
    ASSERT_TRUE(tree.Fill(folders.dir.Path(), false)) << tree.ErrorText();
    HWND view = host.hControl;
    // The root is given without a backslash and kept with one.
    EXPECT_EQ(tree.RootPath(), folders.dir.Path() + "\\");
    // The root's folders, sorted without regard to case; a placeholder under those with content.
    EXPECT_EQ(Outline(view, TreeView_GetRoot(view), false), "Alpha Empty OnlyFiles OnlyHidden Tools[] tools2");
    EXPECT_TRUE(TreeView_GetImageList(view, TVSIL_NORMAL));

    HTREEITEM tools = FindItem(view, TreeView_GetRoot(view), "Tools");
    TreeView_Expand(view, tools, TVE_EXPAND);
    // Expanding has replaced the placeholder by the real subfolder. That one has content itself
    // and gets a placeholder of its own, so only one level is read at a time.
    EXPECT_EQ(Outline(view, TreeView_GetChild(view, tools), false), "Utilities[]");
    HTREEITEM utilities = FindItem(view, TreeView_GetChild(view, tools), "Utilities");
    TreeView_Expand(view, utilities, TVE_EXPAND);
    HTREEITEM deep = TreeView_GetChild(view, utilities);
    EXPECT_EQ(ItemText(view, deep), "Deep");
    // The path is put together from the texts of the items on the way up, placed behind the root.
    EXPECT_EQ(tree.ItemPath(deep), folders.dir.Path() + "\\Tools\\Utilities\\Deep");

    TreeView_SelectItem(view, utilities);
    // The same item without the root's part, as the root isn't shown.
    EXPECT_EQ(tree.SelectedRelativePath(), "Tools\\Utilities");

    // Collapsed by the user: one placeholder again; expanded again: folders made meanwhile show,
    // by the keyboard and by the program alike.
    TreeView_SelectItem(view, tools);
    SendMessageA(view, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_FALSE(IsExpanded(view, tools));
    // The outline is empty because the one child has no text; the next check tells this
    // placeholder from no child at all. It keeps the item expandable.
    EXPECT_EQ(Outline(view, TreeView_GetChild(view, tools), false), "");
    EXPECT_TRUE(HasChild(view, tools));
    // Made while the item is collapsed, so it can show up only if the folder is read again on
    // expanding.
    CreateDirectoryA(folders.dir.File("Tools\\Added").c_str(), nullptr);
    SendMessageA(view, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Outline(view, TreeView_GetChild(view, tools), false), "Added Utilities[]");
    SendMessageA(view, WM_KEYDOWN, VK_LEFT, 0);
    CreateDirectoryA(folders.dir.File("Tools\\Beta").c_str(), nullptr);
    // This time the program expands the item, without a key message, and the new folder has to
    // appear just the same.
    TreeView_Expand(view, tools, TVE_EXPAND);
    EXPECT_EQ(Outline(view, TreeView_GetChild(view, tools), false), "Added Beta Utilities[]");

    // A click on no item clears the selection.
    TreeView_SelectItem(view, tools);
    // The few items stay near the top of a control 400 pixels high, so a point 5 pixels from its
    // lower right corner lies on none of them.
    RECT client = {};
    GetClientRect(view, &client);
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 5, client.bottom - 5));
    SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 5, client.bottom - 5));
    EXPECT_FALSE(TreeView_GetSelection(view));
    // Without a selected item there is no path, not even the root's.
    EXPECT_EQ(tree.SelectedRelativePath(), "");
}

TEST(FolderTreeControlTest, FilesWhenAskedAndTheRootAsAnItemOfItsOwn)
{
    Folders folders;
    Host host(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    FolderTree tree;
    tree.Attach(host.hControl);
    // Set before filling, which is when it is decided whether the root gets an item.
    tree.SetShowRoot(true);
    // Here the path already ends in a backslash, and the root's text below shows that no second
    // one is added.
    ASSERT_TRUE(tree.Fill(folders.dir.Path() + "\\", true)) << tree.ErrorText();
    HWND view = host.hControl;
    HTREEITEM root = TreeView_GetRoot(view);
    EXPECT_EQ(ItemText(view, root), AnsiToUtf8(folders.dir.Path() + "\\"));
    EXPECT_FALSE(TreeView_GetNextSibling(view, root));
    // Folders first, then files; a folder of hidden files only has nothing to show.
    EXPECT_EQ(Outline(view, TreeView_GetChild(view, root), false),
              "Alpha Empty OnlyFiles[] OnlyHidden Tools[] tools2 readme.txt Zeta.lnk");
    HTREEITEM onlyFiles = FindItem(view, TreeView_GetChild(view, root), "OnlyFiles");
    TreeView_Expand(view, onlyFiles, TVE_EXPAND);
    EXPECT_EQ(Outline(view, TreeView_GetChild(view, onlyFiles), false), "a.lnk");
    // The root's text is the whole path with its backslash, so the path of an item below it begins
    // with that text and must not repeat it or double the separator.
    EXPECT_EQ(tree.ItemPath(onlyFiles), folders.dir.Path() + "\\OnlyFiles");
}

TEST(FolderTreeControlTest, EveryDriveWithoutARoot)
{
    Host host(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    FolderTree tree;
    tree.Attach(host.hControl);
    // An empty root stands for all drives, which then become the top items.
    ASSERT_TRUE(tree.Fill("", false)) << tree.ErrorText();
    char drives[128] = "";
    // Fills the buffer with one string per drive, each ended by a zero, and an empty one at the
    // end. At four bytes a drive, 26 drives need 105 of the 128.
    GetLogicalDriveStringsA(sizeof drives, drives);
    std::string expected;
    // Steps over each string and its zero; the empty string at the end stops the loop.
    for (const char* drive = drives; *drive; drive += lstrlenA(drive) + 1)
        expected += (expected.empty() ? "" : " ") + std::string(drive);
    EXPECT_EQ(Outline(host.hControl, TreeView_GetRoot(host.hControl), false).substr(0, 3), "C:\\");
    std::string tops;
    for (HTREEITEM item = TreeView_GetRoot(host.hControl); item; item = TreeView_GetNextSibling(host.hControl, item))
        tops += (tops.empty() ? "" : " ") + ItemText(host.hControl, item);
    EXPECT_EQ(tops, expected);
    HTREEITEM c = FindItem(host.hControl, TreeView_GetRoot(host.hControl), "C:\\");
    ASSERT_TRUE(c);
    // The top items get placeholders like any folder with content, so a drive can be expanded.
    EXPECT_TRUE(HasChild(host.hControl, c));
    TreeView_Expand(host.hControl, c, TVE_EXPAND);
    // The folder may be spelled either way depending on the system, and FindItem compares exactly.
    EXPECT_TRUE(FindItem(host.hControl, TreeView_GetChild(host.hControl, c), "windows") ||
                FindItem(host.hControl, TreeView_GetChild(host.hControl, c), "Windows"));
}

TEST(FolderTreeControlTest, TheParentStillHearsOfEverythingAndGetsItsProcedureBack)
{
    Folders folders;
    Host host(WC_TREEVIEWA, TVS_HASBUTTONS);
    // Both procedures are noted before attaching, to compare with them once the object is gone.
    const LONG_PTR parentProc = GetWindowLongPtrA(host.hParent, GWLP_WNDPROC);
    const LONG_PTR treeProc = GetWindowLongPtrA(host.hControl, GWLP_WNDPROC);
    {
        FolderTree tree;
        tree.Attach(host.hControl);
        // A tree view sends its notifications to its parent, so the object has to put its own
        // procedure in front of the parent's to see them.
        EXPECT_NE(GetWindowLongPtrA(host.hParent, GWLP_WNDPROC), parentProc);
        tree.Fill(folders.dir.Path(), false);
    }
    // Both windows outlive the object, so both must have their earlier procedures back. A
    // remaining pointer to the object's procedure would be called with the object gone.
    EXPECT_EQ(GetWindowLongPtrA(host.hParent, GWLP_WNDPROC), parentProc);
    EXPECT_EQ(GetWindowLongPtrA(host.hControl, GWLP_WNDPROC), treeProc);
    // Without the object a plain tree: expanding lists nothing more.
    HTREEITEM tools = FindItem(host.hControl, TreeView_GetRoot(host.hControl), "Tools");
    // The items outlive the object too. Expanding now only opens the placeholder, as nobody is
    // left to replace it with the folder's real content.
    TreeView_Expand(host.hControl, tools, TVE_EXPAND);
    EXPECT_EQ(Outline(host.hControl, TreeView_GetChild(host.hControl, tools), false), "");
}

} // namespace
