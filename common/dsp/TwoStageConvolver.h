#pragma once

#include "common/dsp/FftConvolver.h"
#include "common/dsp/FftTailConvolver.h"

namespace cmn
{
/** Zero-latency convolution of a mono signal with a long impulse at a cost that grows slowly
    with its length: the first samples of the impulse run through an FftConvolver in small
    partitions of the host block, the rest through an FftTailConvolver in large partitions whose
    work is spread over the small steps. Short impulses, where one stage is cheaper, keep the
    FftConvolver alone. The output equals the single-stage convolution within rounding.

    Life as FftConvolver's: setImpulse, then prepare (allocates), then process on the audio
    thread (never allocates or locks); prepare and process never run at the same time. */
class TwoStageConvolver
{
public:
    TwoStageConvolver() = default;

    /** See FftConvolver::setImpulse. */
    bool setImpulse (const juce::AudioBuffer<float>& source, int numChannels, double sampleRate)
    {
        return head.setImpulse (source, numChannels, sampleRate);
    }

    /** Converts and partitions the impulse for this block length and rate (see
        FftConvolver::prepare); the same pair as last time keeps all state. Allocates. */
    bool prepare (int hostBlockLength, double sampleRate);

    /** Builds both stages for h directly (the partition step of prepare). Allocates. */
    bool init (int hostBlockLength, const float* h, size_t length);

    /** [audio] Convolves n samples of input into output (they may be the same array). */
    void process (const float* input, float* output, int n) noexcept;

    void setGain (float newGain) noexcept { head.setGain (newGain); }
    float getGain() const noexcept { return head.getGain(); }

    bool isActive() const noexcept { return head.isActive() || tail.isActive(); }

    /** The stage of the impulse's start: holds the impulse as loaded and prepared. */
    const FftConvolver& getHead() const noexcept { return head; }
    const FftTailConvolver& getTail() const noexcept { return tail; }

    /** The tail partition that makes an impulse of length samples cheapest for a head partition
        of headPartition samples, or 0 when the single stage is cheaper. */
    static size_t chooseTailPartition (size_t headPartition, size_t length) noexcept;

    /** Tail partitions are never longer than this, which bounds the largest single step. */
    static constexpr size_t maxTailPartition = 8192;

private:
    bool split (int hostBlockLength, const float* h, size_t length);

    FftConvolver head;
    FftTailConvolver tail;
    ConvolverBuffer<float> scratch;
};
} // namespace cmn
