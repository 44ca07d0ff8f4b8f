/*
 * Shows a backing track as a zoomable, scrollable strip on which the mouse moves the playhead,
 * selects a stretch and drags the loop ends. The child component holds the widgets and passes
 * painting and mouse events to the owner, which keeps its state in seconds. Pixels and seconds
 * convert through the view start and the pixels per second. During playback a timer reads the
 * player's position, returns it to the loop start when it leaves the loop, and scrolls the view.
 * For a track with a hash, a state file is read at construction and written at destruction.
 */
#include "ui/tools/QorPlaybackTimeline.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/dsp/MultiBandEQ.h"
#include "common/ui/DelayedCall.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "ui/tools/QorToolHelpers.h"
#include "ui/tools/QorTrackStateFile.h"

#include <cmath>
#include <optional>

namespace qor
{
namespace
{
/** The application look-and-feel's base font; the toolkit's 15 px font while a plain JUCE
    look-and-feel is the default. */
juce::Font playbackTimelineBaseFont()
{
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->baseFont;
    return juce::Font (15.0f);
}

// Gives null without an application object; callers then use default values and store nothing.
juce::PropertiesFile* playbackTimelineSettings()
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getSettings() : nullptr;
}

/** The scale of a zoom percent: H x 32 x percent / 100 px/s, H the base font's height. */
double timelineScaleForZoom (int percent)
{
    // A 15 px font gives 480 px/s at 100 % and 240 px/s at 50 %.
    return playbackTimelineBaseFont().getHeight() * 32.0 * percent / 100.0;
}

bool equalToTheHundredth (double a, double b)
{
    // Compares whole hundredths, so that small rounding errors in the seconds do not matter:
    // 12.341 and 12.339 both become 1234.
    return juce::roundToInt (a * 100.0) == juce::roundToInt (b * 100.0);
}

/** What the timeline draws with from the look-and-feel; the toolkit's colours while a plain JUCE
    look-and-feel is in force. */
struct TimelinePalette
{
    juce::Colour panel, frame, text, accent;
    juce::Font font;
};

TimelinePalette timelinePaletteFor (juce::Component& component)
{
    if (const auto* lf = cmn::paletteFor (component))
        return { lf->panelColour, lf->frameColour, lf->textColour, lf->accentColour, lf->baseFont };
    auto& lf = component.getLookAndFeel();
    return { lf.findColour (juce::ResizableWindow::backgroundColourId), lf.findColour (juce::ListBox::outlineColourId),
             lf.findColour (juce::ListBox::textColourId), lf.findColour (juce::Slider::thumbColourId), juce::Font (15.0f) };
}

bool meetsClip (const juce::Graphics& g, juce::Rectangle<float> area)
{
    // The clip test takes integers, so the area is widened to whole pixels first and a partly
    // covered pixel still counts.
    return area.getWidth() > 0.0f && area.getHeight() > 0.0f && g.clipRegionIntersects (area.getSmallestIntegerContainer());
}
} // namespace

juce::String QorPlaybackTimeline::formatRulerLabel (int seconds)
{
    // -75 gives "-1:15" and 65 gives "1:05". The sign is written on its own, because dividing -75
    // directly would put a minus in both parts.
    const auto magnitude = std::abs (seconds);
    juce::String text;
    if (seconds < 0)
        text << "-";
    text << magnitude / 60 << (magnitude % 60 < 10 ? ":0" : ":") << magnitude % 60;
    return text;
}

//==============================================================================
QorPlaybackTimeline::QorTimelineComp::QorTimelineComp (QorPlaybackTimeline& owner)
    : timeline (owner), catchButton (catchIconResource, 0, true, 0.1f, 0.75f)
{
    zoomSlider.setRange (minZoomPercent, maxZoomPercent, 1.0);
    zoomSlider.setTextValueSuffix (" %");
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // With no text box, the percent is shown only in the bubble that appears while the slider is
    // dragged.
    zoomSlider.setPopupDisplayEnabled (true, false, nullptr);
    zoomSlider.setTooltip (TRANS ("Timeline zoom"));
    // A click must not flip the button by itself: buttonClicked changes catchPlayhead and then
    // sets the toggle state from it.
    catchButton.setClickingTogglesState (false);
    catchButton.setTooltip (TRANS ("The visible section of a timeline follows the playhead during playback"));
    scrollBar.setAutoHide (false);
    // The paint fills every pixel, so what lies behind is not repainted on every 8 ms tick.
    setOpaque (true);
    addAndMakeVisible (catchButton);
    addAndMakeVisible (zoomSlider);
    addAndMakeVisible (scrollBar);
}

void QorPlaybackTimeline::QorTimelineComp::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Each height is limited to what the earlier ones left, so a very low component serves the
    // control row first, then the loop strip, then the ruler. The waveform gets the rest: a height
    // of 100 with 18, 20 and 24 taken leaves it 38.
    const auto sb = juce::jmin (h, (float) getLookAndFeel().getDefaultScrollbarWidth());
    const auto ls = juce::jmin (h - sb, timeline.stripHeight);
    const auto rh = juce::jmin (h - sb - ls, timeline.rulerHeight);
    timeline.loopStripArea = { 0.0f, 0.0f, w, ls };
    timeline.rulerArea = { 0.0f, h - sb - rh, w, rh };
    timeline.waveformArea = { 0.0f, ls, w, h - sb - ls - rh };

    // The control row, left to right: gap, catch button, gap, zoom slider, gap, scroll bar.
    auto row = juce::Rectangle<float> (0.0f, h - sb, w, sb);
    // Cuts from the left of what remains, so the order of the calls is the layout. With sb = 16
    // the calls use 8, 24, 16, 64 and 8 px, and the scroll bar starts at 120.
    const auto take = [&row] (float width) { return row.removeFromLeft (juce::jmin (row.getWidth(), width)); };
    take (0.5f * sb);
    catchButton.setBounds (take (1.5f * sb).toNearestInt());
    take (sb);
    zoomSlider.setBounds (take (4.0f * sb).toNearestInt());
    take (0.5f * sb);
    // Kept unrounded for timelinePaint, which draws the separator line at its left edge.
    timeline.controlArea = row;
    scrollBar.setBounds (row.toNearestInt());

    // An eighth of the width on each side, in which a drag scrolls the view; 800 px gives 100.
    timeline.edgeZone = juce::roundToInt (0.125 * getWidth());
    if (getWidth() >= 1)
        timeline.fitViewToWidth();
}

void QorPlaybackTimeline::QorTimelineComp::paint (juce::Graphics& g)
{
    timeline.timelinePaint (g);
}

void QorPlaybackTimeline::QorTimelineComp::mouseDown (const juce::MouseEvent& e)
{
    timeline.mouseDownInView (e);
}

