#pragma once

#include "common/dsp/TwoStageConvolver.h"
#include "effects/model/QorEffectDspChain.h"

namespace qor
{
/** Chain sub-block that convolves the chain's mono signal with channel 0 of an impulse
    response, with no added latency.

    The creator stores the decoded impulse with its channel count and rate, the impulse gain and
    the output gain, then the block is prepared: the impulse is converted to the processing rate
    and partitioned for the block size (at least 16 samples per partition, so host blocks below
    16 work too). An impulse is never swapped into a running block: a new impulse means a new
    block. An empty, refused or silent impulse leaves the block silent. */
class QorEffectDspChain::DspConvolver : public QorEffectDspChain::Dsp
{
public:
    explicit DspConvolver (QorEffectDspChain* ownerChain = nullptr) noexcept;

    /** Stores the impulse as decoded (numChannels channels at sampleRate); false, leaving the
        block silent, when it is refused (see cmn::FftConvolver::setImpulse). Before prepare. */
    bool setImpulse (const juce::AudioBuffer<float>& impulse, int numChannels, double sampleRate);

    /** Factor on every convolved sample (1.0 by default). Before prepare. */
    void setImpulseGain (float gain) noexcept { convolver.setGain (gain); }
    float getImpulseGain() const noexcept { return convolver.getGain(); }

    /** Factor on the whole output block, applied last (1.0 by default). Before prepare. */
    void setOutputGain (float gain) noexcept { outputGain = gain; }
    float getOutputGain() const noexcept { return outputGain; }

    void reset() override {}

    /** Converts the impulse and builds the convolution for this block size and rate; the same
        pair again keeps all state. Allocates: never on the audio thread. */
    void prepare (int blockSize, double sampleRate) override;

    /** [audio] Convolves numSamples of in into out (they may be the same buffer). */
    void process (void* context, const float* in, float* out, int numSamples) noexcept override;

    /** The stage of the impulse's start (the whole impulse when it is short). */
    const cmn::FftConvolver& getConvolver() const noexcept { return convolver.getHead(); }
    /** Both stages. */
    const cmn::TwoStageConvolver& getStages() const noexcept { return convolver; }

private:
    cmn::TwoStageConvolver convolver;
    float outputGain = 1.0f;
};
} // namespace qor
