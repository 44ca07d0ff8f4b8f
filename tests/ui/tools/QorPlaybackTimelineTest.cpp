/*
 * Exercises the timeline that shows and steers an audio player: view, zoom, loop range, playhead
 * and the state file kept for each track. Most tests set the player's read position and then call
 * the timer or listener methods directly, so playback need not run. The timeline counts in seconds
 * and the player in samples, hence the tolerances of one sample, 1 / trackRate. A timeline writes
 * its state when it is destroyed, and the next one made for the same audio reads it; inner blocks
 * therefore decide when the file is written, and the checks that follow them depend on that order.
 */
#include "ui/tools/QorPlaybackTimeline.h"

#include "common/app/AppBase.h"
#include "common/dsp/MultiBandEQ.h"
#include "tests/ui/tools/PlaybackTimelineFixture.h"
#include "ui/tools/QorToolHelpers.h"
#include "ui/tools/QorTrackStateFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace qor
{
namespace
{
using PlaybackTimelineTest = test::PlaybackTimelineFixture;

//==============================================================================
TEST_F (PlaybackTimelineTest, ConstructionShowsTheWholeTrackAtTheStoredZoom)
{
    loadTrack (10.0);
    // The settings, the position and the equaliser must be in place before construction, as the
    // constructor picks up the first two and drops the third.
    app->getSettings()->setValue (QorPlaybackTimeline::zoomSettingKey, 45);
    player()->setNextReadPosition ((juce::int64) (2.5 * trackRate));
    player()->getEqualizer (true);

    auto timeline = std::make_unique<QorPlaybackTimeline> (transport);
    EXPECT_DOUBLE_EQ (timeline->getTrackLength(), 10.0);
    // The component has no width yet, so the stored zoom cannot limit the view, and the whole
    // track is shown although the scale is already that of 45 percent.
    EXPECT_EQ (timeline->getViewStart(), 0.0);
    EXPECT_EQ (timeline->getViewEnd(), 10.0);
    EXPECT_EQ (timeline->getZoomPercent(), 45);
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), scaleFor (45));
    EXPECT_EQ (timeline->getZoomSlider().getValue(), 45.0);
    EXPECT_DOUBLE_EQ (timeline->getPlayheadPos(), 2.5);
    EXPECT_EQ (timeline->getLoopStart(), 0.0);
    EXPECT_EQ (timeline->getLoopEnd(), 10.0);
    EXPECT_EQ (timeline->getMinLoopLength(), 0.5);
    EXPECT_TRUE (timeline->isCatchingPlayhead());
    EXPECT_TRUE (timeline->getCatchButton().getToggleState());
    EXPECT_EQ (timeline->getTrackHash(), hash());
    EXPECT_EQ (timeline->getTrackName(), "track");
    EXPECT_NE (timeline->getWaveformPainter(), nullptr);
    EXPECT_GT (timeline->getTimeLabelWidth(), 0);
    EXPECT_EQ (player()->getEqualizer (false), nullptr) << "a track plays without equaliser unless its file brings one";
    EXPECT_FALSE (timeline->getScrollBar().isVisible());

    // Laid out 600 px wide: the view is 600 / scale seconds, and the scroll bar appears.
    timeline->setSize (timelineWidth, timelineHeight);
    EXPECT_EQ (timeline->getEdgeZone(), 75);
    // At 4.8 px/s per percent, 45 percent is 216 px/s, so 600 px show about 2.78 of the 10
    // seconds. The scroll bar appears because part of the track is now hidden.
    EXPECT_NEAR (timeline->getViewEnd() - timeline->getViewStart(), timelineWidth / scaleFor (45), 1.0e-9);
    EXPECT_TRUE (timeline->getScrollBar().isVisible());
    const auto& comp = timeline->getTimelineComp();
    EXPECT_EQ (comp.getBounds(), timeline->getLocalBounds());
    const auto sb = juce::jmin (timelineHeight, lf->getDefaultScrollbarWidth());
    EXPECT_EQ (timeline->getScrollBar().getBottom(), timelineHeight);
    EXPECT_EQ (timeline->getScrollBar().getHeight(), sb);
    EXPECT_EQ (timeline->getScrollBar().getRight(), timelineWidth);
    // The bottom row runs from left to right: catch button, zoom slider, then the scroll bar up to
    // the right edge.
    EXPECT_LT (timeline->getZoomSlider().getRight(), timeline->getScrollBar().getX());
    EXPECT_LT (timeline->getCatchButton().getRight(), timeline->getZoomSlider().getX());
}

TEST_F (PlaybackTimelineTest, TheScaleFollowsTheBaseFont)
{
    // The numbers below hold for a 15 px font: 15 * 32 = 480 px/s at 100 percent, so 144 at 30.
    ASSERT_EQ (lf->baseFont.getHeight(), 15.0f);
    loadTrack (10.0);
    auto timeline = makeTimeline();
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), 144.0) << "4.8 px/s per percent at the default 30 %";
    timeline->setZoom (100, false);
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), 480.0);

    // A new look-and-feel with a larger font: the zoom is applied again at the new scale.
    timeline->setZoom (30, false);
    // At 144 px/s the view shows about 4.17 seconds from 0, so the playhead is visible at pixel
    // 144 and can serve as the anchor of the rescaling.
    timeline->movePlayhead (1.0);
    lf->baseFont = lf->baseFont.withHeight (20.0f);
    // Changing the font in place tells no component about it; this call makes the timeline work
    // out its scale again.
    timeline->sendLookAndFeelChange();
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), 20.0 * 32.0 * 0.3);
    EXPECT_NEAR (timeline->getViewEnd() - timeline->getViewStart(), timelineWidth / 192.0, 1.0e-9);
    // At 192 px/s, pixel 144 is 0.75 seconds from the left edge, so the view has to start at 0.25.
    EXPECT_NEAR ((1.0 - timeline->getViewStart()) * 192.0, 144.0, 1.0e-9) << "the playhead keeps its pixel";
}

