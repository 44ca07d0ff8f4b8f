// Controls on screen: hover highlights driven by the real pointer, list rows with a menu button
// and their posted clicks, and the gain and pan sliders' posted resets and drags.
#include "common/ui/DelayedCall.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/ContextMenuButton.h"
#include "common/ui/widgets/GainSlider.h"
#include "common/ui/widgets/ListBoxModelWithMenuButton.h"
#include "common/ui/widgets/MouseOverHighlights.h"
#include "common/ui/widgets/PanSlider.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pumpMessagesUntil;

// Runs the message loop until everything posted before this call has been delivered.
void drainPostedCalls()
{
    // The flag call joins the end of the message queue, so it turns true only after the earlier
    // posts have run. Something posted by one of those lands behind it, so a chain of two posts
    // needs two drains.
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reached; }));
}

// Counts real paint calls, so a test can wait for a repaint to reach the component instead of
// trusting that one was asked for.
struct PaintCounter : juce::Component
{
    int paints = 0;
    void paint (juce::Graphics&) override { ++paints; }
};

// Exposes the watcher's check so a test can run it at a moment of its choosing.
struct WatchedHighlights : cmn::MouseOverHighlights
{
    using cmn::MouseOverHighlights::MouseOverHighlights;
    // The watcher can be null, so the pointer is tested before the timer is asked.
    bool isWatching() const { return watcher != nullptr && watcher->isTimerRunning(); }
    bool isFocusCheckPending() const { return focusCheck.isPending(); }
    void checkNow()
    {
        // A failed ASSERT returns from this helper, so the line below never dereferences a null
        // watcher.
        ASSERT_NE (watcher, nullptr);
        // Runs the timer's work synchronously: the new highlight state is there on return, and no
        // other message gets a turn in between.
        watcher->timerCallback();
    }
};

// The hovered component and the repainted one are deliberately different: the pointer goes over
// owner, by way of its child, while target sits beside owner in the same window and shows the
// highlight through its paint count.
class HoverOnScreen : public qor::test::LookAndFeelTest
{
protected:
    // Members are initialised in declaration order, so the default look is made before the
    // components below are constructed.
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
    juce::Component window;
    juce::Component owner, child;
    PaintCounter target;

    void SetUp() override
    {
        // Parks the pointer outside the window, whose top left corner will be at (100, 100), so no
        // test starts with an accidental hover. The window has no peer yet, so this call only
        // warps the pointer.
        moveMouseTo ({ 20, 20 });
        window.setBounds (100, 100, 300, 200);
        owner.setBounds (20, 20, 120, 80);
        child.setBounds (10, 10, 40, 40);
        target.setBounds (200, 20, 40, 40);
        owner.addAndMakeVisible (child);
        window.addAndMakeVisible (owner);
        window.addAndMakeVisible (target);
        // Creates the native peer that moveMouseTo needs in order to deliver events.
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        // Waiting for a first paint shows that the window is really being drawn. Tests that
        // compare paint counts take their own baseline later, so this paint does not disturb them.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return target.paints > 0; }));
    }

    void TearDown() override
    {
        // The window leaves the desktop while the look and feel is still in place; the base class
        // tears down after it.
        window.removeFromDesktop();
        LookAndFeelTest::TearDown();
    }

    // Moves the pointer and hands the window the move, as the windowing system would: the
    // virtual display does not report warped pointers to the window.
    void moveMouseTo (juce::Point<int> screen)
    {
        juce::Desktop::setMousePosition (screen);
        // The warp may take effect later, so the loop runs until the desktop reports the new
        // position. The event below is then sent with pointer queries and event coordinates in
        // agreement.
        ASSERT_TRUE (pumpMessagesUntil ([screen] {
            return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == screen;
        }));
        // There is no peer before addToDesktop, and then the move ends with the warp. The event
        // carries empty modifiers, meaning no button is held, and its position is converted from
        // screen to peer coordinates.
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (screen.toFloat()), juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    // For child this gives (150, 150): the window at 100, owner at 20 and child at 10 add up to
    // 130, plus half of its 40 px side.
    juce::Point<int> inside (juce::Component& c) { return c.getScreenBounds().getCentre(); }
    // The window ends at (400, 300), so this point is clear of it on both axes.
    static juce::Point<int> farAway() { return { 900, 700 }; }

    // Goes in through the child rather than owner's bare area, so the highlight has to react to
    // nested components too. The wait covers a highlight that is set only once messages run.
    void enterOwner (WatchedHighlights& h)
    {
        moveMouseTo (inside (child));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return h.isHighlighted(); }));
    }
};

