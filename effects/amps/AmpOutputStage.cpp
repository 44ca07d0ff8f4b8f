#include "effects/amps/AmpOutputStage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace qor
{
namespace
{
/** The exponent frexp gives a float (f = m 2^e, 0.5 <= |m| < 1), read from its bits for normal
    numbers; zero, subnormals, infinities and NaN take the library's answer. */
inline int outputStageFloatExponent (float f) noexcept
{
    const int field = (int) ((std::bit_cast<std::uint32_t> (f) >> 23) & 0xffu);
    if (field != 0 && field != 0xff)
        return field - 126;
    int e = 0;
    std::frexp (f, &e);
    return e;
}

/** 2^k exactly, built as a float's bits where a normal float holds it (always, for the
    exponents of the stage's clamped output), else from the library. */
inline AmpOutputStage::Wide outputStagePowerOfTwo (int k) noexcept
{
    if (k >= -126 && k <= 127)
        return (AmpOutputStage::Wide) std::bit_cast<float> ((std::uint32_t) (k + 127) << 23);
    return std::ldexp (AmpOutputStage::Wide (1), k);
}
} // namespace

int AmpOutputStage::orderFor (float h) noexcept
{
    return (int) std::nearbyint ((1.0 - (double) h) * 9.0 + 1.0);
}

namespace
{
/** The curve of one order N >= 1 (0: the stage off) and its constants. */
struct Curve
{
    using Wide = AmpOutputStage::Wide;
    int N = 0;
    Wide n = 1, invN = 1, invN1 = 1;

    explicit Curve (int order) noexcept : N (order)
    {
        if (N > 0)
        {
            n = N;
            invN = Wide (1) / n;
            invN1 = Wide (1) / (n + 1);
        }
    }
};

/** One sample of a curve, from the clamped drive to the clamp at full scale, with the previous
    samples it keeps; the dither is added by the caller. */
inline AmpOutputStage::Wide shapeSample (AmpOutputStage::Wide x, const Curve& curve, AmpOutputStage::Wide D, bool highRate,
                                         AmpOutputStage::Wide& prevDrive, AmpOutputStage::Wide& prevShaped,
                                         AmpOutputStage::Wide& p) noexcept
{
    using Wide = AmpOutputStage::Wide;
    const int N = curve.N;
    const Wide n = curve.n, invN = curve.invN, invN1 = curve.invN1;

    Wide y = x * D;
    if (highRate)
    {
        const Wide unaveraged = y;
        y = (y + prevDrive) / 2;
        prevDrive = unaveraged;
    }

    const Wide c = std::clamp (y, Wide (-1), Wide (1));
    const Wide u = c * invN;
    const Wide bend = u < 0 ? 1 + std::sqrt (-u) : 1 - std::sqrt (u);
    const Wide w = u - Wide (0.25) * u * std::abs (u) * bend;
    const Wide y1 = n * w;

    // |y1|^(N+1) with the sign of y1, the power formed in double precision.
    double P = 0.0;
    if (y1 != 0)
    {
        const double yd = (double) y1;
        P = yd;
        for (int k = 1; k < N + 1; ++k)
            P *= yd;
        if (N % 2 == 1)
            P = P / yd * std::abs (yd);
    }
    const Wide z = (y1 - Wide (P) * invN1) * (1 + invN);

    Wide m, delta;
    if (! highRate)
    {
        m = z;
        delta = p - z;
        p = z;
    }
    else
    {
        const Wide zAvg = (z + prevShaped) / 2;
        prevShaped = z;
        m = (p + zAvg) / 2;
        delta = p - zAvg;
        p = zAvg;
    }

    const Wide root = delta > 0 ? std::sqrt (delta) : -std::sqrt (-delta);
    const Wide g = 1 + Wide (0.5) * root;
    const Wide o = m - g * m * std::abs (m) * invN1;
    return std::clamp (o, Wide (-0.52), Wide (0.52)) * Wide (1.923076923076923);
}
} // namespace

void AmpOutputStage::process (float* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // A new order is taken at a block start, not while a cross-fade runs.
    const float h = getHardness();
    const int N = h < kMinHardness ? 0 : orderFor (h);
    if (fadeRemaining == 0 && N != orderInUse)
    {
        if (primed)
        {
            fadeOrder = orderInUse;
            fadeDriveInput = previousDriveInput;
            fadeShaped = previousShaped;
            fadeSecondInput = previousSecondInput;
            fadeLength = std::max (1, (int) std::lround (0.02 * outputRate));
            fadeRemaining = fadeLength;
        }
        orderInUse = N;
    }
    primed = true;
    if (orderInUse == 0 && fadeRemaining == 0)
        return;

    const Wide D = std::min (getDrive(), 1.0f);
    const bool highRate = outputRate * (1.0 / 44100.0) > 1.9;
    const Curve curve (orderInUse), fadeCurve (fadeOrder);

    Wide prevDrive = previousDriveInput, prevShaped = previousShaped, p = previousSecondInput;
    std::uint32_t s = noiseState;

    for (int i = 0; i < numSamples; ++i)
    {
        const Wide input = data[i];
        Wide x = input;
        if (std::abs (x) < Wide (1.18e-37))
            x = Wide (s) * Wide (1.18e-37);

        Wide out = orderInUse == 0 ? input : shapeSample (x, curve, D, highRate, prevDrive, prevShaped, p);
        if (fadeRemaining > 0)
        {
            const Wide before = fadeOrder == 0 ? input
                                               : shapeSample (x, fadeCurve, D, highRate, fadeDriveInput, fadeShaped, fadeSecondInput);
            const Wide toNew = Wide (fadeLength - --fadeRemaining) / Wide (fadeLength);
            out = before + toNew * (out - before);
        }

        const int e = outputStageFloatExponent ((float) out);
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const Wide noise = Wide (5.5e-36) * (Wide (s) - Wide (2147483647)) * outputStagePowerOfTwo (e + 62);
        data[i] = (float) (out + noise);
    }

    previousDriveInput = prevDrive;
    previousShaped = prevShaped;
    previousSecondInput = p;
    noiseState = s;
}
} // namespace qor
