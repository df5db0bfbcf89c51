#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

// A tree view of the folders (and, when asked, files) under a root folder, listed only when an
// item is expanded, with the system's small icons. Picks a Start-menu folder.
class FolderTree {
public:
    FolderTree() = default;
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    // Takes over a tree view of a dialog. The tree's expand notifications are taken from its
    // parent's messages on the way (one folder tree per parent window); everything else, the
    // selection changes too, still reaches the parent.
    void Attach(HWND treeView);
    HWND Window() const { return m_hWnd; }
    // true: the root is an item of its own showing its full path; false (the default): the
    // root's contents are the top items.
    void SetShowRoot(bool show) { m_bShowRoot = show; }

    // Lists `root` (every logical drive when empty); false with ErrorText() when the system's
    // image list or the drives cannot be had.
    bool Fill(const std::string& root, bool showFiles);
    const std::string& ErrorText() const { return m_strError; }
    const std::string& RootPath() const { return m_strRoot; }

    // The selected item's path below the root ("Tools\Utilities"); empty when nothing is selected.
    std::string SelectedRelativePath() const;
    // The full path of an item.
    std::string ItemPath(HTREEITEM item) const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // An expanding or collapsing item of this tree; true when the notification was handled.
    bool OnExpanding(const NMTREEVIEWA& change);
    void ListFolder(const std::string& folder, HTREEITEM parent);
    bool InsertItem(const std::string& path, const std::string& text, HTREEITEM parent, bool placeholder);
    void RemoveChildren(HTREEITEM item);
    void ResetCollapsed(HTREEITEM item);
    void Detach();

    HWND m_hWnd = nullptr;
    HWND m_hParent = nullptr;
    bool m_bShowRoot = false;
    bool m_bShowFiles = false;
    std::string m_strError;
    std::string m_strRoot;
    HIMAGELIST m_hImages = nullptr;
};
