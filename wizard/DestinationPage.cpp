/*
 * Lets the user type or browse for the product's folder and turns the answer into the installer's
 * destination path. The edit box is only a draft: the path reaches the installer when Next is
 * pressed, after the length check, and is put back if the installer refuses it. Missing folders
 * are then created with the user's consent. When the page is skipped, the default path is stored
 * instead, so later steps still find a destination.
 */
#include "wizard/DestinationPage.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/Installer.h"
#include "wizard/DestinationPathRule.h"
#include "wizard/PageChoices.h"

#include <shlobj.h>

namespace {
const size_t kLongestTypedPath = 249;
const size_t kLongestBrowseStart = 259;

bool IsExistingFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // The invalid value has all bits set, so without the first test a missing path would pass as a
    // folder. A plain file of that name gives false.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// What the browser starts on and shows of the highlighted folder.
struct BrowseState {
    std::string strStart;
};

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data)
{
    // Points to the local variable in Browse, which stays alive because SHBrowseForFolderA returns
    // only after the dialog has closed.
    const auto* state = reinterpret_cast<const BrowseState*>(data);
    if (message == BFFM_INITIALIZED && state && !state->strStart.empty()) {
        // TRUE says that the last argument is a path string, not an item id list.
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(state->strStart.c_str()));
    } else if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH] = {};
        // Items without a file system path, such as virtual folders, clear the status line instead
        // of leaving the previous folder's path there.
        if (!lParam || !SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
            path[0] = '\0';
        SendMessageA(window, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}
} // namespace

DestinationPage::DestinationPage(Installer& installer)
    : WizardPage(installer, IDD_DESTINATION, "Destination", IDS_TITLE_DESTINATION)
{
}

std::string DestinationPage::DefaultPath() const
{
    // The product's folder as the settings gave it (a folder leaving the programs folder was
    // dropped then); the record's own slot is emptied once the directory ids are set.
    std::string folder = m_pInstaller->GetSettingString("Settings", "SubDirectory", 1, "");
    // A folder that would lead out of the programs folder counts as none given, and
    // DefaultDestination receives an empty name.
    if (FolderEscapeOf(folder) != FolderEscape::kNone)
        folder.clear();
    return m_pInstaller->DefaultDestination(folder);
}

void DestinationPage::OnSkip()
{
    Installer& installer = *m_pInstaller;
    // A product already found, or a path already set, is left alone; only an empty destination
    // gets the default.
    if (!installer.m_bProductFound && installer.m_strDestinationPath.empty())
        installer.SetDestinationPath(DefaultPath());
}

bool DestinationPage::OnCreatePage()
{
    Installer& installer = *m_pInstaller;
    if (HWND list = Item(IDC_DRIVE_LIST)) {
        m_drives.Attach(list, installer);
        m_drives.SetColumns(kDriveColumnAvailable);
    }
    std::string path = installer.m_strDestinationPath;
    // For a product that was found but has no known path the box stays empty.
    if (!installer.m_bProductFound && path.empty())
        path = DefaultPath();
    SetItemText(IDC_DESTINATION_PATH, path);
    return true;
}

void DestinationPage::OnSetActive()
{
    SetButtons(kWizardBack | kWizardNext);
    if (m_drives.Window())
        m_drives.Refresh(true);
    WizardPage::OnSetActive();
}

bool DestinationPage::CheckLength(const std::string& path) const
{
    const Installer& installer = *m_pInstaller;
    DestinationLimit limit;
    limit.nMaximum = installer.m_nLimitDestPath;
    limit.bShortNames = installer.m_bLimitShortNames;
    limit.strMessage = installer.m_strLimitMessage;
    // Called after browsing, where the message is only a warning, and on Next, where a false
    // result keeps the user on the page.
    if (IsWithinLimit(path, limit))
        return true;
    m_pInstaller->m_log.Printf("Destination \"%s\" is longer than %d\n", path.c_str(), limit.nMaximum);
    AskRun(LimitMessage(limit), MB_OK);
    return false;
}

