#include "ui/tools/QorPlaybackTimeline.h"

#include "common/app/AppBase.h"
#include "common/dsp/MultiBandEQ.h"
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

juce::PropertiesFile* playbackTimelineSettings()
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getSettings() : nullptr;
}

/** The scale of a zoom percent: H x 32 x percent / 100 px/s, H the base font's height. */
double timelineScaleForZoom (int percent)
{
    return playbackTimelineBaseFont().getHeight() * 32.0 * percent / 100.0;
}

bool equalToTheHundredth (double a, double b)
{
    return juce::roundToInt (a * 100.0) == juce::roundToInt (b * 100.0);
}
} // namespace

//==============================================================================
QorPlaybackTimeline::QorTimelineComp::QorTimelineComp (QorPlaybackTimeline& owner)
    : timeline (owner), catchButton (catchIconResource, 0, true, 0.1f, 0.75f)
{
    zoomSlider.setRange (minZoomPercent, maxZoomPercent, 1.0);
    zoomSlider.setTextValueSuffix (" %");
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    zoomSlider.setPopupDisplayEnabled (true, false, nullptr);
    zoomSlider.setTooltip (TRANS ("Timeline zoom"));
    catchButton.setClickingTogglesState (false);
    catchButton.setTooltip (TRANS ("The visible section of a timeline follows the playhead during playback"));
    scrollBar.setAutoHide (false);
    addAndMakeVisible (catchButton);
    addAndMakeVisible (zoomSlider);
    addAndMakeVisible (scrollBar);
}

void QorPlaybackTimeline::QorTimelineComp::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto sb = juce::jmin (h, (float) getLookAndFeel().getDefaultScrollbarWidth());
    const auto ls = juce::jmin (h - sb, timeline.stripHeight);
    const auto rh = juce::jmin (h - sb - ls, timeline.rulerHeight);
    timeline.loopStripArea = { 0.0f, 0.0f, w, ls };
    timeline.rulerArea = { 0.0f, h - sb - rh, w, rh };
    timeline.waveformArea = { 0.0f, ls, w, h - sb - ls - rh };

    // The control row, left to right: gap, catch button, gap, zoom slider, gap, scroll bar.
    auto row = juce::Rectangle<float> (0.0f, h - sb, w, sb);
    const auto take = [&row] (float width) { return row.removeFromLeft (juce::jmin (row.getWidth(), width)); };
    take (0.5f * sb);
    catchButton.setBounds (take (1.5f * sb).toNearestInt());
    take (sb);
    zoomSlider.setBounds (take (4.0f * sb).toNearestInt());
    take (0.5f * sb);
    timeline.controlArea = row;
    scrollBar.setBounds (row.toNearestInt());

    timeline.edgeZone = juce::roundToInt (0.125 * getWidth());
    if (getWidth() >= 1)
        timeline.fitViewToWidth();
}

//==============================================================================
QorPlaybackTimeline::QorPlaybackTimeline (std::shared_ptr<QorTransport> transportToUse)
    : transport (std::move (transportToUse))
{
    JUCE_ASSERT_MESSAGE_THREAD
    // 1. Members and widgets.
    if (transport != nullptr)
        player = transport->getAudioPlayer();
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
    applyToPlayer();

    // 7. Colours and metrics, then the zoom.
    lookAndFeelChanged();

    // 8. Listening.
    getScrollBar().addListener (this);
    getZoomSlider().addListener (this);
    if (transport != nullptr)
        transport->addListener (this);
    getCatchButton().addListener (this);
}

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
    const auto rate = player->getDeviceSampleRate();
    return rate > 0.0 ? (double) player->getNextReadPosition() / rate : 0.0;
}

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
    start = juce::jlimit (0.0, juce::jmax (trackLength, 0.0), start);
    end = juce::jmax (juce::jlimit (0.0, juce::jmax (trackLength, 0.0), end), start);

    viewStart = start;
    viewEnd = end;
    getScrollBar().setCurrentRange (viewStart, viewEnd - viewStart, juce::sendNotificationAsync);
    updateScrollBarVisibility();
    repaint();
}

