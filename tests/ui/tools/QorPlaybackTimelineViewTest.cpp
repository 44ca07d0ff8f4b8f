// The backing-track timeline's view: what it paints, checked at computed pixels of an image, and
// what the mouse does to it, with events sent to the inner component's handlers at positions taken
// from the live layout. The track plays only as far as the transport's playing flag goes: the
// flag comes from the real player's notifications, and the timeline's timer is stopped so that no
// tick moves the playhead behind a test's back.
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/ui/tools/PlaybackTimelineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace qor
{
namespace
{
using Timeline = QorPlaybackTimeline;

/** Each channel within tolerance; the image stores colours premultiplied, so blends are off by one
    now and then. */
::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
}

/** Runs the mouse-handling timers that are due by then: a call made later than every repeat
    already scheduled has run once it is seen. */
void runTimersScheduledWithin (int milliseconds)
{
    bool seen = false;
    juce::Timer::callAfterDelay (milliseconds, [&seen] { seen = true; });
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seen; }));
}

struct TimeRecorder : QorTimelineListener
{
    void timelineTimeChanged (double seconds) override { times.push_back (seconds); }
    std::vector<double> times;
};

class TimelineViewTest : public test::PlaybackTimelineFixture
{
protected:
    void TearDown() override
    {
        timeline.reset();
        if (player()->isStarted())
        {
            player()->stop();
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! transport->isAudioPlaybackStarted(); }));
        }
        PlaybackTimelineFixture::TearDown();
    }

    /** Ten seconds of silence, then ten of a sine at amplitude 0.5 (or silence only). */
    void loadHalfSilentTrack (bool loudHalf = true)
    {
        const int half = (int) (5.0 * trackRate);
        juce::AudioBuffer<float> audio (1, 2 * half);
        audio.clear();
        if (loudHalf)
            for (int i = half; i < 2 * half; ++i)
                audio.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / trackRate));
        loadAudio (audio);
        waitForWaveform();
    }

    /** A timeline of the usual size showing the whole 10-second track: 60 px/s. */
    void makeWholeTrackTimeline()
    {
        timeline = makeTimeline();
        timeline->setZoom (1, false);
        ASSERT_DOUBLE_EQ (timeline->getPixelsPerSecond(), timelineWidth / 10.0);
        ASSERT_EQ (timeline->getViewStart(), 0.0);
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, timelineWidth, timelineHeight, true);
        juce::Graphics g (image);
        timeline->timelinePaint (g);
        return image;
    }

    Timeline::QorTimelineComp& comp() { return timeline->getTimelineComp(); }
    float stripY() const { return timeline->getLoopStripArea().getCentreY(); }
    float waveY() const { return timeline->getWaveformArea().getY() + 4.0f; }
    float rulerY() const { return timeline->getRulerArea().getCentreY(); }
    int waveRow() const { return (int) std::ceil (timeline->getWaveformArea().getY()) + 3; }

    void press (float x, float y) { test::sendMouseDown (comp(), { x, y }); }
    void drag (float x, float y) { test::sendMouseDrag (comp(), downAt, { x, y }); }
    void release (float x, float y) { test::sendMouseUp (comp(), downAt, { x, y }); }
    void pressAt (float x, float y)
    {
        downAt = { x, y };
        press (x, y);
    }

    /** Starts the track and stops the timeline's timer: the transport says it plays, the
        position stays where the test puts it. */
    void playWithoutTicks()
    {
        startPlaying (*timeline);
        timeline->stopTimer();
    }

    void wheel (float deltaX, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        comp().mouseWheelMove (test::makeMouseEvent (comp(), { 300.0f, waveY() }, mods, { 300.0f, waveY() }), details);
    }

    std::unique_ptr<Timeline> timeline;
    juce::Point<float> downAt;
};

