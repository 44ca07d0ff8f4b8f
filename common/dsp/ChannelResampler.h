#pragma once

#include "common/dsp/FastResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace cmn
{
/** Lets a mono process run at a fixed internal rate whatever the device rate: one resampler takes
    each device block to the internal rate, the other brings the processed block back.

    When both rates round to the same integer the resampler is inactive and the owner processes the
    device samples directly.
*/
class ChannelResampler
{
public:
    ChannelResampler (double internalRateHz, int tapsToUse);
    virtual ~ChannelResampler() = default;

    /** Sets up both directions for this device rate and block length. Allocates: not [audio].
        Returns false when the rates need resampling that the filter cannot do (the resampler then
        yields nothing). */
    bool prepare (int blockSize, double deviceRate);

    /** Takes up to the prepared block length of device samples to the internal rate and returns how
        many internal samples are now in getInternalBlock(). [audio] */
    int processToInternal (const float* deviceBlock, int numSamples) noexcept;

    /** Brings numInternal processed internal samples back into numSamples device samples. [audio]
        The two directions do not always agree block by block on how many internal samples make a
        device block (235 or 236 for 256 samples at 48 kHz -> 44.1 kHz). A few internal samples of
        slack, and any the resampler does not take yet, wait in a small carry for the next block, so
        that every device block is filled whole and no sample is lost. */
    void processToDevice (float* deviceBlock, int numSamples, int numInternal) noexcept;

    /** Forgets every sample fed so far, in both directions and in the carry, and leaves the
        resampler as prepare did, without allocating: the next block starts from silence. Nothing
        while inactive. [audio] */
    void reset() noexcept;

    float* getInternalBlock() noexcept { return internal.getWritePointer (0); }

    bool isActive() const noexcept { return active; }
    int getInternalBlockSize() const noexcept { return internalBlockSize; }
    int getInternalBufferSize() const noexcept { return internal.getNumSamples(); }
    double getDeviceRate() const noexcept { return deviceRate; }
    double getInternalRate() const noexcept { return internalRate; }
    int getBlockSize() const noexcept { return blockSize; }

    int getChannel() const noexcept { return channel; }
    void setChannel (int newChannel) noexcept { channel = newChannel; }

    FastResampler& getToInternal() noexcept { return toInternal; }
    FastResampler& getToDevice() noexcept { return toDevice; }

private:
    double deviceRate = 0.0;
    int blockSize = 0;
    int channel = 0;
    double internalRate;
    int taps;
    int internalBlockSize = 0;
    bool active = false;
    juce::AudioBuffer<float> internal;
    static constexpr int slackSamples = 2;
    std::array<float, 32> carry {};
    int carried = 0;
    FastResampler toInternal;
    FastResampler toDevice;
};
} // namespace cmn
