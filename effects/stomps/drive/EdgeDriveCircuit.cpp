/*
 * Turns a block into its overdriven version in place, each sample passing through a chain of short
 * recursions whose feedback terms come from the previous one or two samples. The constants fix
 * those recursions, while three slowly moving values set the pot, the tone and the output level.
 * The previous-sample values start from the members, live in locals during the loop and go back to
 * the members at the end. With an unchanged tone, a block cut into several calls therefore gives
 * the same samples as one long call.
 */
#include "effects/stomps/drive/EdgeDriveCircuit.h"

#include "effects/stomps/drive/ClipCurve.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr double fs = 96000.0;
constexpr double E = 2304497298.2421374;       // coupling-stage scale
constexpr double h1 = 1.9999955673857086;      // coupling-stage input coefficient
constexpr double hs = 0.5000005540774006;      // coupling-stage input scale
constexpr double h0 = -1.9999955673857086;     // coupling-stage previous-input coefficient
constexpr double c = 0.4613151753949723;       // input-section normaliser
constexpr double d1 = -0.6716907533144706;     // input-section feedback, one back
constexpr double d2 = -1.4943661457936033;     // input-section feedback, two back
constexpr double e0 = 1.751354148354288;       // input-section output, current
constexpr double e1 = 0.000829239653576842;    // input-section output, one back
constexpr double e2 = -1.751354148354288;      // input-section output, two back
constexpr double m = 0.023034681015737295;     // gain-stage scale
constexpr double l = -41.4128;                 // gain-stage feedback
constexpr double kC = 0.009023999999999999;    // gain-stage pot term
constexpr double t = -0.9999977836903993;      // clipper-stage feedback
// The products of rs with r1 and r2 are about -1.99957 and 0.99957, and one plus both leaves only
// about 3e-8. The recursion is that close to instability, so these digits must not be shortened.
constexpr double rs = 0.2500539603127319;      // coupling-stage feedback scale
constexpr double r1 = -7.996547353431825;      // coupling-stage feedback, one back
constexpr double r2 = 3.99741066854274;        // coupling-stage feedback, two back
constexpr double F = 3.762470308788595;        // tone-stage pot term
constexpr double toneCap = 3.91923990498812e-05;
constexpr double toneRes = 0.0593824228028504;
constexpr double diff = 9.26800656732889e-10;
constexpr double glide = 0.993;
constexpr double glideIn = 0.007000000000000006;  // 1 - 0.993 in double
} // namespace

// Both values are const, so another pot position or make-up gain takes a new object, whose glides
// start from zero.
EdgeDriveCircuit::EdgeDriveCircuit (float pot, float makeup) noexcept : potPosition (pot), makeupDb (makeup)
{
}

void EdgeDriveCircuit::process (float* block, int n, const float* add, float gain) noexcept
{
    if (n <= 0)
        return;

    const double a = potPosition;
    const double b = tone.load();
    const double g = std::pow (10.0, 0.05 * (double) makeupDb);
    const auto& symmetric = ClipCurve::symmetric();
    const auto& positive = ClipCurve::positive();
    const auto& negative = ClipCurve::negative();

    double w1 = inPrev1, w2 = inPrev2, vPrev = prePrev, pPrev = gainPrev, uPrev = clipPrev;
    double rPrev1 = midPrev1, rPrev2 = midPrev2, sPrev = toneOutPrev;
    double o = potNow, k = toneNow, q = gainNow;

    for (int i = 0; i < n; ++i)
    {
        const double x = block[i];
        const double w = x - c * (d1 * w1 + d2 * w2);
        o = glide * o + glideIn * a;
        const double gainTerm = (500000.0 * o + 5700.0) * kC;
        const double v = e0 * w + e1 * w1 + e2 * w2;
        // In this sum 1 + gainTerm and 1 - gainTerm add up to 2, so for a steady v the pot drops
        // out and p settles at c * v. The pot acts on changes in v: gainTerm runs from 51.4 at o =
        // 0 to 4563.4 at o = 1.
        const double p = (c * ((1.0 + gainTerm) * v + (1.0 - gainTerm) * vPrev) - l * pPrev) * m;

        const double vc = c * v;
        const double d = p - vc;
        const double y = std::abs (symmetric.lookup (std::abs (d)));
        const double u = vc - t * uPrev + (d > 0.0 ? y : (d < 0.0 ? -y : 0.0));

        // Since h0 is -h1, a constant u adds nothing here, which removes the offset that u's
        // slowly leaking sum can build up.
        const double r = hs * (h0 * uPrev + h1 * u) - rs * (r1 * rPrev1 + r2 * rPrev2);

        const double drive = 0.75 * o + 0.5;
        // A scaled second difference, -(r - 2 rPrev1 + rPrev2), so a constant or evenly rising r
        // gives zero.
        const double sx = E * (-diff * drive * rPrev2 + r * (-diff * drive) + 2.0 * diff * drive * rPrev1);

        k = glide * k + glideIn * (1.0 - b);

        const double y2 = std::abs (sx >= 0.0 ? positive.lookup (std::abs (sx)) : negative.lookup (std::abs (sx)));
        const double clipped = sx >= 0.0 ? -y2 : y2;

        const double den = (1.0 - k) * toneCap * fs + toneRes;
        // At k = 1 the feedback factor is 1 and the output reduces to clipped * q, unfiltered. At
        // k = 0 it is about -0.969, a low-pass with unity gain at DC.
        const double s = clipped - ((k - 1.0) * F + toneRes) * sPrev / den;

        q = glide * q + glideIn * g;

        float out = static_cast<float> (((sPrev + s) * q / den) * toneRes) * gain;
        if (add != nullptr)
            out = out + add[i];
        block[i] = out;

        w2 = w1;
        w1 = w;
        vPrev = v;
        pPrev = p;
        uPrev = u;
        rPrev2 = rPrev1;
        rPrev1 = r;
        sPrev = s;
    }

    inPrev1 = w1;
    inPrev2 = w2;
    prePrev = vPrev;
    gainPrev = pPrev;
    clipPrev = uPrev;
    midPrev1 = rPrev1;
    midPrev2 = rPrev2;
    toneOutPrev = sPrev;
    potNow = o;
    toneNow = k;
    gainNow = q;
}
} // namespace qor