TEST_F (HoverOnScreen, WithoutAnOwnerAControlIsAlwaysHighlighted)
{
    // With a null owner there is nothing to hover over, so the highlight has to be on from
    // construction and stay on through moves in and out, without a timer running for it.
    WatchedHighlights h (target, nullptr);
    EXPECT_TRUE (h.isHighlighted());
    moveMouseTo (inside (child));
    moveMouseTo (farAway());
    drainPostedCalls();
    EXPECT_TRUE (h.isHighlighted());
    EXPECT_FALSE (h.isWatching());
}

TEST_F (HoverOnScreen, EnteringAChildHighlightsUntilTheMouseLeaves)
{
    // The pointer is still parked outside the window, so construction must leave the highlight
    // off.
    WatchedHighlights h (target, &owner);
    EXPECT_FALSE (h.isHighlighted());

    // Taken before the enter, so the later comparison can be met only by a paint that came after
    // this point.
    const auto paintsBefore = target.paints;
    enterOwner (h);
    EXPECT_TRUE (h.isWatching());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return target.paints > paintsBefore; }));

    // A fresh baseline while lit: leaving has to cause a repaint of its own, not borrow the one
    // from entering.
    const auto paintsLit = target.paints;
    moveMouseTo (farAway());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! h.isHighlighted(); }));
    // Checked without running more messages, so the watcher must have stopped by the time the
    // highlight is seen to be off.
    EXPECT_FALSE (h.isWatching());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return target.paints > paintsLit; }));
}

TEST_F (HoverOnScreen, AnOpenPopupMenuKeepsTheHighlightUntilItCloses)
{
    WatchedHighlights h (target, &owner);
    enterOwner (h);

    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    // The menu opens around x = 600, well right of the window's edge at 400, so it does not cover
    // the child.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 600, 100, 1, 1 }));
    // An asynchronous menu counts as open once it is registered as a modal component; checking
    // earlier could test the state without a menu.
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));

    moveMouseTo (farAway());
    // Forces a check with the pointer already away and the menu open, so the result does not
    // depend on whether the timer has fired yet.
    h.checkNow();
    EXPECT_TRUE (h.isHighlighted());
    EXPECT_TRUE (h.isWatching());

    juce::PopupMenu::dismissAllActiveMenus();
    // The pointer does not move again, so the highlight has to drop through the watcher that was
    // kept running, not through a new mouse event.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! h.isHighlighted(); }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (HoverOnScreen, AHeldButtonKeepsTheHighlightUntilRelease)
{
    WatchedHighlights h (target, &owner);
    enterOwner (h);

    // No messages run between these steps, so the peer cannot overwrite the button state.
    const auto previous = juce::ModifierKeys::currentModifiers;
    // Replaces JUCE's global modifier state to imitate a held left button, hence the saved copy
    // that is put back below.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Warps the pointer directly because moveMouseTo would run the message loop and send an event
    // with no button held.
    juce::Desktop::setMousePosition (farAway());
    h.checkNow();
    // The results are kept in locals and checked only after the global modifiers are restored.
    const bool keptWhileHeld = h.isHighlighted();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    h.checkNow();
    const bool keptAfterRelease = h.isHighlighted();
    juce::ModifierKeys::currentModifiers = previous;

    EXPECT_TRUE (keptWhileHeld);
    EXPECT_FALSE (keptAfterRelease);
    EXPECT_FALSE (h.isWatching());
}

