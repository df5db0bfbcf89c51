/*
 * Formats byte counts and volume names for a drive list, compares free with required space, and
 * remembers drives that could not be read. The free functions keep no state. The remembered set is
 * a 32-bit mask with a clock, all atomic, so that several threads can use it without a lock.
 */
#include "wizard/DriveSpaceRules.h"

#include <cstdlib>

std::string FreeSpaceText(ULONGLONG bytes)
{
    // The bound is inclusive: 1048576 gives "1024 kB", 1048577 gives "1 MB".
    if (bytes <= 1048576)
        return std::to_string(bytes / 1024) + " kB";
    return std::to_string(bytes / 1048576) + " MB";
}

std::string SignedSizeText(LONGLONG bytes)
{
    if (bytes == 0)
        return "0";
    // Rounds toward zero, so 500 bytes read "0 kB" while exactly 0 reads "0"; 1049600 is the first
    // size to read "1 MB".
    LONGLONG value = bytes / 1024;
    if (std::llabs(value) < 1025)
        return std::to_string(value) + " kB";
    return std::to_string(value / 1024) + " MB";
}

std::string DriveLabel(const std::string& root, const std::string& volumeName)
{
    if (volumeName.empty())
        return root;
    return root + " [ " + volumeName + " ]";
}

DWORD ListedDriveMask(DWORD logicalDrives, bool includeFloppies)
{
    return includeFloppies ? logicalDrives : (logicalDrives & ~DWORD(3));
}

bool HoldsRequiredSpace(ULONGLONG free, LONGLONG required)
{
    // The sign is tested first: a negative requirement cast to unsigned would be huge.
    return required <= 0 || free >= static_cast<ULONGLONG>(required);
}

LONGLONG SpaceDifference(ULONGLONG free, LONGLONG required)
{
    // Computed without overflow for any free space a volume can report.
    return static_cast<LONGLONG>(free - static_cast<ULONGLONG>(required));
}

void UnreadableDrives::ForgetIfStale(DWORD now)
{
    bool started = false;
    // Only one caller wins the exchange and starts the clock.
    if (m_bClockStarted.compare_exchange_strong(started, true)) {
        m_nResetTick = now;
        return;
    }
    // Unsigned difference: right across the tick count's wrap after 49 days.
    if (now - m_nResetTick.load() > kForgetAfterMs) {
        m_nMask = 0;
        m_nResetTick = now;
    }
}

bool UnreadableDrives::Contains(int driveIndex) const
{
    // The bounds keep the shift defined; 32 or more would not be.
    return driveIndex >= 0 && driveIndex < 32 && (m_nMask.load() & (DWORD(1) << driveIndex)) != 0;
}

void UnreadableDrives::Add(int driveIndex)
{
    if (driveIndex >= 0 && driveIndex < 32)
        m_nMask.fetch_or(DWORD(1) << driveIndex);
}

UnreadableDrives& UnreadableDrives::Shared()
{
    static UnreadableDrives drives;
    return drives;
}
