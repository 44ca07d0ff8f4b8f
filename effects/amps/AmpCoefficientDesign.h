#pragma once

#include <array>
#include <cmath>

namespace qor
{
/** The coefficient designs of the amp engine: pure functions in double precision whose results
    the engine stores as floats in its image. Feedback coefficients come in the sign under which
    they are added (y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2). */
namespace AmpCoefficientDesign
{
struct FirstOrder
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
};

struct SecondOrder
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The highest design frequency at rate fs: just below its Nyquist, so that every design stays
    stable whatever rate a model is prepared at (frequencies are held to it). */
inline double maxDesignHz (double fs) noexcept { return 0.49 * fs; }

/** One-pole high-pass at frequency hz: p = e^(-2 pi F / fs), b0 = -b1 = (1 + p) / 2, a1 = p. */
FirstOrder onePoleHighPass (double hz, double fs) noexcept;

/** Peaking band 1 + (A - 1) BP(z) of quality Q (Q * A for cuts); identity at gain 0. */
SecondOrder peakingBand (double hz, double gainDb, double q, double fs) noexcept;

/** First-order high shelves with gain 1 at DC and 10^(G/20) at Nyquist: the presence shelf and
    the power stage's output shelf (mirror images in where the pole sits). */
FirstOrder presenceShelf (double hz, double gainDb, double fs) noexcept;
FirstOrder powerShelf (double hz, double gainDb, double fs) noexcept;

/** The power stage's three candidate sets of two second-order sections (k0..k3 each), for the
    engine's rate fs (the sections run at 4 fs). */
using PowerSet = std::array<std::array<double, 4>, 2>;
std::array<PowerSet, 3> powerSets (double fs) noexcept;

/** The feedback loop's low-pass pole and high-pass coefficient at the fourfold rate. */
std::array<double, 2> feedbackPoles (double fs) noexcept;

/** The preamp clipper's drive of a subsample y: y * gPre, doubled D + 1 times (none for D < 0,
    D the gain exponent rounded to the nearest integer and held to kMaxGainExponent), times 16.
    The doublings are one exact power-of-two scaling, so any exponent costs the same. */
inline constexpr double kMaxGainExponent = 9.0;

/** The drive's factor for a gain exponent: 16 doubled D + 1 times. */
inline double clipperDriveFactor (double gainExponent) noexcept
{
    const double D = std::nearbyint (gainExponent);
    const int doublings = D >= 0.0 ? (int) std::fmin (D, kMaxGainExponent) + 1 : 0;   // NaN: none
    return std::ldexp (16.0, doublings);
}

/** The same as a product: scaling by a power of two is exact, so (y * gPre) times the factor
    equals the doubled-then-times-16 form bit for bit. */
inline double clipperDrive (double y, double gPre, double gainExponent) noexcept
{
    return (y * gPre) * clipperDriveFactor (gainExponent);
}

/** Maps the normalised Gain knob x to floor..1 along a curve in -1..1 (0 linear). */
float gainTaper (float x, float curve, float floor) noexcept;
} // namespace AmpCoefficientDesign
} // namespace qor