TEST_F (HoverOnScreen, AFocusedOwnerUnderTheMouseLightsUpAfterConstruction)
{
    // A JUCE component accepts keyboard focus only if it wants it, so this has to come before the
    // grab.
    owner.setWantsKeyboardFocus (true);
    owner.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.hasKeyboardFocus (true); }));
    moveMouseTo (inside (child));
    // The pointer must be over owner before the highlight exists. No new enter is then needed,
    // which leaves the delayed focus check to light it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.isMouseOver (true); }));

    WatchedHighlights h (target, &owner);
    // The check is delayed, so the state right after construction is still off even though focus
    // and hover already hold.
    EXPECT_FALSE (h.isHighlighted());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return h.isHighlighted(); }));
}

TEST_F (HoverOnScreen, AnUnfocusedOwnerUnderTheMouseWaitsForAnEnter)
{
    moveMouseTo (inside (child));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.isMouseOver (true); }));
    // Guards the premise: hover without focus is the one difference from the focused case, and
    // passing true also rules out focus on a child.
    ASSERT_FALSE (owner.hasKeyboardFocus (true));

    WatchedHighlights h (target, &owner);
    bool afterCheck = false;
    // Waits 50 ms beyond the check's own delay, so a check that wrongly lit the control would have
    // had its turn before the final expectation.
    juce::Timer::callAfterDelay (cmn::MouseOverHighlights::focusCheckDelayMs + 50, [&] { afterCheck = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return afterCheck; }));
    EXPECT_FALSE (h.isHighlighted());
}

TEST_F (HoverOnScreen, AHighlightDestroyedBeforeItsDelayedCheckDoesNothing)
{
    owner.setWantsKeyboardFocus (true);
    owner.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.hasKeyboardFocus (true); }));
    moveMouseTo (inside (child));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.isMouseOver (true); }));
    // Clears work left over from the focus and pointer changes before the highlight is built, so
    // it cannot be mistaken for the highlight's own.
    drainPostedCalls();

    auto h = std::make_unique<WatchedHighlights> (target, &owner);
    // Proves that a check is really waiting; otherwise destroying the object would test nothing.
    EXPECT_TRUE (h->isFocusCheckPending());
    h.reset();
    // Counted after the destruction, so only something that runs later could raise the number.
    const auto paintsBefore = target.paints;
    bool afterCheck = false;
    juce::Timer::callAfterDelay (cmn::MouseOverHighlights::focusCheckDelayMs + 50, [&] { afterCheck = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return afterCheck; }));
    EXPECT_EQ (target.paints, paintsBefore);
}

//==============================================================================
// The delayed call the highlights and the main window own: it runs once, a new start replaces a
// pending call, and destroying it drops a pending call with everything the call holds, so nothing
// is left behind to run, or to free, at quit.
TEST (DelayedCall, RunsOnceAfterItsDelayAndANewStartReplacesAPendingCall)
{
    cmn::DelayedCall delayed;
    std::vector<int> runs;
    delayed.start (20, [&runs] { runs.push_back (1); });
    // Both calls have the same delay, so if the first were merely joined and not replaced, runs
    // would hold 1 as well.
    delayed.start (20, [&runs] { runs.push_back (2); });
    EXPECT_TRUE (delayed.isPending());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! runs.empty(); }));
    // Three times the 20 ms delay, long enough for a repeating timer or a surviving first call to
    // show up as an extra entry.
    qor::test::pumpMessagesFor (60);
    EXPECT_EQ (runs, std::vector<int> { 2 });
    EXPECT_FALSE (delayed.isPending());

    // A call may start the next one.
    delayed.start (10, [&] { runs.push_back (3); delayed.start (10, [&runs] { runs.push_back (4); }); });
    // The size goes from 1 to 3: the first call adds 3 and restarts the same object from inside
    // its own callback, and the restarted call adds 4.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return runs.size() == 3; }));
    EXPECT_EQ (runs, (std::vector<int> { 2, 3, 4 }));
}

