#pragma once
#include "base/Handles.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

class Installer;

// Columns of the drive list besides the device: the bits of its column mask.
const unsigned kDriveColumnAvailable = 1;
const unsigned kDriveColumnRequired = 2;
const unsigned kDriveColumnDifference = 4;

// Sent to the list view when a background computation has ended.
const UINT kDriveListComputed = WM_USER + 1; // 1025

// A list view of the system's drives (no CD-ROM drives, no A and B) with their free space and
// what the selection of components needs on each. The slow part, the volumes' information and
// free space, may run on a worker thread; the rows are put in on the thread that owns the list.
class DriveSpaceList {
public:
    DriveSpaceList();
    ~DriveSpaceList();
    DriveSpaceList(const DriveSpaceList&) = delete;
    DriveSpaceList& operator=(const DriveSpaceList&) = delete;

    // Takes over a list view of a dialog: colours, the system's small image list, the columns of
    // the current mask. False (logged) when the image list cannot be had; the list still works.
    bool Attach(HWND listView, Installer& installer);
    HWND Window() const { return m_hWnd; }
    void SetInstaller(Installer& installer) { m_pInstaller = &installer; }
    void SetIncludeFloppies(bool include) { m_bIncludeFloppies = include; }

    // Removes every row and column and puts in the device column and those of `mask`.
    void SetColumns(unsigned mask);
    unsigned Columns() const { return m_nColumns; }

    // background: starts the worker unless one runs (then the request is kept and served when it
    // ends); otherwise computes at once, after a running worker has ended.
    void Refresh(bool background);
    // Every listed drive had at least the space the selection needs on it, at the last completed
    // computation.
    bool HasEnoughSpace() const { return m_bEnoughSpace.load(); }
    bool IsBusy() const { return m_bBusy.load(); }

private:
    struct Computation;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static DWORD WINAPI WorkerMain(void* parameter);
    // True when the message was handled, with `result` what the procedure returns.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // What the computation needs from the run, taken on the list's own thread.
    std::unique_ptr<Computation> PrepareComputation() const;
    void ShowComputation(const Computation& computation);
    bool StartWorker();
    // Waits for a running worker (looking every 500 ms) and takes its computation; null when
    // none ran.
    std::unique_ptr<Computation> JoinWorker();
    void Detach();

    HWND m_hWnd = nullptr;
    Installer* m_pInstaller = nullptr;
    unsigned m_nColumns = kDriveColumnAvailable;
    bool m_bIncludeFloppies = false;
    std::atomic<bool> m_bEnoughSpace{true};
    std::atomic<bool> m_bBusy{false};
    std::atomic<bool> m_bStop{false};
    bool m_bRefreshPending = false;
    // Which worker a completion message is from: one of an earlier, already joined worker is
    // passed over.
    WPARAM m_nGeneration = 0;
    UniqueHandle m_hWorker;
    // The worker's while it runs; taken back when it has ended.
    std::unique_ptr<Computation> m_pWork;
};
