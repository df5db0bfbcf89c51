#include "wizard/FrameButtons.h"

#include "resources/resource.h"
#include "wizard/WizardPage.h"

FrameButtonStates FrameButtonsFor(DWORD flags)
{
    FrameButtonStates states;
    states.bBackEnabled = (flags & kWizardBack) != 0;
    states.bNextEnabled = (flags & kWizardNext) != 0;
    states.bFinishShown = (flags & kWizardFinish) != 0;
    // A page that wants both shows both; otherwise Finish takes Next's place.
    states.bNextShown = !states.bFinishShown || states.bNextEnabled;
    states.nDefaultId = states.bFinishShown && !states.bNextEnabled ? IDC_WIZARD_FINISH : IDC_WIZARD_NEXT;
    return states;
}
