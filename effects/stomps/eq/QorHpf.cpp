/*
 * Removes slow offsets from a mono signal with a one-pole recursive filter whose last input and
 * output carry over between blocks.
 */
#include "effects/stomps/eq/QorHpf.h"

#include "effects/model/kit/ModelKit.h"
#include "effects/stomps/eq/QorShelvingHighEq.h"

#include <bit>

namespace qor
{
const std::array<ParamDesc, QorHpf::NumParams> QorHpf::kParams { {
    { ParamKind::FrequencyHz, "", "", 2000.0f, 1.0f, 1.0f, 2000.0f, 1.0f, {} },
} };

// Given as a bit pattern, so the float is exact. It lies just below 1, which makes the feedback
// die away.
const float QorHpf::pole = std::bit_cast<float> (0x3F7FF77Bu);

QorHpf::QorHpf (double sr) : QorEffectDsp (sr)
{
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    setParameterTable (kParams.data(), NumParams);
}

void QorHpf::setParameter (int index, float value)
{
    // The corner is kept for read-back only: the pole stays fixed.
    storeLimited (index, value);
}

void QorHpf::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr || out[0] == nullptr)
        return;
    const float* x = in[0];
    float* y = out[0];
    for (int i = 0; i < numSamples; ++i)
    {
        const float xi = x != nullptr ? QorShelvingHighEq::flushTiny (x[i]) : 0.0f;
        // A constant input cancels in the difference, leaving only the decaying feedback: a step
        // from 0 to 1 gives 1, then pole, then pole squared.
        const float yi = kit::denormalGuard ((xi - x1) + pole * y1);
        x1 = xi;
        y1 = yi;
        y[i] = yi;
    }
}
} // namespace qor
