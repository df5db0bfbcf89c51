#pragma once
#include "engine/InstallStep.h"

#include <windows.h>

#include <string>
#include <vector>

class SetupLog;

// On NT 5 and later: NT 4 knows nothing of the PNP_TDI group.
extern const StepCondition kTdiOrderOnNT5;
// On NT, on a first installation: the flags are the product's first setting of the machine.
extern const StepCondition kNetworkFlagsOnNT;

// A load-order group as the registry keeps it: a 32-bit count, then that many 32-bit tags.
// False when the bytes are too short for the count they give.
bool ParseGroupOrder(const std::vector<BYTE>& data, std::vector<DWORD>& tags);
std::vector<BYTE> FormatGroupOrder(const std::vector<DWORD>& tags);

// True when a service's dependency list (a double-null-terminated list) names nothing: empty or
// only blanks and commas.
bool DependencyListIsEmpty(const char* dependencies);

// The group's new order: the driver's tag taken out wherever it was and put right behind TCP/IP's;
// TCP/IP missing from the group, and depending on nothing, both go to its end. A zero tag is none.
struct TdiOrder {
    std::vector<DWORD> tags;
    bool bTcpipFound = false;
};
TdiOrder ReorderTdiTags(const std::vector<DWORD>& tags, DWORD tcpipTag, DWORD driverTag, bool tcpipDependsOnNothing);

// Moves `driverName` right behind `serviceName` in the load-order group `groupValue`: 0 when done
// or when the driver is not installed, a Windows error code, or -1 when a tag is missing.
int FixTdiLoadOrder(SetupLog& log, const char* serviceName, const char* driverName, const char* groupValue);

// Terminal Services run on this system.
bool IsTerminalServices(const OsVersion& version);

namespace steps {
// The [Settings] keys "TerminalServicesFlag" and "IPForwardingFlag" of the product script.
DWORD SetNetworkFlags(StepContext& context);
// The product's network filter right behind TCP/IP; a failure is shown and the run goes on.
DWORD FixNetworkLoadOrder(StepContext& context);
} // namespace steps
