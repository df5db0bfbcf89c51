/*
 * Stands in for a real wizard page, so that a test can steer the frame and then see how the frame
 * treated its pages. Apart from the const query for the following page, the overridden callbacks
 * write a word into a call log and then give an answer the test can change between steps. The
 * default answers let every move through, so a test sets only what it is about.
 */
#pragma once
#include "wizard/WizardPage.h"

#include <stdexcept>
#include <string>
#include <vector>

// A page whose answers the test sets, and which notes every call the frame makes.
class FakePage : public WizardPage {
public:
    FakePage(Installer& installer, UINT templateId, const std::string& name = std::string())
        : WizardPage(installer, templateId, name, 0)
    {
        // Template 123 gives the title "Page 123", which tests compare with the frame's caption.
        SetTitle("Page " + std::to_string(templateId));
    }

    void OnSkip() override { m_calls.push_back("skip"); }
    bool OnCreatePage() override
    {
        m_calls.push_back("create");
        return m_bCreateResult;
    }
    void OnDestroyPage() override { m_calls.push_back("destroy"); }
    bool OnKillActive() override
    {
        m_calls.push_back("kill");
        return m_bKillResult;
    }
    void OnSetActive() override
    {
        m_calls.push_back("set");
        WizardPage::OnSetActive();
    }
    bool OnQueryCancel() override
    {
        m_calls.push_back("query cancel");
        return m_bCancelResult;
    }
    int OnWizardNext() override
    {
        m_calls.push_back("next");
        // The call is in the log before the throw, so a failed Next still counts.
        if (m_bThrowOnNext)
            throw std::runtime_error("page fault");
        return m_nNextResult;
    }
    int OnWizardBack() override
    {
        m_calls.push_back("back");
        return m_nBackResult;
    }
    bool OnWizardFinish() override
    {
        m_calls.push_back("finish");
        return m_bFinishResult;
    }
    int GetNextPageId() const override { return m_nFollowing; }

    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : m_calls)
            n += c == call;
        return n;
    }

    std::vector<std::string> m_calls;
    bool m_bCreateResult = true;
    bool m_bKillResult = true;
    bool m_bCancelResult = true;
    bool m_bFinishResult = true;
    bool m_bThrowOnNext = false;
    int m_nNextResult = kFollowingPage;
    int m_nBackResult = kFollowingPage;
    int m_nFollowing = kFollowingPage; // what GetNextPageId answers
};
