#pragma once

#include "common/core/SharedTimer.h"
#include "common/level/LevelWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace cmn
{
class BaseLookAndFeel;

/**
    Base of the components that show a level watcher's levels. Attaching to a watcher starts its
    measurement (the first meter) and detaching stops it (the last one). While on screen the meter
    polls the watcher every 50 ms and repaints only when a level moved by more than 0.005 or a
    clip flag changed; off screen it stops polling and resumes at its next paint. At silence
    (every level at or under the watcher's silence floor, no clip) it rests too, when the watcher
    can wake it: it polls again as soon as the watcher reports a level leaving silence, or at its
    next paint. Owners hear of gain changes and clicks through the listener. [message]
*/
class LevelWatcher::MeterCompBase : public juce::Component,
                                    public SharedTimer,
                                    public juce::SettableTooltipClient,
                                    public LevelWatcher::Meter
{
public:
    static constexpr float maxGainDb = 6.0f;
    static constexpr float minGainDb = -100.0f;
    static constexpr int pollIntervalMs = 50;
    static constexpr double levelChangeThreshold = 0.005;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void meterGainChanged (MeterCompBase*, float /*dB*/) {}
        virtual void meterGainDragStarted (MeterCompBase*, float /*dB*/) {}
        virtual void meterGainDragEnded (MeterCompBase*, float /*startDb*/, float /*endDb*/) {}
        virtual void meterMouseDown (MeterCompBase*, const juce::MouseEvent&) {}
    };

    struct CachedLevel
    {
        double level = 0.0;
        bool clipped = false;
    };

    MeterCompBase (juce::Colour background, int numChannels);
    ~MeterCompBase() override;

    virtual void repaintMeter() { repaint(); }
    virtual void setMeterName (const juce::String&) {}
    virtual void setGainSliderVisible (bool) {}
    virtual void setLevelWatcher (LevelWatcher* newWatcher);
    virtual void setGainSliderValueDB (float, juce::NotificationType) {}
    virtual float getGainSliderValueDB() { return 0.0f; }
    virtual void setGainPopupDisplay (bool /*onDrag*/, bool /*onHover*/, juce::Component*, int /*hoverTimeoutMs*/) {}

    void mouseDown (const juce::MouseEvent& event) override;
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    LevelWatcher* getLevelWatcher() const noexcept { return watcher; }
    const std::vector<CachedLevel>& getCachedLevels() const noexcept { return cache; }
    int getNumChannels() const noexcept { return numChannels; }
    juce::Colour getBackgroundColour() const noexcept { return background; }
    /** The colour the meter fills its bounds with; the owner sets it again when its colours
        change. */
    void setBackgroundColour (juce::Colour colour);

    /** The watcher is being destroyed: forget it without touching it. */
    void levelWatcherGone (LevelWatcher& gone) override;
    /** A level left silence: a resting meter on screen shows it at once and polls again. */
    void levelLeftSilence (LevelWatcher& source) override;

    /** True while the meter rests at silence, waiting for its watcher to wake it. */
    bool isRestingAtSilence() const noexcept { return restingAtSilence; }

protected:
    /** Called at the end of every paint: a meter that was off screen resumes polling. */
    void resumePollingAfterPaint();
    void stopPolling();
    void clearCachedLevels();
    /** Polls the watcher once: repaints for a moved level, rests at silence. */
    void pollLevels();
    /** Every level the watcher reports is silent and unclipped. */
    bool watcherIsSilent() const;

    /** Tell every listener of a gain change, the start or the end of a drag, now. */
    void sendGainChanged (float dB);
    void sendGainDragStarted (float dB);
    void sendGainDragEnded (float startDb, float endDb);
    /** Tell every listener of a gain change later, unless the meter is gone by then. */
    void postGainChanged (float dB);

    /** The palette a meter part draws with: its own look-and-feel when it is one of ours, else
        the program's, else null. */
    static const BaseLookAndFeel* paletteOf (const juce::Component& component);

    juce::ListenerList<Listener> listeners;
    bool gainSliderVisible = false;

private:
    LevelWatcher* watcher = nullptr;
    const int numChannels;
    std::vector<CachedLevel> cache;
    juce::Colour background;
    bool restingAtSilence = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MeterCompBase)
    JUCE_DECLARE_NON_COPYABLE (MeterCompBase)
};
} // namespace cmn
