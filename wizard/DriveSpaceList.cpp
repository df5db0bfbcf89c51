/*
 * Fills a list view with the drives, their free space and what the selection needs on each, and
 * works out whether everything fits. A refresh takes a snapshot of the request on the window's
 * thread, runs it on a worker or in place, and shows the rows back on the window's thread. The
 * worker touches only its Computation and a few members of the list, and announces its end with a
 * posted message. At most one worker exists at a time, and its handle and Computation are given up
 * only by joining it.
 */
#include "wizard/DriveSpaceList.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/Installer.h"
#include "resources/resource.h"
#include "wizard/DriveSpaceRules.h"
#include "wizard/SystemImageList.h"
#include "wizard/WindowSubclass.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// WindowProc is static and finds the list object and the replaced procedure through these two
// window properties.
const char kInstanceProperty[] = "MorvalenDriveSpaceList";
const char kProcProperty[] = "MorvalenDriveSpaceListProc";
const DWORD kWorkerWaitSliceMs = 500;
} // namespace

// One computation of the list: what it was asked (taken on the list's thread, because the
// selection may change there meanwhile) and what it found (on the worker).
struct DriveSpaceList::Computation {
    struct Row {
        std::string strLabel;
        int nIcon = -1;
        bool bRead = false;
        ULONGLONG nFree = 0;
        LONGLONG nRequired = 0;
    };
    DWORD dwDrives = 0;
    unsigned nColumns = 0;
    // Indexed by drive number, 0 for A: and 2 for C:, like the bits of dwDrives.
    LONGLONG required[32] = {};
    std::vector<Row> rows;
    bool bEnoughSpace = true;
    // Set when Run stopped early; the rows are then incomplete and must not be shown.
    bool bAbandoned = false;
    // Matches a completion message to the computation that sent it.
    WPARAM nGeneration = 0;

    void Run(const std::atomic<bool>& stop);
};

void DriveSpaceList::Computation::Run(const std::atomic<bool>& stop)
{
    UnreadableDrives& unreadable = UnreadableDrives::Shared();
    unreadable.ForgetIfStale(GetTickCount());
    bEnoughSpace = true;
    for (int drive = 0; drive < 32; ++drive) {
        // Checked once per drive, so a stop request waits at most for the drive being read.
        if (stop.load()) {
            bAbandoned = true;
            return;
        }
        if (!(dwDrives & (DWORD(1) << drive)))
            continue;
        char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
        if (GetDriveTypeA(root) == DRIVE_CDROM)
            continue;
        Row row;
        std::string volumeName;
        // A drive that failed once is not asked again until the shared record is forgotten as
        // stale, since each attempt can be slow. It still gets a row, with its label and icon but
        // no volume name.
        if (!unreadable.Contains(drive)) {
            char name[101] = "";
            DWORD serial = 0, maxComponent = 0, flags = 0;
            // No box asking for a disk: an empty removable drive is only unreadable.
            UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
            row.bRead = GetVolumeInformationA(root, name, sizeof name, &serial, &maxComponent, &flags, nullptr, 0) !=
                        FALSE;
            SetErrorMode(previousMode);
            if (row.bRead)
                volumeName = name;
            else
                unreadable.Add(drive);
        }
        row.strLabel = DriveLabel(root, volumeName);
        DWORD iconError = 0;
        row.nIcon = SystemSmallIconIndex(root, false, iconError);
        // Free space is read only for the Available column, yet the Difference column and the
        // space check use the same number, so a list that shows or checks them must ask for
        // Available too.
        if ((nColumns & kDriveColumnAvailable) && row.bRead && !DiskFreeSpace(root, row.nFree)) {
            row.bRead = false;
            row.nFree = 0;
        }
        if (nColumns & kDriveColumnRequired)
            row.nRequired = required[drive];
        // One drive that is too small settles the answer for the whole selection; the loop goes on
        // because the remaining rows are still to be shown.
        if (!HoldsRequiredSpace(row.nFree, row.nRequired))
            bEnoughSpace = false;
        rows.push_back(row);
    }
}

