// The knob on a virtual display: its value bubble on the desktop and typing into it, popup clicks
// reaching the parameter editor, the speed-dependent step, and real pointer drags made through
// XTEST (the hidden pointer of a speed-dependent drag and its return).

#include "tests/app/XTestKeyboard.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/ui/params/NumControlFixture.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
/** Two knobs of 0 .. 100 in a desktop window placed at `top` on the screen. */
class NumControlGuiTest : public LookAndFeelTest
{
protected:
    // The knobs get their range, suffix and bounds before the window goes onto the desktop. A step
    // of 0 leaves values unsnapped, which is why the bubble texts below carry seven decimals.
    void SetUp() override
    {
        makeDefault (LookAndFeelKind::Product);
        for (auto* knob : { &first, &second })
        {
            window.addAndMakeVisible (*knob);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setRange (0, 100, 0);
            knob->setTextValueSuffix (" dB");
            // With no parent given the bubble becomes a desktop window of its own. The panel test
            // below passes a component here instead and gets the bubble as a child of it.
            knob->setPopupDisplayEnabled (true, nullptr);
        }
        first.setBounds (0, 0, 200, 200);
        second.setBounds (200, 0, 200, 200);
        // At 500 there is room above the window, so a test that leaves it here finds the bubble
        // above its knob.
        placeWindowAt (500);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    // The window leaves the desktop before the base fixture tears down. The knobs stay its
    // children until the members are destroyed.
    void TearDown() override
    {
        window.removeFromDesktop();
        LookAndFeelTest::TearDown();
    }

    // The window is as wide as the two 200 pixel knobs side by side, so the centre of `first` lies
    // at (400, top + 100) on the screen.
    void placeWindowAt (int top) { window.setBounds (300, top, 400, 200); }

    /** A press and release at the knob's centre, without moving. */
    static void clickCentre (QorParamNumControl& knob)
    {
        // The points are relative to the knob and are the centre of a 200 x 200 one. The press and
        // release bring up the bubble and leave the value as it was.
        sendMouseDown (knob, { 100.0f, 100.0f });
        sendMouseUp (knob, { 100.0f, 100.0f }, { 100.0f, 100.0f });
    }

    // Members are built in this order and destroyed in reverse, so the app exists before the
    // window and the knobs and outlives them.
    std::unique_ptr<TestApp> app = TestApp::create();
    juce::Component window;
    RecordingKnob first, second;
};

TEST_F (NumControlGuiTest, TheBubbleIsSizedForItsLongestTextAndPointsAtItsKnob)
{
    const auto font = cmn::getAppLookAndFeel()->baseFont;
    // The expected width comes from a fixed text, not from the value shown, so the bubble must
    // have the same size at 0 and at 100.
    const auto width = (int) std::ceil (font.getStringWidthFloat ("20000 dB")) + 40 + (int) std::ceil (font.getStringWidthFloat (" dB"));
    const auto height = (int) (2.0f * font.getHeight());

    for (const auto value : { 0.0, 100.0 })
    {
        first.setValue (value, juce::dontSendNotification);
        clickCentre (first);
        auto* bubble = QorParamNumControl::getValueBubble();
        ASSERT_NE (bubble, nullptr);
        EXPECT_TRUE (bubble->isOnDesktop());
        EXPECT_EQ (QorParamNumControl::getValueBubbleOwner(), &first);
        // Seven decimals belong to the step of 0; a knob with a step of 1 would show none.
        EXPECT_EQ (QorParamNumControl::getValueBubbleLabel()->getText(), juce::String (value, 7) + " dB");
        // The content is inset by 15 pixels on each side, which leaves room for the arrow and
        // makes the bubble 30 pixels larger both ways.
        EXPECT_EQ (QorParamNumControl::getValueBubbleContent(), juce::Rectangle<int> (15, 15, width, height));
        EXPECT_EQ (bubble->getWidth(), width + 30);
        EXPECT_EQ (bubble->getHeight(), height + 30);
    }

    // Low on the screen the bubble sits above, its arrow tip on the knob's top edge.
    auto* bubble = QorParamNumControl::getValueBubble();
    const auto knob = first.getScreenBounds();
    auto tip = bubble->getScreenPosition() + QorParamNumControl::getValueBubbleArrowTip();
    EXPECT_EQ (tip, juce::Point<int> (knob.getCentreX(), knob.getY()));
    // The arrow reaches 10 pixels out of the content, into the margin of 15, so its tip ends 5
    // pixels short of the bubble's lower edge. With the bubble below the knob this is mirrored and
    // the tip is at y = 5.
    EXPECT_EQ (QorParamNumControl::getValueBubbleArrowTip().y, 15 + height + 10);

    // At the top of the screen there is more room below.
    placeWindowAt (0);
    first.setValue (30, juce::dontSendNotification); // a value change places it again
    tip = bubble->getScreenPosition() + QorParamNumControl::getValueBubbleArrowTip();
    EXPECT_EQ (tip, juce::Point<int> (first.getScreenBounds().getCentreX(), first.getScreenBounds().getBottom()));
    EXPECT_EQ (QorParamNumControl::getValueBubbleArrowTip().y, 5);
}

TEST_F (NumControlGuiTest, TheBubbleIsOutlinedInTheKnobsColourAndCanLiveInAParent)
{
    // Samples the middle of the content's top edge. The window is low on the screen here, so the
    // arrow leaves through the bottom edge and the top one is unbroken. The bubble is drawn afresh
    // on each call, so one failing check renders it again for its message.
    const auto outlineAt = [] {
        auto* bubble = QorParamNumControl::getValueBubble();
        const auto image = renderComponent (*bubble, "knob-bubble");
        return image.getPixelAt (QorParamNumControl::getValueBubbleContent().getCentreX(), 15);
    };
    clickCentre (first);
    EXPECT_TRUE (coloursMatch (outlineAt(), cmn::getAppLookAndFeel()->frameColour, 2)) << outlineAt().toDisplayString (true);

    first.bubbleOutlineColour = juce::Colour (0xffe28234);
    first.bubbleOutlineThickness = 2.0f;
    // The knob's new outline is checked after another click has shown its bubble again.
    clickCentre (first);
    EXPECT_TRUE (coloursMatch (outlineAt(), juce::Colour (0xffe28234), 2)) << outlineAt().toDisplayString (true);

    // A picture panel hands the bubble its own parent.
    juce::Component panel;
    window.addAndMakeVisible (panel);
    panel.setBounds (window.getLocalBounds());
    // Adding the knob to the panel takes it out of the window, since a component has one parent at
    // a time.
    panel.addAndMakeVisible (second);
    // Inside the panel the knob spans x 100 to 200 and y 0 to 100. Its bottom centre, where the
    // arrow tip has to land, is therefore (150, 100) in panel coordinates.
    second.setBounds (100, 0, 100, 100);
    second.setPopupDisplayEnabled (true, &panel);
    clickCentre (second);
    auto* bubble = QorParamNumControl::getValueBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), &panel);
    EXPECT_FALSE (bubble->isOnDesktop());
    // No room above the knob inside the panel: below it.
    EXPECT_EQ (bubble->getPosition() + QorParamNumControl::getValueBubbleArrowTip(), juce::Point<int> (150, 100));
    // The panel is a local and ends before the window does. It does not own `second`, which
    // remains a member of the fixture.
    window.removeChildComponent (&panel);
}