TEST (DelayedCall, GoingOrCancelledItDropsItsPendingCallAndWhatTheCallHolds)
{
    bool ran = false;
    auto held = std::make_shared<int> (7);
    // A weak pointer sees whether the captured value is still alive without keeping it alive
    // itself.
    const std::weak_ptr<int> watched = held;
    auto delayed = std::make_unique<cmn::DelayedCall>();
    delayed->start (20, [&ran, held] { ran = *held == 7; });
    // Drops the test's own reference, leaving the pending call's capture as the only owner. Expiry
    // then means that the callable itself was freed.
    held.reset();
    EXPECT_FALSE (watched.expired());
    delayed.reset();
    // No messages run between the reset and this line, so the capture must be freed by the
    // destructor and not at some later callback.
    EXPECT_TRUE (watched.expired());

    cmn::DelayedCall cancelled;
    held = std::make_shared<int> (7);
    const std::weak_ptr<int> watchedToo = held;
    cancelled.start (20, [&ran, held] { ran = *held == 7; });
    held.reset();
    // Unlike the case above, the object lives on here; cancelling alone has to release the
    // capture.
    cancelled.cancel();
    EXPECT_FALSE (cancelled.isPending());
    EXPECT_TRUE (watchedToo.expired());

    bool later = false;
    // 80 ms is four times the delay of the dropped calls, so either of them would have set ran by
    // then.
    juce::Timer::callAfterDelay (80, [&later] { later = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return later; }));
    EXPECT_FALSE (ran);
}

// The shared owner of fire-and-forget delayed calls: each runs once, in order of its delay, a
// call may schedule another, and what is still pending when the owner goes (at quit) is freed.
TEST (DelayedCall, CallsWithoutAnOwnerRunOnceAndThosePendingAtQuitAreFreed)
{
    std::vector<int> runs;
    // Scheduled first but due second: 1 runs at about 10 ms, 2 at about 40 ms, and 3 at about 60
    // ms, since its 50 ms start counting inside the first call.
    cmn::callAfterDelay (40, [&runs] { runs.push_back (2); });
    cmn::callAfterDelay (10, [&runs] { runs.push_back (1); cmn::callAfterDelay (50, [&runs] { runs.push_back (3); }); });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return runs.size() == 3; }));
    qor::test::pumpMessagesFor (60);
    EXPECT_EQ (runs, (std::vector<int> { 1, 2, 3 }));
    // The return value is the number of calls dropped; zero shows that finished calls are no
    // longer held.
    EXPECT_EQ (cmn::cancelPendingDelayedCalls(), 0);

    bool ran = false;
    auto held = std::make_shared<int> (7);
    const std::weak_ptr<int> watched = held;
    cmn::callAfterDelay (20, [&ran, held] { ran = *held == 7; });
    held.reset();
    EXPECT_FALSE (watched.expired());
    EXPECT_EQ (cmn::cancelPendingDelayedCalls(), 1);
    EXPECT_TRUE (watched.expired());
    qor::test::pumpMessagesFor (60);
    EXPECT_FALSE (ran);
}

//==============================================================================
struct MenuRowsModel : cmn::ListBoxModelWithMenuButton
{
    // The row component is kept as a weak reference, so a recorded call does not dangle when its
    // row is deleted.
    struct Call
    {
        int row;
        juce::WeakReference<juce::Component> rowComponent;
    };
    std::vector<Call> calls;

    int getNumRows() override { return 5; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool, bool) override {}
    void menuButtonClicked (int row, juce::WeakReference<juce::Component> rowComponent) override
    {
        calls.push_back ({ row, rowComponent });
    }
};

using RowComponent = cmn::ListBoxModelWithMenuButton::ListBoxRowComponent;

class MenuRows : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
    MenuRowsModel model;

    // Passing nullptr as the existing component asks the model for a new one, which the caller
    // then owns. If it has an unexpected type, the test is marked failed, the component is deleted
    // and the result is null.
    std::unique_ptr<RowComponent> makeRow (int row, bool selected)
    {
        auto* c = model.refreshComponentForRow (row, selected, nullptr);
        auto* rowComponent = dynamic_cast<RowComponent*> (c);
        EXPECT_NE (rowComponent, nullptr);
        if (rowComponent == nullptr)
            delete c;
        return std::unique_ptr<RowComponent> (rowComponent);
    }
};

