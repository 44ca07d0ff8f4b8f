// Call-outs, help call-outs and full-client dialogs on screen: modal state, clicks delivered
// through the window's peer, focus, grace periods, the minimise check and closing.
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/dialogs/FullClientDialog.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "common/ui/dialogs/TranslucentWindows.h"
#include "common/ui/widgets/IDraggableComponent.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::pumpMessagesUntil;

// The service object with a main window of the test's choosing that the test can "minimise".
class DialogApp : public qor::test::TestApp
{
public:
    // Null until SetUp() assigns it and again after TearDown(), so the service object is not left
    // pointing at a destroyed window.
    juce::Component* getMainWindow() const override { return window; }
    bool isMainWindowMinimised() const override { return minimised; }

    juce::Component* window = nullptr;
    bool minimised = false;
};

// Content that reports its own destruction.
struct Content : juce::Component
{
    // `gone` is held by reference and written by the destructor, so the flag must outlive the
    // content. The content is handed to a dialog, and the flag is how a test learns that the
    // dialog deleted it.
    Content (bool& gone, int w, int h) : destroyed (gone)
    {
        setSize (w, h);
        inner.setBounds (5, 5, 10, 10);
        addAndMakeVisible (inner);
    }
    ~Content() override { destroyed = true; }
    bool& destroyed;
    juce::Component inner;
};

struct Draggable : juce::Component, cmn::IDraggableComponent
{
};

// A press and release of the left button at a point of a component, delivered through its
// window's peer as the platform would, with the pointer moved there first.
void click (juce::Component& c, juce::Point<int> local)
{
    // Only a component inside a window on the desktop has a peer. A failed ASSERT leaves this
    // helper, not the calling test.
    auto* peer = c.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto screen = c.localPointToGlobal (local);
    // Code that asks the desktop for the pointer, instead of reading the event, now sees the same
    // point.
    juce::Desktop::setMousePosition (screen);
    const auto inPeer = peer->globalToLocal (screen.toFloat());
    const auto now = juce::Time::currentTimeMillis();
    // JUCE derives press and release from the change in button state: the first event has the left
    // button down, the second has none, one millisecond later.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer,
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 1);
}

// Runs everything posted so far (command messages included) before returning.
void flushPosted()
{
    bool done = false;
    // Messages are handled in the order they were posted, so once this one runs the earlier ones
    // have run too. Messages that those post in turn may still be waiting.
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done; }));
}

class DialogsGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A desktop that shows transparent windows unless a test says otherwise (this virtual
        // display has no compositing manager).
        cmn::TranslucentWindows::check() = [] { return true; };
        // The cast is unchecked: it holds only if no other kind of application object existed
        // before, since then the factory would not be called. The fixture owns the object from
        // here on.
        app.reset (static_cast<DialogApp*> (cmn::AppBase::getOrCreateInstance ([] { return new DialogApp(); })));
        window.setBounds (100, 100, 800, 600);
        client.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (client);
        // Several expected values below come from these bounds: the middle of the target's bottom
        // edge is (50 + 100 / 2, 50 + 30) = (100, 80).
        targetButton.setBounds (50, 50, 100, 30);
        otherButton.setBounds (600, 500, 100, 30);
        client.addAndMakeVisible (targetButton);
        client.addAndMakeVisible (otherButton);
        targetButton.onClick = [this] { ++targetClicks; };
        otherButton.onClick = [this] { ++otherClicks; };
        // Gives the window the peer that click() needs; without it no mouse event could be
        // delivered.
        window.addToDesktop (0);
        window.setVisible (true);
        app->window = &window;
        app->setMainClient (&client);
    }

    void TearDown() override
    {
        // Cancelling only starts the closing. The messages that finish it must run while the
        // window, the client and the `gone` flags still exist, so the queue is pumped before
        // anything is unhooked.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        flushPosted();
        app->setMainClient (nullptr);
        app->window = nullptr;
        // check() returns a reference to shared state, so a replacement would otherwise carry over
        // into later tests.
        cmn::TranslucentWindows::check() = desktopCheck;
    }

    // `target` is in the client's coordinates. The fixture keeps no pointer to the new Callback,
    // and the returned reference is good only until the message loop has completed the closing.
    cmn::CallOutDialog& openInClient (const juce::String& title, Content* content, juce::Rectangle<int> target)
    {
        return (new cmn::CallOutDialog::Callback (title, content, target, &client))->getDialog();
    }

    const std::function<bool()> desktopCheck = cmn::TranslucentWindows::check();
    // The order of the members matters, as they are destroyed in reverse: first the components,
    // then `app`, then the scoped default, and only then the look and feel they draw with.
    std::unique_ptr<cmn::BaseLookAndFeel> lookAndFeel = qor::test::makeLookAndFeel (qor::test::LookAndFeelKind::Standard);
    qor::test::ScopedDefaultLookAndFeel defaultLookAndFeel { *lookAndFeel };
    std::unique_ptr<DialogApp> app;
    juce::Component window, client;
    juce::TextButton targetButton { "target" }, otherButton { "other" };
    int targetClicks = 0, otherClicks = 0;
    bool gone = false, secondGone = false;
};