TEST_F (NumControlGuiTest, OneBubbleAtATimeLeftAloneByOtherKnobsAndGoneOnAResize)
{
    first.setValue (20, juce::dontSendNotification);
    clickCentre (first);
    ASSERT_EQ (QorParamNumControl::getValueBubbleOwner(), &first);

    // A notified change on a knob that does not own the bubble must neither take it over nor alter
    // its text; a press on that knob is what moves it.
    second.setValue (70, juce::sendNotificationSync);
    EXPECT_EQ (QorParamNumControl::getValueBubbleOwner(), &first);
    EXPECT_EQ (QorParamNumControl::getValueBubbleLabel()->getText(), "20.0000000 dB");

    clickCentre (second);
    EXPECT_EQ (QorParamNumControl::getValueBubbleOwner(), &second);

    // The bubble belongs to `second` at this point, yet resizing `first` removes it: the bubble is
    // shared, and a resize of either knob is enough.
    first.setSize (190, 190);
    EXPECT_EQ (QorParamNumControl::getValueBubble(), nullptr);

    // A knob with the bubble off deletes the shown one when it is pressed.
    clickCentre (second);
    ASSERT_NE (QorParamNumControl::getValueBubble(), nullptr);
    first.setPopupDisplayEnabled (false, nullptr);
    clickCentre (first);
    EXPECT_EQ (QorParamNumControl::getValueBubble(), nullptr);
}