TEST_F (PlaybackTimelineTest, VisibleRangeIsFittedIntoTheTrack)
{
    loadTrack (10.0);
    auto timeline = makeTimeline();
    struct Case
    {
        double start, end, expectedStart, expectedEnd;
        bool scrollBarShown;
    };
    // The scroll bar hides when both ends match the track's to a hundredth. The ends count, not
    // the width: 0.004 to 9.996 is 9.992 long and hides it, while 0.006 to 10 is 9.994 long and
    // still shows it. A range that sticks out is moved with its width intact and is cut only when
    // it is wider than the track.
    const Case cases[] = {
        { -2.0, 3.0, 0.0, 5.0, true },     // shifted right, width kept
        { 8.0, 13.0, 5.0, 10.0, true },    // shifted left
        { 0.0, 20.0, 0.0, 10.0, false },   // wider than the track
        { 0.004, 9.996, 0.004, 9.996, false }, // the whole track to a hundredth
        { 0.006, 10.0, 0.006, 10.0, true },
        { 4.0, 3.0, 4.0, 4.0, true },      // an inverted range collapses
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " .. " + juce::String (c.end));
        timeline->setVisibleRange (c.start, c.end);
        EXPECT_NEAR (timeline->getViewStart(), c.expectedStart, 1.0e-12);
        EXPECT_NEAR (timeline->getViewEnd(), c.expectedEnd, 1.0e-12);
        EXPECT_EQ (timeline->getScrollBar().isVisible(), c.scrollBarShown);
        // The bar's own range has to follow the view even while it is hidden, or it would reappear
        // at an old place.
        EXPECT_NEAR (timeline->getScrollBar().getCurrentRangeStart(), c.expectedStart, 1.0e-12);
    }
}

TEST_F (PlaybackTimelineTest, LoopEndsKeepTheMinimumLength)
{
    loadTrack (10.0);
    auto timeline = makeTimeline();
    struct Case
    {
        bool moveStart;
        double t, startBefore, endBefore, expectedStart, expectedEnd;
    };
    // The minimum is 0.5 seconds. The moved end stays where it was put and the other one gives
    // way, 4.8 pushing 5.0 to 5.3, unless the track leaves no room: 9.8 would need 10.3, so the
    // range becomes 9.5 to 10. A marker dragged past the other takes its role, so the start never
    // lies above the end.
    const Case cases[] = {
        { true, 4.8, 0.0, 5.0, 4.8, 5.3 },   // the end is pushed
        { true, 9.8, 0.0, 10.0, 9.5, 10.0 }, // pulled back from the track's end
        { true, 7.0, 0.0, 5.0, 5.0, 7.0 },   // the marker swaps roles
        { false, 0.2, 0.0, 3.0, 0.0, 0.5 },  // pushed against the start
        { false, 2.5, 2.2, 8.0, 2.0, 2.5 },  // the start is pushed down
        { false, 1.0, 3.0, 8.0, 1.0, 3.0 },  // the end passes the start
        { true, -1.0, 0.0, 4.0, 0.0, 4.0 },
        { false, 12.0, 3.0, 8.0, 3.0, 10.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.moveStart ? "start " : "end ") + juce::String (c.t));
        // Starting again from the full range keeps the cases apart. The second case leaves 9.5 to
        // 10; setting the end to 5 from there would swap the markers and give 5 to 9.5 instead of
        // the wanted range.
        timeline->resetLoopRange();
        timeline->setLoopEnd (c.endBefore);
        timeline->setLoopStart (c.startBefore);
        // Confirms the starting range, so that a failure further down belongs to the call under
        // test and not to the preparation.
        ASSERT_NEAR (timeline->getLoopStart(), c.startBefore, 1.0e-12);
        ASSERT_NEAR (timeline->getLoopEnd(), c.endBefore, 1.0e-12);
        if (c.moveStart)
            timeline->setLoopStart (c.t);
        else
            timeline->setLoopEnd (c.t);
        EXPECT_NEAR (timeline->getLoopStart(), c.expectedStart, 1.0e-12);
        EXPECT_NEAR (timeline->getLoopEnd(), c.expectedEnd, 1.0e-12);
    }
}

TEST_F (PlaybackTimelineTest, AShortTrackLoopsAtLeastItsWholeLength)
{
    loadTrack (0.3);
    auto timeline = makeTimeline();
    // The minimum loop shrinks to the track's length, since half a second would not fit into 0.3.
    EXPECT_NEAR (timeline->getMinLoopLength(), 0.3, 1.0e-9);
    // The end would have to move to 0.4, past the track's end, so the range is pushed back until
    // it is the whole track again.
    timeline->setLoopStart (0.1);
    EXPECT_NEAR (timeline->getLoopStart(), 0.0, 1.0e-9);
    EXPECT_NEAR (timeline->getLoopEnd(), 0.3, 1.0e-9);
}

