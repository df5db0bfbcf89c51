#include "FormDialog.h"

#include "resource.h"

#include <commctrl.h>

namespace {

const wchar_t* const kPrograms[][2] = {{L"Библиотеки времени выполнения", L"runtime.exe"}, {L"Справка", L"help.exe"}};

// Tree pictures in the manner of a component tree: Space on an item switches it between them.
const int kMarked = 0;
const int kClear = 1;

HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const wchar_t* text)
{
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.iImage = kClear;
    insert.item.iSelectedImage = kClear;
    insert.item.pszText = const_cast<wchar_t*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

const wchar_t* CheckText(UINT state)
{
    return state == BST_CHECKED ? L"да" : state == BST_INDETERMINATE ? L"частично" : L"нет";
}

} // namespace

INT_PTR FormDialog::Run()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FORM), nullptr, FrameProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK FormDialog::FrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<FormDialog*>(lParam)->m_hWnd = dialog;
    }
    FormDialog* form = reinterpret_cast<FormDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!form)
        return FALSE;
    try {
        return form->OnFrameMessage(message, wParam, lParam);
    } catch (...) {
        EndDialog(dialog, -1);
        return FALSE;
    }
}

INT_PTR CALLBACK FormDialog::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(page, DWLP_USER, lParam);
    FormDialog* form = reinterpret_cast<FormDialog*>(GetWindowLongPtrW(page, DWLP_USER));
    if (!form)
        return FALSE;
    try {
        return form->OnPageMessage(page, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

INT_PTR FormDialog::OnFrameMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CreatePages();
        ShowPage(1);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_FORM_NEXT:
            if (m_nPage == 1 && IsWindowEnabled(GetDlgItem(m_hWnd, IDC_FORM_NEXT)))
                ShowPage(2);
            return TRUE;
        case IDC_FORM_BACK:
            if (m_nPage == 2)
                ShowPage(1);
            return TRUE;
        case IDC_FORM_FINISH:
            if (m_nPage == 2)
                EndDialog(m_hWnd, IDC_FORM_FINISH);
            return TRUE;
        case IDCANCEL:
            EndDialog(m_hWnd, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR FormDialog::OnPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (page != m_hDetails)
        return FALSE;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDC_FORM_NAME && code == EN_CHANGE) {
            ++m_nEditChanges;
            UpdateButtons();
        } else if ((id == IDC_FORM_ACCEPT || id == IDC_FORM_DECLINE) && code == BN_CLICKED) {
            UpdateButtons();
        } else if (id == IDC_FORM_SHORTCUT && code == BN_CLICKED) {
            ++m_nShortcutClicks;
        } else if (id == IDC_FORM_DRIVE && code == CBN_SELCHANGE) {
            ++m_nComboChanges;
        } else if (id == IDC_FORM_NUMBER && code == LBN_SELCHANGE) {
            ++m_nListBoxChanges;
        } else if (id == IDC_FORM_MESSAGE && code == BN_CLICKED) {
            MessageBoxW(m_hWnd, L"Нажата кнопка", L"Анкета", MB_OK | MB_ICONINFORMATION);
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_FORM_PROGRAMS && header->code == LVN_ITEMCHANGED) {
            const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
                ++m_nListChanges;
        } else if (header->idFrom == IDC_FORM_SECTIONS && header->code == TVN_SELCHANGEDW) {
            ++m_nTreeChanges;
        } else if (header->idFrom == IDC_FORM_SECTIONS && header->code == TVN_KEYDOWN &&
                   reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey == VK_SPACE) {
            ToggleSelectedSection();
        }
        return TRUE;
    }
    }
    return FALSE;
}

void FormDialog::CreatePages()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    m_hDetails = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_FORM_DETAILS), m_hWnd, PageProc,
                                    reinterpret_cast<LPARAM>(this));
    m_hSummary = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_FORM_SUMMARY), m_hWnd, PageProc,
                                    reinterpret_cast<LPARAM>(this));
    RECT place = {};
    GetWindowRect(GetDlgItem(m_hWnd, IDC_FORM_PLACE), &place);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    InflateRect(&place, -2, -2);
    for (HWND page : {m_hDetails, m_hSummary})
        SetWindowPos(page, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    FillDetails();
}