DriveSpaceList::DriveSpaceList() = default;

DriveSpaceList::~DriveSpaceList() { Detach(); }

bool DriveSpaceList::Attach(HWND listView, Installer& installer)
{
    // Ends a worker and removes the subclass of an earlier window, so the list can be attached
    // again.
    Detach();
    // Kept even without a window, because a computation in place still asks the installer for the
    // required space.
    m_pInstaller = &installer;
    if (!listView)
        return false;
    m_hWnd = listView;
    SetPropA(listView, kInstanceProperty, this);
    ReplaceWindowProc(listView, kProcProperty, &DriveSpaceList::WindowProc);

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    SendMessageA(listView, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(face));
    SendMessageA(listView, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(face));
    SendMessageA(listView, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNTEXT)));

    bool imagesSet = false;
    DWORD error = 0;
    HIMAGELIST images = SystemSmallImageList(error);
    if (images) {
        // The list belongs to the system: the list view must never destroy it.
        SetWindowLongPtrA(listView, GWL_STYLE, GetWindowLongPtrA(listView, GWL_STYLE) | LVS_SHAREIMAGELISTS);
        SendMessageA(listView, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
        imagesSet = true;
    } else {
        char text[160];
        std::snprintf(text, sizeof text, "Cannot retrieve the Handle of SystemImageList! \r\n Error = %u",
                      static_cast<unsigned>(error));
        installer.m_log.Printf("Drive list: cannot get the system's image list: error %lu\n",
                               static_cast<unsigned long>(error));
        AskRun(text, MB_OK);
    }
    SetColumns(m_nColumns);
    return imagesSet;
}

void DriveSpaceList::SetColumns(unsigned mask)
{
    m_nColumns = mask & 0xFFFF;
    if (!m_hWnd)
        return;
    // The old rows were filled for the old columns. The list stays empty until the next Refresh.
    SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    // Deletes the leftmost column until the call fails, which means that none is left.
    while (SendMessageA(m_hWnd, LVM_DELETECOLUMN, 0, 0)) {
    }
    struct ColumnText {
        unsigned nBit;
        UINT nText;
        int nFormat;
        int nWidth;
    } const columns[] = {
        {0, IDS_COLUMN_DRIVE, LVCFMT_CENTER, 100},
        {kDriveColumnAvailable, IDS_COLUMN_AVAILABLE, LVCFMT_RIGHT, 90},
        {kDriveColumnRequired, IDS_COLUMN_REQUIRED, LVCFMT_RIGHT, 90},
        {kDriveColumnDifference, IDS_COLUMN_DIFFERENCE, LVCFMT_RIGHT, 80},
    };
    // Counts only the columns inserted. With just Available and Difference chosen, Drive is 0,
    // Available 1 and Difference 2; ShowComputation numbers its cells in the same order.
    int index = 0;
    for (const ColumnText& column : columns) {
        if (column.nBit && !(m_nColumns & column.nBit))
            continue;
        std::string text = LoadResourceString(column.nText);
        LVCOLUMNA item = {};
        item.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        item.fmt = column.nFormat;
        item.cx = column.nWidth;
        item.pszText = const_cast<char*>(text.c_str());
        item.iSubItem = index;
        SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        ++index;
    }
}

// Must run on the list's thread: it asks the installer about the current selection, which the
// worker never does.
std::unique_ptr<DriveSpaceList::Computation> DriveSpaceList::PrepareComputation() const
{
    auto computation = std::make_unique<Computation>();
    computation->dwDrives = ListedDriveMask(GetLogicalDrives(), m_bIncludeFloppies);
    computation->nColumns = m_nColumns;
    for (int drive = 0; drive < 32; ++drive) {
        if (!(computation->dwDrives & (DWORD(1) << drive)) || !m_pInstaller)
            continue;
        char name[3] = {static_cast<char>('A' + drive), ':', 0};
        computation->required[drive] = m_pInstaller->SpaceRequiredOnDrive(name);
    }
    return computation;
}