//==============================================================================
TEST_F (DialogsGui, CallOutLayoutFollowsTheTitle)
{
    const auto bold = cmn::getAppLookAndFeel()->boldFont;
    // The empty title covers the case of zero title height, where the close button is still there
    // but has no area.
    for (const juce::String title : { "Presets", "" })
    {
        gone = false;
        auto* content = new Content (gone, 120, 60);
        auto& bubble = openInClient (title, content, targetButton.getBounds());
        const int th = cmn::CallOutDialog::titleHeightFor (title, bold);
        EXPECT_EQ (th, title.isEmpty() ? 0 : 18);
        EXPECT_EQ (bubble.getTitleHeight(), th);
        EXPECT_EQ (bubble.getParentComponent(), &client);
        EXPECT_EQ (bubble.getName(), title);
        EXPECT_TRUE (bubble.isCurrentlyModal());
        EXPECT_TRUE (content->isVisible());
        // Checked twice: against the pure placement function and against plain numbers. The border
        // is 20 on each side, so 120 becomes 160 and 60 becomes 100 plus the title.
        EXPECT_EQ (bubble.getBounds(),
                   cmn::CallOutDialog::computePlacement (targetButton.getBounds(), client.getLocalBounds(), { 120, 60 }, th).bounds);
        EXPECT_EQ (bubble.getBounds().getWidth(), 160);
        EXPECT_EQ (bubble.getBounds().getHeight(), 100 + th);
        EXPECT_EQ (content->getPosition(), juce::Point<int> (20, 20 + th));

        auto* cross = bubble.getDismissButton();
        ASSERT_NE (cross, nullptr) << "present even without a title";
        EXPECT_EQ (cross->getTooltip(), "Dismiss");
        // For the 18 pixel title 32.4 rounds to 32, which puts the button at x = 108, flush with
        // the content's right edge at 140.
        const int bw = juce::roundToInt (th * 1.8f);
        EXPECT_EQ (cross->getBounds(), juce::Rectangle<int> (20 + 120 - bw, 20, bw, th));
        EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts(), juce::Array<cmn::CallOutDialog*> (&bubble));

        // The outline's arrow reaches the target's bottom edge.
        const auto tip = bubble.getTargetPoint() - bubble.getPosition().toFloat();
        EXPECT_EQ (bubble.getTargetPoint(), juce::Point<float> (100.0f, 80.0f));
        EXPECT_TRUE (bubble.getOutline().getBounds().expanded (0.5f).contains (tip));
        EXPECT_FALSE (bubble.hitTest (1, 1)) << "the transparent corner lets clicks through";
        EXPECT_TRUE (bubble.hitTest (bubble.getWidth() / 2, bubble.getHeight() / 2));

        bubble.postCommandMessage (cmn::CallOutDialog::callOutDismissCommandId);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
        // The bubble may already be deleted; this call merely compares its address with the
        // children.
        EXPECT_EQ (client.getIndexOfChildComponent (&bubble), -1);
    }
}

// A new value needs a branch in the test's switch and an entry in the list of instantiated values.
enum class CloseBy
{
    cross,
    dismissCommand,
    escape,
    enclosingCloser,
    dismissAll,
    minimisedWindow
};

class CallOutClosing : public DialogsGui, public ::testing::WithParamInterface<CloseBy>
{
};

