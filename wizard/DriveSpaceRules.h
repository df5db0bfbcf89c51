#pragma once
#include <windows.h>

#include <atomic>
#include <string>

// The small rules the drive list is shown by.

// Free space as the available column shows it: "%I64u kB" up to 1048576 bytes, else "%I64u MB".
std::string FreeSpaceText(ULONGLONG bytes);

// A signed size (required, difference): "0", else kilobytes while below 1025 of them, else
// megabytes ("%li %s").
std::string SignedSizeText(LONGLONG bytes);

// "C:\ [ System ]" for a volume with a name; the root path alone without one.
std::string DriveLabel(const std::string& root, const std::string& volumeName);

// The drives of a logical-drive mask that the list shows: A and B only when floppies are wanted.
DWORD ListedDriveMask(DWORD logicalDrives, bool includeFloppies);

// Whether `free` bytes hold what needs `required` (negative: the selection frees space there).
bool HoldsRequiredSpace(ULONGLONG free, LONGLONG required);

// Free minus required, as the difference column shows it.
LONGLONG SpaceDifference(ULONGLONG free, LONGLONG required);

// Drive letters whose volume could not be read: asked again only after a while, so that an
// unreachable network or removable drive does not slow every refresh. Shared by every list of
// the process, possibly from several workers at once.
class UnreadableDrives {
public:
    static const DWORD kForgetAfterMs = 60000;

    // Forgets the set when more than a minute has passed since it was last emptied; the first
    // call starts the clock.
    void ForgetIfStale(DWORD now);
    bool Contains(int driveIndex) const;
    void Add(int driveIndex);
    DWORD Mask() const { return m_nMask.load(); }

    // The process's set.
    static UnreadableDrives& Shared();

private:
    std::atomic<DWORD> m_nMask{0};
    std::atomic<DWORD> m_nResetTick{0};
    std::atomic<bool> m_bClockStarted{false};
};
