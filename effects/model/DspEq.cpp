#include "effects/model/DspEq.h"

#include <algorithm>

namespace qor
{
QorEffectDspChain::DspEq::DspEq (QorEffectDspChain* ownerChain) noexcept
    : Dsp (ownerChain)
{
}

void QorEffectDspChain::DspEq::prepare (int, double sampleRate)
{
    eq.setSampleRate (sampleRate);
}

void QorEffectDspChain::DspEq::process (void*, const float* in, float* out, int numSamples) noexcept
{
    if (in != out && numSamples > 0)
        std::copy (in, in + numSamples, out);

    // Also with no samples: the end-of-block flush of tiny filter states still applies.
    eq.process (0, out, std::max (0, numSamples));
}
} // namespace qor