void QorPlaybackTimeline::QorTimelineComp::mouseDrag (const juce::MouseEvent& e)
{
    timeline.mouseDragInView (e);
}

void QorPlaybackTimeline::QorTimelineComp::mouseUp (const juce::MouseEvent& e)
{
    timeline.mouseUpInView (e);
}

void QorPlaybackTimeline::QorTimelineComp::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    timeline.mouseWheelInView (e, wheel);
}

juce::MouseCursor QorPlaybackTimeline::QorTimelineComp::getMouseCursor()
{
    return timeline.getCursorTypeAt (getMouseXYRelative().toFloat());
}

//==============================================================================
QorPlaybackTimeline::QorPlaybackTimeline (std::shared_ptr<QorTransport> transportToUse)
    : transport (std::move (transportToUse))
{
    JUCE_ASSERT_MESSAGE_THREAD
    // 1. Members and widgets.
    if (transport != nullptr)
        player = transport->getAudioPlayer();
    // Must exist before the steps below, since getScrollBar, getZoomSlider and getCatchButton
    // reach through it.
    timelineComp = std::make_unique<QorTimelineComp> (*this);
    looping = player != nullptr && player->isLooping();

    // 2. The track's length and the whole track in view.
    if (player != nullptr && player->getDeviceSampleRate() > 0.0)
        trackLength = (double) player->getTotalLength() / player->getDeviceSampleRate();
    getScrollBar().setRangeLimits (0.0, juce::jmax (trackLength, 0.0), juce::dontSendNotification);
    getScrollBar().setAutoHide (false);
    setVisibleRange (0.0, trackLength);

    // 3. The level overview.
    if (player != nullptr)
        if (auto waveform = player->getWaveform())
        {
            waveformPainter = std::make_shared<QorAudioWaveformPainter> (player, waveform, this);
            waveform->addListener (waveformPainter.get());
        }

    // 4. The track's names.
    if (player != nullptr)
        if (auto file = player->getAudioFile())
        {
            trackHash = file->md5;
            trackName = file->name;
        }

    // 5. Loop, zoom, playhead, switches and level; the track plays without equaliser unless its
    // state file brings one.
    minLoopLength = juce::jmin (trackLength, longestMinLoopLength);
    auto* settings = playbackTimelineSettings();
    zoomPercent = settings != nullptr ? settings->getIntValue (zoomSettingKey, defaultZoomPercent) : defaultZoomPercent;
    setLooping (player != nullptr && player->isLooping());
    playheadPos = lastPlayheadPos = readPlayerSeconds();
    addAndMakeVisible (*timelineComp);
    loopStart = 0.0;
    loopEnd = juce::jmax (trackLength, 0.0);
    catchPlayhead = true;
    getCatchButton().setToggleState (true, juce::dontSendNotification);
    if (player != nullptr)
        player->setEqualizer (nullptr);
    const auto storedLevel = settings != nullptr ? settings->getDoubleValue (QorToolHelpers::backingTrackLevelKey, 0.0) : 0.0;
    gainDb = std::isfinite (storedLevel) ? (float) storedLevel : 0.0f; // a damaged setting never makes the gain NaN

    // 6. The track's state file, then level, pan and rate to the player.
    if (trackHash.isNotEmpty())
        readStateFile();
    // Runs after the state file was read, so that the level and pan it brought replace the ones
    // set before; without a file the level from the settings goes to the player.
    applyToPlayer();

    // 7. Colours and metrics, then the zoom.
    lookAndFeelChanged();

    // 8. Listening.
    getScrollBar().addListener (this);
    // Joined only now, so that slider changes made during construction do not come back through
    // sliderValueChanged.
    getZoomSlider().addListener (this);
    if (transport != nullptr)
        transport->addListener (this);
    getCatchButton().addListener (this);
}

// The order matters: the transport, the timer and the pending update are cut off before the state
// is written, and the widgets lose this listener before timelineComp, which holds them, is
// destroyed.
QorPlaybackTimeline::~QorPlaybackTimeline()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (transport != nullptr)
        transport->removeListener (this);
    stopTimer();
    cancelPendingUpdate();
    if (trackHash.isNotEmpty())
        writeStateFile();
    getScrollBar().removeListener (this);
    getZoomSlider().removeListener (this);
    getCatchButton().removeListener (this);
    listeners.clear();
    waveformPainter.reset();
    timelineComp.reset();
}

juce::ScrollBar& QorPlaybackTimeline::getScrollBar() noexcept { return timelineComp->getScrollBar(); }
juce::Slider& QorPlaybackTimeline::getZoomSlider() noexcept { return timelineComp->getZoomSlider(); }
juce::Button& QorPlaybackTimeline::getCatchButton() noexcept { return timelineComp->getCatchButton(); }

//==============================================================================
double QorPlaybackTimeline::readPlayerSeconds() const
{
    if (player == nullptr)
        return 0.0;
    // The read position counts samples at the device's rate: 96000 at 48000 Hz is 2 s. Without a
    // rate no conversion is possible and the result is 0.
    const auto rate = player->getDeviceSampleRate();
    return rate > 0.0 ? (double) player->getNextReadPosition() / rate : 0.0;
}

// Does nothing without a player or a device rate. The cast drops the fraction of a sample, so the
// position can land just under one sample early.
void QorPlaybackTimeline::writePlayerSeconds (double seconds)
{
    if (player == nullptr)
        return;
    const auto rate = player->getDeviceSampleRate();
    if (rate > 0.0)
        player->setNextReadPosition ((juce::int64) (rate * seconds));
}

bool QorPlaybackTimeline::isBackingTrackPlaying() const
{
    return transport != nullptr && transport->isAudioPlaybackStarted();
}

//==============================================================================
void QorPlaybackTimeline::setVisibleRange (double start, double end)
{
    // A range that hangs over one end is shifted back at its own width: on a 60 s track, 55 to 65
    // becomes 50 to 60, and -2 to 8 becomes 0 to 10.
    if (start < 0.0)
    {
        end = juce::jmax (end - start, 0.0);
        start = 0.0;
    }
    else if (end > trackLength)
    {
        start = trackLength - (end - start);
        end = trackLength;
    }
    // A range longer than the track shrinks to it here: 0 to 80 on a 60 s track was shifted to -20
    // to 60 and now becomes 0 to 60. The end stays at or after the start even when the track has
    // no length.
    start = juce::jlimit (0.0, juce::jmax (trackLength, 0.0), start);
    end = juce::jmax (juce::jlimit (0.0, juce::jmax (trackLength, 0.0), end), start);

    viewStart = start;
    viewEnd = end;
    // The notification arrives later in scrollBarMoved, which sets the bar's start again with the
    // view width of that moment.
    getScrollBar().setCurrentRange (viewStart, viewEnd - viewStart, juce::sendNotificationAsync);
    updateScrollBarVisibility();
    repaint();
    reportToTests();
}