TEST_F (NumControlGuiTest, AValueTypedIntoTheBubbleIsHeardLaterWithoutAGestureAndTheBubbleThenGoes)
{
    // A whole step lets the typed 42 be stored unchanged.
    first.setRange (0, 100, 1);
    clickCentre (first);
    auto* label = QorParamNumControl::getValueBubbleLabel();
    ASSERT_NE (label, nullptr);
    // The click that opened the bubble was itself a gesture, so its events have to go before the
    // typed value is counted.
    first.listener.events.clear();

    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("42 dB");
    // Passing false keeps the typed text; true would discard it and the value would stay at 0.
    label->hideEditor (false);

    EXPECT_EQ (first.getValue(), 42.0);
    // The value and the hook are already there when the editor closes, while the listeners are
    // told by a message. The queue has to run before the second event can appear.
    EXPECT_EQ (first.listener.events, (std::vector<juce::String> { "hook" }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return first.listener.events.size() == 2; }));
    EXPECT_EQ (first.listener.events.back(), "value 42");
    EXPECT_EQ (first.listener.count ("start") + first.listener.count ("end"), 0);

    // The bubble stays a while after its editor closed, then goes by itself.
    EXPECT_NE (QorParamNumControl::getValueBubble(), nullptr);
    // The bubble goes on a delay, so the wait gets up to ten seconds instead of the default.
    EXPECT_TRUE (pumpMessagesUntil ([] { return QorParamNumControl::getValueBubble() == nullptr; }, 10000));
}

TEST_F (NumControlGuiTest, APopupClickOnAKnobReachesItsEditorEvenWhenDisabled)
{
    CentreEditorHost host;
    RecordingCentreEditor centre (*host.manager);
    window.addAndMakeVisible (centre);
    centre.setBounds (window.getLocalBounds());
    auto effect = makeEffect (1);
    auto editor = std::make_shared<KnobEditor> (effect->parameters[0]);
    centre.addAndMakeVisible (*editor);
    editor->setBounds (0, 0, 300, 200);

    const auto centreOfKnob = editor->knob.getLocalBounds().getCentre().toFloat();
    // A disabled knob ignores ordinary presses, but the popup click still has to arrive. The
    // second press repeats it on the enabled knob with Ctrl and the left button.
    editor->knob.setEnabled (false);
    sendMouseDown (editor->knob, centreOfKnob, juce::ModifierKeys::rightButtonModifier);
    editor->knob.setEnabled (true);
    sendMouseDown (editor->knob, centreOfKnob, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    ASSERT_EQ (centre.requests.size(), 2u);
    EXPECT_EQ (centre.requests[0].kind, "menu");
    EXPECT_EQ (centre.requests[0].param, effect->parameters[0]);
    // A popup click is taken before any gesture begins, so the editor hears no start, value or end
    // from the knob.
    EXPECT_TRUE (editor->heard.empty());
    juce::PopupMenu::dismissAllActiveMenus();

    // Without an editor around it a right click is an ordinary click.
    first.listener.events.clear();
    // `first` sits directly in the window, with no parameter editor among its parents to take the
    // click, so the press opens a gesture as the left button would.
    sendMouseDown (first, { 100.0f, 100.0f }, juce::ModifierKeys::rightButtonModifier);
    sendMouseUp (first, { 100.0f, 100.0f }, { 100.0f, 100.0f });
    EXPECT_EQ (first.listener.events.front(), "start");
    EXPECT_EQ (first.listener.events.back(), "end");
}

TEST_F (NumControlGuiTest, AVelocityStepGrowsAlongASineFromNothingToAFifth)
{
    first.setVelocityModeParameters (1.0, 1, 0.0, true);
    const auto velocity = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier;
    struct Case
    {
        float pixels;
        double proportion;
    };
    // The expected proportions fit 0.2 x (1 + sin (pi x (1.5 + min (0.5, (pixels - 1) / 200)))).
    // One pixel gives 0, 51 pixels give sin (1.75 pi) and about 0.059, and from 101 pixels on the
    // step stays at 0.2.
    for (const auto& c : { Case { 1.0f, 0.0 }, Case { 51.0f, 0.2 * (1.0 + std::sin (juce::MathConstants<double>::pi * 1.75)) },
                           Case { 101.0f, 0.2 }, Case { 180.0f, 0.2 } })
    {
        SCOPED_TRACE (c.pixels);
        // The step is relative to the current value, so each case starts again from 50; 101 pixels
        // then end at 70.
        first.setValue (50, juce::dontSendNotification);
        const juce::Point<float> from (100.0f, 150.0f);
        sendMouseDown (first, from);
        // One drag event covers the whole distance, because the step depends on how far the
        // pointer moved since the event before. Ctrl is held in the drag but not in the press.
        first.mouseDrag (makeMouseEvent (first, from + juce::Point<float> (0.0f, -c.pixels), velocity, from, 1, true));
        EXPECT_NEAR (first.getValue(), 50.0 + 100.0 * c.proportion, 1e-9);
        sendMouseUp (first, from, from);
    }
}

//==============================================================================
/** Real pointer events from the X server through XTEST, delivered to the knob by the window. */
class RealPointerTest : public NumControlGuiTest
{
protected:
    void SetUp() override
    {
        NumControlGuiTest::SetUp();
        first.setPopupDisplayEnabled (false, nullptr);
        ASSERT_TRUE (xtest.isUsable());
        // The window's native handle exists once it has a peer, and the focus call needs that
        // handle.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; }));
        ASSERT_TRUE (xtest.focusWindow ((unsigned long) (juce::pointer_sized_int) window.getWindowHandle()))
            << xtest.describeScreen().toStdString();
        // The drags start from the middle, and the counts start from zero, which `pressAt` relies
        // on when it waits for the first "start".
        first.setValue (50, juce::dontSendNotification);
        first.listener.events.clear();
    }

    void TearDown() override
    {
        // Key and button state live in the X server and would outlast this test, also when an
        // assertion ended it in the middle of a drag. The knob then gets time to see the release
        // before its window goes.
        xtest.holdKey ("Control_L", false);
        xtest.release();
        pumpMessagesUntil ([this] { return ! first.isMouseButtonDown(); });
        NumControlGuiTest::TearDown();
    }

    /** Presses at a screen point and waits until the knob took the press (under load a press
        read after the release would find the button up). */
    void pressAt (juce::Point<int> screen)
    {
        ASSERT_TRUE (xtest.press (screen.x, screen.y));
        // The count must be exactly 1, so a test can press once unless it clears the events in
        // between.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return first.listener.count ("start") == 1; }))
            << xtest.describeScreen().toStdString();
    }

    /** Moves the held pointer and waits until the knob heard one more value. */
    void moveTo (juce::Point<int> screen)
    {
        // The count is read before the move, so a value that arrives quickly is not missed. Since
        // a new value is required, a move that leaves the knob at a limit would time out.
        const auto heard = first.listener.count ("value");
        ASSERT_TRUE (xtest.move (screen.x, screen.y));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return first.listener.count ("value") > heard; }))
            << xtest.describeScreen().toStdString();
    }

    XTestKeyboard xtest;
};

