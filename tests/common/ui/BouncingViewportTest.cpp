// The bouncing viewport: wheel sequences against the rubber-band offset they leave, the spring-back
// tick by tick, the held offset of a flick or fingers on a trackpad, and drags that do not scroll.
#include "common/ui/widgets/BouncingViewport.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using juce::BouncingViewport;
using juce::BouncingViewportAttachment;

// Drives a viewport whose content can be pushed past its ends and checks the offset that results.
// A table of wheel sequences goes through sendWheel into a ViewportFixture, which pairs the
// viewport with content taller than itself. The attachment then reports its offset, and the
// transform of the viewport's first child must agree with it. The spring-back is stepped by
// calling the timer callback by hand, except in one test that lets the real timer run. Trackpad
// state is static, so the fixture clears it on destruction.
constexpr int contentHeight = 1000;
constexpr int viewHeight = 300;

struct Wheel
{
    float deltaY = 0.0f;
    bool inertial = false;
    bool smooth = false;
    // Two wheels given the same explicit time stand for one event delivered twice; the default
    // lets sendWheel pick a fresh time instead.
    juce::int64 timeMs = -1; // -1: a time of its own
};

/** One wheel event as the program gets it: the viewport scrolls by it, then the attachment (a
    listener of the viewport and its children) hears of it. */
void sendWheel (BouncingViewport& viewport, const Wheel& w, juce::int64& clockMs)
{
    // The clock is incremented before use, so automatic times start at 1001 and do not repeat
    // within a fixture. An explicit time leaves the clock as it was.
    const juce::Time time (w.timeMs >= 0 ? w.timeMs : ++clockMs);
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 50.0f }, {},
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &viewport, &viewport, time, { 50.0f, 50.0f },
                                  time, 0, false);
    juce::MouseWheelDetails details {};
    details.deltaY = w.deltaY;
    details.isInertial = w.inertial;
    details.isSmooth = w.smooth;
    viewport.mouseWheelMove (event, details);
    viewport.getAttachment().mouseWheelMove (event, details);
}

// The content is 1000 high in a view of 300, so the view position runs from 0 to 700. At 200 wide
// it fits within the 220, so only vertical movement is in play.
struct ViewportFixture
{
    ViewportFixture()
    {
        content.setSize (200, contentHeight);
        // The false keeps ownership with the fixture: content is a member, and the viewport must
        // not delete it.
        viewport.setViewedComponent (&content, false);
        viewport.setScrollBarsShown (true, true, true, false);
        viewport.setBounds (0, 0, 220, viewHeight);
    }
    // The trackpad flag is shared by the whole process. Left set, it would hold offsets in
    // whichever test runs next.
    ~ViewportFixture() { juce::BouncingViewportAttachment::setTrackpadScrolling (false); }

    // Child 0 is the holder that the viewport puts around its content. The bounce shows up as a
    // transform on it, which leaves the view position alone.
    float holderTranslationY() { return viewport.getChildComponent (0)->getTransform().getTranslationY(); }

    // Declared before the viewport so that it is destroyed after it; the viewport refers to it
    // until then.
    juce::Component content;
    BouncingViewport viewport;
    juce::int64 clockMs = 1000;
};

TEST (BouncingViewport, AnyNonZeroWheelStepCountsAtLeastOnePixel)
{
    struct Case
    {
        float deltaY;
        int pixels;
    };
    // A step is 224 pixels per unit of delta: 0.25 gives 56 and 1/14 gives 16. 1.0e-5 would give
    // 0.002 and round to nothing, so it is raised to one pixel with its sign kept; an exact zero
    // stays zero.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 1.0e-5f, 1 }, Case { -1.0e-5f, -1 }, Case { 1.0f / 14.0f, 16 },
                           Case { -1.0f / 14.0f, -16 }, Case { 0.25f, 56 }, Case { 1.0f, 224 } })
        EXPECT_EQ (BouncingViewportAttachment::wheelStepPixels (c.deltaY), c.pixels) << c.deltaY;
}

// Offsets are in pixels, positive when the content is pushed down from the top and negative when
// it is pushed up from the bottom.
struct WheelCase
{
    const char* name;
    bool atBottom;
    bool verticalBar;
    std::vector<Wheel> wheels;
    float offset;
    bool flickHeld;
};

class BouncingViewportWheel : public ::testing::TestWithParam<WheelCase>
{
};

