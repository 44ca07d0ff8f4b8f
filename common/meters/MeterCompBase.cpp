/*
 * Keeps a cached level and clip flag for each channel of a watcher and redraws when they change.
 * The meter is in one of three states: polling on a timer, resting at silence until the watcher
 * calls back, or stopped, from which the next paint starts it again. restingAtSilence tells the
 * last two apart, so code that stops or starts the timer has to keep it right. Gain reports to
 * listeners are sent at once or posted, and a posted one is dropped if the meter is gone.
 */
#include "common/meters/MeterCompBase.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cmath>

namespace cmn
{
LevelWatcher::MeterCompBase::MeterCompBase (juce::Colour backgroundColour, int channels)
    : numChannels (channels), background (backgroundColour)
{
}

LevelWatcher::MeterCompBase::~MeterCompBase()
{
    stopPolling();
    // A virtual call made while this destructor runs does not reach the derived class, so the name
    // reset in here leaves the derived members alone.
    setLevelWatcher (nullptr);
    cache.clear();
    listeners.clear();
}

void LevelWatcher::MeterCompBase::setBackgroundColour (juce::Colour colour)
{
    if (colour == background)
        return;
    background = colour;
    repaint();
}

void LevelWatcher::MeterCompBase::clearCachedLevels()
{
    for (auto& c : cache)
        c = {};
}

void LevelWatcher::MeterCompBase::stopPolling()
{
    // Cleared even with the timer off: left set, it would keep the next paint from starting the
    // timer.
    restingAtSilence = false;
    if (isTimerRunning())
    {
        clearCachedLevels();
        stopTimer();
    }
}

void LevelWatcher::MeterCompBase::setLevelWatcher (LevelWatcher* newWatcher)
{
    if (newWatcher == watcher)
        return;

    if (watcher != nullptr)
    {
        watcher->detachMeter (this);   // stops the watcher with its last meter
        setMeterName ({});
    }

    if (newWatcher == nullptr)
    {
        stopPolling();
        watcher = nullptr;
        return;
    }

    // A rest agreed with the old watcher says nothing about the new one.
    restingAtSilence = false;
    watcher = newWatcher;
    watcher->attachMeter (this);   // starts the watcher with its first meter
    repaint();
    setMeterName (watcher->getName());
    if (isVisible() && ! isTimerRunning())
    {
        clearCachedLevels();
        startTimer (pollIntervalMs);
        repaint();
    }
    else if (! isVisible() && isTimerRunning())
    {
        stopPolling();
    }
}

void LevelWatcher::MeterCompBase::levelWatcherGone (LevelWatcher& gone)
{
    if (&gone != watcher)
        return;
    stopPolling();
    watcher = nullptr;
}

void LevelWatcher::MeterCompBase::levelLeftSilence (LevelWatcher& source)
{
    if (&source != watcher || ! restingAtSilence)
        return;
    restingAtSilence = false;
    if (! isShowing())
        return;   // off screen: the next paint resumes polling
    // The timer starts first, because pollLevels() may find silence again and has to be able to
    // stop it.
    startTimer (pollIntervalMs);
    pollLevels();
}

void LevelWatcher::MeterCompBase::mouseDown (const juce::MouseEvent& event)
{
    // The event is copied into the message, and the weak reference covers a meter deleted before
    // the message runs.
    juce::WeakReference<MeterCompBase> weak (this);
    juce::MessageManager::callAsync ([weak, event] {
        if (auto* self = weak.get())
            self->listeners.call ([self, &event] (Listener& l) { l.meterMouseDown (self, event); });
    });
}

// juce::ListenerList keeps the address of its stack iterator in the list only while a call runs;
// GCC's dangling-pointer analysis cannot see it being taken out again.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void LevelWatcher::MeterCompBase::sendGainChanged (float dB)
{
    listeners.call ([this, dB] (Listener& l) { l.meterGainChanged (this, dB); });
}

void LevelWatcher::MeterCompBase::sendGainDragStarted (float dB)
{
    listeners.call ([this, dB] (Listener& l) { l.meterGainDragStarted (this, dB); });
}

void LevelWatcher::MeterCompBase::sendGainDragEnded (float startDb, float endDb)
{
    listeners.call ([this, startDb, endDb] (Listener& l) { l.meterGainDragEnded (this, startDb, endDb); });
}

#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic pop
#endif

void LevelWatcher::MeterCompBase::postGainChanged (float dB)
{
    juce::WeakReference<MeterCompBase> weak (this);
    juce::MessageManager::callAsync ([weak, dB] {
        if (auto* self = weak.get())
            self->sendGainChanged (dB);
    });
}

const BaseLookAndFeel* LevelWatcher::MeterCompBase::paletteOf (const juce::Component& component)
{
    // The component's own look wins, then the application's; callers still test the result for
    // null.
    if (auto* lf = dynamic_cast<const BaseLookAndFeel*> (&component.getLookAndFeel()))
        return lf;
    return getAppLookAndFeel();
}

void LevelWatcher::MeterCompBase::timerCallback()
{
    if (watcher == nullptr)
        return;
    if (! isShowing())
    {
        stopPolling();
        return;
    }
    pollLevels();
}

bool LevelWatcher::MeterCompBase::watcherIsSilent() const
{
    for (int i = 0; i < watcher->getNumChannels(); ++i)
    {
        bool clipped = false;
        // A clip flag counts as sound, so the meter does not rest while a channel reports
        // clipping.
        if (watcher->getLevel (i, clipped) > (double) LevelWatcher::silenceFloor || clipped)
            return false;
    }
    return true;
}

// Needs a watcher: timerCallback() and levelLeftSilence() both make sure of one before calling.
void LevelWatcher::MeterCompBase::pollLevels()
{
    bool changed = false;
    const int n = watcher->getNumChannels();
    // Entries kept for another channel count cannot be matched up, so they restart at zero and a
    // redraw is forced.
    if (n != (int) cache.size())
    {
        cache.clear();
        if (n < 1)
        {
            repaint();
            return;
        }
        cache.assign ((size_t) n, {});
        changed = true;
    }
    for (int i = 0; i < n; ++i)
    {
        bool clipped = false;
        const double level = watcher->getLevel (i, clipped);
        auto& c = cache[(size_t) i];
        // Compares with the last stored level, not the last measured one, so a slow drift adds up
        // until it passes the threshold and shows.
        if (std::abs (c.level - level) > levelChangeThreshold || clipped != c.clipped)
        {
            c = { level, clipped };
            changed = true;
        }
    }

    // At silence the meter rests until the watcher reports a level leaving it. The request comes
    // before a second look at the levels, so a level measured in between shows in that look or
    // wakes the meter.
    if (watcherIsSilent() && watcher->requestWakeFromSilence() && watcherIsSilent())
    {
        // Small levels under the silence floor may linger in the cache, so it is zeroed here; with
        // the timer off, no later poll would empty the bar.
        for (auto& c : cache)
            if (c.level != 0.0 || c.clipped)
            {
                c = {};
                changed = true;
            }
        stopTimer();
        restingAtSilence = true;
    }
    if (changed)
        repaintMeter();
}

void LevelWatcher::MeterCompBase::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (background);
    resumePollingAfterPaint();
}

void LevelWatcher::MeterCompBase::resumePollingAfterPaint()
{
    // A meter resting at silence stays at rest: its watcher wakes it.
    if (! isTimerRunning() && ! restingAtSilence)
    {
        // The repaint leads back here, but the timer is running by then, so the cycle ends.
        clearCachedLevels();
        startTimer (pollIntervalMs);
        repaintMeter();
    }
}
} // namespace cmn
