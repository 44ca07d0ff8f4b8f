#pragma once

#include "common/dsp/EqProcessor.h"
#include "effects/model/QorEffectDspChain.h"

namespace qor
{
/** Chain sub-block that runs a cascade of biquad bands over the chain's mono block, in place.

    The block has no parameters: its bands are fixed when it is built and prepared. A subclass
    appends its bands in its own prepare (from settings captured at construction) and then calls
    this prepare; an owner may instead fill a plain block with getProcessor().addFilter before
    handing it over. A change of setting means a new block, which the chain crossfades to, so
    filter states always start at zero and reset() has nothing to do. */
class QorEffectDspChain::DspEq : public QorEffectDspChain::Dsp
{
public:
    explicit DspEq (QorEffectDspChain* ownerChain = nullptr) noexcept;

    void reset() override {}

    /** Redesigns every band when the rate differs from the processor's (a NaN counts as
        different); the block size is not used. Not on the audio thread. */
    void prepare (int blockSize, double sampleRate) override;

    /** [audio] Copies in to out (unless they are the same) and runs the channel-0 filter of every
        band over it, in order of addition. Passes the input through while the processor is not
        active or has no bands. */
    void process (void* context, const float* in, float* out, int numSamples) noexcept override;

    cmn::EqProcessor& getProcessor() noexcept { return eq; }
    const cmn::EqProcessor& getProcessor() const noexcept { return eq; }

private:
    cmn::EqProcessor eq;
};
} // namespace qor
