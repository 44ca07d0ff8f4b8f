#pragma once

#include "effects/preamp/PreampStages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace qor::preamp
{
// The blocks that only the push-pull and the feedback schematics use: their input filters, the
// regenerative loops around a triode, the bias-shift clipper that follows the signal's level, the
// push-pull power pair, the all-pass behind it and the soft clip of the feedback schematics' wet
// signal. Value types like those of PreampStages.h: prepare sets coefficients, reset clears state.

/** First-order high-pass at 310 Hz by the bilinear transform without pre-warping,
    c = pi 310 / fs: y = (x - x1 + (1 - c) y1) / (1 + c). */
struct UnwarpedHighPass
{
    static constexpr double cornerHz = 310.0;

    double c = 0.0;
    double x1 = 0.0, y1 = 0.0;

    void prepare (double sampleRate) noexcept { c = std::numbers::pi * cornerHz / sampleRate; }
    void reset() noexcept { x1 = y1 = 0.0; }
    double process (double x) noexcept
    {
        const double y = (x - x1 + (1.0 - c) * y1) / (1.0 + c);
        x1 = x;
        y1 = y;
        return y;
    }
};

/** Fourth-order Butterworth low-pass at 12 kHz: two second-order low-pass sections in series,
    each with its own middle term. */
struct ButterworthLowPass4
{
    static constexpr double cornerHz = 12000.0;
    static constexpr double firstMiddleTerm = 1.8477590650225735;
    static constexpr double secondMiddleTerm = 0.7653668647301795;

    SecondOrderCore first, second;

    void prepare (double sampleRate) noexcept
    {
        first.prepare (cornerHz, sampleRate, firstMiddleTerm);
        second.prepare (cornerHz, sampleRate, secondMiddleTerm);
    }
    void reset() noexcept
    {
        first.reset();
        second.reset();
    }
    double process (double x) noexcept { return second.lowPass (first.lowPass (x)); }
};

/** A triode inside a one-sample loop: the node N = incoming + loopGain * (stage output), where the
    stage reads the fixed low-pass of the previous sample's node (plus the guard). */
struct RegenerativeLoop
{
    static constexpr double defaultLoopGain = 0.6;

    double loopGain = defaultLoopGain;
    TriodeStage stage;
    FixedLowPass3 lowPass;
    double node = 0.0;

    void prepare (const TriodeStage::Constants& constants, double gainAroundLoop, double sampleRate) noexcept
    {
        loopGain = gainAroundLoop;
        stage.prepare (constants, sampleRate);
    }
    void reset() noexcept
    {
        stage.reset();
        lowPass.reset();
        node = 0.0;
    }
    double process (double incoming, const QorVacuumTube& tube) noexcept
    {
        const double y = stage.process (lowPass.process (node + DenormalGuard::offset), tube);
        node = incoming + loopGain * y;
        return node;
    }
};

/**
    A soft lower limit whose threshold follows the signal. The peak p = max (|v|, envelope) is
    averaged over a window of fs / 9 samples (a ring sum, then a one-pole smoother that settles at
    the window's mean); the threshold t = p - (1.02 mean + 1), limited to -1..-0.01, rises towards
    -0.01 when the signal jumps above its recent level. The output follows v above t and
    flattens towards t below it: Q = (g (40.1 (v - t)) - g (-40.1 t)) / 40.1, g (x) = x / (1 - e^-x).

    The ring (32768 doubles) is allocated by the constructor, which runs where the schematic is
    built, never on the audio thread; prepare and reset only write into it.
*/
class BiasShiftClipper
{
public:
    static constexpr int ringSize = 32768;
    static constexpr double windowSeconds = 0.1111111111111111;
    static constexpr double sharpness = 40.1;
    static constexpr double inverseSharpness = 0.024937655860349125;

    BiasShiftClipper() : ring ((size_t) ringSize, 0.0) {}

    /** The window length and the mean factor for a rate already limited to 1..192000 (so the
        window stays within 0..21333 samples, inside the ring); the write position starts at 0. */
    void prepare (double sampleRate) noexcept
    {
        windowLength = (int) (std::uint16_t) (int) (sampleRate * windowSeconds);
        meanFactor = 0.009000000000000008 / sampleRate;
        writePosition = 0;
        reset();
    }

    /** Clears the ring, the envelope, the window sum and the mean; keeps the write position. */
    void reset() noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0);
        envelope = windowSum = mean = 0.0;
    }

    /** x / (1 - exp (-x)) at x = 40.1 u: a three-term series where x is tiny, the exponent limited
        to -600 and the -x exp (x) form far below 0, so no path divides by zero or overflows. */
    static double shape (double u) noexcept
    {
        double x = sharpness * u;
        if (std::abs (x) <= 0.0001)
            return 1.0 + 20.05 * u + 134.00083333333336 * u * u;
        x = std::max (x, -600.0);
        if (x < -50.0)
            return -x * std::exp (x);
        return x / (1.0 - std::exp (-x));
    }

    /** The threshold for a peak and a smoothed mean. */
    static double threshold (double peak, double smoothedMean) noexcept
    {
        return std::clamp (peak - (1.02 * smoothedMean + 1.0), -1.0, -0.01);
    }

    double process (double v) noexcept
    {
        const double magnitude = std::abs (v);
        envelope = 0.9999 * envelope + 0.00009999999999998899 * magnitude;
        const double peak = std::max (magnitude, envelope);
        ring[(size_t) (writePosition & (ringSize - 1))] = peak;
        windowSum = windowSum + peak - ring[(size_t) ((writePosition - windowLength) & (ringSize - 1))];
        mean = 0.999 * mean + meanFactor * windowSum;
        lastThreshold = threshold (peak, mean);
        ++writePosition;
        writePosition &= 0x3fffffff;  // only used modulo the ring size; keeps the int from overflowing
        return (shape (v - lastThreshold) - shape (-lastThreshold)) * inverseSharpness;
    }

    int getWindowLength() const noexcept { return windowLength; }
    double getThreshold() const noexcept { return lastThreshold; }
    double getMean() const noexcept { return mean; }
    double getWindowSum() const noexcept { return windowSum; }

