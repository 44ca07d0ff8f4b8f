#include "effects/stomps/drive/QorZadavuz.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorZadavuz::NumParams> QorZadavuz::kParams { {
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
} };

QorZadavuz::QorZadavuz (double sampleRate) : QorDriveBase (sampleRate, noEngine)
{
    setParameterTable (kParams.data(), NumParams);
    // No ramp length before the first prepare: the default level holds from the start.
    level.setCurrentAndTargetValue (levelTarget.load());
}

void QorZadavuz::setParameter (int index, float value)
{
    if (index != Level)
        return;
    const float n = kit::normalise (value, kParams[0].min, kParams[0].max);
    setParamState (index, n);
    levelTarget.store (1.9952624f * n);  // +6 dB at full level
}

void QorZadavuz::setSampleRate (float newSampleRate)
{
    QorEffectDsp::setSampleRate (newSampleRate);
    // Restart the level: from silence up to the previous target over 50 ms.
    level.reset (static_cast<int> (std::floor (0.05 * (double) newSampleRate)));
    const float previous = level.getTargetValue();
    level.setCurrentAndTargetValue (0.0f);
    level.setTargetValue (previous);
}

void QorZadavuz::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    for (auto* stage : stages)
        stage->prepare (newSampleRate, newBlockSize);
    prepared = true;
}

void QorZadavuz::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;
    float* block = out[0];
    if (block != in[0])
        std::copy (in[0], in[0] + numSamples, block);

    // Unprepared stages have no design yet and are skipped.
    if (prepared)
        for (auto* stage : stages)
            stage->process (block, numSamples);

    level.setTargetValue (levelTarget.load());
    level.applyGain (block, numSamples);
}
} // namespace qor