TEST_F (RealPointerTest, ADrag125PixelsUpFromTheMinimumReachesTheMiddle)
{
    first.setValue (0, juce::dontSendNotification);
    const auto down = first.getScreenBounds().getCentre();
    pressAt (down);
    // The positions are counted from the press point, not from the previous one: 25, 50, up to 125
    // pixels. The last lies 25 pixels above the knob, and the held button keeps it dragging there.
    // 125 of 250 pixels is half the range.
    for (int step = 1; step <= 5; ++step)
        moveTo (down - juce::Point<int> (0, 25 * step));
    ASSERT_TRUE (xtest.release());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return first.listener.count ("end") == 1; }));
    EXPECT_DOUBLE_EQ (first.getValue(), 50.0);
}

TEST_F (RealPointerTest, HoveringDimsAStripFrameAndLeavesADrawnKnobAsItIs)
{
    // The second knob draws a strip of one opaque white frame.
    juce::Image picture (juce::Image::ARGB, 8, 16, true);
    // The whole picture is white, so the probed pixel is opaque whichever frame the value selects.
    picture.clear (picture.getBounds(), juce::Colours::white);
    const double box[4] = { 0, 0, 1, 1 };
    const int size[4] = { 0, 0, 8, 8 };
    auto effect = makeEffect (2);
    auto stripEditor = std::make_shared<KnobEditor> (effect->parameters[0],
                                                     std::make_unique<QorControlImageStrip> (picture, 8, 8, box, size));
    auto drawnEditor = std::make_shared<KnobEditor> (effect->parameters[1]);
    // The two editors take over the right half of the window, where `second` was.
    window.removeChildComponent (&second);
    for (auto* editor : { stripEditor.get(), drawnEditor.get() })
        window.addAndMakeVisible (*editor);
    stripEditor->setBounds (200, 0, 100, 200);
    drawnEditor->setBounds (300, 0, 100, 200);
    // Rendered before the pointer visits either knob, as the reference for the comparison below.
    const auto drawnAway = renderComponent (drawnEditor->knob, "knob-away");
    EXPECT_EQ (renderComponent (stripEditor->knob).getPixelAt (50, 100).getAlpha(), 255);

    // The loop ends over the drawn knob, which is rendered next. The strip knob has lost the
    // pointer by then, so `stripOver` moves it back.
    for (auto* knob : { &stripEditor->knob, &drawnEditor->knob })
    {
        const auto over = knob->getScreenBounds().getCentre();
        ASSERT_TRUE (xtest.move (over.x, over.y));
        ASSERT_TRUE (pumpMessagesUntil ([knob] { return knob->isMouseOver(); })) << xtest.describeScreen().toStdString();
    }
    const auto drawnOver = renderComponent (drawnEditor->knob, "knob-over");
    for (int y = 0; y < drawnOver.getHeight(); y += 3)
        for (int x = 0; x < drawnOver.getWidth(); x += 3)
            ASSERT_EQ (drawnOver.getPixelAt (x, y), drawnAway.getPixelAt (x, y)) << x << ", " << y;

    // The wait is not asserted here, since the lambda returns a value. A pointer that did not
    // arrive would show as an alpha of 255 in the check.
    const auto stripOver = [&] {
        juce::Point<int> centre = stripEditor->knob.getScreenBounds().getCentre();
        xtest.move (centre.x, centre.y);
        pumpMessagesUntil ([&] { return stripEditor->knob.isMouseOver(); });
        return renderComponent (stripEditor->knob).getPixelAt (50, 100).getAlpha();
    };
    EXPECT_NEAR (stripOver(), 230, 1); // 0.9 of full
}