TEST_F (PlaybackTimelineTest, ZoomKeepsTheAnchorAtItsPixelAndStopsAtTheWholeTrack)
{
    loadTrack (10.0);
    auto timeline = makeTimeline();
    timeline->setZoom (30, false);
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), scaleFor (30));

    // The playhead keeps its pixel.
    timeline->setVisibleRange (2.0, 2.0 + timelineWidth / scaleFor (30));
    timeline->movePlayhead (3.0);
    ASSERT_EQ (timeline->getViewStart(), 2.0);
    const auto pixelBefore = (3.0 - timeline->getViewStart()) * timeline->getPixelsPerSecond();
    timeline->setZoom (60, false);
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), scaleFor (60));
    EXPECT_EQ (timeline->getZoomSlider().getValue(), 60.0);
    EXPECT_NEAR ((3.0 - timeline->getViewStart()) * timeline->getPixelsPerSecond(), pixelBefore, 1.0e-9);
    EXPECT_NEAR (timeline->getViewEnd() - timeline->getViewStart(), timelineWidth / scaleFor (60), 1.0e-9);

    // Looping with the playhead out of view: the loop start keeps its pixel.
    timeline->setLooping (true);
    timeline->setLoopEnd (6.0);
    timeline->setLoopStart (4.0);
    // Moves the playhead at 3.0 out of view on the left while the loop start at 4.0 stays visible,
    // which is the case where the loop start takes over as anchor.
    timeline->setVisibleRange (3.5, 3.5 + timelineWidth / scaleFor (60));
    ASSERT_LT (timeline->getPlayheadPos(), timeline->getViewStart());
    // Half a second at 288 px/s is pixel 144 again; at 40 percent, 192 px/s, that is 0.75 seconds,
    // so the view starts at 3.25.
    const auto loopPixel = (4.0 - timeline->getViewStart()) * timeline->getPixelsPerSecond();
    timeline->setZoom (40, false);
    EXPECT_NEAR ((4.0 - timeline->getViewStart()) * timeline->getPixelsPerSecond(), loopPixel, 1.0e-9);

    // Zooming out stops when the whole track fills the view: 600 px / 10 s.
    timeline->setZoom (1, false);
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), timelineWidth / 10.0);
    EXPECT_EQ (timeline->getViewStart(), 0.0);
    EXPECT_NEAR (timeline->getViewEnd(), 10.0, 1.0e-9);
    EXPECT_FALSE (timeline->getScrollBar().isVisible());

    // A wider component raises the scale again.
    timeline->setSize (2 * timelineWidth, timelineHeight);
    // The lower limit depends on the width: 1200 px over 10 seconds need 120 px/s to stay filled.
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), 2 * timelineWidth / 10.0);
}

TEST_F (PlaybackTimelineTest, MovingThePlayheadRevealsItInsideTheEdgeItMovesTowards)
{
    loadTrack (10.0);
    auto timeline = makeTimeline();
    timeline->setZoom (30, true);
    const auto pps = timeline->getPixelsPerSecond();
    const auto width = timeline->getViewEnd() - timeline->getViewStart();
    // The division is on integers: 75 / 2 is 37 px, which at 144 px/s is about 0.257 seconds.
    const auto margin = (double) (timeline->getEdgeZone() / 2) / pps;
    ASSERT_EQ (timeline->getViewStart(), 0.0);

    timeline->movePlayhead (1.0); // inside: the view stays
    EXPECT_EQ (timeline->getViewStart(), 0.0);
    EXPECT_NEAR (playerSeconds(), 1.0, 1.0 / trackRate);

    timeline->movePlayhead (7.0); // forwards, out of view: inside the right edge
    // The playhead ends up 37 px inside the right edge, so the view runs from about 3.09 to 7.26
    // with its width unchanged.
    EXPECT_NEAR (timeline->getViewEnd() - 7.0, margin, 1.0e-9);
    EXPECT_NEAR (timeline->getViewEnd() - timeline->getViewStart(), width, 1.0e-9);
    EXPECT_NEAR (playerSeconds(), 7.0, 1.0 / trackRate);

    timeline->movePlayhead (2.0); // backwards, out of view: inside the left edge
    EXPECT_NEAR (2.0 - timeline->getViewStart(), margin, 1.0e-9);
    EXPECT_DOUBLE_EQ (timeline->getPlayheadPos(), 2.0);

    // The margin cannot be kept at the track's end, where the view stops at 10.
    timeline->movePlayhead (50.0); // clamped to the end, the view against it
    EXPECT_EQ (timeline->getPlayheadPos(), 10.0);
    EXPECT_NEAR (timeline->getViewEnd(), 10.0, 1.0e-9);

    // goToStart and goToEnd: the loop range only counts while looping with a range.
    timeline->goToStart();
    EXPECT_EQ (timeline->getPlayheadPos(), 0.0);
    EXPECT_EQ (timeline->getViewStart(), 0.0);
    // The loop range is set while looping is still off, so goToEnd has to ignore it and reach 10.
    // Switching looping on makes the same range count: 3 for the start, 6 for the end.
    timeline->setLoopEnd (6.0);
    timeline->setLoopStart (3.0);
    timeline->goToEnd();
    EXPECT_EQ (timeline->getPlayheadPos(), 10.0);
    timeline->setLooping (true);
    timeline->goToStart();
    EXPECT_EQ (timeline->getPlayheadPos(), 3.0);
    timeline->goToEnd();
    EXPECT_EQ (timeline->getPlayheadPos(), 6.0);
}

TEST_F (PlaybackTimelineTest, TimerTicksEnforceTheLoopRange)
{
    loadTrack (10.0);
    auto timeline = makeTimeline();
    timeline->setLooping (true);
    timeline->setLoopEnd (4.0);
    timeline->setLoopStart (2.0);
    struct Case
    {
        double playerPosition, expectedPlayhead;
    };
    // The range includes its start and excludes its end: 2.0 stays, 3.99 stays, and 4.0 already
    // jumps. A position before the range, 1.0, goes to the loop start as well, not just one past
    // the end.
    const Case cases[] = {
        { 3.0, 3.0 }, { 4.0, 2.0 }, { 4.5, 2.0 }, { 1.0, 2.0 }, { 2.0, 2.0 }, { 3.99, 3.99 }, { 10.0, 2.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.playerPosition);
        // Rounds to the nearest sample, because a product such as 3.99 * trackRate may fall just
        // below a whole number and plain truncation would then lose a sample.
        player()->setNextReadPosition ((juce::int64) std::llround (c.playerPosition * trackRate));
        timeline->timerCallback();
        EXPECT_NEAR (timeline->getPlayheadPos(), c.expectedPlayhead, 1.0 / trackRate);
        // The jump has to reach the player too; moving just the drawn playhead would leave the
        // sound running past the loop.
        EXPECT_NEAR (playerSeconds(), c.expectedPlayhead, 1.0 / trackRate);
    }

    // Not looping: the player's position is only shown.
    timeline->setLooping (false);
    player()->setNextReadPosition ((juce::int64) (5.0 * trackRate));
    timeline->timerCallback();
    EXPECT_DOUBLE_EQ (timeline->getPlayheadPos(), 5.0);
    EXPECT_DOUBLE_EQ (playerSeconds(), 5.0);
}