void DriveSpaceList::ShowComputation(const Computation& computation)
{
    if (!m_hWnd)
        return;
    // Redrawing is off while the rows are replaced, to avoid flicker; the invalidation at the end
    // then paints the result once.
    SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    const std::string unknown = LoadResourceString(IDS_DRIVE_SPACE_UNKNOWN);
    int rowIndex = 0;
    for (const Computation::Row& row : computation.rows) {
        LVITEMA item = {};
        // Without an icon index the image bit is left out, so the -1 in iImage is not read.
        item.mask = LVIF_TEXT | (row.nIcon >= 0 ? LVIF_IMAGE : 0);
        item.iItem = rowIndex;
        item.pszText = const_cast<char*>(row.strLabel.c_str());
        item.iImage = row.nIcon;
        int inserted = static_cast<int>(SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        if (inserted < 0)
            continue;
        // The computation's own column mask is used, and the cells are pushed in the order in
        // which SetColumns inserts its columns. Column 0 is the label, hence the i + 1 below.
        std::vector<std::string> cells;
        if (computation.nColumns & kDriveColumnAvailable)
            cells.push_back(row.bRead ? FreeSpaceText(row.nFree) : unknown);
        if (computation.nColumns & kDriveColumnRequired)
            cells.push_back(SignedSizeText(row.nRequired));
        if (computation.nColumns & kDriveColumnDifference)
            cells.push_back(SignedSizeText(SpaceDifference(row.nFree, row.nRequired)));
        for (size_t i = 0; i < cells.size(); ++i) {
            LVITEMA cell = {};
            cell.iSubItem = static_cast<int>(i + 1);
            cell.pszText = const_cast<char*>(cells[i].c_str());
            SendMessageA(m_hWnd, LVM_SETITEMTEXTA, static_cast<WPARAM>(inserted), reinterpret_cast<LPARAM>(&cell));
        }
        // Advances only after a successful insertion, so a failed row leaves no gap in the
        // numbering.
        ++rowIndex;
    }
    SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

// With background set this normally returns at once and the rows follow by message. Without it,
// the list and the space answer are up to date on return, which a caller needs before reading
// HasEnoughSpace for a decision.
void DriveSpaceList::Refresh(bool background)
{
    // Without a window no completion message could reach the list: the answer is computed here.
    if (background && m_hWnd) {
        if (m_bBusy.load()) {
            // The running computation may predate the latest change: one more follows it.
            m_bRefreshPending = true;
            return;
        }
        if (StartWorker())
            return;
        // Without a worker the answer is still wanted: computed here.
    }
    // A running worker is waited for first, so that it cannot overwrite m_bEnoughSpace with an
    // older answer afterwards. The pending request is dropped because the computation below
    // already covers it.
    JoinWorker();
    m_bRefreshPending = false;
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    std::unique_ptr<Computation> computation = PrepareComputation();
    computation->Run(m_bStop);
    m_bEnoughSpace = computation->bEnoughSpace;
    SetCursor(previous);
    ShowComputation(*computation);
}

bool DriveSpaceList::StartWorker()
{
    // The worker reads m_pWork without a lock, so it must be complete before the thread runs and
    // stay untouched until JoinWorker.
    m_pWork = PrepareComputation();
    m_pWork->nGeneration = ++m_nGeneration;
    // Stays set until JoinWorker, not just until the thread ends, so requests arriving before the
    // completion message is handled are marked as pending.
    m_bBusy = true;
    DWORD threadId = 0;
    // Created suspended, so that the handle is stored and the priority set before the worker does
    // anything.
    m_hWorker.reset(CreateThread(nullptr, 0, &DriveSpaceList::WorkerMain, this, CREATE_SUSPENDED, &threadId));
    // The flag and the prepared work are taken back, so that Refresh can go on and compute in
    // place.
    if (!m_hWorker) {
        m_bBusy = false;
        m_pWork.reset();
        if (m_pInstaller)
            m_pInstaller->m_log.Printf("Drive list: cannot start the computation thread: error %lu\n",
                                       static_cast<unsigned long>(GetLastError()));
        return false;
    }
    SetThreadPriority(m_hWorker.get(), THREAD_PRIORITY_ABOVE_NORMAL);
    ResumeThread(m_hWorker.get());
    return true;
}

DWORD WINAPI DriveSpaceList::WorkerMain(void* parameter)
{
    auto* list = static_cast<DriveSpaceList*>(parameter);
    Computation& work = *list->m_pWork;
    work.Run(list->m_bStop);
    if (!work.bAbandoned) {
        list->m_bEnoughSpace = work.bEnoughSpace;
        // Posted, not sent: the list's thread may be waiting in JoinWorker, and a sent message
        // would leave the two waiting for each other.
        PostMessageA(list->m_hWnd, kDriveListComputed, work.nGeneration, 0);
    }
    return 0;
}

// Waits for the worker and hands its Computation to the caller, leaving m_pWork empty; null when
// no worker was started. Afterwards a new worker may be started.
std::unique_ptr<DriveSpaceList::Computation> DriveSpaceList::JoinWorker()
{
    if (!m_hWorker)
        return nullptr;
    // The worker needs nothing of this thread, so it ends while this one waits.
    while (WaitForSingleObject(m_hWorker.get(), kWorkerWaitSliceMs) == WAIT_TIMEOUT) {
    }
    m_hWorker.reset();
    m_bBusy = false;
    return std::move(m_pWork);
}

LRESULT CALLBACK DriveSpaceList::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before the message is handled, because WM_NCDESTROY makes OnMessage remove the subclass
    // and the message must still reach the original procedure.
    WNDPROC original = OriginalProc(window, kProcProperty);
    auto* list = static_cast<DriveSpaceList*>(GetPropA(window, kInstanceProperty));
    if (list) {
        LRESULT result = 0;
        if (list->OnMessage(message, wParam, lParam, result))
            return result;
    }
    return CallOriginalProc(original, window, kProcProperty, message, wParam, lParam);
}

bool DriveSpaceList::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    switch (message) {
    case kDriveListComputed: {
        // A message can outlive its worker when a refresh in place has joined it meanwhile. If
        // generation 5 was joined that way and 6 is now running, the late message for 5 is ignored
        // here.
        if (!m_hWorker || !m_pWork || wParam != m_pWork->nGeneration)
            return true;
        std::unique_ptr<Computation> done = JoinWorker();
        if (done && !done->bAbandoned)
            ShowComputation(*done);
        // However many requests came in during the computation, a single new one answers them,
        // with the selection as it is now. The flag is cleared first, so that a request made later
        // is noted again.
        if (m_bRefreshPending) {
            m_bRefreshPending = false;
            Refresh(true);
        }
        return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // A system brush, which the receiver uses but nobody has to delete.
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        return true;
    }
    // The last message a window receives. Returning false lets the original procedure finish its
    // own cleanup.
    case WM_NCDESTROY:
        Detach();
        return false;
    default:
        return false;
    }
}

void DriveSpaceList::Detach()
{
    // The worker never outlives the list.
    m_bStop = true;
    JoinWorker();
    // The stop request was only for the worker just joined; left set, it would make every later
    // computation give up at its first drive.
    m_bStop = false;
    m_bRefreshPending = false;
    // Detach can run twice, on the window's destruction and again in the destructor; the second
    // time there is no window left to restore.
    if (m_hWnd) {
        RemovePropA(m_hWnd, kInstanceProperty);
        RestoreWindowProc(m_hWnd, kProcProperty, &DriveSpaceList::WindowProc);
    }
    m_hWnd = nullptr;
}
