/*
 * Works out which page a jump result leads to. StepFrom takes one step by list order or template
 * id; ResolveNextTarget repeats it over skipped pages, while PagesPassedOver records each page on
 * the way, skipped or not. Both walks are bounded by the length of the list, as pages can point
 * back at each other.
 */
#include "wizard/PageNavigation.h"

#include "wizard/WizardPage.h"

#include <cstddef>

namespace {
std::size_t IndexOf(const std::vector<WizardPage*>& pages, const WizardPage& page)
{
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i] == &page)
            return i;
    return pages.size();
}

// One step of a jump, skip flags not looked at.
WizardPage* StepFrom(const std::vector<WizardPage*>& pages, const WizardPage& from, int result)
{
    if (result == kStayOnPage)
        return nullptr;
    if (result == kFollowingPage) {
        std::size_t index = IndexOf(pages, from);
        // A page that is not in the list has index size(), so it has no following page either.
        return index + 1 < pages.size() ? pages[index + 1] : nullptr;
    }
    for (WizardPage* page : pages)
        if (static_cast<int>(page->TemplateId()) == result)
            return page;
    return nullptr;
}
} // namespace

WizardPage* ResolveNextTarget(const std::vector<WizardPage*>& pages, const WizardPage& from, int result)
{
    WizardPage* page = StepFrom(pages, from, result);
    // Skipped pages that send each other round would never end: a walk longer than the list is one.
    for (std::size_t steps = 0; page && page->IsSkipped(); ++steps) {
        // In a list of three, two skipped pages naming each other get three more steps, then null.
        if (steps >= pages.size())
            return nullptr;
        page = StepFrom(pages, *page, page->GetNextPageId());
    }
    return page;
}

std::vector<WizardPage*> PagesPassedOver(const std::vector<WizardPage*>& pages, const WizardPage& current,
                                         const WizardPage& target)
{
    std::vector<WizardPage*> passed;
    WizardPage* page = StepFrom(pages, current, kFollowingPage);
    // Without `target` on the way, the result is all pages walked until the end or the limit.
    while (page && page != &target && passed.size() < pages.size()) {
        passed.push_back(page);
        page = StepFrom(pages, *page, page->GetNextPageId());
    }
    return passed;
}

bool IsLastPage(const std::vector<WizardPage*>& pages, const WizardPage& page)
{
    return ResolveNextTarget(pages, page, page.GetNextPageId()) == nullptr;
}