TEST_P (CallOutClosing, EachMeansClosesAndDeletesTheContent)
{
    auto* content = new Content (gone, 120, 60);
    auto& bubble = openInClient ("Presets", content, targetButton.getBounds());
    ASSERT_TRUE (bubble.isCurrentlyModal());
    // The pointer's position carries over from test to test, so it is parked at a known place away
    // from the target.
    juce::Desktop::setMousePosition (otherButton.getScreenBounds().getCentre());

    switch (GetParam())
    {
        case CloseBy::cross: bubble.getDismissButton()->triggerClick(); break;
        // Written as a raw number here, unlike in the other tests, so the value itself is pinned
        // and not just the constant.
        case CloseBy::dismissCommand: bubble.postCommandMessage (0x3E83B04B); break;
        case CloseBy::escape: EXPECT_TRUE (bubble.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); break;
        case CloseBy::enclosingCloser: cmn::closeEnclosingDialog (&content->inner, 3); break;
        case CloseBy::dismissAll: EXPECT_EQ (cmn::CallOutDialog::dismissAllModalCallOuts(), 1); break;
        // Nothing is called on the bubble. It has to find out by itself while messages are pumped.
        case CloseBy::minimisedWindow: app->minimised = true; break;
    }
    // Some means act at once and others through posted messages, so each one is given the loop
    // until the content is destroyed.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

INSTANTIATE_TEST_SUITE_P (Means, CallOutClosing,
                          ::testing::Values (CloseBy::cross, CloseBy::dismissCommand, CloseBy::escape,
                                             CloseBy::enclosingCloser, CloseBy::dismissAll, CloseBy::minimisedWindow));

TEST_F (DialogsGui, OtherKeysAndOtherCommandsLeaveTheCallOutOpen)
{
    auto& bubble = openInClient ("Presets", new Content (gone, 120, 60), targetButton.getBounds());
    EXPECT_FALSE (bubble.keyPressed (juce::KeyPress ('a')));
    bubble.postCommandMessage (0x3E93FE4B);
    // Without this the command would still be queued and the checks below would prove nothing.
    flushPosted();
    EXPECT_TRUE (bubble.isCurrentlyModal());
    EXPECT_FALSE (gone);
}

TEST_F (DialogsGui, ClickElsewhereClosesAtOnceAndReachesTheControlBeneath)
{
    auto& bubble = openInClient ("Presets", new Content (gone, 120, 60), targetButton.getBounds());
    click (otherButton, otherButton.getLocalBounds().getCentre());
    // No messages are pumped between the click and these checks, so closing, hiding and forwarding
    // must all happen inside it. The deletion comes later, which keeps `bubble` usable here.
    EXPECT_FALSE (bubble.isCurrentlyModal()) << "closed before the click was delivered";
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (otherClicks, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
}

TEST_F (DialogsGui, ClickOnTheTargetClosesLaterAndDoesNotReachIt)
{
    auto& bubble = openInClient ("Presets", new Content (gone, 120, 60), targetButton.getBounds());
    click (targetButton, targetButton.getLocalBounds().getCentre());
    // The opposite order to a click elsewhere: the bubble stays modal while the click arrives, so
    // the click is swallowed. Closing at once would let the button act on it.
    EXPECT_TRUE (bubble.isCurrentlyModal()) << "closes after the click has been consumed";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    EXPECT_EQ (targetClicks, 0) << "the control does not reopen it";
}

TEST_F (DialogsGui, DesktopCallOutIgnoresOutsideClicksWhileNew)
{
    auto* content = new Content (gone, 120, 60);
    // With a null parent the bubble becomes a window of its own, so its target is given in screen
    // coordinates.
    auto& bubble = (new cmn::CallOutDialog::Callback ("Help", content, targetButton.getScreenBounds(), nullptr))->getDialog();
    EXPECT_TRUE (bubble.isOnDesktop());
    EXPECT_EQ (bubble.getTargetArea(), targetButton.getScreenBounds());
    EXPECT_TRUE (bubble.isInputGraceActive());

    // During the grace period the click neither closes the bubble nor reaches the button. After it
    // has run out the same click does both.
    click (otherButton, otherButton.getLocalBounds().getCentre());
    EXPECT_TRUE (bubble.isCurrentlyModal());
    EXPECT_EQ (otherClicks, 0);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! bubble.isInputGraceActive(); }));
    click (otherButton, otherButton.getLocalBounds().getCentre());
    EXPECT_FALSE (bubble.isCurrentlyModal());
    EXPECT_EQ (otherClicks, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
}