TEST_F (PlaybackTimelineTest, CatchPlayheadHoldsThePlayheadAfterTheFirstSixthOfTheView)
{
    loadTrack (10.0);
    auto timeline = makeTimeline();
    timeline->setZoom (30, true);
    const auto pps = timeline->getPixelsPerSecond();
    // 600 / 6 = 100 px, about 0.69 seconds at 144 px/s. The two asserts below make sure that 0.5
    // lies before this point and 1.0 after it, as the ticks assume.
    const auto freeRun = (double) (timelineWidth / 6) / pps;
    ASSERT_GT (freeRun, 0.5);
    ASSERT_LT (freeRun, 1.0);

    // Imitates one timer tick during playback: the player has moved on, and the timeline learns
    // about it in the callback. Each tick is compared with the one before, so the order of the
    // calls below matters.
    const auto tickAt = [&] (double seconds) {
        player()->setNextReadPosition ((juce::int64) std::llround (seconds * trackRate));
        timeline->timerCallback();
    };
    tickAt (0.5); // within the first sixth: the view stays
    EXPECT_EQ (timeline->getViewStart(), 0.0);
    tickAt (1.0); // past it: the view follows the advance
    // The view moves by the advance since the last tick, 1.0 - 0.5 = 0.5, and not by the 0.31 that
    // would put the playhead exactly on the sixth.
    EXPECT_NEAR (timeline->getViewStart(), 0.5, 1.0 / trackRate);
    tickAt (1.25);
    // Two rounded positions have gone into this value by now, hence two samples of tolerance.
    EXPECT_NEAR (timeline->getViewStart(), 0.75, 2.0 / trackRate);
    tickAt (1.0); // backwards: no scrolling
    EXPECT_NEAR (timeline->getViewStart(), 0.75, 2.0 / trackRate);
    tickAt (8.0); // out of view: the playhead goes to the left edge (shifted back by the track's end)
    // A view that starts at 8.0 would reach about 12.2, so it is shifted back until it ends with
    // the track.
    EXPECT_NEAR (timeline->getViewEnd(), 10.0, 1.0e-9);
    tickAt (0.25);
    EXPECT_NEAR (timeline->getViewStart(), 0.25, 1.0 / trackRate);

    // Off: the view moves only when a loop jump lands outside it.
    timeline->buttonClicked (&timeline->getCatchButton());
    ASSERT_FALSE (timeline->isCatchingPlayhead());
    EXPECT_FALSE (timeline->getCatchButton().getToggleState());
    const auto viewBefore = timeline->getViewStart();
    tickAt (3.0);
    tickAt (8.0);
    EXPECT_EQ (timeline->getViewStart(), viewBefore);
    timeline->setLooping (true);
    // Sets the end before the start, so the range goes from 0..10 to 0..7 and then to 6..7 without
    // either marker pushing the other.
    timeline->setLoopEnd (7.0);
    timeline->setLoopStart (6.0);
    tickAt (7.5); // the jump to 6 lands outside: backwards, inside the left edge
    EXPECT_NEAR (timeline->getPlayheadPos(), 6.0, 1.0e-12);
    // The view reached from the jump starts 37 px before 6.0, at about 5.74, and still fits inside
    // the track.
    EXPECT_NEAR (6.0 - timeline->getViewStart(), (double) (timeline->getEdgeZone() / 2) / pps, 1.0e-9);
}

TEST_F (PlaybackTimelineTest, StoppingAtTheEndGoesBackToTheStartOrTheLoopStart)
{
    loadTrack (10.0);
    auto timeline = makeTimeline();

    // Stopping in the middle counts as a pause, so the playhead only takes over the player's
    // position.
    player()->setNextReadPosition ((juce::int64) (4.0 * trackRate));
    timeline->audioPlaybackStopped();
    EXPECT_DOUBLE_EQ (timeline->getPlayheadPos(), 4.0);

    // A stop at the very end means that the track ran out. The player is rewound along with the
    // display, so the next start does not begin at the end.
    player()->setNextReadPosition ((juce::int64) (10.0 * trackRate));
    timeline->audioPlaybackStopped();
    EXPECT_EQ (timeline->getPlayheadPos(), 0.0);
    EXPECT_EQ (playerSeconds(), 0.0);

    timeline->setLooping (true);
    timeline->setLoopEnd (8.0);
    timeline->setLoopStart (5.0);
    player()->setNextReadPosition ((juce::int64) (10.0 * trackRate));
    timeline->audioPlaybackStopped();
    EXPECT_EQ (timeline->getPlayheadPos(), 5.0);
    EXPECT_DOUBLE_EQ (playerSeconds(), 5.0);
}