//==============================================================================
TEST_F (TimelineViewTest, BandsAndColoursFollowTheLookAndFeel)
{
    loadHalfSilentTrack (false);
    makeWholeTrackTimeline();
    timeline->setZoom (30, false); // the scroll bar shows
    timeline->movePlayhead (0.0);
    ASSERT_TRUE (timeline->getScrollBar().isVisible());

    for (const auto kind : { test::LookAndFeelKind::Standard, test::LookAndFeelKind::Dark })
    {
        SCOPED_TRACE (test::nameOf (kind));
        auto& look = makeDefault (kind);
        timeline->sendLookAndFeelChange();

        const auto u = (float) look.unitHeight;
        EXPECT_EQ (timeline->getLoopStripArea(), juce::Rectangle<float> (0.0f, 0.0f, timelineWidth, u));
        EXPECT_FLOAT_EQ (timeline->getRulerArea().getHeight(), 1.2f * u);
        EXPECT_FLOAT_EQ (timeline->getRulerArea().getBottom(), (float) timeline->getScrollBar().getY());
        EXPECT_FLOAT_EQ (timeline->getWaveformArea().getY(), u);
        EXPECT_FLOAT_EQ (timeline->getWaveformArea().getBottom(), timeline->getRulerArea().getY());

        const auto listBackground = look.findColour (juce::ListBox::backgroundColourId, nullptr);
        const auto tint = listBackground.interpolatedWith (look.textColour, 0.03f);
        EXPECT_EQ (timeline->getWaveformBackground(), listBackground);
        EXPECT_EQ (timeline->getBackgroundTint(), tint);
        EXPECT_EQ (timeline->getWaveformColour(), juce::Colour (0xff40a0a0));

        const auto image = paint();
        EXPECT_TRUE (coloursNear (image.getPixelAt (300, 4), tint)) << "the loop strip";
        EXPECT_TRUE (coloursNear (image.getPixelAt (300, waveRow()), listBackground)) << "the waveform area";
        const auto rowY = timeline->getScrollBar().getY() + 2;
        EXPECT_TRUE (coloursNear (image.getPixelAt (2, rowY), look.panelColour)) << "the control row";
        EXPECT_NE (image.getPixelAt (timeline->getScrollBar().getX(), rowY), look.panelColour)
            << "the separator before the scroll bar";
        EXPECT_EQ (image.getPixelAt (timeline->getScrollBar().getX() + 3, rowY), look.panelColour);
    }
}

TEST_F (TimelineViewTest, TheWaveformIsDrawnFromTheColumnsInView)
{
    loadHalfSilentTrack();
    makeWholeTrackTimeline();
    timeline->movePlayhead (0.0);
    const auto area = timeline->getWaveformArea();
    const auto top = (float) juce::roundToInt (area.getY());
    const auto height = (float) juce::roundToInt (area.getHeight());
    const auto centre = top + 0.5f * height;
    const auto scale = 0.45f * height;
    const auto background = timeline->getWaveformBackground();
    const auto waveform = timeline->getWaveformColour();
    ASSERT_GT (scale, 20.0f);

    /** A column of the sine: solid well inside its peaks, nothing beyond them. */
    const auto expectLoudColumn = [&] (const juce::Image& image, int x) {
        SCOPED_TRACE ("loud column at " + juce::String (x));
        for (const auto fraction : { -0.4f, -0.2f, 0.0f, 0.2f, 0.4f })
            EXPECT_EQ (image.getPixelAt (x, (int) (centre + fraction * scale)), waveform);
        for (const auto fraction : { -0.62f, 0.62f })
            EXPECT_EQ (image.getPixelAt (x, (int) (centre + fraction * scale)), background);
    };
    /** A silent column: a hairline at the centre, nothing three pixels away. */
    const auto expectHairline = [&] (const juce::Image& image, int x) {
        SCOPED_TRACE ("silent column at " + juce::String (x));
        bool marked = false;
        for (int y = (int) centre - 1; y <= (int) centre + 1; ++y)
            marked = marked || image.getPixelAt (x, y) != background;
        EXPECT_TRUE (marked);
        EXPECT_EQ (image.getPixelAt (x, (int) centre - 3), background);
        EXPECT_EQ (image.getPixelAt (x, (int) centre + 3), background);
    };

    // The whole track: silence left of the middle, the sine right of it.
    auto image = paint();
    expectHairline (image, 150);
    expectLoudColumn (image, 450);

    // Zoomed in from 4 s: the columns start at the view's first one, so the sine begins 1 s in.
    timeline->setZoom (30, false);
    const auto pps = timeline->getPixelsPerSecond();
    timeline->setVisibleRange (4.0, 4.0 + timelineWidth / pps);
    ASSERT_EQ (timeline->getViewStart(), 4.0);
    image = paint();
    expectHairline (image, (int) pps - 15);
    expectLoudColumn (image, (int) pps + 15);
    expectLoudColumn (image, timelineWidth - 5);
}

TEST_F (TimelineViewTest, WithoutATrackOrAPainterNothingIsDrawnInTheWaveformArea)
{
    const auto expectEmptyWaveformArea = [this] {
        const auto image = paint();
        const auto area = timeline->getWaveformArea();
        for (const auto x : { 20, 300, 595 })
            for (const auto y : { area.getY() + 3.0f, area.getCentreY(), area.getBottom() - 3.0f })
                EXPECT_EQ (image.getPixelAt (x, (int) y), timeline->getWaveformBackground()) << x << ", " << y;
    };

    // A player without a track: its overview has no columns.
    timeline = makeTimeline();
    if (auto* painter = timeline->getWaveformPainter())
    {
        EXPECT_EQ (painter->getColumnCount(), 0);
    }
    expectEmptyWaveformArea();

    // No player at all: no painter.
    timeline = std::make_unique<Timeline> (nullptr);
    timeline->setSize (timelineWidth, timelineHeight);
    EXPECT_EQ (timeline->getWaveformPainter(), nullptr);
    expectEmptyWaveformArea();
}