TEST_F (MenuRows, MenuButtonSitsInASquareAtTheRightEnd)
{
    struct Case
    {
        juce::Rectangle<int> row, expected;
    };
    // The row loses 2 px on each side and the button takes the right end, as wide as the remaining
    // height. For 200 x 24 that is 20 px at x = 200 - 2 - 20 = 178. In a 20 x 60 row only 16 px of
    // width remain, so the button is not square, and a 3 x 3 row leaves an empty size.
    const Case cases[] = {
        { { 0, 0, 200, 24 }, { 178, 2, 20, 20 } }, { { 10, 5, 100, 30 }, { 82, 7, 26, 26 } },
        { { 0, 0, 20, 60 }, { 2, 2, 16, 56 } },    { { 0, 0, 3, 3 }, { 2, 2, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (model.getMenuButtonBounds (c.row), c.expected) << c.row.toString();

    auto row = makeRow (0, true);
    // Sizing the row lays out its button, so the row must follow the same rule as the model's
    // function.
    row->setSize (200, 24);
    EXPECT_EQ (row->getMenuButton()->getBounds(), juce::Rectangle<int> (178, 2, 20, 20));
}

TEST_F (MenuRows, OnlyTheSelectedRowShowsItsMenuButton)
{
    juce::ListBox list ("rows", &model);
    list.setRowHeight (24);
    // Five rows of 24 px fill the height exactly, so every row has a component and no scroll bar
    // narrows the 200 px width that the button position below relies on.
    list.setSize (200, 24 * 5);
    list.updateContent();

    const auto visibleButtons = [&] {
        std::vector<int> rows;
        for (int r = 0; r < 5; ++r)
            if (auto* c = dynamic_cast<RowComponent*> (list.getComponentForRowNumber (r)))
                if (c->getMenuButton()->isVisible())
                    rows.push_back (r);
        return rows;
    };
    // Without this check, a list that created no row components would also give an empty result
    // and pass.
    ASSERT_NE (dynamic_cast<RowComponent*> (list.getComponentForRowNumber (0)), nullptr);
    EXPECT_TRUE (visibleButtons().empty());

    list.selectRow (1);
    // Refreshes the row components at once, so the new selection shows without running the message
    // loop.
    list.updateContent();
    EXPECT_EQ (visibleButtons(), std::vector<int> { 1 });

    list.selectRow (3);
    list.updateContent();
    EXPECT_EQ (visibleButtons(), std::vector<int> { 3 });

    auto* third = dynamic_cast<RowComponent*> (list.getComponentForRowNumber (3));
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third->getMenuButton()->getBounds(), juce::Rectangle<int> (178, 2, 20, 20));
    EXPECT_EQ (third->getRow(), 3);
}

TEST_F (MenuRows, AClickPostsTheRowAndItsComponentToTheModel)
{
    auto row = makeRow (2, true);
    row->setSize (200, 24);
    // The returned pointer can be ignored because row still owns the component. From here on a
    // click must report row 4, not the row it was made for.
    model.refreshComponentForRow (4, true, row.get());  // the list reused the component
    row->getMenuButton()->triggerClick();
    // The click is posted, so nothing may have reached the model before the loop runs.
    EXPECT_TRUE (model.calls.empty());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! model.calls.empty(); }));
    ASSERT_EQ (model.calls.size(), 1u);
    EXPECT_EQ (model.calls[0].row, 4);
    EXPECT_EQ (model.calls[0].rowComponent.get(), row.get());
    EXPECT_EQ (row->getMenuButton()->getState(), juce::Button::buttonNormal);
}

TEST_F (MenuRows, ARowDeletedBeforeThePostedCallDoesNotCallTheModel)
{
    auto row = makeRow (1, true);
    // Calls the handler directly, so its call to the model is already queued when the row is
    // deleted on the next line.
    row->buttonClicked (row->getMenuButton());
    row.reset();
    drainPostedCalls();
    EXPECT_TRUE (model.calls.empty());
}

