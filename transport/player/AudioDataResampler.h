#pragma once

#include "transport/player/AudioDataConsumer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace cmn
{
/**
    Converts the backing track from its own rate to the device rate: linear interpolation
    between neighbouring input samples, with a second-order low-pass (Q = 1/sqrt 2) at half the
    lower of the two rates against aliasing. When the rate goes down (ratio > 1) the input is
    filtered before the interpolation, when it goes up (ratio < 1) the output after it; within
    0.0001 of 1 nothing is filtered and the filter is kept primed with the last two samples.

    The ratio is input samples per output sample (track rate / device rate). Input waits in a
    ring sized for the prepared block; a larger block grows the ring only for a consumer that is
    not the audio thread, while the audio thread's block is worked in pieces that fit, which
    gives the same output.
*/
class AudioDataResampler : public juce::AudioSource
{
public:
    /** One channel's filter memory: the last two inputs and outputs of the low-pass. */
    struct FilterState
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    /** Coefficients of the low-pass, a0 = 1. */
    struct Coefficients
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

    /** Reads input (not deleted unless ownsInput) on numChannels channels. */
    AudioDataResampler (juce::PositionableAudioSource* input, int numChannels, bool ownsInput = false);
    ~AudioDataResampler() override;

    /** Input samples per output sample; a negative ratio is stored as 0. [any] */
    void setResamplingRatio (double ratio) noexcept;
    double getResamplingRatio() const noexcept { return ratio.load (std::memory_order_relaxed); }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override; // [message]
    void releaseResources() override;                                             // [message]
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;        // [consumer]

    /** Forgets the waiting input, the fractional position and the filter memory (after a seek).
        [message, the consumer held off] */
    void flushBuffers();

    /** Which thread reads this resampler; the audio thread by default. [message] */
    void setConsumer (AudioDataConsumer newConsumer) noexcept { consumer.store (newConsumer); }

    /** The low-pass for a ratio: cut-off at half the lower of the two rates. */
    static Coefficients designLowPass (double ratio) noexcept;

    /** Input samples per channel the ring holds. */
    int getBufferSize() const noexcept { return buffer.getNumSamples(); }
    const FilterState& getFilterState (int channel) const noexcept { return filterStates[(size_t) channel]; }

private:
    void processPiece (juce::AudioBuffer<float>& out, int startSample, int n, double currentRatio);
    void growBuffer (int newSize);
    void applyFilter (float* samples, int n, FilterState& state) noexcept;

    juce::PositionableAudioSource* input;
    bool ownsInput;
    std::atomic<double> ratio { 1.0 };
    double lastRatio = 1.0;
    juce::AudioBuffer<float> buffer;
    int bufferPos = 0;
    int samplesInBuffer = 0;
    double subSampleOffset = 0;
    Coefficients coefficients;
    int numChannels;
    std::vector<FilterState> filterStates;
    std::atomic<AudioDataConsumer> consumer { AudioDataConsumer::AudioThread };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDataResampler)
};
} // namespace cmn