//==============================================================================
TEST (TimelineRulerLabels, MinutesWithoutLeadingZerosAndTwoDigitSeconds)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "0:00" }, { 5, "0:05" }, { 59, "0:59" }, { 90, "1:30" }, { 727, "12:07" }, { 6000, "100:00" }, { -5, "-0:05" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (Timeline::formatRulerLabel (seconds), text) << seconds;
}

TEST_F (TimelineViewTest, RulerTicksSwitchToSecondsBelowTheLabelWidth)
{
    loadTrack (30.0);
    timeline = makeTimeline();
    const auto labelWidth = timeline->getTimeLabelWidth();
    ASSERT_GT (labelWidth, 20);
    const auto ruler = timeline->getRulerArea();
    const auto tickRow = (int) std::ceil (ruler.getY()) + 2;          // within every tick
    const auto halfTickRow = (int) std::ceil (ruler.getY() + ruler.getHeight() / 3.5f) + 1; // below the short ticks
    const auto lineRow = (int) ruler.getBottom() - 2;                  // only label lines reach down here

    struct Case
    {
        const char* name;
        double pixelsPerSecond;
        double tickSpacing;
        int ticksPerLabel;
    };
    const auto evenAtLeast = [] (int v) { return (double) (20 * ((v + 19) / 20)); };
    const Case cases[] = {
        { "one label a second", evenAtLeast (labelWidth), evenAtLeast (labelWidth) / 10.0, 10 },
        { "one label a second, zoomed in", 240.0, 24.0, 10 },
        { "just below the label width", (double) (labelWidth - 1 - (labelWidth - 1) % 2), (double) (labelWidth - 1 - (labelWidth - 1) % 2), 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        timeline->setPixelsPerSecond (c.pixelsPerSecond);
        ASSERT_DOUBLE_EQ (timeline->getPixelsPerSecond(), c.pixelsPerSecond);
        // Half a second in: the ticks start half a second (or five seconds) left of the edge.
        timeline->setVisibleRange (0.5, 0.5 + timelineWidth / c.pixelsPerSecond);
        const auto image = paint();
        const auto panel = lf->panelColour;
        const auto origin = -0.5 * c.pixelsPerSecond;
        for (int k = 1;; ++k)
        {
            const auto x = (int) std::lround (origin + k * c.tickSpacing - 1.0);
            if (x + 1 >= timelineWidth) // ticks stop at the right edge
                break;
            if (x < 0)
                continue;
            SCOPED_TRACE ("tick " + juce::String (k) + " at " + juce::String (x));
            EXPECT_NE (image.getPixelAt (x, tickRow), panel);
            const auto between = (int) std::lround (origin + (k - 0.5) * c.tickSpacing - 1.0);
            if (between >= 0)
            {
                EXPECT_EQ (image.getPixelAt (between, tickRow), panel);
            }
            const auto place = k % c.ticksPerLabel;
            if (place == 0)
                EXPECT_NE (image.getPixelAt (x, lineRow), panel) << "a label line spans the ruler";
            else if (c.tickSpacing >= 20.0 && place >= 2) // clear of the label's text
            {
                // The fifth tick reaches half way down, the others a third and a half of it.
                EXPECT_EQ (image.getPixelAt (x, halfTickRow) != panel, place == 5);
                EXPECT_EQ (image.getPixelAt (x, lineRow), panel);
            }
        }
    }

    // Labels sit right of their lines: at one label every ten seconds the ticks between carry none.
    const auto pps = (double) (labelWidth - 1 - (labelWidth - 1) % 2);
    timeline->setPixelsPerSecond (pps);
    timeline->setVisibleRange (0.0, timelineWidth / pps);
    const auto image = paint();
    const auto inkRightOf = [&] (int x) {
        int ink = 0;
        for (int px = x + 4; px < juce::jmin (timelineWidth, x + 24); ++px)
            for (int y = (int) ruler.getCentreY(); y < lineRow; ++y)
                ink += image.getPixelAt (px, y) != lf->panelColour ? 1 : 0;
        return ink;
    };
    EXPECT_GT (inkRightOf (0), 0) << "0:00";
    EXPECT_EQ (inkRightOf ((int) (5 * pps)), 0);
    if (10 * pps + 30 < timelineWidth)
    {
        EXPECT_GT (inkRightOf ((int) (10 * pps)), 0) << "0:10";
    }
}

//==============================================================================
TEST_F (TimelineViewTest, LoopMarkersShowOnlyWhileLooping)
{
    loadHalfSilentTrack (false);
    makeWholeTrackTimeline();
    timeline->movePlayhead (8.0);
    timeline->setLoopEnd (4.0);
    timeline->setLoopStart (2.0);
    const auto tint = timeline->getBackgroundTint();
    const auto background = timeline->getWaveformBackground();
    const juce::Colour markerColour (0xffb99232), dragColour (0x80b99232);
    const int xs = 119, xe = 239; // round(60 x time) - 1
    const float s = timeline->getLoopStripArea().getHeight() + 2.0f;

    auto image = paint();
    EXPECT_EQ (image.getPixelAt (xs + 2, 2), tint);
    EXPECT_EQ (image.getPixelAt (xe - 2, 2), tint);
    EXPECT_EQ (image.getPixelAt (xs, waveRow()), background);

    timeline->setLooping (true);
    image = paint();
    const auto strip = timeline->getLoopStripArea();
    EXPECT_EQ (timeline->getLoopStartHandle(), juce::Rectangle<float> (xs - 4.0f, strip.getY(), s + 8.0f, strip.getHeight()));
    EXPECT_EQ (timeline->getLoopEndHandle(), juce::Rectangle<float> (xe - s - 2.0f, strip.getY(), s + 8.0f, strip.getHeight()));
    // The start flag points right, the end flag left.
    EXPECT_EQ (image.getPixelAt (xs + 2, 2), markerColour);
    EXPECT_EQ (image.getPixelAt (xs - 3, 2), tint);
    EXPECT_EQ (image.getPixelAt (xe - 2, 2), markerColour);
    EXPECT_EQ (image.getPixelAt (xe + 4, 2), tint);
    // A 2-pixel line down to the control row.
    for (const auto y : { waveRow(), (int) timeline->getRulerArea().getCentreY() })
    {
        EXPECT_EQ (image.getPixelAt (xs, y), markerColour) << y;
        EXPECT_EQ (image.getPixelAt (xs + 1, y), markerColour) << y;
        EXPECT_NE (image.getPixelAt (xs + 3, y), markerColour) << y;
    }
    EXPECT_EQ (image.getPixelAt (xe + 1, waveRow()), markerColour);

    // Dragged: a downward triangle in the drag colour, centred on the mouse.
    pressAt (xs + 2.0f, stripY());
    ASSERT_TRUE (timeline->isDraggingLoopStart());
    drag (300.0f, stripY());
    image = paint();
    EXPECT_TRUE (coloursNear (image.getPixelAt (299, 2), tint.overlaidWith (dragColour)));
    EXPECT_TRUE (coloursNear (image.getPixelAt (292, 2), tint.overlaidWith (dragColour))) << "wider than the flag";
    EXPECT_EQ (image.getPixelAt (xs + 2, 2), tint) << "the marker left its place";
    EXPECT_EQ (image.getPixelAt (xe - 2, 2), markerColour);
    release (300.0f, stripY());
}

TEST_F (TimelineViewTest, PlayheadAndSelection)
{
    loadHalfSilentTrack (false);
    makeWholeTrackTimeline();
    timeline->movePlayhead (5.0);
    const auto red = juce::Colour (0xffd40000);
    const auto background = timeline->getWaveformBackground();
    const auto tint = timeline->getBackgroundTint();
    const auto area = timeline->getWaveformArea();

    auto image = paint();
    const int px = 300;
    for (const auto y : { 2, (int) area.getCentreY(), (int) timeline->getRulerArea().getCentreY() })
    {
        EXPECT_EQ (image.getPixelAt (px - 1, y), red) << y;
        EXPECT_EQ (image.getPixelAt (px, y), red) << y;
        EXPECT_NE (image.getPixelAt (px + 2, y), red) << y;
    }
    EXPECT_EQ (image.getPixelAt (px, timeline->getScrollBar().getY() + 2), lf->panelColour) << "not into the control row";

    const auto w = (float) juce::roundToInt (1.25 * lf->unitWidth);
    EXPECT_EQ (timeline->getPlayheadHandle(), juce::Rectangle<float> (px - 1 - w / 2, area.getY(), w, area.getHeight()));
    // The handles: a triangle down from the waveform's top, one up from its bottom.
    EXPECT_EQ (image.getPixelAt (px - 4, (int) area.getY() + 1), red);
    EXPECT_EQ (image.getPixelAt (px + 4, (int) area.getY() + 1), red);
    EXPECT_EQ (image.getPixelAt (px + 4, (int) area.getBottom() - 2), red);
    EXPECT_EQ (image.getPixelAt (px + 4, (int) area.getCentreY() - 5), background);

    // Out of view it is not drawn, and its handle stays where the last paint left it.
    const auto handle = timeline->getPlayheadHandle();
    timeline->setZoom (100, false);
    timeline->setVisibleRange (7.0, 7.0 + timelineWidth / timeline->getPixelsPerSecond());
    image = paint();
    for (int x = 0; x < timelineWidth; x += 1)
        ASSERT_NE (image.getPixelAt (x, 2), red) << x;
    EXPECT_EQ (timeline->getPlayheadHandle(), handle);

    // A selection is filled over the waveform area's height only.
    timeline->setZoom (1, false);
    timeline->setSelection (1.0, 2.0);
    image = paint();
    const auto selected = background.overlaidWith (lf->accentColour.withAlpha ((juce::uint8) 0x80));
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, waveRow()), selected));
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, (int) area.getBottom() - 2), selected));
    EXPECT_EQ (image.getPixelAt (130, waveRow()), background);
    EXPECT_EQ (image.getPixelAt (100, 2), tint);
    EXPECT_EQ (image.getPixelAt (100, (int) timeline->getRulerArea().getBottom() - 3), lf->panelColour);

    // A dragged playhead follows the mouse in its drag colour; its place moves on release.
    timeline->setSelection (0.0, 0.0);
    paint();
    pressAt (301.0f, waveY());
    ASSERT_TRUE (timeline->isDraggingPlayhead());
    drag (420.0f, waveY());
    image = paint();
    EXPECT_TRUE (coloursNear (image.getPixelAt (419, 2), tint.overlaidWith (juce::Colour (0x80ff0000))));
    EXPECT_EQ (image.getPixelAt (px, 2), tint);
    EXPECT_EQ (timeline->getPlayheadPos(), 5.0);
    release (420.0f, waveY());
    EXPECT_DOUBLE_EQ (timeline->getPlayheadPos(), 7.0);
}