TEST_P (BouncingViewportWheel, LeavesTheExpectedOffset)
{
    const auto& c = GetParam();
    ViewportFixture f;
    if (! c.verticalBar)
        f.viewport.setScrollBarsShown (false, false, true, false);
    // 1000 - 300 = 700 is the last view position, so a downward wheel has nothing left to scroll.
    if (c.atBottom)
        f.viewport.setViewPosition (0, contentHeight - viewHeight);
    const int startY = f.viewport.getViewPositionY();

    // No messages are pumped between wheels, so the spring-back timer cannot fire and the offset
    // is exactly what the wheels added.
    for (const auto& w : c.wheels)
        sendWheel (f.viewport, w, f.clockMs);

    auto& attachment = f.viewport.getAttachment();
    EXPECT_NEAR (attachment.getOffsetY(), c.offset, 1.0e-4f);
    EXPECT_EQ (attachment.getOffsetX(), 0.0f);
    EXPECT_EQ (attachment.isHoldingFlick(), c.flickHeld);
    EXPECT_NEAR (f.holderTranslationY(), c.offset, 1.0e-4f);
    EXPECT_EQ (f.viewport.getViewPositionY(), startY) << "pushing at an end does not scroll";
}

// An ordinary wheel adds a tenth of its pixels to the offset, so one notch at an end is worth 1.6.
constexpr float notch = 1.0f / 14.0f; // 16 pixels

