// A welcome page on screen reaches the service object once. Runs under a virtual display.
#include "common/ui/views/WelcomeViewBase.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the application object and counts the calls to welcomeViewShown, which a shown
// page makes through that shared object and not through a pointer of its own.
class CountingApp : public qor::test::TestApp
{
public:
    // The downcast holds only if the shared instance was made by this factory, so no other
    // application object may exist yet. The caller owns the result.
    static std::unique_ptr<CountingApp> create()
    {
        auto* created = cmn::AppBase::getOrCreateInstance ([] { return new CountingApp(); });
        return std::unique_ptr<CountingApp> (static_cast<CountingApp*> (created));
    }

    void welcomeViewShown() override { ++welcomeCalls; }
    int welcomeCalls = 0;
};

struct WelcomePage : cmn::WelcomeViewBase
{
};

TEST (WelcomeViewService, AShownWelcomePageTellsTheServiceObjectOnce)
{
    auto app = CountingApp::create();
    auto page = std::make_shared<WelcomePage>();
    page->setBounds (0, 0, 300, 200);
    page->addToDesktop (0);
    page->setVisible (true);

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&app] { return app->welcomeCalls > 0; }));
    EXPECT_FALSE (page->isTimerRunning());

    // Posted messages run in order, so once this marker has run, a second report queued before it
    // would have been counted too.
    bool flushed = false;
    juce::MessageManager::callAsync ([&flushed] { flushed = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&flushed] { return flushed; }));
    EXPECT_EQ (app->welcomeCalls, 1);
    page->removeFromDesktop();
}
} // namespace