//==============================================================================
TEST_F (TimelineViewTest, TheShownTimeIsAnnouncedWhenItsTenthChanges)
{
    loadHalfSilentTrack (false);
    makeWholeTrackTimeline();
    TimeRecorder recorder;
    timeline->addTimelineListener (&recorder);
    const auto announced = [&] {
        test::deliverPostedTimelineCalls();
        auto times = recorder.times;
        recorder.times.clear();
        return times;
    };

    struct Step
    {
        double playhead;
        bool announced;
    };
    const Step steps[] = { { 5.0, true }, { 5.0, false }, { 5.04, false }, { 5.16, true }, { 5.12, false }, { 4.93, true } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.playhead);
        timeline->movePlayhead (step.playhead);
        paint();
        const auto times = announced();
        if (step.announced)
            EXPECT_EQ (times, std::vector<double> { step.playhead });
        else
            EXPECT_TRUE (times.empty());
    }

    // A selection being dragged shows its moving edge, a loop marker being dragged its time.
    pressAt (120.0f, waveY());
    drag (200.0f, waveY());
    drag (300.0f, waveY());
    paint();
    EXPECT_EQ (announced(), std::vector<double> { 5.0 });
    drag (60.0f, waveY());
    paint();
    EXPECT_EQ (announced(), std::vector<double> { 1.0 });
    release (60.0f, waveY());

    timeline->setLooping (true);
    paint();
    announced();
    pressAt (timeline->getLoopEndHandle().getCentreX(), stripY());
    ASSERT_TRUE (timeline->isDraggingLoopEnd());
    drag (210.0f, stripY());
    paint();
    EXPECT_EQ (announced(), std::vector<double> { 3.5 });
    release (210.0f, stripY());

    // A call still posted when the timeline goes does nothing.
    timeline->movePlayhead (8.0);
    paint();
    timeline.reset();
    EXPECT_TRUE (announced().empty());
}

