// The service object's full-client dialog and the enclosing-dialog closer with a dialog window,
// over a test service object.
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/dialogs/FullClientDialog.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::TestApp;

TEST (CloseEnclosingDialog, EndsTheNearestDialogWindowWithTheResult)
{
    // Declared before the dialog, so it outlives it: the dialog only borrows the content and does
    // not delete it.
    auto content = std::make_unique<juce::Component>();
    content->setSize (200, 100);
    juce::Component inner;
    content->addAndMakeVisible (inner);

    juce::DialogWindow dialog ("dialog", juce::Colours::grey, true, false);
    dialog.setContentNonOwned (content.get(), true);
    // Starts at a value that neither close call below uses, so any other value means the modal
    // callback has run.
    int result = -1;
    dialog.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }));

    // The search climbs from a grandchild of the window. The null call after it must do nothing; a
    // result of 3 would show that it had an effect.
    cmn::closeEnclosingDialog (&inner, 7);
    cmn::closeEnclosingDialog (nullptr, 3);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return result != -1; }));
    EXPECT_EQ (result, 7);
}
} // namespace

namespace
{
// Content that reports its own destruction.
struct TrackedContent : juce::Component
{
    explicit TrackedContent (bool& gone) : destroyed (gone)
    {
        setBounds (5, 5, 120, 80);
        addAndMakeVisible (inner);
    }
    ~TrackedContent() override { destroyed = true; }
    bool& destroyed;
    juce::Component inner;
};

// A service object whose main client is a window on the desktop, and a dialog content.
class FullClientDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.setBounds (0, 0, 400, 300);
        client.addToDesktop (0);
        client.setVisible (true);
        app->setMainClient (&client);
    }
    // Members are destroyed in reverse order, the client before the app, so the app must let go of
    // its pointer first.
    void TearDown() override { app->setMainClient (nullptr); }

    void show (bool showDismissButton)
    {
        app->showFullClientDialog ("Impulse", content, showDismissButton, false);
        // A failed assertion leaves only this helper, not the calling test.
        ASSERT_NE (app->getOpenFullClientDialog(), nullptr);
    }

    std::unique_ptr<TestApp> app = TestApp::create();
    juce::Component client;
    bool destroyed = false;
    // Ownership passes to the service in show(). A test that never calls show() would leak the
    // content, and the pointer dangles once the flag is true.
    TrackedContent* content = new TrackedContent (destroyed);
};

TEST_F (FullClientDialogTest, CoversTheClientAndKeepsTheContentInside)
{
    show (true);
    auto* dialog = app->getOpenFullClientDialog();
    EXPECT_EQ (dialog->getParentComponent(), &client);
    EXPECT_EQ (dialog->getBounds(), client.getLocalBounds());
    // For a 120 x 80 content in a 400 x 300 client this is (140, 110), not the (5, 5) set by its
    // constructor.
    EXPECT_EQ (content->getPosition(), juce::Point<int> ((400 - 120) / 2, (300 - 80) / 2)) << "centred in the client";
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (dialog->getName(), "Impulse");
    ASSERT_NE (dialog->getDismissButton(), nullptr);
    EXPECT_TRUE (dialog->getDismissButton()->isVisible());

    // Only x is corrected, from 3 to 20; y = 40 already lies far enough inside.
    content->setTopLeftPosition (3, 40);
    EXPECT_EQ (content->getPosition(), juce::Point<int> (20, 40)) << "kept inside whenever it moves";

    // triggerClick() posts a message, so the dialog closes only once the message loop runs.
    dialog->getDismissButton()->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return destroyed; }));
    EXPECT_EQ (app->getOpenFullClientDialog(), nullptr);
    EXPECT_EQ (client.getNumChildComponents(), 0);
}

TEST_F (FullClientDialogTest, CloseEnclosingDialogDismissesIt)
{
    show (false);
    // The button exists even when it is not wanted; it is just hidden.
    EXPECT_FALSE (app->getOpenFullClientDialog()->getDismissButton()->isVisible());

    cmn::closeEnclosingDialog (&content->inner, 5);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return destroyed; }));
    EXPECT_EQ (app->getOpenFullClientDialog(), nullptr);
}

TEST (FullClientDialog, WithoutAMainClientNothingIsShownAndTheContentIsFreed)
{
    auto app = TestApp::create();
    bool destroyed = false;
    app->showFullClientDialog ("Nowhere", new TrackedContent (destroyed), true, true);
    // Checked without pumping messages: the content must be freed before the call returns.
    EXPECT_TRUE (destroyed);
    EXPECT_EQ (app->getOpenFullClientDialog(), nullptr);
    // With no client and no content, the call only has to return normally.
    app->showFullClientDialog ("Nothing", nullptr, true, true);
}
} // namespace