TEST_F (MenuRows, TheThreeDotsButtonTakesNoFocusAndDropsItsHoverWhenClicked)
{
    cmn::ContextMenuButton button;
    EXPECT_EQ (button.resourceIndex, cmn::SvgDrawableButton::menuDotsResource);
    // Pins the number as well as the constant, so renumbering the resources makes this fail.
    EXPECT_EQ (button.resourceIndex, 107);
    EXPECT_FLOAT_EQ (button.imageMargin, 0.22f);
    EXPECT_FLOAT_EQ (button.imageOpacity, 0.75f);
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_NE (button.getNormalImage(), nullptr);

    button.setSize (20, 20);
    // Fakes a hover, so the return to normal below can only come from clicked().
    button.setState (juce::Button::buttonOver);
    button.clicked();
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);
}

//==============================================================================
struct GainRecorder : cmn::GainSlider::Listener
{
    // Each list keeps the order of arrival, which lets tests check how many reports came as well
    // as the last value.
    std::vector<float> values;
    std::vector<float> starts;
    std::vector<std::pair<float, float>> ends;
    void gainSliderValueChanged (cmn::GainSlider*, float dB) override { values.push_back (dB); }
    void gainSliderDragStarted (cmn::GainSlider*, float dB) override { starts.push_back (dB); }
    void gainSliderDragEnded (cmn::GainSlider*, float startDb, float endDb) override { ends.push_back ({ startDb, endDb }); }
};

class SlidersOnScreen : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
    juce::Component window;

    void SetUp() override
    {
        window.setBounds (100, 100, 300, 300);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    void TearDown() override
    {
        window.removeFromDesktop();
        LookAndFeelTest::TearDown();
    }
};

TEST_F (SlidersOnScreen, DoubleClickPostsAReturnToZeroDecibels)
{
    struct Case
    {
        double minDb, maxDb, expectedValue;
    };
    // On the first range 0 dB lies at slider value exp(-0.3), about 0.741. The second range starts
    // at 0 dB, so its target is the bottom value, 0.
    for (const auto& c : { Case { -100.0, 6.0, std::exp (-0.3) }, Case { 0.0, 12.0, 0.0 } })
    {
        cmn::GainSlider slider (false, "Out", c.minDb, -40.0, c.maxDb);
        slider.setBounds (10, 10, 40, 200);
        window.addAndMakeVisible (slider);
        // Set silently and before the recorder is added, so the first recorded value can only come
        // from the double click.
        slider.setValue (1.0, juce::dontSendNotification);
        GainRecorder recorder;
        slider.listeners.add (&recorder);

        slider.mouseDoubleClick (qor::test::makeMouseEvent (slider, { 20.0f, 30.0f }, {}, { 20.0f, 30.0f }, 2));
        // Still unchanged straight after the event: the return to zero is posted, not done inside
        // the mouse handler.
        EXPECT_EQ (slider.getValue(), 1.0);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.values.empty(); }));
        EXPECT_EQ (slider.getValue(), c.expectedValue);
        EXPECT_NEAR (recorder.values.back(), (float) slider.valueToDb (c.expectedValue), 1e-5f);
        // The recorder is declared after the slider and so is destroyed first; removing it keeps
        // the slider from holding a dead listener.
        slider.listeners.remove (&recorder);
        window.removeChildComponent (&slider);
    }
}

TEST_F (SlidersOnScreen, DoubleClickOnASliderDeletedMeanwhileDoesNothing)
{
    // Declared before the slider so that it outlives it and can still be inspected after the
    // deletion.
    GainRecorder recorder;
    auto slider = std::make_unique<cmn::GainSlider> (false, "Out", -100.0, -40.0, 6.0);
    slider->setBounds (10, 10, 40, 200);
    slider->listeners.add (&recorder);
    slider->mouseDoubleClick (qor::test::makeMouseEvent (*slider, { 20.0f, 30.0f }, {}, { 20.0f, 30.0f }, 2));
    slider.reset();
    // The first drain runs the posted reset; the second catches anything that call might have
    // posted in turn.
    drainPostedCalls();
    drainPostedCalls();
    EXPECT_TRUE (recorder.values.empty());
}