//==============================================================================
enum class Place
{
    Waveform,
    Ruler,
    LoopStrip
};

enum class DragKind
{
    None,
    Playhead,
    LoopStart,
    LoopEnd,
    Selection
};

struct MouseCase
{
    const char* name;
    bool playing, looping;
    Place place;
    float pressX;
    std::vector<float> dragXs;
    float releaseX;
    DragKind drag;
    double playhead, loopStart, loopEnd, selectionStart, selectionEnd;
};

TEST_F (TimelineViewTest, PressDragAndReleaseOverPlaceStateAndLoop)
{
    loadTrack (10.0);
    // 60 px/s: the playhead at 5 s is at x = 300 (handle about 290 to 310 across the waveform
    // area); the loop 2 s to 4 s puts the start marker at 119 (handle 115 to 141) and the end marker
    // at 239 (handle 219 to 245). A pending selection 0.5 s to 1 s is there before every press.
    const auto at = [] (double x) { return x / 60.0; };
    const std::vector<MouseCase> cases = {
        { "playhead handle, stopped", false, false, Place::Waveform, 302, { 360, 420 }, 420, DragKind::Playhead, 7.0, 2, 4, 0.5, 1 },
        { "playhead handle, stopped, looping", false, true, Place::Waveform, 302, { 420 }, 420, DragKind::Playhead, 7.0, 2, 4, 0.5, 1 },
        { "playhead dragged past the right edge", false, false, Place::Waveform, 302, { 700 }, 700, DragKind::Playhead, 10.0, 2, 4, 0.5, 1 },
        { "playhead handle while playing is a click", true, false, Place::Waveform, 302, {}, 302, DragKind::None, at (302), 2, 4, 0, 0 },
        { "no selection while playing", true, false, Place::Waveform, 302, { 360, 420 }, 420, DragKind::None, at (302), 2, 4, 0, 0 },
        { "outside the loop while playing it", true, true, Place::Waveform, 302, {}, 302, DragKind::None, 5.0, 2, 4, 0, 0 },
        { "inside the loop while playing it", true, true, Place::Waveform, 180, {}, 180, DragKind::None, 3.0, 2, 4, 0, 0 },
        { "loop start dragged past the end", false, true, Place::LoopStrip, 121, { 200, 330 }, 330, DragKind::LoopStart, 5.0, 4, 5.5, 0, 0 },
        { "loop end dragged below the start", false, true, Place::LoopStrip, 237, { 120 }, 60, DragKind::LoopEnd, 5.0, 1, 2, 0, 0 },
        { "loop end while playing", true, true, Place::LoopStrip, 237, { 250 }, 270, DragKind::LoopEnd, 5.0, 2, 4.5, 0, 0 },
        { "a marker's place while not looping", false, false, Place::LoopStrip, 121, {}, 121, DragKind::None, at (121), 2, 4, 0, 0 },
        { "four pixels is a click", false, false, Place::Waveform, 120, { 124 }, 124, DragKind::None, 2.0, 2, 4, 0, 0 },
        { "five pixels select", false, false, Place::Waveform, 120, { 125 }, 125, DragKind::Selection, 2.0, 2, 4, 2.0, at (125) },
        { "a selection while looping is the loop", false, true, Place::Waveform, 360, { 330, 300 }, 300, DragKind::Selection, 6.0, 5, 6, 5, 6 },
        { "a selection from the ruler", false, false, Place::Ruler, 60, { 240 }, 240, DragKind::Selection, 1.0, 2, 4, 1, 4 },
        { "a selection clamped to the view", false, false, Place::Waveform, 120, { 100, -50 }, -50, DragKind::Selection, 2.0, 2, 4, 0, 2 },
        { "no selection from the loop strip", false, false, Place::LoopStrip, 330, { 420 }, 420, DragKind::None, 5.5, 2, 4, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeWholeTrackTimeline();
        if (c.playing)
            playWithoutTicks();
        timeline->movePlayhead (5.0);
        timeline->setLoopEnd (4.0);
        timeline->setLoopStart (2.0);
        timeline->setLooping (c.looping);
        timeline->setSelection (0.5, 1.0);
        paint();

        const auto y = c.place == Place::Waveform ? waveY() : c.place == Place::Ruler ? rulerY() : stripY();
        pressAt (c.pressX, y);
        EXPECT_EQ (timeline->isDraggingPlayhead(), c.drag == DragKind::Playhead);
        EXPECT_EQ (timeline->isDraggingLoopStart(), c.drag == DragKind::LoopStart);
        EXPECT_EQ (timeline->isDraggingLoopEnd(), c.drag == DragKind::LoopEnd);
        for (const auto x : c.dragXs)
            drag (x, y);
        EXPECT_EQ (timeline->isSelecting(), c.drag == DragKind::Selection);
        if (c.drag == DragKind::Playhead)
        {
            EXPECT_EQ (timeline->getPlayheadPos(), 5.0) << "the playhead moves on release";
        }
        release (c.releaseX, y);

        EXPECT_FALSE (timeline->isDraggingPlayhead() || timeline->isDraggingLoopStart() || timeline->isDraggingLoopEnd()
                      || timeline->isSelecting());
        EXPECT_NEAR (timeline->getPlayheadPos(), c.playhead, 1.0e-9);
        EXPECT_NEAR (playerSeconds(), c.playhead, 1.0 / trackRate);
        EXPECT_NEAR (timeline->getLoopStart(), c.loopStart, 1.0e-9);
        EXPECT_NEAR (timeline->getLoopEnd(), c.loopEnd, 1.0e-9);
        EXPECT_NEAR (timeline->getSelectionStart(), c.selectionStart, 1.0e-9);
        EXPECT_NEAR (timeline->getSelectionEnd(), c.selectionEnd, 1.0e-9);
        EXPECT_EQ (timeline->getViewStart(), 0.0);

        timeline.reset();
        if (c.playing)
        {
            player()->stop();
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! transport->isAudioPlaybackStarted(); }));
        }
    }
}

