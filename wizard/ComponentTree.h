#pragma once
#include "base/Handles.h"

#include <windows.h>
#include <commctrl.h>

class Component;
class Installer;

// Posted to the tree's parent page after every change of the selection.
const UINT kComponentSelectionChanged = WM_USER + 2; // 1026

// A tree view of the product's components: one item per shown component (a hidden one's
// children stand in its place), each with a picture of its selection and installed state, all
// expanded. A click on the picture, a double click or Space toggles a component; the context
// menu selects a branch, everything or nothing.
class ComponentTree {
public:
    ComponentTree();
    ~ComponentTree();
    ComponentTree(const ComponentTree&) = delete;
    ComponentTree& operator=(const ComponentTree&) = delete;

    // Takes over a tree view of a dialog: pictures, colours, item height, indent, bold font;
    // false (logged) when the pictures cannot be loaded (the tree still works without them).
    bool Attach(HWND treeView, Installer& installer);
    HWND Window() const { return m_hWnd; }

    // Removes every item and inserts the components of the product again.
    void Fill();
    // Sets every item's picture from its component's state.
    void RefreshPictures();

    // What a click, a double click or Space does to an item's component (then the page is told).
    void Toggle(HTREEITEM item);
    Component* ComponentOf(HTREEITEM item) const;
    // The item showing a component; null when it is hidden or not in the tree.
    HTREEITEM ItemOf(const Component* component) const;
    // The context menu's commands (then the page is told).
    void SelectAll();
    void SelectWithChildren();
    void ClearAll();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // True when the message was handled (the procedure then returns 0).
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void InsertChildren(const Component& parent, HTREEITEM parentItem);
    void RefreshItem(HTREEITEM item);
    void ShowContextMenu(LPARAM position);
    void NotifyPage() const;
    void Detach();

    HWND m_hWnd = nullptr;
    Installer* m_pInstaller = nullptr;
    UniqueImageList m_hImages;
    UniqueFont m_hBoldFont;
    HFONT m_hOriginalFont = nullptr; // the dialog's, not ours
};