TEST_F (SlidersOnScreen, GainDragsReportTheirStartAndEndAndStickAtZero)
{
    cmn::GainSlider slider (false, "Out", -100.0, -40.0, 6.0);
    slider.setBounds (10, 10, 40, 250);
    window.addAndMakeVisible (slider);
    slider.setValue (slider.dbToValue (-20.0), juce::dontSendNotification);
    GainRecorder recorder;
    slider.listeners.add (&recorder);

    const juce::Point<float> down (20.0f, slider.getPositionOfValue (slider.getValue()));
    // 0.12 dB is close to zero but not on it, so ending the drag here shows that the slider sticks
    // to exactly 0 dB.
    const juce::Point<float> nearZero (20.0f, slider.getPositionOfValue (slider.dbToValue (0.12)));
    qor::test::sendMouseDown (slider, down);
    // A first drag 40 px up gives an intermediate value before the final one near zero; both
    // belong to one gesture, so one start and one end are expected.
    qor::test::sendMouseDrag (slider, down, { 20.0f, down.y - 40.0f });
    qor::test::sendMouseDrag (slider, down, nearZero);
    qor::test::sendMouseUp (slider, down, nearZero);
    slider.listeners.remove (&recorder);

    ASSERT_EQ (recorder.starts.size(), 1u);
    EXPECT_NEAR (recorder.starts[0], -20.0f, 1e-4f);
    ASSERT_EQ (recorder.ends.size(), 1u);
    // Compared exactly, because the end report must repeat the start value that was sent on mouse
    // down.
    EXPECT_EQ (recorder.ends[0].first, recorder.starts[0]);
    EXPECT_EQ (slider.getValue(), std::exp (-0.3));
    EXPECT_NEAR (recorder.ends[0].second, 0.0f, 1e-5f);
    ASSERT_FALSE (recorder.values.empty());
    // Reported gains lie on a 0.1 dB grid: -12.3 times 10 is -123, a whole number, while -12.34
    // would give -123.4 and fail. The tolerance only absorbs float error.
    for (const auto dB : recorder.values)
        EXPECT_NEAR (dB * 10.0f, std::round (dB * 10.0f), 1e-3f) << dB;
}

TEST_F (SlidersOnScreen, PanDragsReportTheirStartAndEnd)
{
    struct PanRecorder : cmn::PanSlider::Listener
    {
        std::vector<float> values, starts;
        std::vector<std::pair<float, float>> ends;
        void panSliderValueChanged (cmn::PanSlider*, float v) override { values.push_back (v); }
        void panSliderDragStarted (cmn::PanSlider*, float v) override { starts.push_back (v); }
        void panSliderDragEnded (cmn::PanSlider*, float s, float e) override { ends.push_back ({ s, e }); }
    } recorder;

    cmn::PanSlider pan;
    pan.setBounds (10, 10, 60, 60);
    window.addAndMakeVisible (pan);
    pan.setValue (-10.0, juce::dontSendNotification);
    pan.listeners.add (&recorder);
    const juce::Point<float> centre (30.0f, 30.0f);
    qor::test::sendMouseDown (pan, centre);
    // Drags 25 px straight up from the centre, which has to raise the pan above its start of -10.
    qor::test::sendMouseDrag (pan, centre, { 30.0f, 5.0f });
    qor::test::sendMouseUp (pan, centre, { 30.0f, 5.0f });
    pan.listeners.remove (&recorder);

    ASSERT_EQ (recorder.starts, std::vector<float> { -10.0f });
    ASSERT_EQ (recorder.ends.size(), 1u);
    EXPECT_EQ (recorder.ends[0].first, -10.0f);
    EXPECT_GT (recorder.ends[0].second, -10.0f);
    // The end report must match the value the slider holds after release, narrowed to float as the
    // listener receives it.
    EXPECT_EQ (recorder.ends[0].second, (float) pan.getValue());
    ASSERT_FALSE (recorder.values.empty());
    // Pan is reported in whole steps, so rounding must not change any recorded value.
    for (const auto v : recorder.values)
        EXPECT_EQ (v, std::round (v));
}
} // namespace
