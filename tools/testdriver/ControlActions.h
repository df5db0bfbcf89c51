#pragma once
#include "AnswerScript.h"
#include "WindowSnapshot.h"

#include <string>

namespace testdriver {

struct ActionResult {
    enum class Outcome {
        Done,
        Pending, // a click still being handled (the program may be showing a box from it)
        Failed,
    };
    Outcome outcome = Outcome::Done;
    std::string problem; // Failed: why, for the transcript's note
};

// Does one control action of a rule on the box as a user would: typing, clicking, ticking, choosing.
// Every message goes to the program's own thread and comes back before the next action.
ActionResult PerformControlAction(const ControlAction& action, const WindowSnapshot& snapshot);

} // namespace testdriver
