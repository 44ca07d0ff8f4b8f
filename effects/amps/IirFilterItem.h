#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace qor
{
/** A small lockable, self-designing IIR filter: a type, a frequency, a Q and a gain in dB,
    designed with JUCE's coefficient makers at the rate it was prepared with and run in place
    over a mono block. Owners change the public fields and call updateCoefficients.

    Types: 0 first-order low-pass, 1 first-order high-pass, 2 low-pass, 3 high-pass, 4 band-pass,
    5 notch, 6 peak, 7 low shelf, 8 high shelf; any other value is an all-pass. Only the band-pass
    and the peak read q (the constructor stores 0.7 for every other type); the shelves use 0.7. */
class IirFilterItem
{
public:
    IirFilterItem (int type, float frequency, float q, float gainDb);

    /** Designs the coefficients from the fields and clears the filter state.  // [any] */
    void updateCoefficients();

    /** Takes the rate and block size, designs and clears the state.  // [message] */
    void prepare (double newSampleRate, int newBlockSize);

    /** Designs the coefficients from the fields and keeps the filter state, for a setting that
        moves while the signal plays.  // [any] */
    void redesign();

    /** Clears the filter state under the lock; the coefficients stay.  // [any] */
    void clearState() noexcept;

    /** Filters numSamples samples in place, then snaps tiny state values to zero.  // [audio] */
    void process (float* data, int numSamples) noexcept;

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
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    int filterOrder = 1;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (IirFilterItem)
};
} // namespace qor
