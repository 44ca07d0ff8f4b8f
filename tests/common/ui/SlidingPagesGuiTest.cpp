// Sliding pages and the quick-start wizard on screen: slides through the desktop's animator,
// dots clicked, the wizard's own timer, its buttons in a real dialog and its finishing call.
#include "common/ui/panels/QuickStartWizard.h"
#include "common/ui/panels/QuickStartWizardPage.h"
#include "common/ui/panels/SlidingPanelComponent.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using qor::test::pumpMessagesUntil;
using Panel = cmn::SlidingPanelComponent;

// Keeps the notices in the order they arrive. The page pointers serve only for comparison.
struct Recorder : Panel::Listener
{
    std::vector<std::pair<int, juce::Component*>> heard;
    void slidingPageChanged (int pageIndex, juce::Component* page) override { heard.emplace_back (pageIndex, page); }
};

/** Runs everything already posted, and what that posts in turn up to the marker's turn. */
void flushPosted()
{
    bool reached = false;
    // The marker queues behind the messages already posted, so once it has run they have run too.
    // Tests use this to show that no second notice was waiting.
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reached; }));
}

bool sliding (juce::Component& c)
{
    // Asks the desktop's shared animator, which moves the component, so this turns false as soon
    // as the slide ends or is cancelled.
    return juce::Desktop::getInstance().getAnimator().isAnimating (&c);
}

class SlidingPagesOnScreen : public qor::test::OnScreenTest
{
protected:
    Panel panel;
    std::vector<juce::Component*> pages;
    Recorder recorder;

    void SetUp() override
    {
        OnScreenTest::SetUp();
        for (int i = 0; i < 3; ++i)
        {
            pages.push_back (new juce::Component());
            panel.addPage ("page " + juce::String (i), pages.back());
        }
        panel.setSlideDuration (60);
        window.addAndMakeVisible (panel);
        // The holder puts the pages side by side. At a width of 300 it is 900 wide and sits at x =
        // -300 * page.
        panel.setBounds (0, 0, 300, 200);
        panel.addListener (&recorder);
    }

    void TearDown() override
    {
        // The recorder is declared after the panel and so destroyed before it. Removing it here
        // keeps the panel from holding a pointer to a dead listener.
        panel.removeListener (&recorder);
        OnScreenTest::TearDown();
    }
};
} // namespace

TEST_F (SlidingPagesOnScreen, ASlideTellsListenersOnlyWhenItEnds)
{
    panel.setCurrentPage (1, true);
    // The current page changes at once, whereas the listeners wait for the slide to finish.
    EXPECT_EQ (panel.getCurrentPage(), 1);
    EXPECT_TRUE (recorder.heard.empty()) << "not while the holder is still moving";
    EXPECT_TRUE (sliding (panel.getPageHolder()));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.heard.empty(); }));
    EXPECT_FALSE (sliding (panel.getPageHolder()));
    EXPECT_EQ (panel.getPageHolder().getBounds(), juce::Rectangle<int> (-300, 0, 900, 200));
    // Waiting for the first notice would not reveal a second one, so the queue is emptied before
    // counting.
    flushPosted();
    ASSERT_EQ (recorder.heard.size(), 1u);
    EXPECT_EQ (recorder.heard[0], std::make_pair (1, pages[1]));
}

TEST_F (SlidingPagesOnScreen, ASlideStartedDuringAnotherReplacesIt)
{
    panel.setCurrentPage (1, true);
    // Redirects the running slide. Only the final page is reported, with the holder at -2 * 300 =
    // -600.
    panel.setCurrentPage (2, true);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.heard.empty(); }));
    flushPosted();
    ASSERT_EQ (recorder.heard.size(), 1u) << "the page passed on the way is never reported";
    EXPECT_EQ (recorder.heard[0], std::make_pair (2, pages[2]));
    EXPECT_EQ (panel.getPageHolder().getX(), -600);
}

TEST_F (SlidingPagesOnScreen, AClickedDotSlidesToItsPage)
{
    // A triggered click is delivered through the message queue, so nothing has happened yet when
    // this returns.
    panel.getPage (2)->dot->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.heard.empty(); }));
    EXPECT_TRUE (panel.isDotClicked());
    EXPECT_EQ (recorder.heard.back(), std::make_pair (2, pages[2]));
    EXPECT_EQ (panel.getPageHolder().getX(), -600);
}

