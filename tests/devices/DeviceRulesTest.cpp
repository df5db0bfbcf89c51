/*
 * Checks the decisions behind device installation without touching a real device or driver. The
 * first tests feed plain values to the rule functions: system versions, class GUID texts, error
 * codes, hardware ID lists and INF file names. The driver package tests run InstallDriverPackage
 * against a fake system that returns preset answers and records the update and copy requests. They
 * then compare that record, the outcome's flags and the exact report texts. The update comes
 * first, and a copy follows it only when the update fails with kNoSuchDeviceInstance and the copy
 * function is available.
 */
#include "integration/DeviceRules.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a version marked as valid, so that the answers below depend on the platform and the
// numbers alone.
OsVersion Version(unsigned long platform, unsigned long major, unsigned long minor)
{
    OsVersion version;
    version.bValid = true;
    version.nPlatformId = platform;
    version.nMajor = major;
    version.nMinor = minor;
    return version;
}

// On the 9x line devices are installed from 4.10 on and not removed; on NT both start at 5.0. The
// 5.0 row of the 9x line guards the comparison: its minor number 0 is below 10, yet it must count
// as later than 4.10 because the major number decides first.
TEST(DeviceRules, WhichSystemsInstallAndRemoveDevices)
{
    struct Case {
        const char* szName;
        OsVersion version;
        bool bInstalls, bRemoves;
    };
    const Case cases[] = {
        {"Windows 95", Version(VER_PLATFORM_WIN32_WINDOWS, 4, 0), false, false},
        {"Windows 98", Version(VER_PLATFORM_WIN32_WINDOWS, 4, 10), true, false},
        {"Windows ME", Version(VER_PLATFORM_WIN32_WINDOWS, 4, 90), true, false},
        {"a later 9x", Version(VER_PLATFORM_WIN32_WINDOWS, 5, 0), true, false},
        {"NT 4.0", Version(VER_PLATFORM_WIN32_NT, 4, 0), false, false},
        {"Windows 2000", Version(VER_PLATFORM_WIN32_NT, 5, 0), true, true},
        {"XP", Version(VER_PLATFORM_WIN32_NT, 5, 1), true, true},
        {"Win32s", Version(VER_PLATFORM_WIN32s, 3, 10), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstallsDevices(c.version), c.bInstalls) << c.szName;
        EXPECT_EQ(RemovesDevices(c.version), c.bRemoves) << c.szName;
    }
}

TEST(DeviceRules, ClassGuidText)
{
    // The first three groups of the text are numbers, while the last two, 9a7f and 3d5e1b2c4a60,
    // are eight single bytes in the order they are written.
    const GUID expected = {0x8f0c5a3e, 0x2b1d, 0x4c6e, {0x9a, 0x7f, 0x3d, 0x5e, 0x1b, 0x2c, 0x4a, 0x60}};
    // Braces may be left out and the hex digits may be in either case; the three spellings give
    // the same GUID.
    for (const char* text : {"{8f0c5a3e-2b1d-4c6e-9a7f-3d5e1b2c4a60}", "8f0c5a3e-2b1d-4c6e-9a7f-3d5e1b2c4a60",
                             "{8F0C5A3E-2B1D-4C6E-9A7F-3D5E1B2C4A60}"}) {
        GUID guid;
        // The GUID has no value before the call, so the test must stop here on failure and not go
        // on to compare it.
        ASSERT_TRUE(ParseClassGuid(text, guid)) << text;
        EXPECT_TRUE(IsEqualGUID(guid, expected)) << text;
    }
    // Near misses, each of which must be refused whole: a last group of 11 or 13 digits, a missing
    // dash, a brace on one side only, and a letter that is no hex digit.
    for (const char* text : {"", "{}", "{not-a-guid}", "{8f0c5a3e-2b1d-4c6e-9a7f-3d5e1b2c4a6}",
                             "{8f0c5a3e-2b1d-4c6e-9a7f-3d5e1b2c4a600}", "{8f0c5a3e-2b1d-4c6e-9a7f3d5e1b2c4a60}",
                             "{8f0c5a3e-2b1d-4c6e-9a7f-3d5e1b2c4a60", "{8f0c5a3e-2b1d-4c6e-9a7f-3d5e1b2c4a6g}",
                             "8f0c5a3e-2b1d-4c6e-9a7f-3d5e1b2c4a60}"}) {
        // Starts as something other than zero, so that the check below proves that a refused text
        // clears the result.
        GUID guid = {1, 2, 3, {4}};
        EXPECT_FALSE(ParseClassGuid(text, guid)) << text;
        EXPECT_TRUE(IsEqualGUID(guid, GUID())) << text;
    }
}