TEST_F (PlaybackTimelineTest, StartPlaybackTurnsTheSelectionIntoTheLoopAndRewindsAFinishedTrack)
{
    loadTrack (10.0);
    auto timeline = makeTimeline();

    // Looping on with a pending selection: it becomes the loop range and stays pending.
    timeline->setSelection (1.0, 2.0);
    // Taking the selection over does not clear it here; startPlayback below is the step that does.
    timeline->setLooping (true);
    EXPECT_EQ (timeline->getLoopStart(), 1.0);
    EXPECT_EQ (timeline->getLoopEnd(), 2.0);
    EXPECT_EQ (timeline->getSelectionEnd(), 2.0);
    EXPECT_TRUE (player()->isLooping());
    timeline->setLooping (false);
    EXPECT_FALSE (player()->isLooping());

    // The selection reaches past the track, so the loop made from it ends at 10.
    timeline->setSelection (3.0, 12.0);
    timeline->movePlayhead (10.0);
    // Looping is off, yet the selection still becomes the loop range. The playhead goes to 0 and
    // not to the loop start at 3, because the range does not count while looping is off.
    timeline->startPlayback();
    EXPECT_EQ (timeline->getLoopStart(), 3.0);
    EXPECT_EQ (timeline->getLoopEnd(), 10.0);
    EXPECT_EQ (timeline->getSelectionStart(), 0.0);
    EXPECT_EQ (timeline->getSelectionEnd(), 0.0);
    EXPECT_EQ (player()->getNextReadPosition(), 0) << "a finished track starts again from the beginning";
    EXPECT_TRUE (player()->isStarted());
    // The timer starts in answer to a message, not within startPlayback, so the test has to pump
    // until it runs.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return timeline->isTimerRunning(); }));

    // While playing: goToEnd lands 0.25 s early; the scroll bar is ignored while catching.
    timeline->goToEnd();
    EXPECT_NEAR (timeline->getPlayheadPos(), 9.75, 1.0e-12);
    const auto viewStart = timeline->getViewStart();
    timeline->scrollBarMoved (&timeline->getScrollBar(), 1.0);
    EXPECT_EQ (timeline->getViewStart(), viewStart);
    timeline->buttonClicked (&timeline->getCatchButton());
    // The same call as before now takes effect: with catching off, the view no longer belongs to
    // the playhead, and the user may scroll during playback.
    timeline->scrollBarMoved (&timeline->getScrollBar(), 1.0);
    EXPECT_EQ (timeline->getViewStart(), 1.0);

    player()->stop();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! timeline->isTimerRunning(); }));
    EXPECT_FALSE (transport->isAudioPlaybackStarted());
}

TEST_F (PlaybackTimelineTest, OnlyASliderDragStoresTheZoom)
{
    loadTrack (10.0);
    auto timeline = makeTimeline();
    auto& slider = timeline->getZoomSlider();
    // The synchronous notification applies the new zoom at once, but it must leave the settings
    // untouched, or each step of a drag would be stored.
    slider.setValue (70.0, juce::sendNotificationSync);
    EXPECT_EQ (timeline->getZoomPercent(), 70);
    EXPECT_DOUBLE_EQ (timeline->getPixelsPerSecond(), scaleFor (70));
    EXPECT_FALSE (app->getSettings()->containsKey (QorPlaybackTimeline::zoomSettingKey));

    // Sets the value silently, so the zoom of 55 can come only from sliderDragEnded, which reads
    // the slider, applies the value and stores it.
    slider.setValue (55.0, juce::dontSendNotification);
    timeline->sliderDragEnded (&slider);
    EXPECT_EQ (timeline->getZoomPercent(), 55);
    EXPECT_EQ (app->getSettings()->getIntValue (QorPlaybackTimeline::zoomSettingKey), 55);

    // Not playing: the scroll bar moves the view.
    timeline->getScrollBar().setCurrentRangeStart (2.0, juce::sendNotificationSync);
    EXPECT_NEAR (timeline->getViewStart(), 2.0, 1.0e-12);

    // The catch button is the timeline's switch.
    timeline->getCatchButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! timeline->isCatchingPlayhead(); }));
    EXPECT_FALSE (timeline->getCatchButton().getToggleState());
}

TEST_F (PlaybackTimelineTest, WithoutAPlayerTheTimelineIsEmptyAndWritesNothing)
{
    // Counts the state files below the application's root. The second count is taken after both
    // blocks, since a timeline would write on destruction.
    const auto files = [this] { return app->getRoot().findChildFiles (juce::File::findFiles, true, "*.cfg"); };
    const auto before = files().size();
    {
        QorPlaybackTimeline timeline (nullptr);
        timeline.setSize (timelineWidth, timelineHeight);
        EXPECT_EQ (timeline.getTrackLength(), 0.0);
        EXPECT_EQ (timeline.getViewEnd(), 0.0);
        // The track length is 0, so any position is clamped to 0.
        timeline.movePlayhead (3.0);
        EXPECT_EQ (timeline.getPlayheadPos(), 0.0);
        timeline.setZoom (80, false);
        // The smallest allowed scale is the width divided by the track length, which for a length
        // of 0 must not end up as infinity or as no number at all.
        EXPECT_TRUE (std::isfinite (timeline.getPixelsPerSecond()));
        timeline.timerCallback();
        timeline.startPlayback();
        EXPECT_EQ (timeline.getViewStart(), 0.0);
        EXPECT_TRUE (timeline.getTrackHash().isEmpty());
    }
    {
        // A player without a track: no digest, nothing written either.
        QorPlaybackTimeline timeline (transport);
        // The digest names the state file, so without one there is no file to read or write.
        EXPECT_TRUE (timeline.getTrackHash().isEmpty());
    }
    EXPECT_EQ (files().size(), before);
}

