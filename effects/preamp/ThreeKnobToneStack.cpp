/*
 * Filters a signal through a three-control passive tone network whose response follows the
 * controls sample by sample. The constructor reduces the component values to products once;
 * prepare sets the bilinear constants for the rate and clears the history. For each sample,
 * process takes a value from the three ramps, turns them into analog coefficients, maps those to
 * digital ones and runs the recursion. Within the filter only w carries over between blocks, and a
 * new rate has to go through prepare before the next process.
 */
#include "effects/preamp/ThreeKnobToneStack.h"

#include "effects/preamp/PreampStages.h"

namespace qor
{
// multiplyOut is static and works from its argument alone, so it can initialise the const member k
// before the rest of the object exists.
QorTubePreamp::ThreeKnobToneStack::ThreeKnobToneStack (QorTubePreamp& owningPreamp, int selectorValue,
                                                       const ToneStackComponents& parts) noexcept
    : PreampToneStack (owningPreamp, toneStackGain (selectorValue)), k (multiplyOut (parts))
{
}

QorTubePreamp::ThreeKnobToneStack::Products
QorTubePreamp::ThreeKnobToneStack::multiplyOut (const ToneStackComponents& p) noexcept
{
    // The number of capacitors in a term equals the power of s it belongs to, hence C123
    // throughout the third order. With the Tone_Fender parts b1l is 250e3 * (250e-12 + 100e-9) =
    // 0.0250625.
    const double R1 = p.r1, R2 = p.r2, R3 = p.r3, R4 = p.r4, C1 = p.c1, C2 = p.c2, C3 = p.c3;
    const double C123 = C1 * C2 * C3;
    Products k {};
    k.b1t = C1 * R1;
    k.b1m = C3 * R3;
    k.b1l = C1 * R2 + C2 * R2;
    k.b1k = C1 * R3 + C2 * R3;

    k.b2t = C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4;
    // b2mm cancels the R3 squared terms of b2m when m is 1. Together they weigh m - m * m, which
    // is zero at both ends of the middle control and largest at 0.5.
    k.b2mm = -(C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3);
    k.b2m = C1 * C3 * R1 * R3 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3;
    k.b2l = C1 * C2 * R1 * R2 + C1 * C2 * R2 * R4 + C1 * C3 * R2 * R4;
    k.b2lm = C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3;
    k.b2k = C1 * C2 * R1 * R3 + C1 * C2 * R3 * R4 + C1 * C3 * R3 * R4;

    k.b3lm = C123 * R1 * R2 * R3 + C123 * R2 * R3 * R4;
    k.b3mm = -(C123 * R1 * R3 * R3 + C123 * R3 * R3 * R4);
    k.b3m = C123 * R1 * R3 * R3 + C123 * R3 * R3 * R4;
    k.b3t = C123 * R1 * R3 * R4;
    k.b3tm = -C123 * R1 * R3 * R4;
    k.b3tl = C123 * R1 * R2 * R4;

    // No denominator entry is multiplied by treble, so that control moves the zeros and leaves the
    // poles alone.
    k.a1k = C1 * R1 + C1 * R3 + C2 * R3 + C2 * R4 + C3 * R4;
    k.a1m = C3 * R3;
    k.a1l = C1 * R2 + C2 * R2;

    k.a2m = C1 * C3 * R1 * R3 - C2 * C3 * R3 * R4 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3;
    k.a2lm = C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3;
    k.a2mm = -(C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3);
    k.a2l = C1 * C2 * R2 * R4 + C1 * C2 * R1 * R2 + C1 * C3 * R2 * R4 + C2 * C3 * R2 * R4;
    k.a2k = C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4 + C1 * C2 * R3 * R4 + C1 * C2 * R1 * R3 + C1 * C3 * R3 * R4
          + C2 * C3 * R3 * R4;

    k.a3lm = C123 * R1 * R2 * R3 + C123 * R2 * R3 * R4;
    k.a3mm = -(C123 * R1 * R3 * R3 + C123 * R3 * R3 * R4);
    // For m up to 1 the negative term is covered by a3k, as the one in a2m is by a2k, so the
    // denominator coefficients stay non-negative while l and m are in 0..1.
    k.a3m = C123 * R3 * R3 * R4 + C123 * R1 * R3 * R3 - C123 * R1 * R3 * R4;
    k.a3l = C123 * R1 * R2 * R4;
    k.a3k = C123 * R1 * R3 * R4;
    return k;
}

QorTubePreamp::ThreeKnobToneStack::Analog
QorTubePreamp::ThreeKnobToneStack::analogCoefficients (double l, double m, double t) const noexcept
{
    const double mm = m * m, lm = l * m;
    return { t * k.b1t + m * k.b1m + l * k.b1l + k.b1k,
             t * k.b2t + mm * k.b2mm + m * k.b2m + l * k.b2l + lm * k.b2lm + k.b2k,
             lm * k.b3lm + mm * k.b3mm + m * k.b3m + t * k.b3t + t * m * k.b3tm + t * l * k.b3tl,
             k.a1k + m * k.a1m + l * k.a1l,
             m * k.a2m + lm * k.a2lm + mm * k.a2mm + l * k.a2l + k.a2k,
             lm * k.a3lm + mm * k.a3mm + m * k.a3m + l * k.a3l + k.a3k };
}

void QorTubePreamp::ThreeKnobToneStack::reset()
{
    w = {};
}

void QorTubePreamp::ThreeKnobToneStack::prepare (int, double sampleRate)
{
    // c is derived from the clamped rate and cSquared from c, so the order matters; a rate of
    // 44100 gives c = 88200.
    rate = preamp::clampSchematicRate (sampleRate);
    c = 2.0 * rate;
    cSquared = c * c;
    reset();
}

void QorTubePreamp::ThreeKnobToneStack::process (void*, const float* in, float* out, int numSamples) noexcept
{
    // Leaves before the ramps are touched, so an empty block does not move the controls.
    if (numSamples <= 0)
        return;

    auto& preamp = preampOwner();
    auto& bassRamp = preamp.bassRamp();
    auto& middleRamp = preamp.middleRamp();
    auto& trebleRamp = preamp.trebleRamp();
    const double cCubed = cSquared * c;

    for (int i = 0; i < numSamples; ++i)
    {
        const double l = bassLaw (bassRamp.getNext());
        const double m = middleRamp.getNext();
        const double t = trebleRamp.getNext();
        const auto h = analogCoefficients (l, m, t);

        const double b1c = h.b1 * c, b2c = h.b2 * cSquared, b3c = h.b3 * cCubed;
        const double a1c = h.a1 * c, a2c = h.a2 * cSquared, a3c = h.a3 * cCubed;
        // Substituting s = c (1 - 1/z) / (1 + 1/z) and multiplying by (1 + 1/z)^3 gives these
        // sums, all with the sign flipped; the flip cancels in the divisions by A0. With
        // non-negative a coefficients A0 is at most -1, so it cannot be zero.
        const double B0 = -(b1c + b2c + b3c);
        const double B1 = -b1c + b2c + 3.0 * b3c;
        const double B2 = b1c + b2c - 3.0 * b3c;
        const double B3 = b1c - b2c + b3c;
        const double A0 = -(1.0 + a1c + a2c + a3c);
        const double A1 = -3.0 - a1c + a2c + 3.0 * a3c;
        const double A2 = -3.0 + a1c + a2c - 3.0 * a3c;
        const double A3 = -1.0 + a1c - a2c + a3c;

        w[0] = (double) in[i] - (A1 * w[1] + A2 * w[2] + A3 * w[3]) / A0;
        out[i] = (float) (gain * (B0 * w[0] + B1 * w[1] + B2 * w[2] + B3 * w[3]) / A0);

        // Shifts the oldest value first; the reverse order would copy w[0] into every slot.
        w[3] = w[2];
        w[2] = w[1];
        w[1] = w[0];
    }
}
} // namespace qor
