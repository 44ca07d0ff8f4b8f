#pragma once

#include "common/core/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <complex>

namespace cmn
{
/** An ordered list of biquad bands run over a block one after another: the filter engine of the
    equaliser blocks of the effect models and the band record of the multi-band equaliser.

    Band types: 1 low pass, 2 high pass, 3 band pass (0 dB at the centre), 4 notch, 5 all-pass,
    6 low shelf, 7 high shelf, 8 peak; any other code designs the all-pass. Only the shelves and
    the peak use the gain.

    Threads: bands are appended while the list is not being run (when its owner is prepared).
    A band may be redesigned from a control thread while the audio thread runs it: each channel
    filter takes over new coefficients under its spin lock, so a block always runs with one
    consistent set. */
class EqProcessor
{
public:
    /** One band: its design fields, its coefficients and a ready-to-run filter per channel. */
    class Band
    {
    public:
        /** A biquad in transposed direct form II whose two state values are readable. States
            within +-1e-8 are set to 0 at the end of every block. */
        class ChannelFilter : public juce::IIRFilter
        {
        public:
            float getState1() const noexcept { return v1; }
            float getState2() const noexcept { return v2; }
            void setState (float s1, float s2) noexcept;
            bool isActive() const noexcept { return active; }
        };

        /** Designs the coefficients for the band's fields and hands them to both channel filters
            (each under its spin lock; the filter states carry on). [any] but one designer at a time */
        void updateCoefficients() noexcept;

        /** The band's response at hz from its display coefficients. */
        std::complex<double> getResponse (double hz) const noexcept;

        /** |H| at hz, linear. */
        double getMagnitude (double hz) const noexcept { return std::abs (getResponse (hz)); }

        int getType() const noexcept { return type; }
        double getFrequency() const noexcept { return frequency; }
        double getRangeLow() const noexcept { return rangeLow; }
        double getRangeHigh() const noexcept { return rangeHigh; }
        double getSampleRate() const noexcept { return sampleRate; }
        double getQ() const noexcept { return q; }

        /** Linear amplitude factor; 0 stands for minus infinity dB. */
        double getGain() const noexcept { return gain; }

        /** Setters change the field only; call updateCoefficients() afterwards. */
        void setType (int newType) noexcept { type = newType; }
        void setFrequency (double hz) noexcept { frequency = hz; }
        void setRange (double lowHz, double highHz) noexcept { rangeLow = lowHz; rangeHigh = highHz; }
        void setSampleRate (double rate) noexcept { sampleRate = rate; }
        void setQ (double newQ) noexcept { q = newQ; }
        void setGain (double factor) noexcept { gain = factor; }

        /** b0, b1, b2, a1, a2 as designed (a0 = 1). */
        const juce::IIRCoefficients& getCoefficients() const noexcept { return coefficients; }

        /** b0, b1, b2, a0, a1, a2 widened to double (a0 = 1), for response drawing. */
        const double* getDisplayCoefficients() const noexcept { return display; }

        /** Channel 0 runs the left (or mono) signal, channel 1 the right. */
        ChannelFilter& getFilter (int channel) noexcept { return filters[channel & 1]; }
        const ChannelFilter& getFilter (int channel) const noexcept { return filters[channel & 1]; }

    private:
        juce::IIRCoefficients coefficients;
        ChannelFilter filters[2];
        int type = 0;
        double frequency = 0.0;
        double rangeLow = 0.0;
        double rangeHigh = 0.0;
        double sampleRate = 0.0;
        double q = 0.0;
        double gain = 0.0;
        double display[6] {};
    };

    /** Follows an equaliser's changes. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
    };

    EqProcessor();
    virtual ~EqProcessor();

    EqProcessor (const EqProcessor&) = delete;
    EqProcessor& operator= (const EqProcessor&) = delete;

    /** Appends a band at the list's sample rate with range low = high = frequency and the gain
        10^(gainDb/20) in single precision (0 at -100 dB or below), designed at once. Returns its
        index. Not while the list is being run: allocates. */
    int addFilter (int type, float frequency, float q, float gainDb);

    /** Stores a new rate and redesigns every band at it; the same rate does nothing. */
    void setSampleRate (double rate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    /** [audio] Runs the given channel's filter of every band, in order, over the block in place,
        while the list is active and has bands. Never allocates. */
    void process (int channel, float* samples, int numSamples) noexcept;

    /** [any] Bands run only while active is non-zero. */
    void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive ? 1 : 0); }
    bool isActive() const noexcept { return active.load() != 0; }

    int getNumBands() const noexcept { return bands.size(); }

    /** The band at index, or nullptr outside the list. */
    Band* getBand (int index) const noexcept { return bands[index]; }

    float getMaxGainDb() const noexcept { return maxGainDb; }
    float getLowestFrequency() const noexcept { return lowestFrequency; }
    float getHighestFrequency() const noexcept { return highestFrequency; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    std::atomic<int> active { 1 };
    double sampleRate = 44100.0;
    float maxGainDb = 24.0f;
    float lowestFrequency = 20.0f;
    float highestFrequency = 20000.0f;
    juce::OwnedArray<Band> bands;
    ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EqProcessor)
};
} // namespace cmn