void QorPlaybackTimeline::updateScrollBarVisibility()
{
    // The bar is hidden while the whole track is in view, judged to the hundredth of a second; a
    // start of 0.004 s still counts as 0.
    const bool wholeTrack = juce::roundToInt (viewStart * 100.0) == 0 && equalToTheHundredth (viewEnd, trackLength);
    getScrollBar().setVisible (! wholeTrack);
}

// Sets the scale only; callers bring the view in line afterwards. The scale is raised where needed
// so that the track fills the width: 800 px and a 40 s track need at least 20 px/s, whatever the
// zoom asks for. Without a width or a track length the value is taken as given.
void QorPlaybackTimeline::setPixelsPerSecond (double newPixelsPerSecond)
{
    const auto width = timelineComp->getWidth();
    auto scale = newPixelsPerSecond;
    if (width > 0 && trackLength > 0.0)
        scale = juce::jmax ((double) width / trackLength, newPixelsPerSecond);
    if (scale == pixelsPerSecond)
        return;

    pixelsPerSecond = scale;
    timeLabelWidth = (int) std::ceil (playbackTimelineBaseFont().getStringWidthFloat ("000:000"));
    // The painter must work at the view's scale, because paintWaveform takes the length of a
    // column from it. Comparing first spares a call with the same value.
    if (waveformPainter != nullptr && waveformPainter->getPixelsPerSecond() != pixelsPerSecond)
        waveformPainter->setPixelsPerSecond (pixelsPerSecond);
}

// Makes the view as many seconds long as the width holds at the current scale: 800 px at 40 px/s
// show 20 s. The view start is kept unless setVisibleRange has to shift it back from the track's
// end.
void QorPlaybackTimeline::fitViewToWidth()
{
    const auto width = timelineComp->getWidth();
    if (width <= 0)
        return;
    if (trackLength > 0.0 && pixelsPerSecond < (double) width / trackLength)
        setPixelsPerSecond ((double) width / trackLength);
    setVisibleRange (viewStart, viewStart + (double) width / pixelsPerSecond);
}

// Changes the scale around an anchor, whose pixel offset is taken at the old scale and turned back
// into seconds at the new one. With the view starting at 10, the playhead at 12 and 100 px/s, the
// offset is 200 px; at 200 px/s the view then starts at 11. Force is for a scale that must be
// worked out again though the percent is the same.
void QorPlaybackTimeline::setZoom (int percent, bool force)
{
    if (percent == zoomPercent && ! force)
        return;

    // The point that keeps its pixel: the playhead when in view, else a visible loop marker.
    std::optional<double> anchor;
    if (viewStart <= playheadPos && playheadPos <= viewEnd)
        anchor = playheadPos;
    else if (looping && viewStart <= loopStart && loopStart <= viewEnd)
        anchor = loopStart;
    else if (looping && viewStart <= loopEnd && loopEnd <= viewEnd)
        anchor = loopEnd;
    const auto offsetPixels = anchor ? (*anchor - viewStart) * pixelsPerSecond : 0.0;

    // Silent, because sliderValueChanged would otherwise call setZoom again from within it.
    getZoomSlider().setValue (percent, juce::dontSendNotification);
    zoomPercent = percent;
    setPixelsPerSecond (timelineScaleForZoom (percent));
    fitViewToWidth();

    // fitViewToWidth keeps the view start, so the start is moved here to bring the anchor back to
    // its pixel. Near either end of the track the clamp wins and the anchor shifts.
    if (anchor)
    {
        const auto start = *anchor - offsetPixels / pixelsPerSecond;
        setVisibleRange (start, start + (viewEnd - viewStart));
    }
    repaint();
}

// Clamps the target to the track, moves the player there and scrolls only when the target lies
// outside the view; the view's end itself counts as outside.
void QorPlaybackTimeline::movePlayhead (double seconds)
{
    const auto t = juce::jlimit (0.0, juce::jmax (trackLength, 0.0), seconds);
    const auto width = viewEnd - viewStart;
    auto start = viewStart;
    if (! (viewStart <= t && t < viewEnd))
    {
        const auto margin = (double) (edgeZone / 2) / pixelsPerSecond;
        // Moving backwards puts the playhead half an edge zone from the left side of the view,
        // moving forwards the same distance from the right side. With an edge zone of 100 px and
        // 50 px/s the margin is 1 s.
        start = playheadPos > t ? t - margin : t + margin - width;
    }
    // Both positions move together, so that the next timer tick does not take the jump for
    // playback progress and scroll by it.
    playheadPos = lastPlayheadPos = t;
    writePlayerSeconds (t);
    setVisibleRange (start, start + width);
    repaint();
}

// Takes the ends as given; applySelectionToLoop limits them later. Equal ends mean that nothing is
// selected.
void QorPlaybackTimeline::setSelection (double start, double end) noexcept
{
    selectionStart = start;
    selectionEnd = end;
}

//==============================================================================
void QorPlaybackTimeline::applySelectionToLoop()
{
    // The end is kept at or after the start, so a selection wholly past the track's end gives
    // equal ends, which timerCallback treats as looping the whole track.
    loopStart = juce::jmax (selectionStart, 0.0);
    loopEnd = juce::jmax (juce::jmin (selectionEnd, trackLength), loopStart);
    reportToTests();
}

// Turns a pending selection into the loop range, even with looping off, and clears it before the
// player starts. Without looping, a playhead at the track's end would leave nothing to play, so
// the player is rewound first.
void QorPlaybackTimeline::startPlayback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (selectionStart != selectionEnd)
    {
        applySelectionToLoop();
        repaint();
        selectionStart = selectionEnd = 0.0;
    }
    if (player == nullptr)
        return;
    player->setLooping (looping);
    // Only the player is rewound here; playheadPos follows when the timer next reads the position.
    if (! looping && equalToTheHundredth (playheadPos, trackLength))
        player->setNextReadPosition (0);
    if (player->getAudioLengthInSamples() > 0)
        player->start();
}

void QorPlaybackTimeline::goToStart()
{
    // Equal loop ends mean there is no loop range, so the track's own start is used.
    movePlayhead (looping && loopStart != loopEnd ? loopStart : 0.0);
}

void QorPlaybackTimeline::goToEnd()
{
    auto target = looping && loopStart != loopEnd ? loopEnd : trackLength;
    // While playing, the target stays half the minimum loop length before the end: landing on the
    // loop end itself would make the next tick jump back to the loop start.
    if (isBackingTrackPlaying())
        target -= minLoopLength / 2.0;
    movePlayhead (target);
}