// Setup API errors, which begin with 0xE000, keep their low half under 0x800F: 0xE000020B gives
// 0x800F020B. Ordinary Windows errors go under 0x8007, so 259 (0x103) gives 0x80070103. Zero stays
// zero, since it is no failure.
TEST(DeviceRules, ErrorsAsHresults)
{
    EXPECT_EQ(ErrorAsHresult(0xE000020B), 0x800F020Bu);
    EXPECT_EQ(ErrorAsHresult(0xE0000203), 0x800F0203u);
    EXPECT_EQ(ErrorAsHresult(ERROR_FILE_NOT_FOUND), 0x80070002u);
    EXPECT_EQ(ErrorAsHresult(ERROR_NO_MORE_ITEMS), 0x80070103u);
    EXPECT_EQ(ErrorAsHresult(0), 0u);
}

TEST(DeviceRules, HardwareIdLists)
{
    // The length is given because a plain C string would end at the first zero. It counts 9
    // characters, a zero, 16 characters and three closing zeros, the last of them the literal's
    // own: 29 in all. The first 10 bytes thus hold just the first ID and its zero.
    const std::string list("PCI\\VEN_1\0ROOT\\MRVLSTANDIN\0\0", 29);
    const DWORD size = static_cast<DWORD>(list.size());
    EXPECT_TRUE(ListsHardwareId(list.data(), size, "ROOT\\MRVLSTANDIN"));
    EXPECT_TRUE(ListsHardwareId(list.data(), size, "PCI\\VEN_1"));
    // Exactly and with its case.
    EXPECT_FALSE(ListsHardwareId(list.data(), size, "root\\mrvlstandin"));
    // The beginning of a listed ID is no match; the whole entry must be equal.
    EXPECT_FALSE(ListsHardwareId(list.data(), size, "ROOT\\MRVL"));
    // An empty ID is not found, although the list ends with an empty string.
    EXPECT_FALSE(ListsHardwareId(list.data(), size, ""));
    // Only within the size the system gave.
    EXPECT_FALSE(ListsHardwareId(list.data(), 10, "ROOT\\MRVLSTANDIN"));
    // A list without its final zeros ends at its size.
    const std::string open("ROOT\\MRVLSTANDIN", 16);
    // The size passed is 16, exactly the characters of the ID, so the end of the entry has to be
    // taken from the size and not from a zero.
    EXPECT_TRUE(ListsHardwareId(open.data(), 16, "ROOT\\MRVLSTANDIN"));
}

// A class INF must be a bare file name. A text with a folder, a drive or nothing but dots and
// blanks gives an empty name, so it cannot lead out of the folder it is joined to.
TEST(DeviceRules, ClassInfNames)
{
    EXPECT_EQ(InfFileNameOf("oem12.inf"), "oem12.inf");
    for (const char* text : {"", "..\\system32\\config.inf", "C:\\x.inf", "sub/x.inf", "..", " . "})
        EXPECT_EQ(InfFileNameOf(text), "") << text;
    // An extension is replaced by .pnf, and a name without one gets it added.
    EXPECT_EQ(PrecompiledInfName("oem12.inf"), "oem12.pnf");
    EXPECT_EQ(PrecompiledInfName("standin"), "standin.pnf");
}

// The system as a test answers for it, with a record of what was asked.
class FakeDriverCalls final : public DriverPackageCalls {
public:
    // Unless a test says otherwise, the update fails with error 0 while the copy is available and
    // succeeds. Each test sets just the answers that matter to it, and must do so before it calls
    // InstallDriverPackage.
    bool bUpdateSucceeds = false;
    DWORD dwUpdateError = 0;
    bool bUpdateReboot = false;
    bool bCopyAvailable = true;
    bool bCopySucceeds = true;
    DWORD dwCopyError = 0;
    // The requests in the order they came, each with its arguments, so that one comparison checks
    // both what was asked and when.
    std::vector<std::string> calls;

    bool UpdateDriver(const std::string& hardwareId, const std::string& infPath, bool& rebootNeeded,
                      DWORD& error) override
    {
        calls.push_back("update " + hardwareId + " " + infPath);
        // The reboot flag and the error are handed over whether or not the update succeeds, so a
        // test can set them independently of the result.
        rebootNeeded = bUpdateReboot;
        error = dwUpdateError;
        return bUpdateSucceeds;
    }
    // Asking whether the copy is available leaves no record; the counts of calls below are updates
    // and copies alone.
    bool CanCopyOemInf() override { return bCopyAvailable; }
    bool CopyOemInf(const std::string& infPath, std::string& destination, DWORD& error) override
    {
        calls.push_back("copy " + infPath);
        // Filled in even when the copy is set to fail, which is why both rows of the copy test
        // expect this name in the outcome.
        destination = "C:\\WINDOWS\\inf\\oem7.inf";
        error = dwCopyError;
        return bCopySucceeds;
    }
};

const char kId[] = "ROOT\\MRVLSTANDIN";
const char kInf[] = "C:\\Gate\\Driver\\standin.inf";

