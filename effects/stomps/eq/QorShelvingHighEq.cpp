/*
 * Runs a mono first-order shelf whose coefficients glide while it plays. setParameter redesigns
 * the whole set from both stored parameters, whichever one changed, and writes it to the model
 * area. process moves its own copy towards that set on each sample and filters with the copy.
 * Derived classes supply the parameter table.
 */
#include "effects/stomps/eq/QorShelvingHighEq.h"

#include "effects/model/kit/ModelKit.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace qor
{
QorShelvingHighEq::QorShelvingHighEq (double sr, const std::array<ParamDesc, NumParams>& table)
    : QorEffectDsp (sr)
{
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    writeModelFloat (b0Offset, 1.0f);
    setParameterTable (table.data(), NumParams);
}

float QorShelvingHighEq::flushTiny (float x) noexcept
{
    static const float threshold = std::bit_cast<float> (0x2FFFFFF6u);
    // The comparison is false for a NaN, which therefore comes back unchanged.
    return std::abs (x) < threshold ? 0.0f : x;
}

FirstOrderCoefs QorShelvingHighEq::design (double fc, double gainDb, double sr) noexcept
{
    const double w = 2.0 * std::numbers::pi * fc / sr;
    const double t = (std::sin (w) - 1.0) / std::cos (w);
    const double d = std::pow (10.0, -std::abs (gainDb) / 20.0);
    const double onePlusT = (float) (1.0 + t);
    const double oneMinusT = -(double) (float) (t - 1.0);
    // s and p belong to a low shelf of the opposite sign, with gain 1 at Nyquist; the factor g
    // then turns it into the high shelf. For +4.5 dB, d = 0.596 at DC times g = 1.679 gives 1, and
    // Nyquist ends at 1.679.
    const double s = onePlusT + oneMinusT * d;
    const double p = onePlusT - oneMinusT * d;

    double b0, b1, a1;
    if (gainDb > 0.0)
    {
        const double k = (float) (2.0 / s);
        b0 = d * k;
        b1 = t * d * k;
        a1 = -p / s;
    }
    else
    {
        const double h = (float) (s / 2.0);
        b0 = h / d;
        b1 = p * (h / d) / s;
        a1 = -t;
    }
    const double g = std::pow (10.0, (double) (float) (gainDb / 20.0));
    return { (float) (g * b0), (float) (g * b1), (float) a1 };
}

void QorShelvingHighEq::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    storeLimited (index, value);

    const auto c = design (getParamState (Fc), getParamState (Gain), (double) getSampleRate());
    writeModelFloat (b0Offset, c.b0);
    writeModelFloat (b1Offset, c.b1);
    writeModelFloat (a1Offset, c.a1);
}

FirstOrderCoefs QorShelvingHighEq::getCoefficients() const noexcept
{
    return { readModelFloat (b0Offset), readModelFloat (b1Offset), readModelFloat (a1Offset) };
}

void QorShelvingHighEq::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr || out[0] == nullptr)
        return;
    const float* x = in[0];
    float* y = out[0];
    const float g = getDecayCoefficient();
    // Without this the first block would glide from the default 1, 0, 0 section instead of
    // starting on the shelf that is set.
    if (! placed)
    {
        now = getCoefficients();
        placed = true;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const auto target = getCoefficients();
        now = { kit::glideTo (now.b0, target.b0, g), kit::glideTo (now.b1, target.b1, g), kit::glideTo (now.a1, target.a1, g) };
        const float b0 = now.b0, b1 = now.b1, a1 = now.a1;
        const float xi = x != nullptr ? flushTiny (x[i]) : 0.0f;
        // y1 takes the clamped value, so the feedback never carries more than full scale.
        const float yi = kit::clampUnit (kit::denormalGuard ((b0 * xi + b1 * x1) + a1 * y1));
        x1 = xi;
        y1 = yi;
        y[i] = yi;
    }
}
} // namespace qor