void QorPlaybackTimeline::setLooping (bool shouldLoop)
{
    if (shouldLoop != looping)
    {
        looping = shouldLoop;
        if (player != nullptr)
            player->setLooping (shouldLoop);
    }
    // Runs even when the flag did not change, so asking for looping again still takes over a new
    // selection. The selection itself stays until a mouse press or startPlayback clears it.
    if (shouldLoop && selectionStart != selectionEnd)
        applySelectionToLoop();
    repaint();
    reportToTests();
}

void QorPlaybackTimeline::setLoopStart (double seconds)
{
    setLoopEnds (seconds, true);
}

void QorPlaybackTimeline::setLoopEnd (double seconds)
{
    setLoopEnds (seconds, false);
}

// Moves one loop end to t. The ends may cross, and then the lower one becomes the start: moving
// the start of a loop from 10 to 20 to 25 gives 20 to 25.
void QorPlaybackTimeline::setLoopEnds (double t, bool movingStart)
{
    const auto other = movingStart ? loopEnd : loopStart;
    auto lower = juce::jmin (t, other);
    auto upper = juce::jmax (t, other);
    // With a minimum of 1 s and the loop end at 20, moving the start to 19.5 gives 19.5 to 20.5.
    // On a 20 s track that overruns, so the loop becomes 19 to 20. The minimum never exceeds the
    // track length, so the shifted range fits.
    if (upper - lower < minLoopLength)
    {
        // The end that did not move is pushed away from t.
        if (t <= other)
        {
            upper = t + minLoopLength;
            if (upper > trackLength)
            {
                lower = trackLength - minLoopLength;
                upper = trackLength;
            }
        }
        else
        {
            lower = t - minLoopLength;
            if (lower < 0.0)
            {
                lower = 0.0;
                upper = minLoopLength;
            }
        }
    }
    loopStart = juce::jmax (lower, 0.0);
    loopEnd = juce::jmax (juce::jmin (upper, trackLength), loopStart);
    repaint();
    reportToTests();
}

void QorPlaybackTimeline::resetLoopRange()
{
    // Reset before setLooping is called, so that the report sent from there already shows the
    // whole track.
    loopStart = 0.0;
    loopEnd = juce::jmax (trackLength, 0.0);
    repaint();
    if (looping)
        setLooping (false);
    reportToTests();
}

void QorPlaybackTimeline::reportToTests()
{
    if (! QorTestEvents::isEnabled())
        return;
    // Only what changed: a scroll or a marker drag repeats the same lines many times. While the
    // track plays (the timer runs) the view follows the playhead at every tick; then only a move
    // of half a second or more, or a new width, is reported, and the view where it stopped is.
    const auto view = "timeline view " + juce::String (viewStart, 2) + " " + juce::String (viewEnd, 2);
    const auto width = viewEnd - viewStart;
    // Compares with the view last reported, not with the previous tick, so small scroll steps add
    // up until they reach half a second and are reported.
    const auto followingPlayhead = isTimerRunning() && std::abs (viewStart - lastReportedViewStart) < 0.5
                                   && std::abs (width - lastReportedViewWidth) < 0.01;
    if (view != lastViewReport && ! followingPlayhead)
    {
        QorTestEvents::report (lastViewReport = view);
        QorTestEvents::reportCapturePosition();
        lastReportedViewStart = viewStart;
        lastReportedViewWidth = width;
    }
    const auto loop = juce::String ("timeline loop ") + (looping ? "on " : "off ") + juce::String (loopStart, 2) + " "
                      + juce::String (loopEnd, 2);
    if (loop != lastLoopReport)
    {
        QorTestEvents::report (lastLoopReport = loop);
        // Where the capture stood: a test measures what it hears after the change from there.
        QorTestEvents::reportCapturePosition();
    }
}

//==============================================================================
void QorPlaybackTimeline::timerCallback()
{
    // The player's position leads. The loop jump comes before the scrolling, so that the view
    // below follows the position after the jump.
    playheadPos = readPlayerSeconds();
    if (looping)
    {
        // Equal ends loop the whole track, from its end back to 0.
        if (loopStart == loopEnd)
        {
            if (playheadPos >= trackLength)
                movePlayhead (0.0);
        }
        else if (playheadPos < loopStart || playheadPos >= loopEnd)
        {
            // A playhead on either side of the loop goes to the loop start, and movePlayhead takes
            // the player along. The loop start belongs to the loop, the loop end does not.
            movePlayhead (loopStart);
        }
    }

    // Left alone during a drag, when checkDraggingScrolling moves the view instead.
    if (catchPlayhead && ! isDraggingSomething())
    {
        const auto width = viewEnd - viewStart;
        if (! (viewStart <= playheadPos && playheadPos < viewEnd))
        {
            // Turns the page: the playhead becomes the left edge of the view, unless the track's
            // end holds the view back.
            setVisibleRange (playheadPos, playheadPos + width);
        }
        else
        {
            // The playhead runs freely through the first sixth of the view, then stays put.
            const auto freeRun = (double) (timelineComp->getWidth() / 6) / pixelsPerSecond;
            // With 900 px and 100 px/s the free run is 1.5 s. After movePlayhead both positions
            // are equal, so a jump does not scroll here.
            if (playheadPos - viewStart >= freeRun && playheadPos > lastPlayheadPos)
            {
                // Moving the view by the playhead's own step keeps the playhead on its pixel: a
                // tick from 5.00 to 5.01 scrolls by 0.01 s. At the track's end setVisibleRange
                // holds the view and the playhead runs on to the right.
                const auto start = viewStart + (playheadPos - lastPlayheadPos);
                setVisibleRange (start, start + width);
            }
        }
    }
    lastPlayheadPos = playheadPos;
    timelineComp->repaint();
}

void QorPlaybackTimeline::audioPlaybackStarted()
{
    // Begins with equal positions, so that the first tick scrolls only by the progress made since
    // the start.
    lastPlayheadPos = playheadPos;
    startTimer (timerPeriodMs);
}

void QorPlaybackTimeline::audioPlaybackStopped()
{
    // The timer stops first, so that the reports sent below no longer count as following the
    // playhead and the final view is reported.
    stopTimer();
    movePlayhead (readPlayerSeconds());
    repaint();
    // A track that ran to its end goes back to the loop start or to 0; one stopped earlier stays
    // where it is.
    if (playheadPos >= trackLength)
        goToStart();
    reportToTests();
}

void QorPlaybackTimeline::handleAsyncUpdate()
{
    repaint();
}

//==============================================================================
void QorPlaybackTimeline::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // While the view follows the playhead the timer decides its start; a late notification caused
    // by setVisibleRange would pull the view back.
    if (catchPlayhead && isBackingTrackPlaying())
        return;
    setVisibleRange (newRangeStart, newRangeStart + (viewEnd - viewStart));
}

void QorPlaybackTimeline::sliderValueChanged (juce::Slider* slider)
{
    setZoom (juce::roundToInt (slider->getValue()), false);
}

