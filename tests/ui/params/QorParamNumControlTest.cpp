// The knob without a window: its value model, text conversion, absolute drags and wheel steps
// through synthetic mouse events, its layout, its picture on probe pixels, and how a parameter
// editor sets it up.

#include "ui/params/QorParamNumControl.h"

#include "effects/model/QorEffectFactory.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorGroupInfo.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/params/NumControlFixture.h"
#include "ui/params/QorParamNumControlLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace qor::test
{
namespace
{
class NumControlTest : public LookAndFeelTest
{
protected:
    // The look and feel is kept because the picture tests compare pixels with its frame and text
    // colours.
    void SetUp() override { lf = &makeDefault (LookAndFeelKind::Product); }

    /** A knob of 0 .. maximum with the given step, 200 x 200 without text box. */
    static void prepare (QorParamNumControl& knob, double minimum, double maximum, double interval)
    {
        // Without a box the knob has the full 200 x 200, so the point (100, 100) used by `dragBy`
        // and `wheelAt` is its centre.
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setSize (200, 200);
        knob.setRange (minimum, maximum, interval);
    }

    /** Types text into the knob's text box as its editor does when it closes. */
    static void type (QorParamNumControl& knob, const juce::String& text)
    {
        ASSERT_NE (knob.getTextBox(), nullptr);
        // The synchronous notification makes the knob read the text and rewrite its box before
        // this call returns. A juce::Label reports a change only when the text differs from the
        // one it holds.
        knob.getTextBox()->setText (text, juce::sendNotificationSync);
    }

    static void dragBy (QorParamNumControl& knob, juce::Point<float> by)
    {
        // The offset is in component coordinates, so a negative y is a drag upwards. The whole
        // distance arrives in a single drag event.
        const juce::Point<float> from (100.0f, 100.0f);
        sendMouseDown (knob, from);
        sendMouseDrag (knob, from, from + by);
        sendMouseUp (knob, from, from + by);
    }

    /** A wheel event at a fixed time (the synthetic helper stamps the current time). */
    static void wheelAt (QorParamNumControl& knob, juce::Time time, float deltaY, float deltaX = 0.0f)
    {
        // The details take the horizontal delta first, the reverse of this helper's parameters.
        juce::MouseWheelDetails wheel { deltaX, deltaY, false, false, false };
        // The knob is both the component that receives the event and the one it came from.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 100.0f }, {},
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &knob, &knob, time, { 100.0f, 100.0f }, time, 1,
                                  false);
        knob.mouseWheelMove (e, wheel);
    }

    cmn::BaseLookAndFeel* lf = nullptr;
};

//==============================================================================
TEST_F (NumControlTest, ValuesAreSnappedToTheStepAndClampedIntoTheRange)
{
    struct Case
    {
        double minimum, maximum, interval, attempted, stored;
    };
    // Steps count from the minimum and halves go up: 7.25 is 14.5 steps of 0.5, so 15 and 7.5;
    // -2.5 is 3.5 steps above -6, so 4 and -2. A step of 0 stores the value as it is. A range
    // whose maximum is equal to or below its minimum holds the minimum, so 5 .. 1 stores 5.
    const Case cases[] = {
        { 0, 10, 0.5, 3.3, 3.5 },  { 0, 10, 0.5, 7.25, 7.5 }, { 0, 10, 0.5, 7.2, 7.0 }, { 0, 10, 0.5, -3, 0 },
        { 0, 10, 0.5, 12, 10 },    { -6, 6, 1, -2.5, -2 },    { 0, 10, 0, 3.3, 3.3 },   { 5, 5, 1, 9, 5 },
        { 5, 1, 1, 3, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minimum) + ".." + juce::String (c.maximum) + " step " + juce::String (c.interval)
                      + " <- " + juce::String (c.attempted));
        RecordingKnob knob;
        prepare (knob, c.minimum, c.maximum, c.interval);
        knob.setValue (c.attempted, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (knob.getValue(), c.stored);
    }
}

TEST_F (NumControlTest, DecimalPlacesFollowTheStep)
{
    // The places are those needed to write the step itself, so 0.25 needs two. A step of 0 has no
    // such limit and gets seven.
    const std::pair<double, int> cases[] = { { 1.0, 0 }, { 0.1, 1 }, { 0.5, 1 }, { 0.01, 2 }, { 0.25, 2 }, { 0.0, 7 } };
    for (const auto& [interval, places] : cases)
    {
        QorParamNumControl knob;
        knob.setRange (0, 100, interval);
        EXPECT_EQ (knob.getNumDecimalPlacesToDisplay(), places) << interval;
    }
}

TEST_F (NumControlTest, ANewRangeReappliesTheValueWithoutTellingAnyone)
{
    RecordingKnob knob;
    prepare (knob, 0, 10, 1);
    knob.setValue (7, juce::sendNotificationSync);
    knob.listener.events.clear();

    // 7 is 3.5 steps of 2, which rounds up to 4 steps and 8.
    knob.setRange (0, 10, 2); // snapped
    EXPECT_DOUBLE_EQ (knob.getValue(), 8.0);
    knob.setRange (0, 5, 1); // clamped
    EXPECT_DOUBLE_EQ (knob.getValue(), 5.0);
    // Listeners can also be told by a posted message, so the queue runs for a while before the
    // list is taken as empty.
    pumpMessagesFor (20);
    EXPECT_TRUE (knob.listener.events.empty());
}

TEST_F (NumControlTest, NotificationsCallTheHookThenTheListenersAtOnceOrLater)
{
    RecordingKnob knob;
    prepare (knob, 0, 10, 1);

    knob.setValue (3, juce::sendNotificationSync);
    EXPECT_EQ (knob.listener.events, (std::vector<juce::String> { "hook", "value 3" }));

    knob.listener.events.clear();
    // 3.2 snaps to 3, which the knob already holds. The comparison is made after snapping, so
    // neither the hook nor a listener is called.
    knob.setValue (3.2, juce::sendNotificationSync); // snaps to the value already accepted
    knob.setValue (5, juce::dontSendNotification);
    EXPECT_TRUE (knob.listener.events.empty());

    // The hook runs inside `setValue` in this mode too; the listener call is what waits for the
    // message loop.
    knob.setValue (6, juce::sendNotificationAsync);
    EXPECT_EQ (knob.listener.events, (std::vector<juce::String> { "hook" }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return knob.listener.events.size() == 2; }));
    EXPECT_EQ (knob.listener.events.back(), "value 6");
}