TEST_F (DialogsGui, DesktopCallOutFloatsWhenAnApplicationWindowFloats)
{
    for (const bool floating : { false, true })
    {
        window.setAlwaysOnTop (floating);
        gone = false;
        auto& bubble = (new cmn::CallOutDialog::Callback ("Help", new Content (gone, 60, 30), {}, nullptr))->getDialog();
        EXPECT_EQ (bubble.isAlwaysOnTop(), floating);
        bubble.postCommandMessage (cmn::CallOutDialog::callOutDismissCommandId);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    }
    window.setAlwaysOnTop (false);
}

TEST_F (DialogsGui, ASecondCallOutSuspendsOutsideClicksOnTheFirst)
{
    auto& first = openInClient ("First", new Content (gone, 120, 60), targetButton.getBounds());
    EXPECT_FALSE (first.isInputGraceActive()) << "a call-out in a parent has no grace period";
    auto& second = openInClient ("Second", new Content (secondGone, 80, 40), otherButton.getBounds());
    EXPECT_EQ (second.getPreviousCallOut(), &first);
    EXPECT_TRUE (first.isInputGraceActive());

    first.inputAttemptWhenModal();
    // Passing false asks whether the bubble is modal at all; the default asks whether it is the
    // foremost, which is now `second`.
    EXPECT_TRUE (first.isCurrentlyModal (false)) << "not a dismissal while the second exists";

    // The point lies in the client, clear of both bubbles. One click may close only the foremost;
    // `first` then becomes the foremost again.
    click (client, { 400, 300 });
    EXPECT_FALSE (second.isCurrentlyModal());
    EXPECT_TRUE (first.isCurrentlyModal());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return secondGone; }));
    EXPECT_FALSE (first.isInputGraceActive()) << "restored when the second goes";

    click (client, { 400, 300 });
    EXPECT_FALSE (first.isCurrentlyModal());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
}

TEST_F (DialogsGui, AFirstCallOutThatClosesBeforeTheSecondLeavesItNoLink)
{
    auto& first = openInClient ("First", new Content (gone, 120, 60), targetButton.getBounds());
    auto& second = openInClient ("Second", new Content (secondGone, 80, 40), otherButton.getBounds());
    ASSERT_EQ (second.getPreviousCallOut(), &first);

    first.postCommandMessage (cmn::CallOutDialog::callOutDismissCommandId);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    // The link must be cleared when the first is deleted, or the second would be left with a
    // dangling pointer.
    EXPECT_EQ (second.getPreviousCallOut(), nullptr);
    EXPECT_TRUE (second.isCurrentlyModal());

    second.postCommandMessage (cmn::CallOutDialog::callOutDismissCommandId);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return secondGone; }));
}

TEST_F (DialogsGui, DraggingTheBodyMovesTheBubbleAndKeepsItInside)
{
    auto& bubble = openInClient ("Presets", new Content (gone, 120, 60), { 300, 200, 50, 20 });
    const auto start = bubble.getPosition();
    // In the bubble's coordinates the title band runs from y = 20 to 38 and the close button
    // starts at x = 108, so (30, 25) grabs the body and not the content or the cross.
    qor::test::sendMouseDown (bubble, { 30.0f, 25.0f });
    qor::test::sendMouseDrag (bubble, { 30.0f, 25.0f }, { 60.0f, 35.0f });
    EXPECT_EQ (bubble.getPosition(), start + juce::Point<int> (30, 10));

    // Far beyond the 800 x 600 client, so the result shows the clamp: the bubble stops in the
    // bottom right corner.
    qor::test::sendMouseDrag (bubble, { 0.0f, 0.0f }, { 5000.0f, 5000.0f });
    EXPECT_TRUE (client.getLocalBounds().contains (bubble.getBounds()));
    EXPECT_EQ (bubble.getBounds().getBottomRight(), client.getLocalBounds().getBottomRight());
}