void QorPlaybackTimeline::sliderDragEnded (juce::Slider* slider)
{
    setZoom (juce::roundToInt (slider->getValue()), false);
    if (auto* settings = playbackTimelineSettings())
    {
        // Stored once at the end of a drag and not for each value on the way, which spares writing
        // the settings file again and again.
        settings->setValue (zoomSettingKey, zoomPercent);
        settings->saveIfNeeded();
    }
}

void QorPlaybackTimeline::buttonClicked (juce::Button* button)
{
    if (button != &getCatchButton())
        return;
    catchPlayhead = ! catchPlayhead;
    button->setToggleState (catchPlayhead, juce::dontSendNotification);
    repaint();
}

//==============================================================================
double QorPlaybackTimeline::mouseTime (float x, bool clampedToView) const noexcept
{
    // At 50 px/s with the view starting at 10, x = 100 gives 12 s; a scale of zero gives the view
    // start. The unclamped form may lie outside the view, which checkDraggingScrolling needs when
    // the mouse leaves the component.
    const auto t = pixelsPerSecond > 0.0 ? (double) juce::roundToInt (x) / pixelsPerSecond + viewStart : viewStart;
    return clampedToView ? juce::jlimit (viewStart, viewEnd, t) : t;
}

// Paints from back to front: panel, loop strip, waveform, ruler, loop markers, selection,
// playhead. It also records the grab areas that the mouse functions test, so a press is judged by
// what was last painted.
void QorPlaybackTimeline::timelinePaint (juce::Graphics& g)
{
    auto& comp = *timelineComp;
    const auto palette = timelinePaletteFor (comp);
    const auto controlRowTop = rulerArea.getBottom(); // H - sb

    g.fillAll (palette.panel);

    // The separator belongs to the scroll bar and goes away with it.
    if (getScrollBar().isVisible() && ! controlArea.isEmpty())
    {
        g.setColour (palette.frame);
        g.fillRect (controlArea.getX(), controlArea.getY(), 1.0f, controlArea.getHeight());
    }

    if (meetsClip (g, loopStripArea))
    {
        g.setColour (backgroundTint);
        g.fillRect (loopStripArea);
    }

    if (meetsClip (g, waveformArea))
    {
        g.setColour (waveformBackground);
        g.fillRect (waveformArea);
        paintWaveform (g);
    }

    const auto labelColour = palette.text.withAlpha ((juce::uint8) 0xbf);
    if (meetsClip (g, rulerArea))
    {
        g.setColour (palette.panel);
        g.fillRect (rulerArea);
        g.setColour (palette.frame);
        g.fillRect (rulerArea.getX(), rulerArea.getY(), rulerArea.getWidth(), 1.0f);
        g.fillRect (rulerArea.getX(), rulerArea.getBottom() - 1.0f, rulerArea.getWidth(), 1.0f);
        if (timeLabelWidth > 0)
        {
            // The first label can begin left of the ruler, because paintRuler starts at a whole
            // second or ten; the clip cuts off what sticks out.
            juce::Graphics::ScopedSaveState clipped (g);
            g.reduceClipRegion (rulerArea.getSmallestIntegerContainer());
            paintRuler (g, labelColour, palette.font);
        }
    }

    if (looping)
    {
        paintLoopMarker (g, true);
        paintLoopMarker (g, false);
    }

    if (selectionStart != selectionEnd)
    {
        // Only the visible part is drawn. For a selection wholly outside the view both values fall
        // together: 30 to 40 in a view of 0 to 20 gives 30 and 30.
        const auto a = juce::jmax (viewStart, selectionStart);
        const auto b = juce::jmax (juce::jmin (viewEnd, selectionEnd), a);
        if (a != b && viewEnd > viewStart)
        {
            const auto x1 = (float) (pixelsPerSecond * (a - viewStart));
            const auto x2 = (float) (pixelsPerSecond * (b - viewStart));
            g.setColour (palette.accent.withAlpha ((juce::uint8) 0x80));
            g.fillRect (x1, waveformArea.getY(), x2 - x1, waveformArea.getHeight());
        }
    }

    // While dragged, the playhead is drawn at the mouse; the player itself is moved in
    // mouseUpInView.
    const auto playheadTime = draggingPlayhead ? mouseTime (lastMousePos.x, true) : playheadPos;
    if (viewStart <= playheadTime && playheadTime <= viewEnd)
    {
        const auto px = (float) juce::roundToInt ((playheadTime - viewStart) * pixelsPerSecond);
        if (px >= 0.0f)
        {
            g.setColour (draggingPlayhead ? playheadDragColour : playheadColour);
            g.fillRect (px - 1.0f, 0.0f, 2.0f, controlRowTop);

            const auto w = (float) juce::roundToInt (1.25 * cmn::getLookAndFeelUnitWidth());
            const auto th = (float) juce::roundToInt (0.5 * cmn::getLookAndFeelUnitHeight());
            const auto top = waveformArea.getY();
            const auto yb = waveformArea.getBottom();
            const auto left = px - 1.0f - w / 2.0f;
            const auto right = px + 1.0f + w / 2.0f;
            // The grab area spans the whole waveform height, though only the line and the two
            // triangles are drawn in it.
            playheadHandle = { left, top, w, waveformArea.getHeight() };
            juce::Path handles;
            handles.addTriangle (left, top, px, top + th, right, top);
            handles.addTriangle (left, yb, px, yb - th, right, yb);
            g.fillPath (handles);
        }
    }

    announceShownTime (playheadTime);
}

// Draws one bar for each overview column in view, from its low to its high value around the centre
// line. With 0.02 s a column, a view of 10 to 20 s starts at column 500 and spans 500 columns.
void QorPlaybackTimeline::paintWaveform (juce::Graphics& g)
{
    if (waveformPainter == nullptr)
        return;
    const auto c = waveformPainter->getSecondsPerColumn();
    // Written as a negation so that NaN leaves here too, along with zero and negative lengths.
    if (! (c > 0.0))
        return;
    const auto first = juce::roundToInt (viewStart / c);
    const auto n = juce::roundToInt (viewEnd / c) - first;
    // Columns past the end of the overview are left out, but the column width still comes from n,
    // so those that are drawn stay in line with the ruler.
    const auto count = juce::jmin (n, waveformPainter->getColumnCount() - first);
    if (count <= 0)
        return;

    const auto columnWidth = (float) juce::roundToInt (waveformArea.getWidth()) / (float) n;
    const auto left = (float) juce::roundToInt (waveformArea.getX());
    const auto top = (float) juce::roundToInt (waveformArea.getY());
    const auto height = (float) juce::roundToInt (waveformArea.getHeight());
    const auto bottom = top + height;
    const auto centre = top + 0.5f * height;
    // Leaves a tenth of each half free at full level: a height of 100 gives 45 px for a value of
    // 1.
    const auto scale = 0.9f * 0.5f * (bottom - top);

    waveformRects.clear();
    waveformRects.ensureStorageAllocated (count);
    for (int k = 0; k < count; ++k)
    {
        const auto& column = waveformPainter->getColumn (first + k);
        // Without this, a column of silence would still draw a bar 0.6 px high.
        if (column.low == column.high)
            continue;
        // Higher values lie further up, so they are subtracted from the centre. The extra 0.3 px
        // on each side keeps very quiet columns visible, and the clamps hold the bar inside the
        // waveform area.
        const auto y1 = juce::jmax (centre - column.high * scale - 0.3f, top);
        const auto y2 = juce::jmin (centre - column.low * scale + 0.3f, bottom);
        if (y2 - y1 > 0.0f)
            waveformRects.addWithoutMerging ({ left + (float) k * columnWidth, y1, columnWidth, y2 - y1 });
    }
    g.setColour (waveformColour);
    g.fillRectList (waveformRects);
}

