#include "integration/DeviceRules.h"

#include "base/AnsiText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Reads `digits` hexadecimal digits at `at`; false when any is not one.
bool ReadHex(const std::string& text, size_t& at, int digits, unsigned long& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i, ++at) {
        if (at >= text.size())
            return false;
        int digit = HexDigitValue(text[at]);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<unsigned long>(digit);
    }
    return true;
}

bool ReadDash(const std::string& text, size_t& at) { return at < text.size() && text[at++] == '-'; }

std::string Format(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int size = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    return text;
}

} // namespace

bool InstallsDevices(const OsVersion& version)
{
    if (version.Is9x())
        return version.nMajor > 4 || (version.nMajor == 4 && version.nMinor != 0);
    return version.IsNT() && version.nMajor > 4;
}

bool RemovesDevices(const OsVersion& version) { return version.IsNT() && version.nMajor > 4; }

bool ParseClassGuid(const std::string& text, GUID& guid)
{
    guid = GUID();
    GUID read = GUID();
    size_t at = 0;
    const bool braced = !text.empty() && text[0] == '{';
    if (braced)
        ++at;
    unsigned long value = 0;
    if (!ReadHex(text, at, 8, value) || !ReadDash(text, at))
        return false;
    read.Data1 = value;
    if (!ReadHex(text, at, 4, value) || !ReadDash(text, at))
        return false;
    read.Data2 = static_cast<unsigned short>(value);
    if (!ReadHex(text, at, 4, value) || !ReadDash(text, at))
        return false;
    read.Data3 = static_cast<unsigned short>(value);
    for (int i = 0; i < 8; ++i) {
        if (i == 2 && !ReadDash(text, at))
            return false;
        if (!ReadHex(text, at, 2, value))
            return false;
        read.Data4[i] = static_cast<unsigned char>(value);
    }
    if (braced && (at >= text.size() || text[at++] != '}'))
        return false;
    if (at != text.size())
        return false;
    guid = read;
    return true;
}

DWORD ErrorAsHresult(DWORD error)
{
    if (error >= 0xE0000000)
        return 0x800F0000 | (error & 0xFFFF);
    if (error != 0 && static_cast<LONG>(error) > 0)
        return 0x80070000 | (error & 0xFFFF);
    return error;
}

bool ListsHardwareId(const char* list, DWORD size, const std::string& hardwareId)
{
    DWORD at = 0;
    while (at < size && list[at]) {
        DWORD end = at;
        while (end < size && list[end])
            ++end;
        if (end - at == hardwareId.size() && std::memcmp(list + at, hardwareId.data(), hardwareId.size()) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

std::string InfFileNameOf(const std::string& infPath)
{
    if (infPath.empty() || infPath.find_first_of("\\/:") != std::string::npos)
        return std::string();
    if (infPath.find_first_not_of(". ") == std::string::npos)
        return std::string();
    return infPath;
}

std::string PrecompiledInfName(const std::string& infName)
{
    const size_t dot = infName.find_last_of('.');
    return (dot == std::string::npos ? infName : infName.substr(0, dot)) + ".pnf";
}

DriverOutcome InstallDriverPackage(DriverPackageCalls& calls, const std::string& hardwareId,
                                   const std::string& infPath)
{
    DriverOutcome outcome;
    bool reboot = false;
    DWORD error = 0;
    outcome.bSucceeded = calls.UpdateDriver(hardwareId, infPath, reboot, error);
    outcome.dwError = outcome.bSucceeded ? 0 : error;
    outcome.bRebootNeeded = reboot;
    if (outcome.bSucceeded || error != kNoSuchDeviceInstance)
        return outcome;
    outcome.bInstalling = true;
    if (!calls.CanCopyOemInf()) {
        outcome.bCopyUnavailable = true;
        outcome.bSucceeded = false;
        return outcome;
    }
    error = 0;
    outcome.bSucceeded = calls.CopyOemInf(infPath, outcome.strOemName, error);
    outcome.dwError = outcome.bSucceeded ? 0 : error;
    return outcome;
}

const char* DriverVerb(const DriverOutcome& outcome) { return outcome.bInstalling ? "installing" : "updating"; }

std::string DriverReportLine(const DriverOutcome& outcome, const std::string& script, const std::string& infField,
                             const std::string& hardwareId)
{
    if (outcome.bSucceeded)
        return Format("DEVICE %s : succesed, \"%s\"::%s(Inf=\"%s\",HardwareId=\"%s\")\n", DriverVerb(outcome),
                      script.c_str(), "InstallDevice", infField.c_str(), hardwareId.c_str());
    return Format("DEVICE %s ERROR(0x%x) : failed \"%s\"::%s(Inf=\"%s\",HardwareId=\"%s\")\n", DriverVerb(outcome),
                  static_cast<unsigned>(outcome.dwError), script.c_str(), "InstallDevice", infField.c_str(),
                  hardwareId.c_str());
}

std::string DriverFailureMessage(const DriverOutcome& outcome, const std::string& hardwareId)
{
    return Format("Driver %s for plug&play device(%s) failed !\nError code 0x%x", DriverVerb(outcome),
                  hardwareId.c_str(), static_cast<unsigned>(outcome.dwError));
}
