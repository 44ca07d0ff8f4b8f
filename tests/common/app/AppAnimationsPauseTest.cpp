// Pausing the application's animations dismisses open call-outs, oldest first; resuming brings
// the modal components to the front. Runs under a virtual display.
#include "common/app/AppAnimationsPause.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "tests/common/app/ClientWindowFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace qor::test;

// Records which modal component finished, with which result.
struct FinishRecorder : juce::ModalComponentManager::Callback
{
    // JUCE's modal manager owns an attached callback and deletes it, so the results go into a
    // vector held by reference. That vector has to outlive the modal state it records.
    FinishRecorder (std::vector<std::pair<int, int>>& record, int id) : finished (record), tag (id) {}
    void modalStateFinished (int result) override { finished.emplace_back (tag, result); }
    std::vector<std::pair<int, int>>& finished;
    int tag;
};

class AppAnimationsPauseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = TestApp::create();
        app->initialise();
        parent.setBounds (0, 0, 900, 700);
        parent.addToDesktop (0);
        parent.setVisible (true);
    }

    void TearDown() override
    {
        // Cancelling ends the modal states, but JUCE delivers the finished callbacks through the
        // message queue. The queue is therefore flushed while the parent and the application still
        // exist.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        flushMessages();
        parent.removeFromDesktop();
        app.reset();
    }

    std::unique_ptr<TestApp> app;
    juce::Component parent;
};

TEST_F (AppAnimationsPauseTest, PauseDismissesEveryCallOutWithZeroAndNothingElse)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    std::vector<std::pair<int, int>> finished;

    juce::Component plainModal;
    parent.addAndMakeVisible (plainModal);
    // Entered first, this component lies beneath the three call-outs in the modal stack: they take
    // indices 0 to 2 and it takes index 3.
    plainModal.enterModalState (false);

    for (int i = 0; i < 3; ++i)
    {
        auto* content = new juce::Component();
        content->setSize (120, 80);
        auto* callback = new cmn::CallOutDialog::Callback ("Call-out", content, { 100 + 50 * i, 100, 10, 10 }, &parent);
        // The loop index becomes the tag, so each result can be matched to its call-out.
        modal.attachCallback (&callback->getDialog(), new FinishRecorder (finished, i));
    }
    ASSERT_EQ (modal.getNumModalComponents(), 4);
    // Index 0 is the top of the modal stack, here the call-out created last.
    EXPECT_TRUE (cmn::isDismissedOnPause (modal.getModalComponent (0)));
    EXPECT_FALSE (cmn::isDismissedOnPause (&plainModal));

    cmn::pauseAppAnimations();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finished.size() == 3; }));
    // Sorting by tag drops the order of arrival, so the comparison covers which call-outs finished
    // and with what result, not their sequence.
    std::sort (finished.begin(), finished.end());
    EXPECT_EQ (finished, (std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 0 }, { 2, 0 } }));
    EXPECT_EQ (modal.getNumModalComponents(), 1);
    EXPECT_TRUE (plainModal.isCurrentlyModal());
    // The component is a local, so its modal state is ended before it is destroyed.
    plainModal.exitModalState (0);
}

TEST_F (AppAnimationsPauseTest, ResumeBringsTheOldestModalComponentToTheFrontLast)
{
    juce::Component older, newer, other;
    for (auto* c : { &older, &newer, &other })
    {
        c->setBounds (10, 10, 100, 100);
        parent.addAndMakeVisible (*c);
    }
    older.enterModalState (false);
    newer.enterModalState (false);
    // A sibling that is not modal now covers both modal ones, so the order found later must come
    // from the resume. Raising newer and then older turns older, newer, other into other, newer,
    // older.
    other.toFront (false);
    ASSERT_EQ (parent.getIndexOfChildComponent (&other), 2);

    cmn::resumeAppAnimations();
    EXPECT_EQ (parent.getIndexOfChildComponent (&older), 2);
    EXPECT_EQ (parent.getIndexOfChildComponent (&newer), 1);
    older.exitModalState (0);
    newer.exitModalState (0);
}

TEST_F (AppAnimationsPauseTest, PauseTokenPausesOnCreationAndResumesOnDestruction)
{
    std::vector<std::pair<int, int>> finished;
    auto* content = new juce::Component();
    content->setSize (120, 80);
    auto* callback = new cmn::CallOutDialog::Callback ("Call-out", content, { 100, 100, 10, 10 }, &parent);
    juce::ModalComponentManager::getInstance()->attachCallback (&callback->getDialog(), new FinishRecorder (finished, 7));

    juce::Component older, newer;
    for (auto* c : { &older, &newer })
    {
        c->setBounds (10, 10, 100, 100);
        parent.addAndMakeVisible (*c);
    }
    {
        // The call-out opened above is dismissed when the token is created. The two components
        // become modal only afterwards, and newer is put in front, so only the token's destructor
        // can bring older to the front.
        auto token = std::make_unique<cmn::AppAnimationsPause>();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return finished.size() == 1; }));
        older.enterModalState (false);
        newer.enterModalState (false);
        newer.toFront (false);
    }
    // The highest child index is the frontmost position.
    EXPECT_EQ (parent.getIndexOfChildComponent (&older), parent.getNumChildComponents() - 1);
    older.exitModalState (0);
    newer.exitModalState (0);
}
} // namespace