void QorPlaybackTimeline::paintRuler (juce::Graphics& g, juce::Colour textColour, const juce::Font& font)
{
    // One label a second with ticks every tenth while a label fits in a second, else one label
    // every ten seconds with ticks every second.
    const bool everySecond = pixelsPerSecond >= timeLabelWidth;
    // A step is the distance between ticks, and ten of them make one label. With a 60 px label,
    // 100 px/s gives ticks every 10 px and labels every 100 px; 20 px/s gives ticks every 20 px
    // and labels every 200 px.
    const auto step = everySecond ? pixelsPerSecond / 10.0 : pixelsPerSecond;
    const auto secondsPerLabel = everySecond ? 1 : 10;
    // Goes back to the last label at or before the view start, 47.3 s giving 47 or 40, so that the
    // ticks and text belonging to it show even when the label's own line is out of view.
    auto second = (int) viewStart;
    if (! everySecond)
        second = second / 10 * 10;
    // A vanishing step would keep the loop below running for a huge number of turns or for ever;
    // the negation catches NaN as well.
    if (! (step > 0.01))
        return;

    const auto right = (double) rulerArea.getRight();
    const auto y = rulerArea.getY();
    const auto height = rulerArea.getHeight();
    g.setColour (textColour);
    g.setFont (font);
    for (auto x = (double) rulerArea.getX() - pixelsPerSecond * (viewStart - second); x < right;
         x += 10.0 * step, second += secondsPerLabel)
    {
        g.fillRect ((float) x - 1.0f, y, 1.0f, height);
        g.drawText (formatRulerLabel (second), juce::Rectangle<float> ((float) x + 4.0f, y, (float) (10.0 * step), height),
                    juce::Justification::bottomLeft, true);
        for (int j = 1; j <= 9; ++j)
        {
            const auto tick = x + j * step;
            if (tick >= right)
                break;
            // The middle tick takes half the ruler's height, the others a little over a quarter.
            g.fillRect ((float) tick - 1.0f, y, 1.0f, j == 5 ? 0.5f * height : height / 3.5f);
        }
    }
}

// Draws one loop end as a flag in the strip with a line down to the ruler's bottom, and stores its
// grab area for the mouse functions. While dragged, the flag is centred on its line and follows
// dragTime; the loop end itself changes only when the mouse button is released.
void QorPlaybackTimeline::paintLoopMarker (juce::Graphics& g, bool isStart)
{
    const auto dragged = isStart ? draggingLoopStart : draggingLoopEnd;
    const auto time = dragged ? dragTime : (isStart ? loopStart : loopEnd);
    const auto s = loopStripArea.getHeight() + 2.0f;
    // One pixel left of the time, so that the 2 px line straddles it.
    const auto x = (float) (juce::roundToInt (pixelsPerSecond * (time - viewStart)) - 1);
    const auto stripY = loopStripArea.getY();
    const auto stripHeightNow = loopStripArea.getHeight();

    // Each flag lies on the loop's side of its line, and the grab area reaches 4 px beyond the
    // line on the other side.
    if (isStart)
        loopStartHandle = { x - 4.0f, stripY, s + 8.0f, stripHeightNow };
    else
        loopEndHandle = { x - s - 2.0f, stripY, s + 8.0f, stripHeightNow };

    juce::Path flag;
    if (dragged)
        flag.addTriangle (x - s / 2.0f, 0.0f, x + 1.0f, s, x + s / 2.0f + 2.0f, 0.0f);
    else if (isStart)
        flag.addTriangle (x, 0.0f, x, s, x + 0.75f * s + 2.0f, 0.0f);
    else
        flag.addTriangle (x - 0.75f * s, 0.0f, x + 2.0f, s, x + 2.0f, 0.0f);

    g.setColour (isStart ? (dragged ? loopStartDragColour : loopStartColour) : (dragged ? loopEndDragColour : loopEndColour));
    g.fillPath (flag);
    const auto lineTop = loopStripArea.getBottom();
    g.fillRect (x, lineTop, 2.0f, rulerArea.getBottom() - lineTop);
}

// Tells the listeners the time in focus: the moving end of a selection, else a dragged loop
// marker, else the playhead.
void QorPlaybackTimeline::announceShownTime (double playheadTime)
{
    auto shown = playheadTime;
    // The end that equals the anchor is the fixed one, so the other is the end under the mouse.
    if (selecting)
        shown = selectionStart == selectionAnchor ? selectionEnd : selectionStart;
    else if (looping && (draggingLoopStart || draggingLoopEnd))
        shown = dragTime;

    // Negative times and NaN are not announced.
    if (! (shown >= 0.0))
        return;
    // Taking off half a tenth before rounding cuts down to whole tenths: 1.21 and 1.29 both give
    // 12. Repaints within the same tenth therefore send no message.
    const auto tenths = juce::roundToInt ((shown - 0.05) * 10.0);
    if (tenths == lastShownTenths)
        return;
    lastShownTenths = tenths;
    // This runs during painting, so the listeners are called later from the message loop; the safe
    // pointer covers a timeline that is deleted in between.
    juce::Component::SafePointer<QorPlaybackTimeline> self (this);
    juce::MessageManager::callAsync ([self, shown] {
        if (self != nullptr)
            self->listeners.call ([shown] (QorTimelineListener& l) { l.timelineTimeChanged (shown); });
    });
}