void FormDialog::FillDetails()
{
    CheckRadioButton(m_hDetails, IDC_FORM_ACCEPT, IDC_FORM_DECLINE, IDC_FORM_DECLINE);
    HWND list = GetDlgItem(m_hDetails, IDC_FORM_PROGRAMS);
    const wchar_t* const headings[] = {L"Описание", L"Программа"};
    for (int column = 0; column < 2; ++column) {
        LVCOLUMNW lvc = {};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH;
        lvc.cx = column == 0 ? 150 : 80;
        lvc.pszText = const_cast<wchar_t*>(headings[column]);
        SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&lvc));
    }
    for (int row = 0; row < 2; ++row) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<wchar_t*>(kPrograms[row][0]);
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<wchar_t*>(kPrograms[row][1]);
        SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    }
    HWND tree = GetDlgItem(m_hDetails, IDC_FORM_SECTIONS);
    // Check boxes in a tree view are switched on after it exists.
    SetWindowLongW(tree, GWL_STYLE, GetWindowLongW(tree, GWL_STYLE) | TVS_CHECKBOXES);
    m_hImages.reset(ImageList_Create(16, 16, ILC_COLOR, 2, 0));
    ImageList_SetImageCount(m_hImages.get(), 2);
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_hImages.get()));
    HTREEITEM product = AddTreeItem(tree, TVI_ROOT, L"Продукт");
    AddTreeItem(tree, product, L"Библиотеки");
    HTREEITEM help = AddTreeItem(tree, product, L"Справка");
    AddTreeItem(tree, help, L"Русская");
    AddTreeItem(tree, TVI_ROOT, L"Примеры");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(product));
    for (const wchar_t* drive : {L"C:", L"D:", L"E:"})
        SendDlgItemMessageW(m_hDetails, IDC_FORM_DRIVE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive));
    SendDlgItemMessageW(m_hDetails, IDC_FORM_DRIVE, CB_SETCURSEL, 0, 0);
    for (const wchar_t* number : {L"один", L"два", L"три"})
        SendDlgItemMessageW(m_hDetails, IDC_FORM_NUMBER, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(number));
}

void FormDialog::ShowPage(int page)
{
    m_nPage = page;
    if (page == 2)
        SetDlgItemTextW(m_hSummary, IDC_FORM_SUMMARY, Summary().c_str());
    ShowWindow(page == 1 ? m_hSummary : m_hDetails, SW_HIDE);
    ShowWindow(page == 1 ? m_hDetails : m_hSummary, SW_SHOW);
    SetWindowTextW(m_hWnd, page == 1 ? L"Анкета: сведения" : L"Анкета: итог");
    ShowWindow(GetDlgItem(m_hWnd, IDC_FORM_NEXT), page == 1 ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(m_hWnd, IDC_FORM_FINISH), page == 2 ? SW_SHOW : SW_HIDE);
    EnableWindow(GetDlgItem(m_hWnd, IDC_FORM_BACK), page == 2);
    UpdateButtons();
}

void FormDialog::UpdateButtons()
{
    const bool ready = !Text(IDC_FORM_NAME).empty() && IsDlgButtonChecked(m_hDetails, IDC_FORM_ACCEPT) == BST_CHECKED;
    EnableWindow(GetDlgItem(m_hWnd, IDC_FORM_NEXT), m_nPage == 1 && ready);
}

std::wstring FormDialog::Text(int id) const
{
    wchar_t text[512] = {};
    GetDlgItemTextW(m_hDetails, id, text, 512);
    return text;
}

std::wstring FormDialog::SelectedListViewText() const
{
    HWND list = GetDlgItem(m_hDetails, IDC_FORM_PROGRAMS);
    const int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
    return row >= 0 && row < 2 ? kPrograms[row][1] : L"";
}