//==============================================================================
TEST_F (PlaybackTimelineTest, StateFileBringsTheTrackBackAsItWasLeft)
{
    loadTrack (10.0);
    {
        auto timeline = makeTimeline();
        timeline->movePlayhead (3.5);
        timeline->setLooping (true);
        timeline->setLoopEnd (6.25);
        timeline->setLoopStart (2.0);
        // The zoom comes before the visible range, because zooming moves the view and would undo a
        // start set earlier.
        timeline->setZoom (57, false);
        timeline->setVisibleRange (1.5, 2.5);
        timeline->buttonClicked (&timeline->getCatchButton());
        timeline->setGainDb (-6.5f);
        timeline->setPan (0.3f);
        timeline->setRatePercent (80);
        player()->getEqualizer (true)->setBandGainDb (2, 5.0);
    }
    // The block above has destroyed the timeline, so its state is on disk by now.
    ASSERT_TRUE (stateFile().existsAsFile());
    EXPECT_EQ (stateFile().getFileName(), hash() + ".cfg");
    EXPECT_EQ (hash().length(), 32);

    // The keys in their order.
    const auto xml = juce::parseXML (stateFile());
    ASSERT_NE (xml, nullptr);
    juce::StringArray keys;
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        keys.add (e->getStringAttribute ("name"));
    // Only the start of the view is stored; its end follows from the zoom and the width once the
    // component is laid out.
    EXPECT_EQ (keys.joinIntoString (","), "name,len,pos,view.start,is.looping,loop.start,loop.end,time.zoom,"
                                          "catch.playhead,gain.db,pan,rate,eq");
    {
        // A document the toolkit's properties file reads, with the equaliser as an element.
        juce::PropertiesFile props (stateFile(), juce::PropertiesFile::Options());
        EXPECT_TRUE (props.isValidFile());
        EXPECT_EQ (props.getValue ("name"), "track");
        EXPECT_EQ (props.getIntValue ("rate"), 80);
        const auto eq = props.getXmlValue ("eq");
        ASSERT_NE (eq, nullptr);
        EXPECT_TRUE (eq->hasTagName ("params"));
        EXPECT_NE (eq->getChildByName (cmn::MultiBandEQ::xmlTag), nullptr);
    }

    // Everything the next timeline must restore is put back to other values first.
    player()->setEqualizer (nullptr);
    player()->setNextReadPosition (0);
    player()->setLooping (false);
    player()->gain = 1.0f;
    player()->pan = 0.0f;

    QorPlaybackTimeline timeline (transport);
    EXPECT_NEAR (timeline.getPlayheadPos(), 3.5, 1.0e-9);
    EXPECT_NEAR (playerSeconds(), 3.5, 1.0 / trackRate);
    // The start is restored before the component has any size; the check at the end makes sure
    // that the first layout keeps it.
    EXPECT_NEAR (timeline.getViewStart(), 1.5, 1.0e-9);
    EXPECT_TRUE (timeline.isLooping());
    EXPECT_TRUE (player()->isLooping());
    EXPECT_NEAR (timeline.getLoopStart(), 2.0, 1.0e-9);
    EXPECT_NEAR (timeline.getLoopEnd(), 6.25, 1.0e-9);
    EXPECT_EQ (timeline.getZoomPercent(), 57);
    EXPECT_DOUBLE_EQ (timeline.getPixelsPerSecond(), scaleFor (57));
    EXPECT_FALSE (timeline.isCatchingPlayhead());
    EXPECT_FALSE (timeline.getCatchButton().getToggleState());
    EXPECT_EQ (timeline.getGainDb(), -6.5f);
    EXPECT_EQ (timeline.getPan(), 0.3f);
    EXPECT_EQ (timeline.getRatePercent(), 100) << "the rate is written but never applied";
    // Decibels become a factor by 10^(dB / 20): -6.5 gives 10^-0.325, about 0.473.
    EXPECT_NEAR (player()->gain.load(), std::pow (10.0, -6.5 * 0.05), 1.0e-6);
    EXPECT_EQ (player()->pan.load(), 0.3f);
    const auto& equalizer = player()->getEqualizer (false);
    ASSERT_NE (equalizer, nullptr);
    EXPECT_EQ (equalizer->getNumBands(), cmn::MultiBandEQ::octaveLayoutBands);
    // Band 2 was raised by 5 dB, a factor of 10^0.25 or about 1.778. Band 3 was left alone and
    // must come back as exactly neutral.
    EXPECT_NEAR (equalizer->getBand (2)->getGain(), std::pow (10.0, 5.0 / 20.0), 1.0e-4);
    EXPECT_NEAR (equalizer->getBand (3)->getGain(), 1.0, 1.0e-9);

    // Laid out, the view starts where it was left.
    timeline.setSize (timelineWidth, timelineHeight);
    EXPECT_NEAR (timeline.getViewStart(), 1.5, 1.0e-9);
}

TEST_F (PlaybackTimelineTest, TheSameAudioFindsItsStateUnderAnyNameOrFolder)
{
    loadTrack (10.0, "one/first.wav");
    const auto firstHash = hash();
    // The temporary timeline is destroyed at the end of this statement, which writes the state
    // with the playhead at 4.0.
    makeTimeline()->movePlayhead (4.0);

    loadTrack (10.0, "two/second take.wav");
    // The digest depends on the audio and not on the path, so a renamed or moved file finds its
    // old state.
    EXPECT_EQ (hash(), firstHash);
    {
        QorPlaybackTimeline timeline (transport);
        EXPECT_DOUBLE_EQ (timeline.getPlayheadPos(), 4.0);
        // The name shown is that of the file loaded now, without its extension, even though the
        // state was stored under the first name.
        EXPECT_EQ (timeline.getTrackName(), "second take");
    }

    loadTrack (10.0, "three/other.wav", 550.0);
    EXPECT_NE (hash(), firstHash);
    QorPlaybackTimeline timeline (transport);
    EXPECT_EQ (timeline.getPlayheadPos(), 0.0) << "changed audio has no state";
}

