/*
 * Turns the typed port text into a device name, path or number, and probes whether that device
 * exists.
 */
#include "wizard/ReaderPortText.h"

#include "base/Handles.h"

#include <climits>

std::string PortDeviceName(const std::string& text) { return "COM" + text; }

bool CanNamePort(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20)
            return false;
    }
    return text.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

std::string PortDevicePath(const std::string& deviceName) { return "\\\\.\\" + deviceName; }

int PortNumberOf(const std::string& text)
{
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // Checked before multiplying, so number never overflows: after 214748364 the digit 7 still
        // gives INT_MAX exactly, while 8 returns the cap.
        if (number > (INT_MAX - digit) / 10)
            return INT_MAX;
        number = number * 10 + digit;
    }
    return number;
}

bool PortPresentAfterError(DWORD error) { return error != ERROR_FILE_NOT_FOUND; }

bool IsPortPresent(const std::string& deviceName, DWORD& error)
{
    // The probe's handle is closed on return, which leaves the port free for a later open.
    UniqueFile port(CreateFileA(PortDevicePath(deviceName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    error = port ? 0 : GetLastError();
    return port || PortPresentAfterError(error);
}