std::wstring FormDialog::SelectedTreeText() const
{
    HWND tree = GetDlgItem(m_hDetails, IDC_FORM_SECTIONS);
    wchar_t text[256] = {};
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    item.pszText = text;
    item.cchTextMax = 256;
    if (item.hItem)
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return text;
}

void FormDialog::ToggleSelectedSection()
{
    HWND tree = GetDlgItem(m_hDetails, IDC_FORM_SECTIONS);
    TVITEMW item = {};
    item.mask = TVIF_IMAGE | TVIF_HANDLE;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item.hItem || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return;
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.iImage = item.iSelectedImage = item.iImage == kMarked ? kClear : kMarked;
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

std::wstring FormDialog::MarkedSections() const
{
    HWND tree = GetDlgItem(m_hDetails, IDC_FORM_SECTIONS);
    std::wstring marked;
    // Depth first through the whole tree.
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    while (item) {
        wchar_t text[256] = {};
        TVITEMW data = {};
        data.mask = TVIF_IMAGE | TVIF_TEXT | TVIF_HANDLE;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 256;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        if (data.iImage == kMarked)
            marked += (marked.empty() ? L"" : L", ") + std::wstring(text);
        HTREEITEM next = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
        while (!next && item) {
            next = reinterpret_cast<HTREEITEM>(
                SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
            if (!next)
                item = reinterpret_cast<HTREEITEM>(
                    SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
        }
        item = next;
    }
    return marked;
}

std::wstring FormDialog::Summary() const
{
    auto selectedText = [&](int id, UINT getSel, UINT getText) {
        wchar_t text[256] = {};
        const LRESULT index = SendDlgItemMessageW(m_hDetails, id, getSel, 0, 0);
        if (index >= 0)
            SendDlgItemMessageW(m_hDetails, id, getText, index, reinterpret_cast<LPARAM>(text));
        return std::wstring(text);
    };
    std::wstring s;
    s += L"Имя: " + Text(IDC_FORM_NAME) + L"\r\n";
    s += L"Организация: " + Text(IDC_FORM_ORGANIZATION) + L"\r\n";
    // Only the length: the password itself is shown nowhere.
    s += L"Пароль: " + std::to_wstring(Text(IDC_FORM_PASSWORD).size()) + L" знаков\r\n";
    s += std::wstring(L"Соглашение: ") +
         (IsDlgButtonChecked(m_hDetails, IDC_FORM_ACCEPT) == BST_CHECKED ? L"принято" : L"не принято") + L"\r\n";
    s += std::wstring(L"Ярлык: ") + CheckText(IsDlgButtonChecked(m_hDetails, IDC_FORM_SHORTCUT)) + L"\r\n";
    s += std::wstring(L"Частично: ") + CheckText(IsDlgButtonChecked(m_hDetails, IDC_FORM_PARTLY)) + L"\r\n";
    s += L"Программа: " + SelectedListViewText() + L"\r\n";
    s += L"Раздел: " + SelectedTreeText() + L"\r\n";
    s += L"Отмечено: " + MarkedSections() + L"\r\n";
    s += L"Диск: " + selectedText(IDC_FORM_DRIVE, CB_GETCURSEL, CB_GETLBTEXT) + L"\r\n";
    s += L"Число: " + selectedText(IDC_FORM_NUMBER, LB_GETCURSEL, LB_GETTEXT) + L"\r\n";
    RECT frame = {};
    GetWindowRect(m_hWnd, &frame);
    s += L"Окно: " + std::to_wstring(frame.right - frame.left) + L"x" + std::to_wstring(frame.bottom - frame.top) +
         L"\r\n";
    s += L"EN_CHANGE " + std::to_wstring(m_nEditChanges) + L", LVN_ITEMCHANGED " + std::to_wstring(m_nListChanges) +
         L", TVN_SELCHANGED " + std::to_wstring(m_nTreeChanges) + L", CBN_SELCHANGE " +
         std::to_wstring(m_nComboChanges) + L", LBN_SELCHANGE " + std::to_wstring(m_nListBoxChanges) +
         L", BN_CLICKED " + std::to_wstring(m_nShortcutClicks);
    return s;
}