TEST_F (TimelineViewTest, CursorShowsWhatCanBeDragged)
{
    loadTrack (10.0);
    makeWholeTrackTimeline();
    timeline->movePlayhead (5.0);
    timeline->setLoopEnd (4.0);
    timeline->setLoopStart (2.0);
    timeline->setLooping (true);
    paint(); // the handles
    const juce::Point<float> onPlayhead (302.0f, waveY()), onStart (121.0f, stripY()), onEnd (237.0f, stripY()),
        elsewhere (450.0f, waveY());
    using Cursor = juce::MouseCursor;

    EXPECT_EQ (timeline->getCursorTypeAt (onPlayhead), Cursor::LeftRightResizeCursor);
    EXPECT_EQ (timeline->getCursorTypeAt (onStart), Cursor::LeftRightResizeCursor);
    EXPECT_EQ (timeline->getCursorTypeAt (onEnd), Cursor::LeftRightResizeCursor);
    EXPECT_EQ (timeline->getCursorTypeAt (elsewhere), Cursor::NormalCursor);

    timeline->setLooping (false);
    EXPECT_EQ (timeline->getCursorTypeAt (onStart), Cursor::NormalCursor) << "markers only while looping";
    EXPECT_EQ (timeline->getCursorTypeAt (onPlayhead), Cursor::LeftRightResizeCursor);

    pressAt (onPlayhead.x, onPlayhead.y);
    for (const auto& place : { onPlayhead, elsewhere })
        EXPECT_EQ (timeline->getCursorTypeAt (place), Cursor::DraggingHandCursor);
    EXPECT_TRUE (comp().getMouseCursor() == Cursor (Cursor::DraggingHandCursor));
    release (onPlayhead.x, onPlayhead.y);
    EXPECT_EQ (timeline->getCursorTypeAt (elsewhere), Cursor::NormalCursor);

    playWithoutTicks();
    paint();
    EXPECT_EQ (timeline->getCursorTypeAt (timeline->getPlayheadHandle().getCentre()), Cursor::NormalCursor)
        << "the playhead is not dragged while the track plays";
}

