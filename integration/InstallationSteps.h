#pragma once
#include "engine/InstallStep.h"

// The product's installation sequence: every step in the order a run takes them.
const InstallSteps& InstallationSteps();