//==============================================================================
void QorPlaybackTimeline::mouseDownInView (const juce::MouseEvent& e)
{
    const auto position = e.position;
    lastMousePos = position;
    const bool playing = isBackingTrackPlaying();

    // The playhead is tested before the loop markers, and it can be grabbed only while stopped,
    // since during playback the timer moves it.
    if (! playing && playheadHandle.contains (position))
    {
        draggingPlayhead = true;
        return;
    }

    // Where the two grab areas overlap, the start marker is taken.
    if (looping && (loopStartHandle.contains (position) || loopEndHandle.contains (position)))
    {
        (loopStartHandle.contains (position) ? draggingLoopStart : draggingLoopEnd) = true;
        // Set at once, because the next paint already draws the marker from it.
        dragTime = mouseTime (position.x, true);
        selectionStart = selectionEnd = 0.0;
        timelineComp->repaint();
        return;
    }

    selectionStart = selectionEnd = 0.0;
    // Kept as the place where a selection starts, once mouseDragInView sees enough movement.
    mouseDownPos = position.roundToInt();
    const auto t = mouseTime (position.x, false);
    // While a loop plays, a press outside it does not move the playhead; the next tick would send
    // it back to the loop start anyway.
    if (! playing || ! looping || (loopStart <= t && t < loopEnd))
    {
        playheadPos = lastPlayheadPos = t;
        writePlayerSeconds (t);
    }
    timelineComp->repaint();
}

void QorPlaybackTimeline::mouseDragInView (const juce::MouseEvent& e)
{
    lastMousePos = e.position;
    // A drag under way is handled in updateDrag; a new selection may begin only when it finds
    // none.
    if (updateDrag())
        return;

    const bool inBands = waveformArea.contains (e.position) || rulerArea.contains (e.position);
    if (inBands && std::abs (mouseDownPos.x - juce::roundToInt (e.position.x)) >= selectionThresholdPixels
        && ! isBackingTrackPlaying())
    {
        selecting = true;
        // The anchor is where the button went down, not where the threshold was crossed, so the
        // first pixels belong to the selection too. All three values are equal here, and the next
        // drag event opens the selection.
        selectionAnchor = selectionStart = selectionEnd = mouseTime ((float) mouseDownPos.x, false);
    }
}

// Takes whatever is being dragged to the last mouse position, scrolls near the edges, and returns
// false when nothing is dragged. It works from lastMousePos, so the delayed repeat can call it
// without a mouse event.
bool QorPlaybackTimeline::updateDrag()
{
    const auto m = mouseTime (lastMousePos.x, true);
    if (selecting)
    {
        // The anchor stays put and the mouse may be on either side of it: anchor 8 with the mouse
        // at 5 selects 5 to 8.
        selectionStart = juce::jmin (selectionAnchor, m);
        selectionEnd = juce::jmax (selectionAnchor, m);
    }
    else if (draggingLoopStart || draggingLoopEnd)
    {
        dragTime = m;
    }
    else if (! draggingPlayhead)
    {
        return false;
    }
    checkDraggingScrolling();
    timelineComp->repaint();
    return true;
}

void QorPlaybackTimeline::mouseUpInView (const juce::MouseEvent& e)
{
    lastMousePos = e.position;
    const auto m = mouseTime (e.position.x, true);
    if (draggingPlayhead)
    {
        playheadPos = lastPlayheadPos = m;
        writePlayerSeconds (m);
        draggingPlayhead = false;
    }
    else if (selecting)
    {
        selectionStart = juce::jmin (selectionAnchor, m);
        selectionEnd = juce::jmax (selectionAnchor, m);
        selectionAnchor = 0.0;
        selecting = false;
        // With looping off, the selection waits until startPlayback or setLooping makes it the
        // loop range.
        if (looping)
            applySelectionToLoop();
    }
    else if (draggingLoopStart)
    {
        dragTime = m;
        draggingLoopStart = false;
        // Takes over the dropped position under the minimum length rule and asks for the repaint
        // itself, hence the early return.
        setLoopStart (m);
        return;
    }
    else if (draggingLoopEnd)
    {
        dragTime = m;
        draggingLoopEnd = false;
        setLoopEnd (m);
        return;
    }
    else
    {
        // A press without a drag was already dealt with in mouseDownInView.
        return;
    }
    timelineComp->repaint();
}

// Scrolls the view when the mouse is within the edge zone of either side or beyond it. The step
// grows with the depth in the zone, so going further out scrolls faster.
void QorPlaybackTimeline::checkDraggingScrolling()
{
    const auto m = mouseTime (lastMousePos.x, false);
    const auto width = viewEnd - viewStart;
    const auto fromLeft = juce::roundToInt ((m - viewStart) * pixelsPerSecond);
    double start;
    if (fromLeft < edgeZone)
    {
        // With nothing left to scroll to, no repeat is arranged, which ends the chain.
        if (viewStart <= 0.0)
            return;
        // With an edge zone of 100 px, the mouse 40 px from the left and 50 px/s, the step is 60 /
        // 50 = 1.2 s, but no more than what lies before the view.
        start = viewStart - juce::jmin ((edgeZone - fromLeft) / pixelsPerSecond, viewStart);
    }
    else
    {
        const auto fromRight = juce::roundToInt ((viewEnd - m) * pixelsPerSecond);
        if (fromRight >= edgeZone || viewEnd >= trackLength)
            return;
        start = viewStart + juce::jmin ((edgeZone - fromRight) / pixelsPerSecond, trackLength - viewEnd);
    }
    setVisibleRange (start, start + width);

    // One repeat pending at a time: drag events that arrive meanwhile scroll on their own, and
    // further chains of repeats would make the scrolling faster with every mouse movement.
    if (dragScrollRepeatPending)
        return;
    dragScrollRepeatPending = true;
    juce::Component::SafePointer<QorPlaybackTimeline> self (this);
    cmn::callAfterDelay (dragScrollRepeatMs, [self] {
        if (self == nullptr)
            return;
        // Cleared before updateDrag, so that checkDraggingScrolling can arrange the next repeat
        // while the mouse rests near the edge. Once the drag is over, updateDrag returns without
        // scrolling and the chain ends.
        self->dragScrollRepeatPending = false;
        self->updateDrag();
    });
}

void QorPlaybackTimeline::mouseWheelInView (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto width = viewEnd - viewStart;
    if (! (width > 0.0))
        return;
    if (wheel.deltaX != 0.0f)
    {
        // A horizontal delta of 1 moves the view by a tenth of its width, a vertical one by the
        // whole width: 2 s against 20 s in a 20 s view.
        const auto start = viewStart - wheel.deltaX * width / 10.0;
        setVisibleRange (start, start + width);
    }
    if (wheel.deltaY != 0.0f)
    {
        if (e.mods.isCommandDown())
        {
            // Zooms through the slider's notification; not stored in the settings.
            auto& slider = getZoomSlider();
            // A delta of 0.25 lowers the zoom by 5 percentage points; the slider's own range
            // limits the result.
            slider.setValue (slider.getValue() - 20.0 * wheel.deltaY, juce::sendNotificationAsync);
        }
        else
        {
            // Starts from the view start as the horizontal part left it, so a diagonal movement
            // adds up both.
            const auto start = viewStart - wheel.deltaY * width;
            setVisibleRange (start, start + width);
        }
    }
    timelineComp->repaint();
}