void DestinationPage::Browse()
{
    BrowseState state;
    state.strStart = ItemText(IDC_DESTINATION_PATH).substr(0, kLongestBrowseStart);
    std::string title = LoadResourceString(IDS_BROWSE_DESTINATION_TITLE);
    char display[MAX_PATH] = {};
    BROWSEINFOA info = {};
    // The page's parent is preferred as owner, so that the whole wizard, not just the page inside
    // it, is disabled while the browser is open.
    info.hwndOwner = GetParent(Window()) ? GetParent(Window()) : Window();
    info.pszDisplayName = display;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&state);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return;
    char path[MAX_PATH] = {};
    const bool known = SHGetPathFromIDListA(chosen, path) != FALSE;
    // The id list belongs to the caller. It is freed before the result is tested, so the early
    // return below does not leak it.
    CoTaskMemFree(chosen);
    if (!known) {
        m_pInstaller->m_log.Write("The folder chosen in the browser has no file system path\n");
        return;
    }
    SetItemText(IDC_DESTINATION_PATH, path);
    CheckLength(path);
}

bool DestinationPage::CreateDestination(const std::string& path)
{
    Installer& installer = *m_pInstaller;
    // CreateDirectoryA makes one level at a time, so the parents must come first. For C:\A\B with
    // C:\A present, the loop passes over C:\A and creates only B.
    const std::vector<std::string> levels = FolderLevels(path);
    bool createdLast = false;
    for (const std::string& level : levels) {
        // Reset for each level, so after the loop it tells whether the innermost folder, the
        // destination itself, was created here. Levels created before a failure stay on the disk.
        createdLast = false;
        if (IsExistingFolder(level))
            continue;
        if (!CreateDirectoryA(level.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            installer.m_log.Printf("Can't create the folder \"%s\": error %lu\n", level.c_str(),
                                   static_cast<unsigned long>(error));
            AskRun(InfFile::ErrorText(error), MB_OK);
            return false;
        }
        installer.m_log.Printf("Created the folder \"%s\"\n", level.c_str());
        createdLast = true;
    }
    installer.m_bDestinationCreated = createdLast;
    return true;
}

int DestinationPage::OnWizardNext()
{
    Installer& installer = *m_pInstaller;
    // The cut comes first, so the length check, the stored path and the created folders all work
    // on the same text of at most 249 bytes.
    std::string path = ItemText(IDC_DESTINATION_PATH).substr(0, kLongestTypedPath);
    if (!CheckLength(path))
        return kStayOnPage;
    path = WithBackslashes(path);
    // RefuseUnsafeDestination takes no path and judges the one the installer holds, so the new
    // path has to be stored before the test and the old one restored on refusal.
    const std::string before = installer.m_strDestinationPath;
    installer.SetDestinationPath(path);
    // A drive root or a system folder cannot be the product's: the user chooses again.
    if (installer.RefuseUnsafeDestination() != 0) {
        installer.SetDestinationPath(before);
        return kStayOnPage;
    }
    // Cleared on each pass, so that coming back and choosing an existing folder does not keep the
    // mark of a folder created earlier.
    installer.m_bDestinationCreated = false;
    // From here on the installer's stored form of the path is used, not the text of the edit box.
    const std::string& destination = installer.m_strDestinationPath;
    if (!IsExistingFolder(destination)) {
        const std::string question = FormatResourceString(IDS_CREATE_MISSING_FOLDER, destination.c_str());
        if (AskRun(question, MB_YESNO, MB_ICONINFORMATION, 0, IDS_CREATE_MISSING_FOLDER) != IDYES)
            return kStayOnPage;
        if (!CreateDestination(destination))
            return kStayOnPage;
    }
    return DestinationNextPage(installer.HasVisibleComponents());
}

bool DestinationPage::OnPageMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_DESTINATION_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        Browse();
        result = TRUE;
        return true;
    }
    return false;
}
