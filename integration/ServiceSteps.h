#pragma once
#include "engine/InstallStep.h"

#include <windows.h>

#include <string>

// The services of the components: the rights probe before anything is touched, and the
// installation or removal of each component's services after the files are in place. NT only.
extern const StepCondition kServicesOnNT;

// What the run shows when the rights probe refuses the installation: 124 (rights) with the
// product name, 165 (marked for deletion) with the service's; an empty text for any other
// result, which is returned without a word.
struct ServiceRefusalMessage {
    std::string strText;
    UINT nIcon = 0;
    UINT nMessageId = 0;
};
ServiceRefusalMessage RefusalMessageOf(DWORD result, const std::string& productName, const std::string& service);

// What the run shows when a component's services could not be added or removed: 165 for a
// service marked for deletion, else 127 or 128 with the script's name and the system's text.
ServiceRefusalMessage ServiceFailureMessageOf(bool installing, const std::string& scriptName, DWORD error,
                                              const std::string& service);

namespace steps {

// The current component's services that are to be installed again must still be changeable:
// shows why not and ends the run with -1.
DWORD CheckServicePermissions(StepContext& context);
// Adds or removes the current component's services from its ".Services" sections.
DWORD InstallServices(StepContext& context);

} // namespace steps