//==============================================================================
TEST_F (TimelineViewTest, DragsScrollAtTheEdgesAndRepeatUntilRelease)
{
    loadTrack (10.0);
    timeline = makeTimeline();
    timeline->setZoom (30, false);
    const auto pps = timeline->getPixelsPerSecond();
    const auto width = timeline->getViewEnd() - timeline->getViewStart();
    const auto zone = timeline->getEdgeZone();
    ASSERT_EQ (zone, 75);
    const auto laterThanARepeat = Timeline::dragScrollRepeatMs + 100;
    const auto showFrom = [&] (double start) {
        timeline->setVisibleRange (start, start + width);
        ASSERT_NEAR (timeline->getViewStart(), start, 1.0e-9);
    };

    // At the start of the track the left zone neither scrolls nor schedules a repeat: a view
    // moved away meanwhile stays where it was put.
    showFrom (0.0);
    pressAt (300.0f, waveY());
    drag (200.0f, waveY()); // the selection begins
    drag (20.0f, waveY());
    ASSERT_TRUE (timeline->isSelecting());
    EXPECT_EQ (timeline->getViewStart(), 0.0);
    showFrom (3.0);
    runTimersScheduledWithin (laterThanARepeat);
    EXPECT_NEAR (timeline->getViewStart(), 3.0, 1.0e-9);
    release (20.0f, waveY());

    // Likewise at the end of the track on the right.
    showFrom (10.0 - width);
    pressAt (300.0f, waveY());
    drag (400.0f, waveY());
    drag (590.0f, waveY());
    EXPECT_NEAR (timeline->getViewEnd(), 10.0, 1.0e-9);
    showFrom (2.0);
    runTimersScheduledWithin (laterThanARepeat);
    EXPECT_NEAR (timeline->getViewStart(), 2.0, 1.0e-9);
    release (590.0f, waveY());

    // In the left zone the view moves (zone - depth) pixels at once and again every repeat; the
    // selection follows the mouse; the release ends the repeats.
    showFrom (3.0);
    const auto leftStep = (zone - 25) / pps;
    pressAt (300.0f, waveY());
    drag (200.0f, waveY());
    drag (25.0f, waveY());
    // The selection takes the mouse's time before the view moves under it.
    EXPECT_NEAR (timeline->getViewStart(), 3.0 - leftStep, 1.0e-9);
    EXPECT_NEAR (timeline->getSelectionStart(), 3.0 + 25.0 / pps, 1.0e-9);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return timeline->getViewStart() < 3.0 - 1.5 * leftStep; }));
    EXPECT_NEAR (timeline->getViewStart(), 3.0 - 2 * leftStep, 1.0e-9);
    EXPECT_NEAR (timeline->getSelectionStart(), 3.0 - leftStep + 25.0 / pps, 1.0e-9);
    release (25.0f, waveY());
    const auto released = timeline->getViewStart();
    runTimersScheduledWithin (laterThanARepeat);
    EXPECT_EQ (timeline->getViewStart(), released);

    // Several drag events in the zone each scroll, but only one repeat runs at a time.
    showFrom (3.0);
    pressAt (300.0f, waveY());
    drag (200.0f, waveY());
    for (int i = 0; i < 3; ++i)
        drag (25.0f, waveY());
    EXPECT_NEAR (timeline->getViewStart(), 3.0 - 3 * leftStep, 1.0e-9);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return timeline->getViewStart() < 3.0 - 3.5 * leftStep; }));
    release (25.0f, waveY());
    EXPECT_NEAR (timeline->getViewStart(), 3.0 - 4 * leftStep, 1.0e-9);

    // Never past the start: the move is at most the view's start.
    showFrom (0.1);
    pressAt (300.0f, waveY());
    drag (200.0f, waveY());
    drag (0.0f, waveY());
    EXPECT_EQ (timeline->getViewStart(), 0.0);
    release (0.0f, waveY());

    // The right zone, dragging the playhead: (zone - distance from the right edge) pixels.
    showFrom (2.0);
    timeline->movePlayhead (3.0);
    paint();
    pressAt ((float) ((3.0 - 2.0) * pps), waveY());
    ASSERT_TRUE (timeline->isDraggingPlayhead());
    drag (590.0f, waveY());
    EXPECT_NEAR (timeline->getViewStart(), 2.0 + (zone - 10) / pps, 1.0e-9);
    release (590.0f, waveY());
    EXPECT_NEAR (timeline->getPlayheadPos(), timeline->getViewStart() + 590.0 / pps, 1.0e-9);
    EXPECT_NEAR (playerSeconds(), timeline->getPlayheadPos(), 1.0 / trackRate);

    // A repeat still scheduled when the timeline goes does nothing.
    runTimersScheduledWithin (laterThanARepeat);
    showFrom (3.0);
    pressAt (300.0f, waveY());
    drag (200.0f, waveY());
    drag (25.0f, waveY());
    ASSERT_LT (timeline->getViewStart(), 3.0);
    timeline.reset();
    runTimersScheduledWithin (laterThanARepeat);
}