TEST_F (SlidingPagesOnScreen, DestroyingAPanelMidSlideStopsTheSlide)
{
    auto other = std::make_unique<Panel>();
    other->addPage ("a", new juce::Component());
    other->addPage ("b", new juce::Component());
    other->setSize (100, 100);
    window.addAndMakeVisible (*other);
    other->setCurrentPage (1, true);
    auto& holder = other->getPageHolder();
    ASSERT_TRUE (sliding (holder));
    other.reset();
    // The holder reference is dangling after the reset, so the animator is asked whether it is
    // moving anything at all.
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating());
    flushPosted();
}

//==============================================================================

namespace
{
struct TestWizard : cmn::QuickStartWizard
{
    explicit TestWizard (std::function<void()> finished = {})
        : cmn::QuickStartWizard (std::move (finished))
    {
        // A virtual call made while the base class is being constructed cannot reach the override
        // below, so the pages are added here. The check avoids adding them twice.
        if (getSlidingPanel().getNumPages() == 0)
            createPages();
    }

    void createPages() override
    {
        for (int i = 0; i < 3; ++i)
        {
            juce::Image image (juce::Image::RGB, 32, 16, true);
            // The pages get grey levels of 0, 0.25 and 0.5, so their images differ.
            image.clear (image.getBounds(), juce::Colour::greyLevel ((float) i / 4.0f));
            getSlidingPanel().addPage ({}, new cmn::QuickStartWizardPage (image));
        }
    }

    void dontShowAgainChanged (bool dontShow) override { reported.push_back (dontShow); }

    std::vector<bool> reported;
};

class WizardOnScreen : public qor::test::OnScreenTest
{
};
} // namespace

TEST_F (WizardOnScreen, TheTimerAdvancesThePagesByItself)
{
    TestWizard wizard;
    // The slide is given less time than the advance interval set below, so each can finish before
    // the next tick.
    wizard.getSlidingPanel().setSlideDuration (10);
    window.addAndMakeVisible (wizard);
    wizard.setAdvanceInterval (20);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return wizard.getSlidingPanel().getCurrentPage() == 2; }));
    // After the last page the advance wraps round to the first.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return wizard.getSlidingPanel().getCurrentPage() == 0; }));

    // A click on the dot of the page shown stops the advance at the next tick.
    wizard.getSlidingPanel().getPage (0)->dot->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! wizard.isTimerRunning(); }));
    EXPECT_EQ (wizard.getSlidingPanel().getCurrentPage(), 0);
}

TEST_F (WizardOnScreen, ToggleReportsItsNewState)
{
    TestWizard wizard;
    window.addAndMakeVisible (wizard);
    auto& toggle = wizard.getDontShowAgainToggle();
    toggle.triggerClick();
    // Waiting for each report before clicking again keeps the two changes apart and their order
    // certain.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return wizard.reported.size() == 1; }));
    toggle.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return wizard.reported.size() == 2; }));
    EXPECT_EQ (wizard.reported, (std::vector<bool> { true, false }));
}

TEST_F (WizardOnScreen, CloseEndsTheEnclosingDialogWithZero)
{
    int result = -1;
    bool finished = false;
    auto* wizard = new TestWizard ([&finished] { finished = true; });

    juce::DialogWindow::LaunchOptions options;
    // The dialog takes ownership of the wizard, so the test does not delete it.
    options.content.setOwned (wizard);
    options.dialogTitle = "Quick start";
    options.useNativeTitleBar = false;
    auto* dialog = options.create();
    // The last argument deletes the dialog, and the wizard with it, once the modal state ends.
    // Neither pointer may be used after the click has been handled.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), true);

    wizard->getCloseButton().triggerClick();
    // The modal result and the finishing call arrive separately, so both are awaited. The result
    // starts at -1 because 0 is the answer expected.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return result != -1 && finished; }));
    EXPECT_EQ (result, 0);
}

TEST_F (WizardOnScreen, FinishingCallRunsOnceAfterTheWizardHasGone)
{
    int calls = 0;
    // A safe pointer becomes null when its component is destroyed, which lets the callback see
    // whether the wizard still exists. These locals are declared outside the block because the
    // callback uses them after the wizard has gone.
    juce::Component::SafePointer<juce::Component> alive;
    bool wizardGoneWhenCalled = false;
    {
        TestWizard wizard ([&] {
            ++calls;
            wizardGoneWhenCalled = alive == nullptr;
        });
        alive = &wizard;
    }
    EXPECT_EQ (calls, 0) << "posted, not called from the destructor";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }));
    // Gives a second call the chance to arrive before the count is checked again.
    flushPosted();
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (wizardGoneWhenCalled);
}