void QorPlaybackTimeline::updateScrollBarVisibility()
{
    const bool wholeTrack = juce::roundToInt (viewStart * 100.0) == 0 && equalToTheHundredth (viewEnd, trackLength);
    getScrollBar().setVisible (! wholeTrack);
}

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
    if (waveformPainter != nullptr && waveformPainter->getPixelsPerSecond() != pixelsPerSecond)
        waveformPainter->setPixelsPerSecond (pixelsPerSecond);
}

void QorPlaybackTimeline::fitViewToWidth()
{
    const auto width = timelineComp->getWidth();
    if (width <= 0)
        return;
    if (trackLength > 0.0 && pixelsPerSecond < (double) width / trackLength)
        setPixelsPerSecond ((double) width / trackLength);
    setVisibleRange (viewStart, viewStart + (double) width / pixelsPerSecond);
}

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

    getZoomSlider().setValue (percent, juce::dontSendNotification);
    zoomPercent = percent;
    setPixelsPerSecond (timelineScaleForZoom (percent));
    fitViewToWidth();

    if (anchor)
    {
        const auto start = *anchor - offsetPixels / pixelsPerSecond;
        setVisibleRange (start, start + (viewEnd - viewStart));
    }
    repaint();
}

void QorPlaybackTimeline::movePlayhead (double seconds)
{
    const auto t = juce::jlimit (0.0, juce::jmax (trackLength, 0.0), seconds);
    const auto width = viewEnd - viewStart;
    auto start = viewStart;
    if (! (viewStart <= t && t < viewEnd))
    {
        const auto margin = (double) (edgeZone / 2) / pixelsPerSecond;
        start = playheadPos > t ? t - margin : t + margin - width;
    }
    playheadPos = lastPlayheadPos = t;
    writePlayerSeconds (t);
    setVisibleRange (start, start + width);
    repaint();
}

void QorPlaybackTimeline::setSelection (double start, double end) noexcept
{
    selectionStart = start;
    selectionEnd = end;
}

//==============================================================================
void QorPlaybackTimeline::applySelectionToLoop()
{
    loopStart = juce::jmax (selectionStart, 0.0);
    loopEnd = juce::jmax (juce::jmin (selectionEnd, trackLength), loopStart);
}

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
    if (! looping && equalToTheHundredth (playheadPos, trackLength))
        player->setNextReadPosition (0);
    if (player->getAudioLengthInSamples() > 0)
        player->start();
}

void QorPlaybackTimeline::goToStart()
{
    movePlayhead (looping && loopStart != loopEnd ? loopStart : 0.0);
}

void QorPlaybackTimeline::goToEnd()
{
    auto target = looping && loopStart != loopEnd ? loopEnd : trackLength;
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
    if (shouldLoop && selectionStart != selectionEnd)
        applySelectionToLoop();
    repaint();
}

void QorPlaybackTimeline::setLoopStart (double seconds)
{
    setLoopEnds (seconds, true);
}

void QorPlaybackTimeline::setLoopEnd (double seconds)
{
    setLoopEnds (seconds, false);
}

void QorPlaybackTimeline::setLoopEnds (double t, bool movingStart)
{
    const auto other = movingStart ? loopEnd : loopStart;
    auto lower = juce::jmin (t, other);
    auto upper = juce::jmax (t, other);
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
}

void QorPlaybackTimeline::resetLoopRange()
{
    loopStart = 0.0;
    loopEnd = juce::jmax (trackLength, 0.0);
    repaint();
    if (looping)
        setLooping (false);
}