TEST_F (DialogsGui, ModalEventsReachOnlyAlertsCallOutsAndDraggableItems)
{
    auto& bubble = openInClient ("Presets", new Content (gone, 120, 60), targetButton.getBounds());
    app->showFullClientDialog ("Prefs", new juce::Component(), true, true);
    auto* dialog = app->getOpenFullClientDialog();
    ASSERT_NE (dialog, nullptr);

    juce::AlertWindow alert ("a", "b", juce::MessageBoxIconType::NoIcon);
    alert.addButton ("OK", 1);
    // The alert adds the button as its last child; the cast below confirms that this found a
    // button.
    auto* alertButton = alert.getNumChildComponents() > 0 ? alert.getChildComponent (alert.getNumChildComponents() - 1) : nullptr;
    ASSERT_NE (dynamic_cast<juce::Button*> (alertButton), nullptr);
    Draggable draggable;
    juce::Component plain, inPlain;
    plain.addAndMakeVisible (inPlain);
    // Its child shows the limit of the rule: being an alert or a call-out counts for everything
    // inside it, while being draggable counts for the component itself only.
    Draggable draggableParent;
    juce::Component inDraggable;
    draggableParent.addAndMakeVisible (inDraggable);
    struct Case
    {
        const char* what;
        const juce::Component* target;
        bool expected;
    };
    // The toolkit asks about the component under the pointer: a click on an alert's button or
    // on the content of another call-out is inside them.
    for (const auto& c : { Case { "alert", &alert, true }, Case { "alert's button", alertButton, true },
                           Case { "call-out", &bubble, true }, Case { "call-out's content", &bubble.getContent(), true },
                           Case { "call-out's content's child", bubble.getContent().getChildComponent (0), true },
                           Case { "draggable item", &draggable, true }, Case { "inside a draggable item", &inDraggable, false },
                           Case { "plain", &plain, false }, Case { "inside plain", &inPlain, false }, Case { "null", nullptr, false },
                           Case { "client", &client, false } })
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (bubble.canModalEventBeSentToComponent (c.target), c.expected);
        EXPECT_EQ (dialog->canModalEventBeSentToComponent (c.target), c.expected);
    }
    EXPECT_FALSE (bubble.canModalEventBeSentToComponent (&window)) << "the main window is not let through a call-out";
}

TEST_F (DialogsGui, HelpCallOutWithoutTargetIsCentredWithoutArrow)
{
    cmn::HelpCalloutComp::showHelpCallout ("Help", "First line\nSecond", nullptr);
    const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    auto& bubble = *callOuts.getFirst();
    auto* help = dynamic_cast<cmn::HelpCalloutComp*> (&bubble.getContent());
    ASSERT_NE (help, nullptr);
    EXPECT_EQ (help->getLines(), juce::StringArray ("First line", "Second"));
    EXPECT_EQ (bubble.getName(), "Help");
    EXPECT_TRUE (bubble.isOnDesktop());

    // With no target to point at, the bubble is expected in the middle of the last display in the
    // list; one pixel is allowed for rounding.
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    const auto userArea = displays.getReference (displays.size() - 1).userArea;
    EXPECT_LE (std::abs (bubble.getBounds().getCentreX() - userArea.getCentreX()), 1);
    EXPECT_LE (std::abs (bubble.getBounds().getCentreY() - userArea.getCentreY()), 1);

    // Without an arrow the outline is just the body round title and content.
    const auto body = juce::Rectangle<float> (15.5f, 15.5f, (float) help->getWidth() + 9.0f,
                                              (float) (help->getHeight() + bubble.getTitleHeight()) + 9.0f);
    EXPECT_TRUE (body.expanded (0.5f).contains (bubble.getOutline().getBounds()));
}

TEST_F (DialogsGui, HelpCallOutPointsAtItsTarget)
{
    cmn::HelpCalloutComp::showHelpCallout ("Help", "Some help", &targetButton);
    const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    auto& bubble = *callOuts.getFirst();
    EXPECT_EQ (bubble.getTargetArea(), targetButton.getScreenBounds());
    const auto body = juce::Rectangle<float> (15.5f, 15.5f, (float) bubble.getContent().getWidth() + 9.0f,
                                              (float) (bubble.getContent().getHeight() + bubble.getTitleHeight()) + 9.0f);
    EXPECT_LT (bubble.getOutline().getBounds().getY(), body.getY() - 1.0f) << "the arrow rises above the body";
}