TEST_F (TimelineViewTest, WheelScrollsTheViewAndZoomsWithTheCommandKey)
{
    loadTrack (10.0);
    timeline = makeTimeline();
    timeline->setZoom (30, false);
    const auto width = timeline->getViewEnd() - timeline->getViewStart();
    timeline->setVisibleRange (2.0, 2.0 + width);

    wheel (0.6f, 0.0f); // horizontal: a tenth of the view per unit
    EXPECT_NEAR (timeline->getViewStart(), 2.0 - 0.06 * width, 1.0e-6);
    timeline->setVisibleRange (2.0, 2.0 + width);
    wheel (0.0f, -0.3f); // vertical: a whole view per unit
    EXPECT_NEAR (timeline->getViewStart(), 2.0 + 0.3 * width, 1.0e-6);
    wheel (0.0f, 5.0f); // clamped into the track
    EXPECT_EQ (timeline->getViewStart(), 0.0);
    EXPECT_NEAR (timeline->getViewEnd() - timeline->getViewStart(), width, 1.0e-9);

    // With the command key (Ctrl here) the zoom slider moves 20 points per unit.
    wheel (0.0f, 0.5f, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (timeline->getZoomSlider().getValue(), 20.0);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return timeline->getZoomPercent() == 20; }));
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), scaleFor (20));
    wheel (0.0f, -10.0f, juce::ModifierKeys::ctrlModifier);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return timeline->getZoomPercent() == 100; }));
    EXPECT_FALSE (app->getSettings()->containsKey (Timeline::zoomSettingKey)) << "a wheel zoom is not stored";

    // A view of no width ignores the wheel.
    timeline->setVisibleRange (4.0, 4.0);
    wheel (0.5f, 0.5f);
    wheel (0.0f, 0.5f, juce::ModifierKeys::commandModifier);
    test::deliverPostedTimelineCalls();
    EXPECT_EQ (timeline->getViewStart(), 4.0);
    EXPECT_EQ (timeline->getViewEnd(), 4.0);
    EXPECT_EQ (timeline->getZoomSlider().getValue(), 100.0);
}

TEST_F (TimelineViewTest, WithoutAPlayerClicksStillMoveThePlayhead)
{
    timeline = std::make_unique<Timeline> (nullptr);
    timeline->setSize (timelineWidth, timelineHeight);
    paint();
    const auto pps = timeline->getPixelsPerSecond();
    ASSERT_GT (pps, 0.0);
    pressAt (150.0f, waveY());
    release (150.0f, waveY());
    EXPECT_NEAR (timeline->getPlayheadPos(), 150.0 / pps, 1.0e-9);
    pressAt (150.0f, waveY());
    drag (300.0f, waveY());
    release (300.0f, waveY());
    paint();
    wheel (0.0f, 1.0f);
    EXPECT_EQ (timeline->getViewStart(), 0.0);

    // Laid out with no width: painting and the wheel do nothing harmful.
    timeline->setSize (0, timelineHeight);
    juce::Image image (juce::Image::ARGB, 1, timelineHeight, true);
    juce::Graphics g (image);
    timeline->timelinePaint (g);
    wheel (0.0f, 1.0f);
}
} // namespace
} // namespace qor
