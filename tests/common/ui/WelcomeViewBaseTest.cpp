/*
 * Checks how a welcome page reports, once, that it has become visible. A timer started at
 * construction calls checkShowing; when the page is showing, the check stops the timer and posts a
 * call, and that call looks up the published services and runs welcomeViewShown. The tests
 * therefore wait in two steps: pump messages until a check has happened, then call deliverPending
 * so that a posted call has arrived. Services are published before the page is built, except where
 * their absence is the subject.
 */
#include "common/ui/UiServices.h"
#include "common/ui/views/WelcomeViewBase.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
struct RecordingServices final : cmn::UiServices
{
    juce::PropertiesFile* getSettings() override { return nullptr; }
    void showAskUser (const juce::String&, juce::ModalComponentManager::Callback*, const juce::String&) const override {}
    void beginBusy() override {}
    void endBusy() override {}
    juce::Component* getMainClient() const override { return nullptr; }
    juce::Component* getMainWindow() const override { return nullptr; }
    void welcomeViewShown() override { calls.push_back (juce::Time::getMillisecondCounterHiRes()); }

    std::vector<double> calls; // when each call arrived
};

// Unpublishes in the destructor body, which runs before the services member is destroyed. Tests
// declare it ahead of the page, so the page goes first.
struct PublishedServices
{
    PublishedServices() { cmn::UiServices::publish (&services); }
    ~PublishedServices() { cmn::UiServices::unpublish (&services); }
    RecordingServices services;
};

// Counts the timer's checks so a test can wait for them instead of for a time.
struct WelcomePage : cmn::WelcomeViewBase
{
    // Counts before the base class runs, so a wait on checks can end while the call posted by that
    // same check is still queued. afterCheck runs inside the timer callback, before the message
    // loop can deliver that call.
    void checkShowing() override
    {
        ++checks;
        cmn::WelcomeViewBase::checkShowing();
        if (afterCheck != nullptr)
            afterCheck();
    }
    int checks = 0;
    std::function<void()> afterCheck; // runs after a check, before anything it posted
};

// Delivers everything posted so far.
void deliverPending()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&done] { return done; }));
}

// Three ways to fail isShowing: visible but without a native window, with a native window but not
// visible, and visible inside a parent that is itself hidden.
enum class Placement
{
    NotOnTheDesktop,
    HiddenOnTheDesktop,
    InAHiddenWindow
};

class WelcomeViewBaseNeverShown : public ::testing::TestWithParam<Placement>
{
};

TEST_P (WelcomeViewBaseNeverShown, NeverTellsAndKeepsChecking)
{
    PublishedServices published;
    auto page = std::make_shared<WelcomePage>();
    page->setBounds (0, 0, 200, 120);

    juce::Component window;
    switch (GetParam())
    {
        case Placement::NotOnTheDesktop:
            page->setVisible (true);
            break;
        case Placement::HiddenOnTheDesktop:
            page->addToDesktop (0);
            break;
        case Placement::InAHiddenWindow:
            window.setBounds (0, 0, 200, 120);
            // Makes the page visible but not the window, which is put on the desktop without being
            // shown.
            window.addAndMakeVisible (*page);
            window.addToDesktop (0);
            break;
    }
    ASSERT_FALSE (page->isShowing());

    // Three checks show that the timer repeats after finding the page hidden; one alone could not.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&page] { return page->checks >= 3; }));
    deliverPending();
    EXPECT_TRUE (published.services.calls.empty());
    EXPECT_TRUE (page->isTimerRunning());
    page->removeFromDesktop();
}

INSTANTIATE_TEST_SUITE_P (WelcomeViewBase, WelcomeViewBaseNeverShown,
                          ::testing::Values (Placement::NotOnTheDesktop, Placement::HiddenOnTheDesktop, Placement::InAHiddenWindow));

TEST (WelcomeViewBase, AShownPageTellsOnceAndStopsChecking)
{
    PublishedServices published;
    // Taken before the page is built, on the same clock as the recorded calls, so the measured
    // time can't come out shorter because of the construction.
    const auto built = juce::Time::getMillisecondCounterHiRes();
    auto page = std::make_shared<WelcomePage>();
    page->setBounds (0, 0, 200, 120);
    page->addToDesktop (0);
    page->setVisible (true);
    ASSERT_TRUE (page->isShowing());

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! published.services.calls.empty(); }));
    // No earlier than one check interval after construction (the millisecond counter may read up
    // to a millisecond short).
    EXPECT_GE (published.services.calls.front() - built, cmn::WelcomeViewBase::checkIntervalMs - 1.0);
    EXPECT_FALSE (page->isTimerRunning());
    EXPECT_EQ (page->checks, 1) << "shown before the first check";

    // Nothing else is queued or can come: the timer has stopped.
    deliverPending();
    EXPECT_EQ (published.services.calls.size(), 1u);
    page->removeFromDesktop();
}

TEST (WelcomeViewBase, APageShownLaterTellsAtItsNextCheck)
{
    PublishedServices published;
    auto page = std::make_shared<WelcomePage>();
    page->setBounds (0, 0, 200, 120);
    page->addToDesktop (0);

    // Lets one check find the page hidden first, so the later call has to come from a repeated
    // check.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&page] { return page->checks >= 1; }));
    deliverPending();
    EXPECT_TRUE (published.services.calls.empty());

    page->setVisible (true);
    // Checks run from the message loop, which is not pumped between showing the page and this
    // line, so the next check is the first to see it visible.
    const int checksBeforeShowing = page->checks;
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! published.services.calls.empty(); }));
    EXPECT_EQ (page->checks, checksBeforeShowing + 1) << "told at the first check after showing";
    deliverPending();
    EXPECT_EQ (published.services.calls.size(), 1u);
    page->removeFromDesktop();
}

TEST (WelcomeViewBase, TheCallFindsTheServicesWhenItRuns)
{
    RecordingServices services;
    cmn::UiServices::publish (nullptr);

    auto page = std::make_shared<WelcomePage>();
    page->setBounds (0, 0, 200, 120);
    page->addToDesktop (0);
    page->setVisible (true);

    // None are published when the check posts its call; they are by the time it runs.
    page->afterCheck = [&services] { cmn::UiServices::publish (&services); };
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&page] { return page->checks >= 1; }));
    deliverPending();
    // The check stops the timer because the page is showing, whether or not services are
    // published.
    EXPECT_FALSE (page->isTimerRunning());
    EXPECT_EQ (services.calls.size(), 1u);
    cmn::UiServices::unpublish (&services);
    page->removeFromDesktop();
}

TEST (WelcomeViewBase, WithoutServicesNothingIsCalled)
{
    cmn::UiServices::publish (nullptr);
    auto page = std::make_shared<WelcomePage>();
    page->setBounds (0, 0, 200, 120);
    page->addToDesktop (0);
    page->setVisible (true);
    // No services means no recorded call to wait for, so the stopped timer is the sign that the
    // check has seen the page.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&page] { return ! page->isTimerRunning(); }));
    deliverPending(); // the posted call runs and finds no services: nothing to crash on
    // The page does not try again for services that come later: a single check ends the matter.
    EXPECT_EQ (page->checks, 1);
    page->removeFromDesktop();
}
} // namespace