// Where the desktop cannot show transparent windows (no compositing manager), a desktop call-out
// is an opaque window of its body alone: no transparent margin, shadow or arrow, which would show
// black there. A call-out inside a window keeps its margin either way.
TEST_F (DialogsGui, ADesktopCallOutIsItsBodyAloneWhereTransparentWindowsDoNotShow)
{
    for (const bool transparentShown : { true, false })
    {
        SCOPED_TRACE (transparentShown ? "transparent windows shown" : "no transparent windows");
        // Set before the call-out is opened, since the margin, the opaqueness and the arrow are
        // expected to follow from it.
        cmn::TranslucentWindows::check() = [transparentShown] { return transparentShown; };
        cmn::HelpCalloutComp::showHelpCallout ("Help", "Some help", &targetButton);
        const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
        ASSERT_EQ (callOuts.size(), 1);
        auto& bubble = *callOuts.getFirst();
        ASSERT_TRUE (bubble.isOnDesktop());
        const auto& content = bubble.getContent();
        const int th = bubble.getTitleHeight();
        const int margin = transparentShown ? cmn::CallOutDialog::border : cmn::CallOutDialog::opaqueMargin;
        EXPECT_EQ (bubble.hasTransparentMargin(), transparentShown);
        EXPECT_EQ (bubble.getMargin(), margin);
        EXPECT_EQ (bubble.isOpaque(), ! transparentShown);
        EXPECT_EQ (bubble.getArrowSize(), transparentShown ? cmn::CallOutDialog::defaultArrowSize : 0.0f);
        EXPECT_EQ (bubble.getWidth(), content.getWidth() + 2 * margin);
        EXPECT_EQ (bubble.getHeight(), content.getHeight() + th + 2 * margin);
        EXPECT_EQ (content.getPosition(), juce::Point<int> (margin, margin + th));

        // The corners: transparent (and clicked through) round a bubble, the body's own colour
        // on an opaque one.
        EXPECT_EQ (bubble.hitTest (1, 1), ! transparentShown);
        const auto snapshot = bubble.createComponentSnapshot (bubble.getLocalBounds(), false);
        for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (bubble.getWidth() - 1, bubble.getHeight() - 1) })
        {
            const auto pixel = snapshot.getPixelAt (corner.x, corner.y);
            if (transparentShown)
                EXPECT_LT (pixel.getAlpha(), 0x40) << corner.toString();
            else
                EXPECT_EQ (pixel.getAlpha(), 0xff) << corner.toString();
        }
        if (! transparentShown)
        {
            EXPECT_EQ (bubble.getOutline().getBounds(), bubble.getLocalBounds().toFloat().reduced (1.0f));
            // Below the target, its near edge where the arrow's tip would be.
            EXPECT_EQ (bubble.getY(), targetButton.getScreenBounds().getBottom());
        }

        bubble.postCommandMessage (cmn::CallOutDialog::callOutDismissCommandId);
        // Waits on the list because help content has no `gone` flag; the next round needs it to
        // hold one bubble only.
        ASSERT_TRUE (pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
    }

    cmn::TranslucentWindows::check() = [] { return false; };
    auto& inClient = openInClient ("Presets", new Content (gone, 120, 60), targetButton.getBounds());
    EXPECT_TRUE (inClient.hasTransparentMargin());
    EXPECT_EQ (inClient.getMargin(), cmn::CallOutDialog::border);
    EXPECT_FALSE (inClient.isOpaque());
}

//==============================================================================
class FullClientGui : public DialogsGui
{
protected:
    // The dialog owns the content. The reference returned and the `content` pointer are both
    // invalid once `gone` is true.
    cmn::FullClientDialog& show (bool showButton, bool dismissOutside, int w = 300, int h = 200)
    {
        content = new Content (gone, w, h);
        app->showFullClientDialog ("Prefs", content, showButton, dismissOutside);
        auto* dialog = app->getOpenFullClientDialog();
        EXPECT_NE (dialog, nullptr);
        return *dialog;
    }
    Content* content = nullptr;
};

