#pragma once

#include "common/core/ListenerList.h"
#include "common/core/Ramp.h"
#include "common/dsp/EqProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace cmn
{
/** The user-facing stereo equaliser: biquad bands laid out over the audio range (ten octave bands
    or six wider ones), a smoothed output gain per channel, an on/off flag, listeners that follow
    its changes and a persisted XML element "eq_fx".

    Threads: process() runs on the audio thread; everything else on the message thread (the
    rhythm player may also set band gains from its update path). Layout changes and output gains
    are made under the lock; the audio thread only tries the lock and, when it is busy, leaves
    that channel's block unprocessed rather than wait. Coefficients of single bands reach the
    audio thread through each filter's spin lock. Listener calls come on the message thread:
    band edits are coalesced by a 250 ms timer into one eqParamsChanged. */
class MultiBandEQ : private juce::Timer
{
public:
    /** The band record and design are those of the biquad band list. */
    using EQBand = EqProcessor::Band;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** [message] The band list was rebuilt or reloaded. */
        virtual void eqBandsChanged (MultiBandEQ* eq) = 0;

        /** [message] Band values changed (250 ms after the last of a series of changes). */
        virtual void eqParamsChanged (MultiBandEQ* eq) = 0;
    };

    static constexpr const char* xmlTag = "eq_fx";
    static constexpr int octaveLayoutBands = 10;
    static constexpr int notifyDelayMs = 250;

    /** 10 gives the octave layout, any other positive count the six-band layout, 0 no bands. */
    explicit MultiBandEQ (int numBands);
    ~MultiBandEQ() override;

    /** [message] Rebuilds a flat layout: output gains back to 1.0 at once, then the octave layout
        when layoutVersion is 1 and the count (or, when numBands < 1, the present count) is 10,
        the six-band layout otherwise. Tells the listeners when notify is true. */
    void setNumBands (int layoutVersion, int numBands, bool notify);

    /** [message] Appends a band of the given type at frequency (Q 0.71, gain 1.0), widening the
        frequency range when needed. No notification. */
    void addBand (int type, float frequency);

    /** [any] Sets a band's gain (0 at -100 dB or below); a changed value restarts the
        notification timer and redesigns the band. An index outside the list is ignored. */
    void setBandGainDb (int band, double gainDb);

    /** [message] Output gain, limited to 0..100 (+40 dB): ramps over 50 ms once prepared and
        active, else jumps. */
    void setOutputGainDb (float gainDb);

    /** The target of the left channel's output gain, linear. */
    float getOutputGain() const noexcept;

    /** [message] Sets the processing rate (redesigning the bands when it changed), the 50 ms ramp
        length of the output gains, and marks the equaliser prepared. */
    void setSampleRate (double rate);

    /** [audio] Equalises channels 0 and 1 of the buffer in place; other channels stay untouched.
        Does nothing while not active. Never allocates. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** [message] Restarts the 250 ms notification timer: the editor calls it after every edit. */
    void scheduleParamsChanged();
    bool isParamsChangePending() const noexcept { return isTimerRunning(); }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** [message] Restores the first "eq_fx" child of parent (or a flat layout when there is none)
        and tells the listeners. */
    void readFromXml (const juce::XmlElement& parent);

    /** [message] Appends an "eq_fx" element to parent. */
    void writeToXml (juce::XmlElement& parent) const;

    int getNumBands() const noexcept { return bands.size(); }

    /** The band at index, or nullptr outside the list. */
    EQBand* getBand (int index) const noexcept { return bands[index]; }

    /** Phase of a band's response at hz, in 0 .. 2 pi; 0 for an index outside the list. */
    double getBandPhase (int band, double hz) const noexcept;

    /** [any] */
    void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive ? 1 : 0); }
    bool isActive() const noexcept { return active.load() != 0; }

    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getMaxGainDb() const noexcept { return maxGainDb; }
    float getLowestFrequency() const noexcept { return lowestFrequency; }
    float getHighestFrequency() const noexcept { return highestFrequency; }

    /** Output gain ramp of a channel (0 left, 1 right), for inspection. */
    const LinearRamp& getOutputGainRamp (int channel) const noexcept { return outputGains[channel & 1]; }

private:
    void timerCallback() override;
    void processChannel (int channel, float* samples, int numSamples) noexcept;
    void appendBand (int type, double frequency, double low, double high, double q);

    std::atomic<int> active { 1 };
    LinearRamp outputGains[2] { LinearRamp (1.0f), LinearRamp (1.0f) };
    double sampleRate = 44100.0;
    float maxGainDb = 24.0f;
    float lowestFrequency = 20.0f;
    float highestFrequency = 20000.0f;
    juce::CriticalSection lock;
    juce::OwnedArray<EQBand> bands;
    ListenerList<Listener> listeners;
    bool prepared = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiBandEQ)
};
} // namespace cmn