private:
    std::vector<double> ring;
    int writePosition = 0, windowLength = 0;
    double envelope = 0.0, windowSum = 0.0, mean = 0.0, meanFactor = 0.0;
    double lastThreshold = -1.0;
};

/** Two 6V6 triodes fed the same value: half A limited from below at -0.75, half B from above at
    0.7, the two summed. No inversion between them. */
struct PushPullPowerStage
{
    static constexpr double ratio = 0.0041;
    static constexpr double cathodeCornerHz = 6531.0;
    static constexpr double divider = 0.025;
    static constexpr double floorA = -0.75;
    static constexpr double ceilingB = 0.7;
    static constexpr TriodeStage::Constants halfA { ratio, cathodeCornerHz, 0.664541, 87.91682926829267, divider };
    static constexpr TriodeStage::Constants halfB { ratio, cathodeCornerHz, 0.659761, 89.08268292682925, divider };

    TriodeStage a, b;
    double lastA = 0.0, lastB = 0.0;  // the limited halves of the last sample

    void prepare (double sampleRate) noexcept
    {
        a.prepare (halfA, sampleRate);
        b.prepare (halfB, sampleRate);
    }
    void reset() noexcept
    {
        a.reset();
        b.reset();
        lastA = lastB = 0.0;
    }
    double process (double p, const QorVacuumTube& tubeA, const QorVacuumTube& tubeB) noexcept
    {
        lastA = std::max (a.process (p, tubeA), floorA);
        lastB = std::min (b.process (p, tubeB), ceilingB);
        return lastA + lastB;
    }
};

/** A fourth-order lattice all-pass with reflection coefficients 0.5, 0.4, 0.3 and -0.2: unit gain
    at every frequency, only the phase changes. */
struct LatticeAllPass4
{
    double z1 = 0.0, z2 = 0.0, z3 = 0.0, z4 = 0.0;

    void reset() noexcept { z1 = z2 = z3 = z4 = 0.0; }
    double process (double s) noexcept
    {
        const double f3 = s - 0.5 * z4;
        const double f2 = f3 - 0.4 * z3;
        const double f1 = f2 - 0.3 * z2;
        const double f0 = f1 + 0.2 * z1;
        const double y = z4 + 0.5 * f3;
        z4 = z3 + 0.4 * f2;
        z3 = z2 + 0.3 * f1;
        z2 = z1 - 0.2 * f0;
        z1 = f0;
        return y;
    }
};

/** The soft clip of the feedback schematics' wet signal: limited to -0.7..0.7, driven by the
    low-mid band's gain, limited to -1..1 and shaped by 0.5 v (1 - v^2 / 3), so never beyond 1/3. */
struct WetClipper
{
    static double process (double wet, double lowMidGain) noexcept
    {
        const double v = std::clamp (std::clamp (wet, -0.7, 0.7) * lowMidGain, -1.0, 1.0);
        return 0.5 * v * (1.0 - v * v / 3.0);
    }
};

/** The drive blend of the regenerative schematics: the dry signal enters the polynomial without
    the guard offset the other schematics add. */
inline double blendWithoutGuard (const DriveBlend& blend, double wet, double clip, double dry) noexcept
{
    return wet * blend.wetWeight + clip * blend.clipWeight + dry
         + 1.25 * blend.drive * ((4.0 - 4.0 * std::abs (dry)) * dry - dry);
}
} // namespace qor::preamp
