#pragma once
#include <windows.h>

#include <string>

// The reader's port as the user typed it on the tuning page.

// The device the text names: "COM" and the text.
std::string PortDeviceName(const std::string& text);

// False when the text holds a path separator, a drive colon or a character no device name can
// hold: it names no port then, and nothing may be opened for it.
bool CanNamePort(const std::string& text);

// The name under which the device is opened: in the device namespace, so that no file of the
// current folder answers for a port (and ports above 9 open too).
std::string PortDevicePath(const std::string& deviceName);

// The port number: the text's leading decimal digits, 0 when it has none; capped at the largest int.
int PortNumberOf(const std::string& text);

// Whether an open of the device that failed with `error` still shows a port: only "no such file"
// says there is none (a port another program holds cannot be opened, but is there).
bool PortPresentAfterError(DWORD error);

// Opens the device for reading and writing without sharing, as an existing file, and closes it
// again: true when it opened or an error other than "no such file" stopped it. `error` is the
// error of a failed open, 0 when it opened.
bool IsPortPresent(const std::string& deviceName, DWORD& error);
