#pragma once
#include "base/OsVersion.h"

// True when Terminal Services run on the system.
bool IsTerminalServices(const OsVersion& version);