// Tests the handles under the same conditions as mouseDownInView, so the cursor announces what a
// press would grab.
juce::MouseCursor::StandardCursorType QorPlaybackTimeline::getCursorTypeAt (juce::Point<float> position) const
{
    if (isDraggingSomething())
        return juce::MouseCursor::DraggingHandCursor;
    if (! isBackingTrackPlaying() && playheadHandle.contains (position))
        return juce::MouseCursor::LeftRightResizeCursor;
    if (looping && (loopStartHandle.contains (position) || loopEndHandle.contains (position)))
        return juce::MouseCursor::LeftRightResizeCursor;
    return juce::MouseCursor::NormalCursor;
}

//==============================================================================
void QorPlaybackTimeline::lookAndFeelChanged()
{
    const auto* lf = cmn::getAppLookAndFeel();
    const auto unitHeight = (float) cmn::getLookAndFeelUnitHeight();
    // Both heights must be set before the call of resized() below, which lays out the areas with
    // them.
    stripHeight = unitHeight;
    rulerHeight = 1.2f * unitHeight;
    waveformBackground = lf != nullptr ? lf->findColour (juce::ListBox::backgroundColourId, nullptr)
                                       : juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::backgroundColourId);
    const auto text = lf != nullptr ? lf->textColour : juce::Colours::black;
    // Three percent of the text colour sets the loop strip slightly apart from the waveform's
    // background.
    backgroundTint = waveformBackground.interpolatedWith (text, 0.03f);
    timeLabelWidth = (int) std::ceil (playbackTimelineBaseFont().getStringWidthFloat ("000:000"));
    // Called directly, because the bounds did not change and JUCE would not call it by itself.
    timelineComp->resized();
    // Forced, since the font height behind the scale may have changed while the percent stayed the
    // same.
    setZoom (zoomPercent, true);
}

void QorPlaybackTimeline::resized()
{
    timelineComp->setBounds (getLocalBounds());
}

//==============================================================================
void QorPlaybackTimeline::readStateFile()
{
    auto stored = QorTrackStateFile::read (QorTrackStateFile::fileFor (trackHash));
    if (! stored)
        return;

    // Stored times are limited to this track's length, and level, pan and zoom to their own
    // ranges: 75 s on a 60 s track becomes 60 s.
    const auto length = juce::jmax (trackLength, 0.0);
    gainDb = (float) juce::jlimit ((double) minimumGainDb, (double) maximumGainDb, stored->gainDb);
    pan = (float) juce::jlimit (-1.0, 1.0, stored->pan);
    ratePercent = 100;
    playheadPos = lastPlayheadPos = juce::jlimit (0.0, length, stored->positionSeconds);

    auto& slider = getZoomSlider();
    const auto zoomLow = juce::roundToInt (slider.getMinimum());
    const auto zoomHigh = juce::roundToInt (juce::jmax (slider.getMaximum(), slider.getMinimum()));
    const auto zoom = juce::jlimit (zoomLow, zoomHigh, stored->zoomPercent);

    // The player has to move too, since the timer and audioPlaybackStopped read the position back
    // from it.
    writePlayerSeconds (playheadPos);

    const auto storedLoopStart = juce::jlimit (0.0, length, stored->loopStartSeconds);
    const auto storedLoopEnd = juce::jlimit (0.0, length, stored->loopEndSeconds);
    setLooping (stored->looping);
    // Written after setLooping, which may set the range from a selection. A start stored behind
    // its end is pulled onto it: 30 and 20 give 20 and 20, which loops the whole track.
    loopStart = juce::jmin (storedLoopStart, storedLoopEnd);
    loopEnd = storedLoopEnd;

    // Set directly; the constructor applies it in full later, through lookAndFeelChanged and its
    // forced setZoom.
    zoomPercent = zoom;
    // The stored zoom's scale now, so that the zoom that follows keeps the stored view start
    // instead of measuring it at the scale the construction began with.
    setPixelsPerSecond (timelineScaleForZoom (zoomPercent));
    catchPlayhead = stored->catchPlayhead;
    getCatchButton().setToggleState (catchPlayhead, juce::dontSendNotification);
    timelineComp->resized();

    // Only the start is restored. The end is kept from lying before it here and is worked out from
    // the width by the next fitViewToWidth.
    viewStart = juce::jlimit (0.0, length, stored->viewStartSeconds);
    viewEnd = juce::jmax (viewEnd, viewStart);

    if (stored->equalizer != nullptr && stored->equalizer->hasTagName (QorTrackStateFile::equalizerTag)
        && player != nullptr)
    {
        auto equalizer = std::make_shared<cmn::MultiBandEQ> (cmn::MultiBandEQ::octaveLayoutBands);
        equalizer->readFromXml (*stored->equalizer);
        if (player->isPrepared())
            equalizer->setSampleRate (player->getDeviceSampleRate());
        player->setEqualizer (std::move (equalizer));
    }
}

void QorPlaybackTimeline::applyToPlayer()
{
    if (player == nullptr)
        return;
    const bool smoothly = player->isStarted();
    // Turns decibels into a factor: 0 dB gives 1 and -6 dB about 0.5. At the lowest level the
    // factor is exactly 0, so the track is silent and not just very quiet.
    player->gain = gainDb > minimumGainDb ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
    player->updateOutputGains (smoothly);
    const auto newPan = juce::jlimit (-1.0f, 1.0f, pan);
    // An unchanged pan needs no second update of the output gains.
    if (player->pan.load() != newPan)
    {
        player->pan = newPan;
        player->updateOutputGains (smoothly);
    }
    QorToolHelpers::setPlaybackRatePercent (player.get(), ratePercent);
}

// Collects the present state and writes it to the file named by the track's hash, so the hash must
// not be empty; the destructor checks that before calling.
void QorPlaybackTimeline::writeStateFile()
{
    QorTrackStateFile::Values values;
    values.name = trackName;
    values.lengthSeconds = trackLength;
    values.positionSeconds = playheadPos;
    values.viewStartSeconds = viewStart;
    values.looping = looping;
    values.loopStartSeconds = loopStart;
    values.loopEndSeconds = loopEnd;
    values.zoomPercent = zoomPercent;
    values.catchPlayhead = catchPlayhead;
    values.gainDb = gainDb;
    values.pan = pan;
    values.ratePercent = ratePercent;
    // Without an equaliser the element stays null, and readStateFile then gives the player none.
    if (player != nullptr)
        if (const auto& equalizer = player->getEqualizer (false))
        {
            values.equalizer = std::make_unique<juce::XmlElement> (QorTrackStateFile::equalizerTag);
            equalizer->writeToXml (*values.equalizer);
        }
    QorTrackStateFile::write (QorTrackStateFile::fileFor (trackHash), values);
}
} // namespace qor