TEST_F (PlaybackTimelineTest, AnEqualiserRemovedBeforeWritingStaysRemoved)
{
    loadTrack (10.0);
    {
        auto timeline = makeTimeline();
        player()->getEqualizer (true)->setBandGainDb (0, 3.0);
    }
    {
        // This timeline is declared before the properties file below, so it is destroyed after it.
        // First the extra key is saved, then the timeline writes its own values and has to keep
        // that key.
        QorPlaybackTimeline timeline (transport);
        ASSERT_NE (player()->getEqualizer (false), nullptr);
        player()->setEqualizer (nullptr); // the equaliser popup closed after a reset
        // A key of someone else's: kept by the next write.
        juce::PropertiesFile props (stateFile(), juce::PropertiesFile::Options());
        props.setValue ("kept", 7);
    }
    EXPECT_EQ (juce::PropertiesFile (stateFile(), juce::PropertiesFile::Options()).getIntValue ("kept"), 7);
    EXPECT_FALSE (stateFile().loadFileAsString().contains ("\"eq\""));
    // Gives the player an equaliser again, so that the next timeline has one to remove and the
    // final check means something.
    player()->getEqualizer (true);
    QorPlaybackTimeline timeline (transport);
    EXPECT_EQ (player()->getEqualizer (false), nullptr);
}