// A device was there and took the driver: one request, no copy, and the restart the system asked
// for carried into the outcome.
TEST(DriverPackage, AnUpdatedDeviceIsReportedAsUpdating)
{
    FakeDriverCalls calls;
    calls.bUpdateSucceeds = true;
    calls.bUpdateReboot = true;
    DriverOutcome outcome = InstallDriverPackage(calls, kId, kInf);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"update ROOT\\MRVLSTANDIN C:\\Gate\\Driver\\standin.inf"}));
    EXPECT_TRUE(outcome.bSucceeded);
    EXPECT_FALSE(outcome.bInstalling);
    EXPECT_TRUE(outcome.bRebootNeeded);
    // The report is compared to the last character, with its spelling and closing newline.
    EXPECT_EQ(DriverReportLine(outcome, "driver.inf", "standin.inf", kId),
              "DEVICE updating : succesed, \"driver.inf\"::InstallDevice(Inf=\"standin.inf\","
              "HardwareId=\"ROOT\\MRVLSTANDIN\")\n");
}

// No device has the ID: the package is copied into the system's INF folder for a device that
// comes later, and the copy's outcome is the report's.
TEST(DriverPackage, NoSuchDeviceCopiesThePackageIn)
{
    struct Case {
        const char* szName;
        bool bCopySucceeds;
        DWORD dwCopyError;
        std::string strReport;
    };
    const Case cases[] = {
        {"copied", true, 0,
         "DEVICE installing : succesed, \"driver.inf\"::InstallDevice(Inf=\"standin.inf\","
         "HardwareId=\"ROOT\\MRVLSTANDIN\")\n"},
        {"the copy fails", false, ERROR_ACCESS_DENIED,
         "DEVICE installing ERROR(0x5) : failed \"driver.inf\"::InstallDevice(Inf=\"standin.inf\","
         "HardwareId=\"ROOT\\MRVLSTANDIN\")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        FakeDriverCalls calls;
        // This error, and not just any failed update, is what leads on to the copy.
        calls.dwUpdateError = kNoSuchDeviceInstance;
        calls.bCopySucceeds = c.bCopySucceeds;
        calls.dwCopyError = c.dwCopyError;
        DriverOutcome outcome = InstallDriverPackage(calls, kId, kInf);
        EXPECT_EQ(calls.calls, (std::vector<std::string>{"update ROOT\\MRVLSTANDIN C:\\Gate\\Driver\\standin.inf",
                                                         "copy C:\\Gate\\Driver\\standin.inf"}));
        EXPECT_TRUE(outcome.bInstalling);
        EXPECT_FALSE(outcome.bCopyUnavailable);
        EXPECT_EQ(outcome.bSucceeded, c.bCopySucceeds);
        // The copy's error replaces that of the update: 0 after a good copy, 5 when access is
        // denied, with no trace of kNoSuchDeviceInstance.
        EXPECT_EQ(outcome.dwError, c.dwCopyError);
        EXPECT_EQ(outcome.strOemName, "C:\\WINDOWS\\inf\\oem7.inf");
        EXPECT_EQ(DriverReportLine(outcome, "driver.inf", "standin.inf", kId), c.strReport);
    }
}

// Where the system has no copy function, the attempt ends after the update. The outcome says so in
// a flag of its own, which tells this case from a copy that was tried and failed.
TEST(DriverPackage, NoSuchDeviceWithoutTheCopyFunction)
{
    FakeDriverCalls calls;
    calls.dwUpdateError = kNoSuchDeviceInstance;
    calls.bCopyAvailable = false;
    DriverOutcome outcome = InstallDriverPackage(calls, kId, kInf);
    EXPECT_EQ(calls.calls.size(), 1u);
    EXPECT_TRUE(outcome.bCopyUnavailable);
    EXPECT_FALSE(outcome.bSucceeded);
}

// Any other failure is the update's own: nothing is copied.
TEST(DriverPackage, AnotherFailureIsReportedAsUpdating)
{
    // The casts give the three values one type, which a braced list in a range loop needs.
    for (DWORD error : {static_cast<DWORD>(ERROR_FILE_NOT_FOUND), static_cast<DWORD>(0xE0000203),
                        static_cast<DWORD>(ERROR_NO_MORE_ITEMS)}) {
        SCOPED_TRACE(error);
        FakeDriverCalls calls;
        calls.dwUpdateError = error;
        DriverOutcome outcome = InstallDriverPackage(calls, kId, kInf);
        EXPECT_EQ(calls.calls.size(), 1u);
        EXPECT_FALSE(outcome.bInstalling);
        EXPECT_FALSE(outcome.bSucceeded);
        EXPECT_EQ(outcome.dwError, error);
        char expected[64];
        wsprintfA(expected, "Driver updating for plug&play device(%s) failed !\nError code 0x%x", kId,
                  static_cast<unsigned>(error));
        EXPECT_EQ(DriverFailureMessage(outcome, kId), expected);
    }
}

} // namespace