TEST_F (NumControlTest, AnEmptyRangeHoldsTheMinimumAndIgnoresDragsAndTheWheel)
{
    RecordingKnob knob;
    prepare (knob, 4, 4, 1);
    knob.setValue (9, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (knob.getValue(), 4.0);
    // The typed 9 was clamped to 4, the value an empty range holds. The list is cleared so that
    // what follows shows the drag and the wheel alone.
    knob.listener.events.clear();

    dragBy (knob, { 0.0f, -100.0f });
    wheelAt (knob, juce::Time (1000), 1.0f);
    EXPECT_DOUBLE_EQ (knob.getValue(), 4.0);
    // Not even a "start" is heard: an empty range keeps the drag from opening a gesture.
    EXPECT_TRUE (knob.listener.events.empty());
    // Nothing to divide by: the knob sits at the start of its scale.
    EXPECT_EQ (knob.valueToProportionOfLength (4.0), 0.0);
}

//==============================================================================
struct TypedCase
{
    const char* text;
    // When set, the text is one higher than the stored value, both when it is shown and when it is
    // read.
    bool oneBased;
    double minimum, maximum, interval;
    // The value after reading, snapping and clamping, in stored and not in displayed terms.
    double stored;
    // What the box holds afterwards. It is written from the stored value, so it can differ from
    // what was typed.
    const char* shown;
};

TEST_F (NumControlTest, TypedTextIsReadThenTheBoxShowsTheStoredValue)
{
    const TypedCase cases[] = {
        { "3.3", false, 0, 10, 0.5, 3.5, "3.5" },
        { "7.25", false, 0, 10, 0.5, 7.5, "7.5" },
        { "1", true, 0, 9, 1, 0, "1" },          // one-based: 1 is the stored 0
        { "0", true, 0, 9, 1, 0, "1" },          // reads -1, clamped to the minimum
        { "5", true, 0, 9, 1, 4, "5" },
        { "+ + 12 dB", false, 0, 20, 1, 12, "12" },
        { "  7 dB", false, 0, 20, 1, 7, "7" },
        { "loud", false, 0, 20, 1, 0, "0" },     // no digits: 0
        { "2,5", false, 0, 20, 0.5, 2, "2.0" },  // reading stops at the comma
        { "99", false, 0, 20, 1, 20, "20" },     // clamped, and the box shows the stored value
        { "-4", false, -6, 6, 1, -4, "-4" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        RecordingKnob knob;
        knob.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
        knob.setSize (200, 100);
        knob.setTextValueSuffix (" dB");
        // The box shows the bare number, while typed text may still end in the suffix, as "+ + 12
        // dB" does.
        knob.setSuffixInTextBox (false);
        knob.oneBasedDisplay = c.oneBased;
        knob.setRange (c.minimum, c.maximum, c.interval);
        // The start has to differ from the expected result, or there would be no change to
        // observe. Rows that store 0 start at 1 and the others at 0.
        knob.setValue (c.minimum == 0 && c.stored == 0 ? 1 : 0, juce::dontSendNotification);
        // Read back instead of taken from the line above, since `setValue` may have snapped or
        // clamped it.
        const auto before = knob.getValue();
        knob.listener.events.clear();

        type (knob, c.text);
        EXPECT_DOUBLE_EQ (knob.getValue(), c.stored);
        EXPECT_EQ (knob.getTextBox()->getText(), juce::String (c.shown));
        // A change is one gesture around a synchronous value.
        const auto expected = before != c.stored ? std::vector<juce::String> { "start", "hook", "value " + juce::String (c.stored), "end" }
                                                 : std::vector<juce::String> {};
        // The list has to match exactly, so a second value caused by rewriting the box would fail
        // here.
        EXPECT_EQ (knob.listener.events, expected);
    }
}

TEST_F (NumControlTest, TextsCarryTheSuffixOnRequestAndCountFromOneWhenAsked)
{
    QorParamNumControl knob;
    knob.setRange (0, 9, 1);
    knob.setTextValueSuffix (" dB");
    knob.oneBasedDisplay = true;
    // Stored values still start at 0; the one is added for the text alone.
    EXPECT_EQ (knob.getTextFromValue (0, false), "1");
    EXPECT_EQ (knob.getTextFromValue (0, true), "1 dB");
    knob.oneBasedDisplay = false;
    // The number of decimals follows the step, so the range is changed first; with the step of 1
    // the text of 3.5 would have no decimal.
    knob.setRange (0, 10, 0.5);
    EXPECT_EQ (knob.getTextFromValue (3.5, true), "3.5 dB");
    knob.setRange (-6, 6, 1);
    EXPECT_EQ (knob.getTextFromValue (-2, false), "-2");
}

//==============================================================================
struct DragCase
{
    const char* name;
    // In component coordinates, so up is negative.
    juce::Point<float> by;
    // The part of the range the drag has to reach from a start at the minimum.
    double proportion;
};

TEST_F (NumControlTest, AbsoluteDragsMoveAFullRangeOver250PixelsUpOrRight)
{
    // Rightward pixels count up and downward pixels count down, both along the same 250: 50 right
    // and 25 down leave 25, which is 0.1. Results past either end are clamped, so 400 up stays at
    // 1 and 100 down at 0.
    const DragCase cases[] = {
        { "250 up", { 0.0f, -250.0f }, 1.0 },        { "250 right", { 250.0f, 0.0f }, 1.0 },
        { "125 up, 125 right", { 125.0f, -125.0f }, 1.0 }, { "125 up", { 0.0f, -125.0f }, 0.5 },
        { "50 right, 25 down", { 50.0f, 25.0f }, 0.1 }, { "100 down", { 0.0f, 100.0f }, 0.0 },
        { "400 up", { 0.0f, -400.0f }, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingKnob knob;
        prepare (knob, 0, 100, 0);
        knob.listener.events.clear();
        dragBy (knob, c.by);
        EXPECT_NEAR (knob.getValue(), 100.0 * c.proportion, 1e-9);
        // Two events are the least a drag gives. The one downwards from the minimum changes no
        // value but still starts and ends a gesture.
        ASSERT_GE (knob.listener.events.size(), 2u);
        EXPECT_EQ (knob.listener.events.front(), "start");
        EXPECT_EQ (knob.listener.events.back(), "end");
    }
}

TEST_F (NumControlTest, ADragOnASteppedKnobStoresTheNearestStep)
{
    RecordingKnob knob;
    prepare (knob, 0, 10, 0.5);
    // 3.3 is 6.6 steps of 0.5, which rounds to 7 steps.
    dragBy (knob, { 0.0f, -82.5f }); // 0.33 of the range: 3.3
    EXPECT_DOUBLE_EQ (knob.getValue(), 3.5);
}

TEST_F (NumControlTest, ADisabledKnobTakesNoDragAndALinearSlotJumpsToThePointer)
{
    RecordingKnob knob;
    prepare (knob, 0, 10, 0);
    // Disabled after the range is set, so it is the disabled state and not an empty range that
    // stops the drag.
    knob.setEnabled (false);
    dragBy (knob, { 0.0f, -250.0f });
    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_TRUE (knob.listener.events.empty());

    QorParamNumControl slot;
    slot.setSliderStyle (juce::Slider::LinearVertical);
    prepare (slot, 0, 10, 0);
    // The slot runs from 10 to 190 (an indent of 8 + 2 at each end): a quarter from the top.
    sendMouseDown (slot, { 100.0f, 55.0f });
    sendMouseUp (slot, { 100.0f, 55.0f }, { 100.0f, 55.0f });
    // 55 is 45 pixels into a slot of 180, a quarter from the top. The maximum is at the top, so
    // the value is three quarters of 10. The press alone sets it, as the release is at the same
    // point.
    EXPECT_NEAR (slot.getValue(), 7.5, 1e-9);
}

//==============================================================================
TEST_F (NumControlTest, WheelStepsMoveByAProportionAndAtLeastOneStep)
{
    struct Case
    {
        const char* name;
        double maximum, interval, start;
        float deltaY, deltaX;
        double stored;
    };
    // The change is 0.15 x delta x range, so -0.2 on 100 takes off 3. The sideways delta counts
    // with the opposite sign, so -0.2 there adds 3.
    const Case cases[] = {
        { "fine", 100, 0, 50, 0.1f, 0.0f, 51.5 },   // 0.15 x 0.1 of the range
        { "down", 100, 0, 50, -0.2f, 0.0f, 47 },
        { "coarse step", 4, 1, 1, 0.1f, 0.0f, 2 },  // 0.06 of a step still moves one step
        { "sideways", 100, 0, 50, 0.0f, -0.2f, 53 }, // a leftward swipe raises
        { "at the top", 100, 0, 100, 0.5f, 0.0f, 100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingKnob knob;
        prepare (knob, 0, c.maximum, c.interval);
        knob.setValue (c.start, juce::dontSendNotification);
        knob.listener.events.clear();
        wheelAt (knob, juce::Time (5000), c.deltaY, c.deltaX);
        // The deltas are floats and 0.1f is not exactly 0.1, so the tolerance is wider than for
        // drags.
        EXPECT_NEAR (knob.getValue(), c.stored, 1e-6);
        // At the top of the range the wheel cannot raise the value, and then no gesture is opened
        // at all.
        const auto changed = c.stored != c.start;
        EXPECT_EQ (knob.listener.count ("start"), changed ? 1 : 0);
        EXPECT_EQ (knob.listener.count ("end"), changed ? 1 : 0);
    }
}

TEST_F (NumControlTest, ARepeatedWheelEventChangesTheValueOnce)
{
    RecordingKnob knob;
    prepare (knob, 0, 100, 0);
    // Two events with one time stamp count as the same event, so the value stops at 1.5 instead of
    // reaching 3. One millisecond later is a new event.
    wheelAt (knob, juce::Time (7000), 0.1f);
    wheelAt (knob, juce::Time (7000), 0.1f);
    EXPECT_NEAR (knob.getValue(), 1.5, 1e-6);
    wheelAt (knob, juce::Time (7001), 0.1f);
    EXPECT_NEAR (knob.getValue(), 3.0, 1e-6);
}

/** A parent that records the wheel events that reach it. */
struct WheelParent : juce::Component
{
    // The override does not call the base class, so the event is counted here and goes no further
    // up.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

TEST_F (NumControlTest, ADisabledKnobPassesTheWheelOnAndTheTextBoxSwallowsIt)
{
    WheelParent parent;
    QorParamNumControl knob;
    parent.addAndMakeVisible (knob);
    knob.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    knob.setSize (200, 100);
    knob.setRange (0, 100, 0);

    knob.setEnabled (false);
    sendMouseWheel (knob, { 50.0f, 50.0f }, 0.5f);
    // The event that the disabled knob did not use has gone on to its parent.
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_EQ (knob.getValue(), 0.0);

    knob.setEnabled (true);
    sendMouseWheel (*knob.getTextBox(), { 5.0f, 5.0f }, 0.5f);
    // Still the one event from before: the box keeps its wheel events from the parent as well as
    // from the knob.
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_EQ (knob.getValue(), 0.0);
}

//==============================================================================
TEST_F (NumControlTest, TheTextBoxSitsHalfItsHeightBesideTheKnobSquare)
{
    QorParamNumControl knob;
    ASSERT_NE (knob.getTextBox(), nullptr);
    knob.setSize (300, 120);
    // Until an editor sets its own, the box is 5.33 by 1.1 units and sits to the left.
    const auto w = juce::roundToInt (5.33 * cmn::getLookAndFeelUnitWidth());
    const auto h = juce::roundToInt (1.1 * cmn::getLookAndFeelUnitHeight());
    EXPECT_EQ (knob.getTextBox()->getBounds().getWidth(), w);
    EXPECT_EQ (knob.getTextBox()->getBounds().getHeight(), h);

    knob.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    // Knob area 300 - 60 + 10 wide: r = 120 / 2 - 2, the square centred in it.
    const auto square = knob.getSliderRect();
    // The area is 250 wide and its centre at 125. With a radius of 58 the square runs from 67 to
    // 183 and the box starts at 193.
    EXPECT_EQ (square, juce::Rectangle<int> (125 - 58, 2, 116, 116));
    // The gap of 10 is half of the box height of 20. The same 10 pixels are added to the knob
    // area, and y = 50 centres the box in the height of 120.
    EXPECT_EQ (knob.getTextBox()->getBounds(), juce::Rectangle<int> (square.getRight() + 10, 50, 60, 20));

    knob.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 20);
    EXPECT_EQ (knob.getTextBox()->getBounds().getRight() + 10, knob.getSliderRect().getX());

    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    EXPECT_EQ (knob.getTextBox(), nullptr);
    // Without a box the square is centred in the full width: 150 - 58 = 92.
    EXPECT_EQ (knob.getSliderRect(), juce::Rectangle<int> (92, 2, 116, 116));
}

TEST_F (NumControlTest, ALinearSlotIsShrunkByItsThumbIndent)
{
    QorParamNumControl slot;
    slot.setSliderStyle (juce::Slider::LinearVertical);
    slot.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The three rows fit an indent of 2 plus the smallest of 8, half the width and half the
    // height: 8 + 2 for 40 x 200, 5 + 2 for 10 x 200 and 3 + 2 for 40 x 6.
    for (const auto& [size, indent] : { std::pair { juce::Point<int> (40, 200), 10 }, { { 10, 200 }, 7 }, { { 40, 6 }, 5 } })
    {
        slot.setSize (size.x, size.y);
        // In the flat case the two indents take 10 of 6 pixels, so the height is held at 0 instead
        // of going negative.
        EXPECT_EQ (slot.getSliderRect(), juce::Rectangle<int> (0, indent, size.x, juce::jmax (0, size.y - 2 * indent)))
            << size.toString();
    }
}

TEST_F (NumControlTest, TheKnobsShareOneCapPictureReleasedWithTheLast)
{
    // The count is shared by the whole process, so the test makes sense only if no knob from an
    // earlier one is still alive.
    ASSERT_EQ (cmn::ResourceImage::getUseCount (33), 0);
    {
        QorParamNumControl a, b;
        // Constructing a knob takes a use of the picture, before it is painted. Two users share
        // one cached picture, and the scope ends both.
        EXPECT_EQ (cmn::ResourceImage::getUseCount (33), 2);
        EXPECT_TRUE (cmn::ResourceImage::isCached (33));
    }
    EXPECT_EQ (cmn::ResourceImage::getUseCount (33), 0);
    EXPECT_FALSE (cmn::ResourceImage::isCached (33));
}

//==============================================================================
/** Probe pixels of a 200 x 200 knob without text box on an editor whose effect is on or off. */
class KnobPicture : public NumControlTest
{
protected:
    // The base SetUp comes first because the editor and its knob are built under the look and feel
    // it installs. The editor gives its knob a text box, which is removed so that the knob square
    // is centred in the 200 x 200.
    void SetUp() override
    {
        NumControlTest::SetUp();
        effect = makeEffect (1);
        editor = std::make_shared<KnobEditor> (effect->parameters[0]);
        editor->knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        editor->knob.setBounds (0, 0, 200, 200);
        // With this range a value is also a position on the scale, so 46 puts the pointer at 12
        // o'clock and `at (image, 46)` looks at the same angle.
        editor->knob.setRange (0, 92, 0); // one value per step of the scale
    }

    /** The pixel at the middle of the tick band (0.9 of the tick radius), the given number of
        scale steps (of 92) past the start. */
    static juce::Colour at (const juce::Image& image, double steps, float radiusFactor = 0.9f)
    {
        // 98 is the radius of the knob square, 200 / 2 - 2, which makes the tick radius about 94
        // and the default probe about 85 pixels from the centre.
        const auto tickRadius = 0.98f * 98.0f - 2.0f;
        // JUCE measures angles clockwise from 12 o'clock. Step 0 is at 1.2 pi or 216 degrees, step
        // 46 at a full turn and step 92 at 144 degrees past it, which leaves the gap at the
        // bottom.
        const auto angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) steps / 92.0f);
        const auto p = juce::Point<float> (100.0f, 100.0f).getPointOnCircumference (radiusFactor * tickRadius, angle);
        return image.getPixelAt ((int) p.x, (int) p.y);
    }

    // A tick is the frame colour at half strength over the translucent black of the band. The gaps
    // between ticks show that black alone.
    juce::Colour tick() const { return juce::Colours::black.withAlpha ((juce::uint8) 0x59).overlaidWith (lf->frameColour.withAlpha ((juce::uint8) 0x80)); }

    // Held here because the tests switch the effect on or off after the editor has been built.
    std::shared_ptr<QorEffectInfo> effect;
    std::shared_ptr<KnobEditor> editor;
};

TEST_F (KnobPicture, ShadowTicksPointerAndEndMarksWithoutAnArcWhileTheEffectIsOff)
{
    effect->on = 0.0f;
    // At the maximum an arc would cover the whole scale, so plain ticks at both ends show that
    // there is none.
    editor->knob.setValue (92, juce::dontSendNotification);
    const auto image = renderComponent (editor->knob, "knob-effect-off");

    // Steps 1 and 91 fall on ticks, 2.5 between two of them.
    EXPECT_TRUE (coloursMatch (at (image, 1), tick(), 2)) << at (image, 1).toDisplayString (true);
    EXPECT_TRUE (coloursMatch (at (image, 2.5), juce::Colours::black.withAlpha ((juce::uint8) 0x59), 2)); // a gap
    EXPECT_TRUE (coloursMatch (at (image, 91), tick(), 2));
    // The pointer at the end of the scale, the end marks beyond the ring.
    EXPECT_TRUE (coloursMatch (at (image, 92, 0.3f), juce::Colour (0xff202020), 2));
    // The marks are about 106 pixels from the centre, but at these angles that is still inside the
    // image, near y = 185.
    EXPECT_TRUE (coloursMatch (at (image, 0, 1.125f), juce::Colours::white.withAlpha ((juce::uint8) 0x80), 2));
    EXPECT_TRUE (coloursMatch (at (image, 92, 1.125f), juce::Colours::white.withAlpha ((juce::uint8) 0x80), 2));
    // The cap covers the centre.
    EXPECT_EQ (image.getPixelAt (100, 130).getAlpha(), 255);
}

struct ArcCase
{
    const char* name;
    // A colour with zero alpha stands for none: the row with 0x00000000 expects the default fill.
    juce::uint32 arcColour;
    bool enabled;
    // The colour the arc is drawn with, alpha included, before it is blended over the ticks.
    juce::uint32 fill;
};

class KnobArcColours : public KnobPicture,
                       public ::testing::WithParamInterface<ArcCase>
{
};

TEST_P (KnobArcColours, TheArcFillsTheTicksUpToThePointerWhileTheEffectIsOn)
{
    const auto& c = GetParam();
    effect->on = 1.0f;
    editor->knob.arcColour = juce::Colour (c.arcColour);
    editor->knob.setEnabled (c.enabled);
    editor->knob.setValue (46, juce::dontSendNotification); // pointer at 12 o'clock
    const auto image = renderComponent (editor->knob, juce::String ("knob-arc-") + c.name);

    // The arc is drawn over the ticks, so a probe on a tick sees both colours blended.
    const auto withArc = tick().overlaidWith (juce::Colour (c.fill));
    // The pointer is at 46: the probes up to 43 are on its filled side and those from 49 on the
    // unfilled one.
    for (const auto steps : { 1.0, 25.0, 43.0 })
        EXPECT_TRUE (coloursMatch (at (image, steps), withArc, 3)) << steps << ": " << at (image, steps).toDisplayString (true);
    for (const auto steps : { 49.0, 91.0 })
        EXPECT_TRUE (coloursMatch (at (image, steps), tick(), 2)) << steps;
}

// The disabled row sets the same green as "stomp" but expects grey, so the state overrides the
// colour. Row names become part of the test names, so they must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P (Colours, KnobArcColours,
                          ::testing::Values (ArcCase { "default", 0x00000000, true, 0xbf3ba9ce },
                                             ArcCase { "stomp", 0xff00cc00, true, 0xfc69e169 },
                                             ArcCase { "amp", 0xffdd1111, true, 0xfceb7373 },
                                             ArcCase { "disabled", 0xff00cc00, false, 0x80808080 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (KnobPicture, ABipolarArcRunsFromThePointerToTwelveOClock)
{
    effect->on = 1.0f;
    editor->knob.bipolar = true;
    const auto arc = tick().overlaidWith (juce::Colour (0xbf3ba9ce));

    editor->knob.setValue (46, juce::dontSendNotification); // the centre: no arc
    auto image = renderComponent (editor->knob, "knob-bipolar-centre");
    // The probes at 45.5 and 46.5 lie right beside 12 o'clock, where a short arc would show first.
    for (const auto steps : { 43.0, 45.5, 46.5, 49.0 })
        EXPECT_TRUE (coloursMatch (at (image, steps), tick(), 2)) << steps;

    // The arc now covers 41.4 to 46. Step 40 is before the pointer and 46.6 past the centre, so
    // both keep the plain tick colour.
    editor->knob.setValue (41.4, juce::dontSendNotification); // slightly left of centre
    image = renderComponent (editor->knob, "knob-bipolar-left");
    EXPECT_TRUE (coloursMatch (at (image, 40), tick(), 2));
    EXPECT_TRUE (coloursMatch (at (image, 43), arc, 3));
    EXPECT_TRUE (coloursMatch (at (image, 45.5), arc, 3));
    EXPECT_TRUE (coloursMatch (at (image, 46.6), tick(), 2));

    // On this side the arc covers 46 to 70, so 43 and 73 lie outside its two ends.
    editor->knob.setValue (70, juce::dontSendNotification); // right of centre
    image = renderComponent (editor->knob, "knob-bipolar-right");
    EXPECT_TRUE (coloursMatch (at (image, 43), tick(), 2));
    EXPECT_TRUE (coloursMatch (at (image, 52), arc, 3));
    EXPECT_TRUE (coloursMatch (at (image, 73), tick(), 2));

    // The effect is still on, so it is the value at the minimum that leaves an arc of no length.
    editor->knob.bipolar = false;
    editor->knob.setValue (0, juce::dontSendNotification); // a plain knob at its minimum
    image = renderComponent (editor->knob, "knob-minimum");
    EXPECT_TRUE (coloursMatch (at (image, 1), tick(), 2));
}

TEST_F (NumControlTest, TheTextBoxIsFramedAndDimsItsTextWhenDisabled)
{
    QorParamNumControl knob;
    knob.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 24);
    knob.setSize (300, 100);
    knob.setRange (0, 100, 1);
    knob.setValue (88, juce::dontSendNotification);
    auto& box = *knob.getTextBox();
    EXPECT_EQ (box.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));

    // The strongest alpha inside the box, leaving out two pixels at the edges so that the frame
    // does not count. What remains is the text, whose solid parts have the alpha of the text
    // colour.
    const auto textAlpha = [] (const juce::Image& image) {
        int most = 0;
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 2; x < image.getWidth() - 2; ++x)
                most = juce::jmax (most, (int) image.getPixelAt (x, y).getAlpha());
        return most;
    };
    const auto enabled = renderComponent (box, "knob-text-box");
    // The two probes are the middle of the left edge and the middle of the bottom edge of the 80 x
    // 24 box.
    EXPECT_TRUE (pixelIs (enabled, 0, 12, lf->frameColour));
    EXPECT_TRUE (pixelIs (enabled, 40, 23, lf->frameColour));
    EXPECT_EQ (textAlpha (enabled), lf->textColour.getAlpha());

    knob.setEnabled (false);
    const auto disabled = renderComponent (box, "knob-text-box-disabled");
    EXPECT_TRUE (pixelIs (disabled, 0, 12, lf->frameColour));
    // Disabling halves the alpha of the text, while the frame keeps its full colour.
    EXPECT_NEAR (textAlpha (disabled), lf->textColour.getAlpha() / 2, 1);
    EXPECT_FALSE (box.isEditableOnSingleClick());
}

//==============================================================================
TEST_F (NumControlTest, AnEditorGivesTheKnobItsGroupColourUnitAndTextBox)
{
    // The effect holds plain pointers to these groups, so they are declared before it and outlive
    // it.
    QorGroupInfo cabinets;
    cabinets.colour = 0xff008080;
    QorGroupInfo seeThrough;
    // Red with an alpha of 0: the colour bits are set, but the knob has to treat the group as
    // having no colour.
    seeThrough.colour = 0x00ff0000;
    auto effect = makeEffect (2);
    auto& level = *effect->parameters[0];
    level.label = "dB";
    // The offset shifts the range, so 0 .. 40 becomes -20 .. 20, and a knob around zero comes out
    // bipolar.
    level.displayOffset = -20;
    level.maximum = 40;
    auto& voice = *effect->parameters[1];
    // This makes the knob count from one, so the stored 0 is shown as "1" at the end of the test.
    voice.noZero = true;
    voice.maximum = 8;

    // Set before the editor is built, which is when the knob gets its arc colour.
    effect->group = &cabinets;
    KnobEditor levelEditor (effect->parameters[0]);
    EXPECT_EQ (levelEditor.knob.arcColour, juce::Colour (0xff008080));
    EXPECT_TRUE (levelEditor.knob.bipolar);
    EXPECT_FALSE (levelEditor.knob.oneBasedDisplay);
    EXPECT_EQ (levelEditor.knob.getMinimum(), -20.0);
    EXPECT_EQ (levelEditor.knob.getMaximum(), 20.0);
    EXPECT_EQ (levelEditor.knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    levelEditor.knob.setValue (6, juce::dontSendNotification);
    // The box leaves out the unit, which the text with suffix still has.
    EXPECT_EQ (levelEditor.knob.getTextBox()->getText(), "6");
    EXPECT_EQ (levelEditor.knob.getTextFromValue (6, true), "6 dB");

    // Without a strip: an editable box to the right sized from the editor font, no bubble.
    const auto w = QorParamEditorBase::getEditorFont().getStringWidthFloat ("W") + 0.5;
    EXPECT_EQ (levelEditor.knob.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_TRUE (levelEditor.knob.getTextBox()->isEditableOnSingleClick());
    EXPECT_FALSE (levelEditor.knob.isPopupDisplayEnabled());
    levelEditor.knob.setSize (400, 200);
    EXPECT_EQ (levelEditor.knob.getTextBox()->getWidth(), juce::roundToInt (w * 3.33));
    EXPECT_EQ (levelEditor.knob.getTextBox()->getHeight(), juce::roundToInt (w * 1.7));

    // The editor hears the knob's gestures.
    levelEditor.knob.setSize (200, 200);
    sendMouseDown (levelEditor.knob, { 50.0f, 100.0f });
    // 10 pixels up are 0.04 of the range, or 1.6 of its 40, enough for one value between start and
    // end.
    sendMouseDrag (levelEditor.knob, { 50.0f, 100.0f }, { 50.0f, 90.0f });
    sendMouseUp (levelEditor.knob, { 50.0f, 100.0f }, { 50.0f, 90.0f });
    EXPECT_EQ (levelEditor.heard, (std::vector<juce::String> { "start", "value", "end" }));

    // The group is changed for the second editor; the first one has been checked by now.
    effect->group = &seeThrough;
    KnobEditor voiceEditor (effect->parameters[1]);
    EXPECT_EQ (voiceEditor.knob.arcColour.getAlpha(), 0);
    EXPECT_FALSE (voiceEditor.knob.bipolar);
    voiceEditor.knob.setValue (0, juce::dontSendNotification);
    EXPECT_EQ (voiceEditor.knob.getTextBox()->getText(), "1");
}

TEST_F (NumControlTest, KnobsOfTheBuiltInCatalogueTakeTheirGroupsColour)
{
    const QorEffectFactory catalogue (nullptr);
    // One colour per group name. Several effects of a group write the same entry, each after its
    // own check.
    std::map<juce::String, juce::uint32> seen;
    for (const auto& group : catalogue.getGroups())
        for (const auto& effect : group->effects.items)
            for (const auto& param : effect->parameters)
                if (param->type == QorParamInfo::typeNumber)
                {
                    KnobEditor editor (param);
                    // Above 0xffffff means that the alpha byte is not zero. Groups without alpha
                    // must leave the knob's arc colour at 0.
                    const auto opaque = group->colour > 0xffffffu;
                    EXPECT_EQ (editor.knob.arcColour.getARGB(), opaque ? group->colour : 0u) << group->name;
                    seen[group->name] = editor.knob.arcColour.getARGB();
                    // Leaves the parameter loop alone, so one knob is built for the first number
                    // parameter of an effect.
                    break;
                }
    const std::pair<const char*, juce::uint32> expected[] = {
        { "Stomp", 0xff00cc00 }, { "Amp", 0xffdd1111 }, { "Cabinet", 0xff008080 }, { "Rack", 0xff0094e9 }
    };
    for (const auto& [name, colour] : expected)
    {
        // Checked first because indexing the map with a missing name would insert a 0 and hide
        // that the group was not found.
        ASSERT_EQ (seen.count (name), 1u) << name;
        EXPECT_EQ (seen[name], colour) << name;
    }
}

TEST_F (NumControlTest, WithAStripTheKnobShowsTheFrameOfItsValue)
{
    // 65 frames have 64 intervals between them: 0.01 is 0.64 of an interval and already gives
    // frame 1, 0.5 gives 32 and 1.0 the last frame, 64.
    const std::pair<double, int> frames[] = { { 0.0, 0 }, { 0.01, 1 }, { 0.5, 32 }, { 1.0, 64 } };
    for (const auto& [proportion, frame] : frames)
        EXPECT_EQ (QorParamEditorBase::getStripFrameIndex (proportion, 65), frame) << proportion;

    // A strip of 65 frames, each filled with a grey whose level is its index.
    juce::Image picture (juce::Image::ARGB, 8, 8 * 65, true);
    {
        juce::Graphics g (picture);
        for (int i = 0; i < 65; ++i)
        {
            // The grey level makes a probed pixel tell which frame was drawn.
            g.setColour (juce::Colour::greyLevel ((float) i / 255.0f));
            g.fillRect (0, 8 * i, 8, 8);
        }
    }
    const double box[4] = { 0, 0, 1, 1 };
    const int size[4] = { 0, 0, 8, 8 };
    auto effect = makeEffect (1);
    // With a range of 0 .. 100 the value 50 is a proportion of 0.5 and must show frame 32.
    effect->parameters[0]->maximum = 100;
    KnobEditor editor (effect->parameters[0], std::make_unique<QorControlImageStrip> (picture, 8, 8, box, size));
    // With a strip the editor leaves out the text box that a drawn knob gets.
    EXPECT_EQ (editor.knob.getTextBox(), nullptr);
    editor.knob.setBounds (0, 0, 40, 40);
    editor.knob.setValue (50, juce::dontSendNotification);
    const auto image = renderComponent (editor.knob, "knob-strip");
    EXPECT_TRUE (pixelIs (image, 20, 20, juce::Colour::greyLevel (32.0f / 255.0f), 1));

    // A strip without a picture leaves the knob to paint itself.
    KnobEditor bare (effect->parameters[0], std::make_unique<QorControlImageStrip> (juce::Image(), 8, 8, box, size));
    bare.knob.setBounds (0, 0, 40, 40);
    const auto own = renderComponent (bare.knob, "knob-strip-without-picture");
    // No strip picture could have set this pixel, so any alpha here comes from the knob's own
    // painting.
    EXPECT_GT (own.getPixelAt (20, 30).getAlpha(), 0);
}
} // namespace
} // namespace qor::test
