#pragma once
#include <vector>

class WizardPage;

// Where Next goes, over the pages of a wizard in list order. Pure: only the pages' template ids,
// skip flags and GetNextPageId are read.

// The page a result of OnWizardNext or GetNextPageId leads to from `from`: -1 none, 0 the page
// that follows in the list, any other value the page with that template id. A skipped page
// passes the jump on with its own GetNextPageId. Null when there is none (also for a ring of
// skipped pages).
WizardPage* ResolveNextTarget(const std::vector<WizardPage*>& pages, const WizardPage& from, int result);

// The pages a jump from `current` to `target` passes over, in the order they are passed: from
// the page following `current`, each next one found by its GetNextPageId, until `target`.
std::vector<WizardPage*> PagesPassedOver(const std::vector<WizardPage*>& pages, const WizardPage& current,
                                         const WizardPage& target);

// No page follows `page`: Finish takes the place of Next there.
bool IsLastPage(const std::vector<WizardPage*>& pages, const WizardPage& page);
