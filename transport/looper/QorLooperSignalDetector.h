#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace qor
{
class QorNoiseReduction;

/**
    The looper's auto start: watches the input for the first 64-sample piece whose mean absolute
    level lies above the threshold.

    It measures a copy of the input that has gone through the looper's own noise reducer, built
    for the device rate with "Sens" 1 and "Mode" 1 (Hard). The reducer gets no dry (key) input,
    so its detector never opens: it scales the copy by its floor gain (about 0.9606) and takes no
    hum out, and the threshold acts on that scaled copy.

    Threads: prepare and release are [message] (at device start and stop); detect is [audio] and
    allocates nothing.
*/
class QorLooperSignalDetector
{
public:
    static constexpr int pieceSamples = 64;

    QorLooperSignalDetector();
    ~QorLooperSignalDetector();

    /** Builds a new reducer for the rate and sizes the copy for blocks of up to maxBlock. */
    void prepare (double sampleRate, int maxBlock);
    /** Drops the reducer; detect then finds nothing. */
    void release();
    bool isPrepared() const noexcept { return reducer != nullptr; }

    /** Copies input 0 (and input 1 when there are two or more) through the reducer and returns
        true at the first piece whose mean over the copied channels is strictly above threshold.
        Blocks shorter than one piece never start anything; the samples after the last whole
        piece are not measured. */
    bool detect (const float* const* inputs, int numInputs, int numSamples, float threshold) noexcept;

    /** The reducer's floor gain (0 without a reducer). [any] */
    float getFloorGain() const noexcept;

private:
    std::unique_ptr<QorNoiseReduction> reducer;
    juce::AudioBuffer<float> copy;

    JUCE_DECLARE_NON_COPYABLE (QorLooperSignalDetector)
};
} // namespace qor
