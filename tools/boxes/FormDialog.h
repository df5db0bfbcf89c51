#pragma once
#include <windows.h>
#include <commctrl.h>

#include "base/Handles.h"

#include <string>

// A two-page form in the manner of a setup wizard: a frame with Back, Next, Cancel and Finish
// holding one child page at a time. The first page has edits (one for a password), radio
// buttons, check boxes, a list view, a tree view, a combo box and a list box; Next is enabled
// once a name is typed and the agreement accepted. The second page lists what the first one
// was given (the password's length only), the frame's size in pixels and how many notifications
// each kind of control sent. Space on a tree item switches its picture, as a component tree does.
class FormDialog {
public:
    // 12325 after Finish, 2 after Cancel.
    INT_PTR Run();

private:
    static INT_PTR CALLBACK FrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    INT_PTR OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

    void CreatePages();
    void FillDetails();
    void ShowPage(int page);
    void UpdateButtons();
    std::wstring Summary() const;
    std::wstring Text(int id) const;
    std::wstring SelectedListViewText() const;
    std::wstring SelectedTreeText() const;
    void ToggleSelectedSection();
    std::wstring MarkedSections() const;

    HWND m_hWnd = nullptr;
    HWND m_hDetails = nullptr;
    HWND m_hSummary = nullptr;
    struct ImageListTraits {
        static HIMAGELIST Invalid() { return nullptr; }
        static bool IsValid(HIMAGELIST h) { return h != nullptr; }
        static void Close(HIMAGELIST h) { ImageList_Destroy(h); }
    };
    UniqueResource<HIMAGELIST, ImageListTraits> m_hImages;
    int m_nPage = 0;
    int m_nEditChanges = 0;
    int m_nListChanges = 0;
    int m_nTreeChanges = 0;
    int m_nComboChanges = 0;
    int m_nListBoxChanges = 0;
    int m_nShortcutClicks = 0;
};