TEST_F (RealPointerTest, ReleasingCtrlMidDragBringsTheHiddenPointerBackWhereTheValueWouldBe)
{
    const auto down = first.getScreenBounds().getCentre();
    pressAt (down);
    // Ctrl after the button: a click with Ctrl held would be the popup click.
    ASSERT_TRUE (xtest.holdKey ("Control_L", true));
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The drag is 180 pixels long in three moves. With Ctrl held the value follows the speed of
    // the moves, so the test reads the value reached instead of expecting a fixed one.
    for (int step = 1; step <= 3; ++step)
        moveTo (down - juce::Point<int> (0, 60 * step));
    EXPECT_TRUE (source.isUnboundedMouseMovementEnabled());
    const auto proportion = first.getValue() / 100.0;
    EXPECT_GT (proportion, 0.6);

    ASSERT_TRUE (xtest.holdKey ("Control_L", false));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! source.isUnboundedMouseMovementEnabled(); }))
        << xtest.describeScreen().toStdString();

    // The press point moved by (-delta / 2, delta / 2), delta = 250 x (0.5 - proportion), kept
    // 4 pixels inside the knob.
    const auto delta = 250.0f * (0.5f - (float) proportion);
    // From a press at the centre the offset is at most 62.5 pixels each way, well inside the 96
    // the reduced rectangle allows, so the limit does not bind here.
    const auto expected = first.getScreenBounds().reduced (4).toFloat().getConstrainedPoint (
        down.toFloat() + juce::Point<float> (-delta / 2.0f, delta / 2.0f));
    juce::Point<int> pointer;
    // The X pointer has whole pixel positions, hence the tolerance of one. The position is kept
    // outside the lambda so that a failure can print the last one read.
    const auto near = [&] {
        pointer = xtest.getPointerPosition();
        return std::abs ((float) pointer.x - expected.x) <= 1.0f && std::abs ((float) pointer.y - expected.y) <= 1.0f;
    };
    EXPECT_TRUE (pumpMessagesUntil (near)) << pointer.toString() << " instead of " << expected.toString();

    ASSERT_TRUE (xtest.release());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return first.listener.count ("end") == 1; }));
    // The drag went on from the returned pointer: the value moved by less than a pixel's worth.
    EXPECT_NEAR (first.getValue() / 100.0, proportion, 1.0 / 250.0);
}
} // namespace
} // namespace qor::test