//==============================================================================
void QorPlaybackTimeline::timerCallback()
{
    playheadPos = readPlayerSeconds();
    if (looping)
    {
        if (loopStart == loopEnd)
        {
            if (playheadPos >= trackLength)
                movePlayhead (0.0);
        }
        else if (playheadPos < loopStart || playheadPos >= loopEnd)
        {
            movePlayhead (loopStart);
        }
    }

    if (catchPlayhead && ! isDraggingSomething())
    {
        const auto width = viewEnd - viewStart;
        if (! (viewStart <= playheadPos && playheadPos < viewEnd))
        {
            setVisibleRange (playheadPos, playheadPos + width);
        }
        else
        {
            // The playhead runs freely through the first sixth of the view, then stays put.
            const auto freeRun = (double) (timelineComp->getWidth() / 6) / pixelsPerSecond;
            if (playheadPos - viewStart >= freeRun && playheadPos > lastPlayheadPos)
            {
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
    lastPlayheadPos = playheadPos;
    startTimer (timerPeriodMs);
}

void QorPlaybackTimeline::audioPlaybackStopped()
{
    stopTimer();
    movePlayhead (readPlayerSeconds());
    repaint();
    if (playheadPos >= trackLength)
        goToStart();
}

void QorPlaybackTimeline::handleAsyncUpdate()
{
    repaint();
}

//==============================================================================
void QorPlaybackTimeline::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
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
void QorPlaybackTimeline::lookAndFeelChanged()
{
    const auto* lf = cmn::getAppLookAndFeel();
    const auto unitHeight = (float) cmn::getLookAndFeelUnitHeight();
    stripHeight = unitHeight;
    rulerHeight = 1.2f * unitHeight;
    waveformBackground = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::backgroundColourId);
    const auto text = lf != nullptr ? lf->textColour : juce::Colours::black;
    backgroundTint = waveformBackground.interpolatedWith (text, 0.03f);
    timeLabelWidth = (int) std::ceil (playbackTimelineBaseFont().getStringWidthFloat ("000:000"));
    timelineComp->resized();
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

    const auto length = juce::jmax (trackLength, 0.0);
    gainDb = (float) juce::jlimit ((double) minimumGainDb, (double) maximumGainDb, stored->gainDb);
    pan = (float) juce::jlimit (-1.0, 1.0, stored->pan);
    ratePercent = 100;
    playheadPos = lastPlayheadPos = juce::jlimit (0.0, length, stored->positionSeconds);

    auto& slider = getZoomSlider();
    const auto zoomLow = juce::roundToInt (slider.getMinimum());
    const auto zoomHigh = juce::roundToInt (juce::jmax (slider.getMaximum(), slider.getMinimum()));
    const auto zoom = juce::jlimit (zoomLow, zoomHigh, stored->zoomPercent);

    writePlayerSeconds (playheadPos);

    const auto storedLoopStart = juce::jlimit (0.0, length, stored->loopStartSeconds);
    const auto storedLoopEnd = juce::jlimit (0.0, length, stored->loopEndSeconds);
    setLooping (stored->looping);
    loopStart = juce::jmin (storedLoopStart, storedLoopEnd);
    loopEnd = storedLoopEnd;

    zoomPercent = zoom;
    // The stored zoom's scale now, so that the zoom that follows keeps the stored view start
    // instead of measuring it at the scale the construction began with.
    setPixelsPerSecond (timelineScaleForZoom (zoomPercent));
    catchPlayhead = stored->catchPlayhead;
    getCatchButton().setToggleState (catchPlayhead, juce::dontSendNotification);
    timelineComp->resized();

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
    player->gain = gainDb > minimumGainDb ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
    player->updateOutputGains (smoothly);
    const auto newPan = juce::jlimit (-1.0f, 1.0f, pan);
    if (player->pan.load() != newPan)
    {
        player->pan = newPan;
        player->updateOutputGains (smoothly);
    }
    QorToolHelpers::setPlaybackRatePercent (player.get(), ratePercent);
}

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
    if (player != nullptr)
        if (const auto& equalizer = player->getEqualizer (false))
        {
            values.equalizer = std::make_unique<juce::XmlElement> (QorTrackStateFile::equalizerTag);
            equalizer->writeToXml (*values.equalizer);
        }
    QorTrackStateFile::write (QorTrackStateFile::fileFor (trackHash), values);
}
} // namespace qor
