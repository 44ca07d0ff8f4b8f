/*
 * Runs a mono chain block through a two-stage convolver and scales the result; the impulse has to
 * be set before prepare.
 */
#include "effects/model/DspConvolver.h"

namespace qor
{
QorEffectDspChain::DspConvolver::DspConvolver (QorEffectDspChain* ownerChain) noexcept
    : Dsp (ownerChain)
{
}

bool QorEffectDspChain::DspConvolver::setImpulse (const juce::AudioBuffer<float>& impulse, int numChannels, double sampleRate)
{
    return convolver.setImpulse (impulse, numChannels, sampleRate);
}

void QorEffectDspChain::DspConvolver::prepare (int blockSize, double sampleRate)
{
    convolver.prepare (blockSize, sampleRate);
}

void QorEffectDspChain::DspConvolver::process (void*, const float* in, float* out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    convolver.process (in, out, numSamples);

    // Scales out in place after the convolution; a gain of exactly 1 would change nothing, so the
    // pass is skipped.
    if (outputGain != 1.0f)
        juce::FloatVectorOperations::multiply (out, outputGain, numSamples);
}
} // namespace qor