TEST_F (PlaybackTimelineTest, StoredValuesAreClampedToTheTrack)
{
    loadTrack (10.0);
    using Values = std::vector<std::pair<juce::String, juce::String>>;
    // A state file holds just the listed values; the check then looks at a timeline constructed
    // from it, and at the player where that matters.
    struct Case
    {
        const char* name;
        Values values;
        std::function<void (QorPlaybackTimeline&)> check;
    };
    const auto gainIs = [this] (double expected) { EXPECT_NEAR (player()->gain.load(), expected, 1.0e-6); };
    const std::vector<Case> cases = {
        { "position beyond the track", { { "pos", "25.0" } },
          [&] (QorPlaybackTimeline& t) {
              EXPECT_EQ (t.getPlayheadPos(), 10.0);
              EXPECT_EQ (player()->getNextReadPosition(), (juce::int64) (10.0 * trackRate));
          } },
        { "negative position", { { "pos", "-3" } }, [] (QorPlaybackTimeline& t) { EXPECT_EQ (t.getPlayheadPos(), 0.0); } },
        { "position not a number", { { "pos", "nan" } }, [] (QorPlaybackTimeline& t) { EXPECT_EQ (t.getPlayheadPos(), 0.0); } },
        { "loop start above the end", { { "is.looping", "1" }, { "loop.start", "12" }, { "loop.end", "5" } },
          [&] (QorPlaybackTimeline& t) {
              EXPECT_TRUE (t.isLooping());
              // Reading clamps the start to the end, 12 to 5, and leaves an empty range. The
              // minimum length that setLoopStart keeps is not applied here.
              EXPECT_EQ (t.getLoopStart(), 5.0);
              EXPECT_EQ (t.getLoopEnd(), 5.0);
              // An empty loop range loops the whole track: at the end the playhead goes to 0.
              player()->setNextReadPosition ((juce::int64) (10.0 * trackRate));
              t.timerCallback();
              EXPECT_EQ (t.getPlayheadPos(), 0.0);
              EXPECT_EQ (player()->getNextReadPosition(), 0);
          } },
        { "zoom 0", { { "time.zoom", "0" } }, [] (QorPlaybackTimeline& t) { EXPECT_EQ (t.getZoomPercent(), 1); } },
        { "zoom 250", { { "time.zoom", "250" } }, [] (QorPlaybackTimeline& t) { EXPECT_EQ (t.getZoomPercent(), 100); } },
        { "zoom not a number", { { "time.zoom", "wide" } },
          [] (QorPlaybackTimeline& t) { EXPECT_EQ (t.getZoomPercent(), QorTrackStateFile::defaultZoomPercent); } },
        { "gain far below", { { "gain.db", "-150" } },
          [&] (QorPlaybackTimeline& t) {
              EXPECT_EQ (t.getGainDb(), -100.0f);
              // At -100 dB the formula would give 10^-5, which is outside the tolerance of 10^-6.
              // The lower limit therefore has to mean true silence.
              gainIs (0.0);
          } },
        { "gain -100", { { "gain.db", "-100" } }, [&] (QorPlaybackTimeline&) { gainIs (0.0); } },
        { "gain +6", { { "gain.db", "6" } }, [&] (QorPlaybackTimeline&) { gainIs (std::pow (10.0, 0.3)); } },
        { "gain far above", { { "gain.db", "40" } },
          [&] (QorPlaybackTimeline& t) {
              EXPECT_EQ (t.getGainDb(), 12.0f);
              // 40 dB is limited to 12, a factor of 10^0.6 or about 3.98. An infinite value is not
              // limited to 12 but counts as 0 dB, as the next case shows.
              gainIs (std::pow (10.0, 0.6));
          } },
        { "gain infinite", { { "gain.db", "inf" } }, [&] (QorPlaybackTimeline&) { gainIs (1.0); } },
        { "pan beyond the right", { { "pan", "3" } },
          [&] (QorPlaybackTimeline& t) {
              EXPECT_EQ (t.getPan(), 1.0f);
              EXPECT_EQ (player()->pan.load(), 1.0f);
          } },
        { "rate 50", { { "rate", "50" } },
          [&] (QorPlaybackTimeline& t) {
              EXPECT_EQ (t.getRatePercent(), 100);
              // The player was put at 0.5 beforehand, so 1.0 shows that the timeline resets the
              // rate instead of leaving it alone.
              EXPECT_EQ (player()->playbackRate.load(), 1.0);
          } },
        { "view start beyond the track", { { "view.start", "50" } },
          [] (QorPlaybackTimeline& t) {
              // A width is needed before the view has a length; only then can it be shifted back
              // to end at 10.
              t.setSize (timelineWidth, timelineHeight);
              EXPECT_NEAR (t.getViewEnd(), 10.0, 1.0e-9);
              EXPECT_LT (t.getViewStart(), 10.0);
          } },
        { "equaliser under another tag", { { "eq", "&lt;other&gt;&lt;eq_fx/&gt;&lt;/other&gt;" } },
          [&] (QorPlaybackTimeline&) { EXPECT_EQ (player()->getEqualizer (false), nullptr); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        player()->setNextReadPosition (0);
        player()->setLooping (false);
        // Gain and rate start at values that none of the cases expects, so a match shows that the
        // constructor has set them.
        player()->gain = 0.5f;
        player()->pan = 0.0f;
        player()->playbackRate = 0.5;
        // Has to run after the previous round's timeline is gone, because its destructor writes
        // the state file as well.
        writeStateFile (c.values);
        QorPlaybackTimeline timeline (transport);
        c.check (timeline);
    }
}

TEST_F (PlaybackTimelineTest, AnUnreadableStateFileLeavesTheConstructionValues)
{
    loadTrack (10.0);
    // With no usable state file, this setting supplies the gain; -12 dB is a factor of 10^-0.6,
    // about 0.251.
    app->getSettings()->setValue (QorToolHelpers::backingTrackLevelKey, -12.0);
    const auto checkConstructionValues = [&] (const char* name) {
        SCOPED_TRACE (name);
        player()->setNextReadPosition (0);
        // Destroyed when the lambda returns, so by then the timeline has written its own state to
        // the file's place.
        QorPlaybackTimeline timeline (transport);
        EXPECT_EQ (timeline.getPlayheadPos(), 0.0);
        EXPECT_FALSE (timeline.isLooping());
        EXPECT_TRUE (timeline.isCatchingPlayhead());
        EXPECT_EQ (timeline.getZoomPercent(), QorPlaybackTimeline::defaultZoomPercent);
        EXPECT_EQ (timeline.getGainDb(), -12.0f);
        EXPECT_NEAR (player()->gain.load(), std::pow (10.0, -0.6), 1.0e-6);
        EXPECT_EQ (timeline.getPan(), 0.0f);
        EXPECT_EQ (player()->getEqualizer (false), nullptr);
    };

    // A file the guarded reader refuses is kept as a ".bad" sibling, byte for byte, and the
    // player is told once.
    const auto checkSetAside = [&] (const juce::String& text, size_t alertsBefore) {
        // The copy is deleted after the comparison, so the next case cannot pass with a leftover
        // one.
        const auto bad = stateFile().getSiblingFile (stateFile().getFileName() + ".bad");
        EXPECT_EQ (bad.loadFileAsString(), text);
        bad.deleteFile();
        // The message is shown later, from the message loop, so the test pumps until the count
        // rises and then requires exactly one more.
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return app->alerts().shown.size() > alertsBefore; }));
        ASSERT_EQ (app->alerts().shown.size(), alertsBefore + 1);
        EXPECT_TRUE (app->alerts().shown.back().alert.message.contains (bad.getFileName())) << app->alerts().shown.back().alert.message;
    };

    stateFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (stateFile().replaceWithText ("pos = 4\n"));
    auto alertsBefore = app->alerts().shown.size();
    // Read back from disk instead of reusing the literal, since writing text may change its line
    // ends. It has to happen before the timeline replaces the file.
    auto stored = stateFile().loadFileAsString();
    checkConstructionValues ("not XML");
    checkSetAside (stored, alertsBefore);

    app->getSettings()->setValue (QorToolHelpers::backingTrackLevelKey, "nan");
    // Without a state file the gain can come only from the level setting, which is not a number
    // here.
    stateFile().deleteFile();
    {
        QorPlaybackTimeline timeline (transport);
        EXPECT_EQ (timeline.getGainDb(), 0.0f) << "a level setting that is not a number counts as 0 dB";
        EXPECT_EQ (player()->gain.load(), 1.0f);
    }
    app->getSettings()->setValue (QorToolHelpers::backingTrackLevelKey, -12.0);
    ASSERT_TRUE (stateFile().replaceWithText ("pos = 4\n"));

    // Well-formed XML with a usable value, so the root element's name alone has to make the reader
    // refuse it.
    ASSERT_TRUE (stateFile().replaceWithText ("<SETTINGS><VALUE name=\"pos\" val=\"4\"/></SETTINGS>"));
    alertsBefore = app->alerts().shown.size();
    stored = stateFile().loadFileAsString();
    checkConstructionValues ("another root");
    checkSetAside (stored, alertsBefore);

    // The position comes first and would be readable on its own. It must not be applied, because
    // the 5000 nested elements after it, never closed, make the reader refuse the file as a whole.
    juce::String deep ("<PROPERTIES><VALUE name=\"pos\" val=\"4\"/><VALUE name=\"x\">");
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    ASSERT_TRUE (stateFile().replaceWithText (deep));
    alertsBefore = app->alerts().shown.size();
    stored = stateFile().loadFileAsString();
    checkConstructionValues ("nested too deep");
    EXPECT_TRUE (stateFile().existsAsFile()) << "the timeline wrote its state in place of the damaged file";
    checkSetAside (stored, alertsBefore);

    stateFile().deleteFile();
    // A folder now occupies the state file's path, so reading and writing both fail. The timeline
    // still has to start with its construction values, and the folder must survive.
    ASSERT_TRUE (stateFile().createDirectory());
    checkConstructionValues ("a folder");
    EXPECT_TRUE (stateFile().isDirectory()) << "the folder is left alone";
}
} // namespace
} // namespace qor
