#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

namespace qor
{
/** A small self-designing IIR filter: a type, a frequency, a Q and a gain in dB, designed with
    JUCE's coefficient makers at the rate it was prepared with and run in place over a mono block.
    Owners change the public fields and call updateCoefficients. A design is published without a
    lock the audio thread would wait on: the audio thread takes the newest complete one (and the
    request to clear the state that comes with it) at the start of a block.

    Types: 0 first-order low-pass, 1 first-order high-pass, 2 low-pass, 3 high-pass, 4 band-pass,
    5 notch, 6 peak, 7 low shelf, 8 high shelf; any other value is an all-pass. Only the band-pass
    and the peak read q (the constructor stores 0.7 for every other type); the shelves use 0.7. */
class IirFilterItem
{
public:
    IirFilterItem (int type, float frequency, float q, float gainDb);

    /** Designs the coefficients from the fields; the filter state is cleared before the next
        block.  // [any] */
    void updateCoefficients();

    /** Takes the rate and block size, designs and clears the state.  // [message] */
    void prepare (double newSampleRate, int newBlockSize);

    /** Designs the coefficients from the fields and keeps the filter state, for a setting that
        moves while the signal plays (the state is cleared only when the filter order changes,
        since the old state means nothing to another structure).  // [any] */
    void redesign();

    /** Asks for the filter state to be cleared before the next block; the coefficients
        stay.  // [any] */
    void clearState() noexcept;

    /** Filters numSamples samples in place, then snaps tiny state values to zero. Takes the
        newest design (and clears the state when it asks to) first, also for 0 samples. // [audio] */
    void process (float* data, int numSamples) noexcept;

    /** With a time above 0, a new design of the same order is reached by moving the coefficients
        sample by sample (within 1 % after that time) instead of at the block start, for a setting
        a player turns while the signal plays; the first design after prepare is taken at once.
        Takes effect at the next prepare.  // [message] */
    void setGlideTime (double seconds) noexcept { glideSeconds = seconds; }

    /** Whether the coefficients are still on their way to the newest design taken.  // [audio] */
    bool isGliding() const noexcept { return gliding; }

    int type;
    float frequency;
    float q;
    float gainDb;
    int blockSize = 0;
    double sampleRate = 44100.0;

    /** The filter's state (transposed direct form II, as JUCE's IIR filter keeps it); only the
        first order() values are used.  // [audio] */
    std::array<float, 2> state {};
    int order() const noexcept { return filterOrder; }

    /** The current coefficients: JUCE's normalised layout b0..bN, a1..aN.  // [any] */
    juce::dsp::IIR::Coefficients<float>::Ptr getCoefficients() const;

private:
    juce::dsp::IIR::Coefficients<float>::Ptr design() const;
    void resetState() noexcept;
    void snapState() noexcept;

    // One stage: the JUCE-designed coefficients run by the same recursion as
    // juce::dsp::IIR::Filter, with its state kept here so that it can be snapped.
    void publish() noexcept;
    void takePublished() noexcept; // [audio]

    static constexpr int numValues = 5; // b0..b2, a1, a2 (b0, b1, a1 for a first order)
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients; // guarded by lock: the last design
    juce::CriticalSection lock;                             // between designing threads only
    std::atomic<float> published[numValues] {};
    std::atomic<int> publishedOrder { 1 };
    std::atomic<unsigned> sequence { 0 };                   // odd while a design is written
    std::atomic<bool> clearRequested { false };
    int filterOrder = 1;                                    // [audio] in use
    float inUse[numValues] { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }; // [audio] the design taken
    unsigned taken = 0;                                     // [audio]

    // The glide: the coefficients on their way to inUse, and the step per sample.  // [audio]
    void processGliding (float* data, int numSamples) noexcept;
    double glideSeconds = 0.0;
    double glideStep = 0.0;
    double current[numValues] { 1.0, 0.0, 0.0, 0.0, 0.0 };
    bool gliding = false;
    bool glidePrimed = false;

    JUCE_DECLARE_NON_COPYABLE (IirFilterItem)
};
} // namespace qor