INSTANTIATE_TEST_SUITE_P (
    Sequences, BouncingViewportWheel,
    ::testing::Values (
        WheelCase { "NotchUpAtTheTopPushesDown", false, true, { { notch } }, 1.6f, false },
        WheelCase { "NotchDownAtTheBottomPushesUp", true, true, { { -notch } }, -1.6f, false },
        WheelCase { "TinyMoveAtTheTopCountsAPixel", false, true, { { 1.0e-5f } }, 0.1f, false },
        WheelCase { "TinyMoveAtTheBottomCountsAPixel", true, true, { { -1.0e-5f } }, -0.1f, false },
        WheelCase { "ZeroDeltaPushesNothing", false, true, { { 0.0f } }, 0.0f, false },
        WheelCase { "SameEventTimeTwiceCountsOnce", false, true, { { notch, false, false, 5 }, { notch, false, false, 5 } }, 1.6f, false },
        WheelCase { "NeverMoreThanFiftyDown", false, true, std::vector<Wheel> (40, Wheel { 1.0f }), 50.0f, false },
        WheelCase { "NeverMoreThanFiftyUp", true, true, std::vector<Wheel> (40, Wheel { -1.0f }), -50.0f, false },
        WheelCase { "SlowMomentumStepAddsNothing", false, true, { { 0.2f, true } }, 0.0f, false },
        WheelCase { "FastMomentumStepAddsAFiftiethAndHolds", false, true, { { 0.25f, true } }, 56.0f * 0.02f, true },
        WheelCase { "SlowingMomentumReleasesTheFlick", false, true, { { 0.25f, true }, { 0.2f, true } }, 56.0f * 0.02f, false },
        WheelCase { "WheelAfterAFlickAddsATenth", false, true, { { 0.25f, true }, { notch } }, 56.0f * 0.02f + 1.6f, false },
        WheelCase { "NoVerticalScrollbarNeverBounces", false, false, { { notch }, { 1.0f } }, 0.0f, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (BouncingViewport, ScrollingInTheMiddlePushesNothing)
{
    ViewportFixture f;
    // Position 400 is far from both 0 and 700, so a notch either way is used up by scrolling and
    // nothing is left to push with.
    f.viewport.setViewPosition (0, 400);
    sendWheel (f.viewport, { notch }, f.clockMs);
    sendWheel (f.viewport, { -notch }, f.clockMs);
    EXPECT_EQ (f.viewport.getAttachment().getOffsetY(), 0.0f);
    EXPECT_EQ (f.holderTranslationY(), 0.0f);
}

TEST (BouncingViewport, SpringsBackByFifteenPercentATickAndStopsBelowAPixel)
{
    ViewportFixture f;
    // Each full step adds 22.4, giving 22.4, 44.8 and then the limit of 50. The remaining wheels
    // show that the limit holds.
    for (int i = 0; i < 40; ++i)
        sendWheel (f.viewport, { 1.0f }, f.clockMs);
    auto& attachment = f.viewport.getAttachment();
    ASSERT_EQ (attachment.getOffsetY(), 50.0f);
    EXPECT_TRUE (attachment.isTimerRunning());
    EXPECT_EQ (attachment.getTimerInterval(), 16);

    // 50 x 0.85^24 is just above a pixel; the 25th tick lets it go.
    double expected = 50.0;
    for (int tick = 1; tick <= 24; ++tick)
    {
        // Calling the callback directly makes one loop pass exactly one tick, independent of real
        // time.
        attachment.timerCallback();
        expected *= 0.85;
        ASSERT_NEAR (attachment.getOffsetY(), expected, 1.0e-3) << "tick " << tick;
        ASSERT_NEAR (f.holderTranslationY(), expected, 1.0e-3) << "tick " << tick;
        ASSERT_TRUE (attachment.isTimerRunning());
    }
    // Confirms that the loop ended above the one-pixel limit (about 1.01), so the next tick, to
    // about 0.86, is the one that must snap to zero and stop the timer.
    ASSERT_GT (expected, 1.0);
    attachment.timerCallback();
    EXPECT_EQ (attachment.getOffsetY(), 0.0f);
    EXPECT_FALSE (attachment.isTimerRunning());
    EXPECT_TRUE (f.viewport.getChildComponent (0)->getTransform().isIdentity());
}

TEST (BouncingViewport, AFlickOrFingersOnTheTrackpadHoldTheOffset)
{
    struct Case
    {
        const char* name;
        Wheel wheel;
        bool fingersDown;
        bool held;
    };
    // A fast flick holds by itself. A smooth scroll holds only while fingers are down, and fingers
    // alone do not hold an ordinary wheel.
    for (const auto& c : { Case { "fast flick", { 0.25f, true }, false, true },
                           Case { "smooth scroll, fingers down", { notch, false, true }, true, true },
                           Case { "smooth scroll, fingers up", { notch, false, true }, false, false },
                           Case { "wheel with fingers down", { notch, false, false }, true, false } })
    {
        // A new fixture for each case starts from a zero offset and, when it goes, clears the flag
        // set on the next line.
        ViewportFixture f;
        BouncingViewportAttachment::setTrackpadScrolling (c.fingersDown);
        sendWheel (f.viewport, c.wheel, f.clockMs);
        auto& attachment = f.viewport.getAttachment();
        const float before = attachment.getOffsetY();
        ASSERT_GT (before, 0.0f) << c.name;
        attachment.timerCallback();
        if (c.held)
            EXPECT_EQ (attachment.getOffsetY(), before) << c.name;
        else
            EXPECT_NEAR (attachment.getOffsetY(), before * 0.85f, 1.0e-4f) << c.name;
    }
}

TEST (BouncingViewport, TheRealTimerSettlesTheOffset)
{
    ViewportFixture f;
    sendWheel (f.viewport, { notch }, f.clockMs);
    auto& attachment = f.viewport.getAttachment();
    ASSERT_TRUE (attachment.isTimerRunning());
    // From 1.6 the ticks give 1.36, 1.156 and then 0.98, which is below a pixel, so the timer
    // stops itself on the third.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! attachment.isTimerRunning(); }));
    EXPECT_EQ (attachment.getOffsetY(), 0.0f);
    EXPECT_TRUE (f.viewport.getChildComponent (0)->getTransform().isIdentity());
}

// A drag scrolls a viewport that scrolls on any drag (the check that the drag arrives); it never
// scrolls this one.
TEST (BouncingViewport, DraggingInsideDoesNotScroll)
{
    auto dragUp = [] (juce::Viewport& viewport) {
        juce::Component content;
        content.setSize (200, contentHeight);
        viewport.setViewedComponent (&content, false);
        viewport.setBounds (0, 0, 220, viewHeight);
        // Mouse events are fed in through the native peer, which exists only once the component is
        // on the desktop.
        viewport.addToDesktop (0);
        viewport.setVisible (true);
        qor::test::pumpMessagesUntil ([&] { return viewport.isShowing(); });
        auto* peer = viewport.getPeer();
        const auto start = juce::Time::currentTimeMillis();
        auto send = [&] (float y, juce::ModifierKeys mods, juce::int64 step) {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 100.0f, y }, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    start + step);
        };
        const auto down = juce::ModifierKeys::leftButtonModifier;
        send (250.0f, down, 0);
        // Ten moves of 20 pixels take the pointer from 250 up to 50, with times 10 ms apart.
        for (int i = 1; i <= 10; ++i)
            send (250.0f - 20.0f * (float) i, down, 10 * i);
        // Empty modifiers mean that no button is down any more, which ends the drag.
        send (50.0f, {}, 120);
        const int position = viewport.getViewPositionY();
        // The content is local to this lambda while the viewport belongs to the caller, so it is
        // detached before it goes out of scope. The position is read first, while the content is
        // still attached.
        viewport.setViewedComponent (nullptr, false);
        viewport.removeFromDesktop();
        return position;
    };

    juce::Viewport stock;
    // The mode has to include mouse drags, since the events sent are from a mouse.
    stock.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    EXPECT_GT (dragUp (stock), 0);
    BouncingViewport bouncing;
    EXPECT_EQ (dragUp (bouncing), 0);
}
} // namespace
