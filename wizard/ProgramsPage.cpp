/*
 * Lists the installer's external programs in two columns, description and file, filled once when
 * the page is created. The list takes in every program, whatever its bDisplay;
 * HasDisplayedPrograms looks at that flag separately and is satisfied by one.
 */
#include "wizard/ProgramsPage.h"

#include "base/Messages.h"
#include "engine/Installer.h"

#include <commctrl.h>

namespace {
const int kDescriptionWidth = 200;
const int kProgramWidth = 100;

void InsertColumn(HWND list, int index, UINT textId, int width)
{
    // A local copy, because pszText wants a writable pointer; the list view keeps its own text.
    std::string text = LoadResourceString(textId);
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = &text[0];
    column.iSubItem = index;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}
} // namespace

bool HasDisplayedPrograms(const Installer& installer)
{
    for (const ExternalProgram& program : installer.m_programs)
        if (program.bDisplay)
            return true;
    return false;
}

ProgramsPage::ProgramsPage(Installer& installer) : WizardPage(installer, IDD_PROGRAMS, "Programs", IDS_TITLE_PROGRAMS)
{
}

bool ProgramsPage::OnCreatePage()
{
    HWND list = Item(IDC_PROGRAMS_LIST);
    // Returning true without the list still lets the page be created.
    if (!list)
        return true;
    InsertColumn(list, 0, IDS_COLUMN_DESCRIPTION, kDescriptionWidth);
    InsertColumn(list, 1, IDS_COLUMN_PROGRAM, kProgramWidth);
    int row = 0;
    for (const ExternalProgram& program : m_pInstaller->m_programs) {
        std::string description = program.strDescription;
        std::string file = program.strFile;
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = &description[0];
        // The list answers with the row it really used, and the second column is set by that
        // index.
        const int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        if (index < 0)
            continue;
        LVITEMA sub = {};
        // LVM_SETITEMTEXTA takes the row from wParam and needs no mask, only the column and the
        // text.
        sub.iSubItem = 1;
        sub.pszText = &file[0];
        SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
        // Counted only after a successful insert, so a failed one leaves no gap in the rows.
        ++row;
    }
    return true;
}

void ProgramsPage::OnSetActive()
{
    SetButtons(kWizardBack | kWizardNext);
    WizardPage::OnSetActive();
}
