/*
 * Feeds the two stored parameters and the audio to the reducer core, which computes the gain.
 * setParameter updates the core's sensitivity, while process passes the curve choice along with
 * each block.
 */
#include "effects/stomps/dynamics/QorNoiseReduction.h"

#include "effects/model/kit/ModelKit.h"

namespace qor
{
const std::array<ParamDesc, QorNoiseReduction::NumParams> QorNoiseReduction::kParams { {
    { ParamKind::Plain, "Sens", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Mode", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
} };

QorNoiseReduction::QorNoiseReduction (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    setParameterTable (kParams.data(), NumParams);
}

void QorNoiseReduction::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = kParams[(size_t) index];
    setParamState (index, kit::normalise (value, desc.min, desc.max));
    // Sensitivity depends on both parameters, so a change of either one sends the stored Sens
    // together with the current curve.
    core.setSensitivity (getParamState (Sens), isHard());
}

void QorNoiseReduction::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    // A true result means the block has been dealt with, so the core must not run on it again.
    if (processedFiniteCopy (context, in, out, numSamples, true))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr)
        return;
    core.process (in[0], in[1], in[2], out[0], out[1], numSamples, isHard(), kit::controlGlideCoefficient (getSampleRate()));
}
} // namespace qor