TEST_F (FullClientGui, LayoutDimmingAndShadow)
{
    auto& dialog = show (true, true);
    EXPECT_EQ (dialog.getTitleHeight(), 21);
    EXPECT_EQ (dialog.getBounds(), client.getLocalBounds());
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (250, 200, 300, 200));
    EXPECT_EQ (dialog.getDismissButton()->getBounds(), juce::Rectangle<int> (250 + 300 - 38, 200 - 21, 38, 21));
    EXPECT_EQ (dialog.getDismissButton()->getTooltip(), "Dismiss");
    // The outline takes in the 21 pixel title above the content and 4.5 on each side: 200 - 21 -
    // 4.5 = 174.5 and 200 + 21 + 9 = 230.
    EXPECT_EQ (dialog.getOutline().getBounds(), juce::Rectangle<float> (245.5f, 174.5f, 309.0f, 230.0f));

    // This small area lies far from the bubble and its shadow, so it shows the dimming alone.
    const auto snapshot = dialog.createComponentSnapshot ({ 0, 0, 8, 8 }, false);
    const auto corner = snapshot.getPixelAt (2, 2);
    EXPECT_NEAR (corner.getAlpha(), 0x40, 1);
    EXPECT_NEAR (corner.getRed(), 0x80, 2);
    EXPECT_NEAR (corner.getBlue(), 0x80, 2);

    ASSERT_TRUE (dialog.getShadowImage().isValid()) << "built by the first paint";
    // The image spans content and title plus 20 on each side: 300 + 40 and 200 + 21 + 40.
    EXPECT_EQ (dialog.getShadowImage().getBounds(), juce::Rectangle<int> (0, 0, 340, 261));
    const auto firstShadow = dialog.getShadowImage();

    content->setTopLeftPosition (100, 120);
    (void) dialog.createComponentSnapshot ({ 0, 0, 8, 8 }, false);
    // Image equality means the same shared pixel data, not equal pixels, so a rebuilt image would
    // fail this.
    EXPECT_TRUE (dialog.getShadowImage() == firstShadow) << "a move keeps the image";
    EXPECT_EQ (dialog.getOutline().getBounds(), juce::Rectangle<float> (95.5f, 94.5f, 309.0f, 230.0f));

    content->setSize (200, 100);
    EXPECT_EQ (content->getPosition(), juce::Point<int> (100, 120)) << "a content that resizes keeps its place";
    EXPECT_EQ (dialog.getShadowSize(), juce::Point<int> (240, 161));
    // A new size drops the image at once. The next paint has to build it again, while
    // getShadowSize() already gives the new value.
    EXPECT_FALSE (dialog.getShadowImage().isValid());
    EXPECT_EQ (dialog.getDismissButton()->getBounds(), juce::Rectangle<int> (100 + 200 - 38, 120 - 21, 38, 21));
    EXPECT_EQ (dialog.getOutline().getBounds(), juce::Rectangle<float> (95.5f, 94.5f, 209.0f, 130.0f));

    dialog.setBounds (0, 0, 700, 500);
    // The same numbers as at the start, by way of a different sum: (700 - 200) / 2 and (500 - 100)
    // / 2.
    EXPECT_EQ (content->getPosition(), juce::Point<int> (250, 200)) << "a size change re-centres";
}

TEST_F (FullClientGui, OversizedContentStartsAtTheMargin)
{
    show (true, false, 1000, 700);
    // Centring would give (-100, -50), which would put the top left corner out of reach.
    EXPECT_EQ (content->getPosition(), juce::Point<int> (20, 20));
    content->setTopLeftPosition (-40, 5);
    EXPECT_EQ (content->getPosition(), juce::Point<int> (20, 20));
}

TEST_F (FullClientGui, DraggingByTheMarginMovesTheContentWithinTheDialog)
{
    auto& dialog = show (true, false);
    const juce::Point<float> grab (240.0f, 210.0f); // left of the content, inside the margin
    qor::test::sendMouseDown (dialog, grab);
    EXPECT_TRUE (dialog.isDragging());
    qor::test::sendMouseDrag (dialog, grab, grab + juce::Point<float> (30.0f, 15.0f));
    EXPECT_EQ (content->getPosition(), juce::Point<int> (280, 215));
    EXPECT_EQ (dialog.getOutline().getBounds().getPosition(), juce::Point<float> (275.5f, 189.5f));

    qor::test::sendMouseDrag (dialog, grab, grab + juce::Point<float> (5000.0f, 5000.0f));
    EXPECT_TRUE (dialog.getLocalBounds().contains (content->getBounds()));
    qor::test::sendMouseDrag (dialog, grab, grab - juce::Point<float> (5000.0f, 5000.0f));
    EXPECT_EQ (content->getPosition(), juce::Point<int> (20, 20));
    qor::test::sendMouseUp (dialog, grab, grab);
    EXPECT_FALSE (dialog.isDragging());

    qor::test::sendMouseDown (dialog, { 790.0f, 590.0f });
    EXPECT_FALSE (dialog.isDragging()) << "far outside the bubble is no grab";
    flushPosted();
    EXPECT_TRUE (dialog.isCurrentlyModal());
}

struct FlagCase
{
    bool showButton, dismissOutside;
};

class FullClientFlags : public FullClientGui, public ::testing::WithParamInterface<FlagCase>
{
};

