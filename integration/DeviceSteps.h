#pragma once
#include "engine/InstallStep.h"

// The device steps of the installation sequence: the drivers of the components that stay or
// come are installed after the files, the devices of those that go are removed at the end.

// Windows 98/ME or Windows 2000 on: the components' devices are installed.
extern const StepCondition kDevicesInstallable;
// Windows 2000 on: the devices of the components that go are removed.
extern const StepCondition kDevicesRemovable;

namespace steps {

// "Enumerate components", or why no device is installed on this system.
DWORD BeginDeviceInstallation(StepContext& context);
// The current component's "InstallDevice" line: its device exists and has the package's driver.
DWORD InstallDevice(StepContext& context);
// Why no device is removed on this system, if it is not.
DWORD BeginDeviceRemoval(StepContext& context);
// The current component's "RemoveDevice" line: the class's first device and its INF go.
DWORD RemoveDevice(StepContext& context);

} // namespace steps