TEST_P (FullClientFlags, OutsideClicksAndEscapeCloseOnlyWhenBothFlagsAllow)
{
    const auto flags = GetParam();
    const bool closesOutside = flags.showButton && flags.dismissOutside;
    auto& dialog = show (flags.showButton, flags.dismissOutside);
    EXPECT_EQ (dialog.getDismissButton()->isVisible(), flags.showButton);
    EXPECT_FALSE (dialog.getDismissButton()->getBounds().isEmpty()) << "laid out even when hidden";
    EXPECT_EQ (dialog.canModalEventBeSentToComponent (&window), closesOutside);

    // The dialog covers the whole client, so an outside click lands on the dialog itself, in the
    // dimmed part.
    qor::test::sendMouseDown (dialog, { 5.0f, 5.0f });
    flushPosted();
    EXPECT_EQ (dialog.isCurrentlyModal(), ! closesOutside) << "outside click";
    if (closesOutside)
    {
        ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
        // The rest applies only to a dialog that stayed open; this one has been deleted.
        return;
    }

    // True even though nothing closes: the key is consumed either way.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    dialog.inputAttemptWhenModal();
    flushPosted();
    EXPECT_TRUE (dialog.isCurrentlyModal()) << "Escape and outside input only bring it to the front";

    cmn::closeEnclosingDialog (&content->inner, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    EXPECT_EQ (app->getOpenFullClientDialog(), nullptr);
}

// A test of its own, because with both flags set the one above has already closed the dialog by a
// click.
TEST_P (FullClientFlags, EscapeClosesWhenBothFlagsAllow)
{
    const auto flags = GetParam();
    auto& dialog = show (flags.showButton, flags.dismissOutside);
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    flushPosted();
    EXPECT_EQ (dialog.isCurrentlyModal(), ! (flags.showButton && flags.dismissOutside));
}

INSTANTIATE_TEST_SUITE_P (Flags, FullClientFlags,
                          ::testing::Values (FlagCase { false, false }, FlagCase { false, true }, FlagCase { true, false },
                                             FlagCase { true, true }));

TEST_F (FullClientGui, TheCrossCloses)
{
    auto& dialog = show (true, false);
    dialog.getDismissButton()->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    EXPECT_EQ (client.getNumChildComponents(), 3 - 1) << "only the two buttons remain";
}

//==============================================================================
TEST_F (DialogsGui, EnclosingCloserPrefersTheDialogWindowOverACallOut)
{
    // Declared before the window, which does not own it, so it is destroyed after it.
    juce::Component holder;
    holder.setSize (400, 300);
    juce::DialogWindow dialogWindow ("dialog", juce::Colours::grey, true, false);
    dialogWindow.setContentNonOwned (&holder, true);
    int result = -1;
    // By default the window is not deleted on closing, as an object on the stack requires. The
    // callback runs later, from the message loop.
    dialogWindow.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }));

    auto* content = new Content (gone, 60, 30);
    auto& bubble = (new cmn::CallOutDialog::Callback ("Inner", content, { 10, 10, 20, 20 }, &holder))->getDialog();
    // The chain upwards is content, bubble, holder, window. The call-out is nearer, yet the window
    // is expected to receive the 9 as its result.
    cmn::closeEnclosingDialog (&content->inner, 9);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return result != -1; }));
    EXPECT_EQ (result, 9);
    EXPECT_TRUE (bubble.isCurrentlyModal()) << "the call-out is left alone";

    cmn::closeEnclosingDialog (&content->inner, 9);
    cmn::closeEnclosingDialog (nullptr, 9);
    // The bubble's parent `holder` is local to this test, so the bubble has to be gone before the
    // test returns; TearDown() would be too late.
    bubble.postCommandMessage (cmn::CallOutDialog::callOutDismissCommandId);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
}

TEST_F (DialogsGui, EnclosingCloserReachesACallOutInsideAFullClientDialog)
{
    bool dialogGone = false;
    auto* panel = new Content (dialogGone, 300, 200);
    // Neither flag is set, so Escape and outside clicks cannot close this dialog and blur the
    // result.
    app->showFullClientDialog ("Prefs", panel, false, false);
    auto* content = new Content (gone, 60, 30);
    new cmn::CallOutDialog::Callback ("Inner", content, { 10, 10, 20, 20 }, panel);

    cmn::closeEnclosingDialog (&content->inner, 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    EXPECT_FALSE (dialogGone) << "the call-out is the nearer";

    // Needed for cleanup as well: `dialogGone` is local and the panel's destructor writes to it.
    cmn::closeEnclosingDialog (&panel->inner, 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogGone; }));
}
} // namespace
