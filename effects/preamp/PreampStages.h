#pragma once

#include "effects/amps/QorVacuumTube.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qor::preamp
{
// The stage blocks of the preamp schematics. Each is a small value type: coefficients set by
// prepare from the (clamped) sample rate, state cleared by reset, one sample per call. Every
// rate-dependent block is a bilinear design written in terms of the pre-warped corner
// c = 1 / tan (pi fc / fs). The blocks share one header because they are the vocabulary of every
// schematic and each is a few lines; all arithmetic is double precision.

/** The rate the schematics and the tone stacks are designed for: 0, negative rates and NaN
    become 1, rates above 192000 become 192000. */
inline double clampSchematicRate (double sampleRate) noexcept
{
    return sampleRate >= 1.0 ? std::min (sampleRate, 192000.0) : 1.0;
}

/** The pre-warped corner of a bilinear design. */
inline double prewarpedCorner (double cornerHz, double sampleRate) noexcept
{
    return 1.0 / std::tan (std::numbers::pi * cornerHz / sampleRate);
}

/** The tiny offsets added where a flow says so, which keep the feedback memories out of the
    subnormal range on silence. */
struct DenormalGuard
{
    static constexpr double offset = 1.0e-15;
    static constexpr double doubleOffset = 2.0e-15;
};

/** y = k (x + x1) / (1 + c) - ((1 - c) / (1 + c)) y1; the gain k is folded into the input
    coefficient. Its gain at 0 Hz is k. */
struct FirstOrderLowPass
{
    double b = 0.0, a = 0.0;
    double x1 = 0.0, y1 = 0.0;

    void prepare (double cornerHz, double sampleRate, double k = 1.0) noexcept
    {
        const double c = prewarpedCorner (cornerHz, sampleRate);
        b = k / (1.0 + c);
        a = (1.0 - c) / (1.0 + c);
    }
    void reset() noexcept { x1 = y1 = 0.0; }
    double process (double x) noexcept
    {
        const double y = b * (x + x1) - a * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

/** y = k c (x - x1) / (1 + c) - ((1 - c) / (1 + c)) y1; k (1 unless a flow folds a divider in)
    is part of the input coefficient. Blocks DC. */
struct FirstOrderHighPass
{
    double b = 0.0, a = 0.0;
    double x1 = 0.0, y1 = 0.0;

    void prepare (double cornerHz, double sampleRate, double k = 1.0) noexcept
    {
        const double c = prewarpedCorner (cornerHz, sampleRate);
        b = k * c / (1.0 + c);
        a = (1.0 - c) / (1.0 + c);
    }
    void reset() noexcept { x1 = y1 = 0.0; }
    double process (double x) noexcept
    {
        const double y = b * (x - x1) - a * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

/** The denominator of a second-order bilinear section, a0 = 1 + m c + c^2, a1 = 2 (1 - c^2),
    a2 = 1 - m c + c^2, in direct form II with the inner memory w. */
struct SecondOrderCore
{
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, c = 0.0;
    double w1 = 0.0, w2 = 0.0;

    void prepare (double cornerHz, double sampleRate, double middleTerm) noexcept
    {
        c = prewarpedCorner (cornerHz, sampleRate);
        a0 = 1.0 + middleTerm * c + c * c;
        a1 = 2.0 * (1.0 - c * c);
        a2 = 1.0 - middleTerm * c + c * c;
    }
    void reset() noexcept { w1 = w2 = 0.0; }
    double inner (double x) const noexcept { return x - (a1 * w1 + a2 * w2) / a0; }
    void push (double w) noexcept
    {
        w2 = w1;
        w1 = w;
    }
    /** One sample of the section as a low-pass, with the output (w + 2 w1 + w2) / a0. */
    double lowPass (double x) noexcept
    {
        const double w = inner (x);
        const double y = (w + 2.0 * w1 + w2) / a0;
        push (w);
        return y;
    }
};

/** Second-order Butterworth low-pass (s = 1.414213562373095). */
struct ButterworthLowPass2
{
    static constexpr double s = 1.414213562373095;
    SecondOrderCore core;

    void prepare (double cornerHz, double sampleRate) noexcept { core.prepare (cornerHz, sampleRate, s); }
    void reset() noexcept { core.reset(); }
    double process (double x) noexcept { return core.lowPass (x); }
};

/** The middle term of the third-order sections' quadratic: kept two steps of double precision
    above 1, as the circuit's coefficient was tuned. */
inline constexpr double butterworthThirdOrderQ = 1.0000000000000004;

/** Third-order Butterworth low-pass: a first-order low-pass, then the quadratic section. */
struct ButterworthLowPass3
{
    FirstOrderLowPass first;
    SecondOrderCore core;

    void prepare (double cornerHz, double sampleRate) noexcept
    {
        first.prepare (cornerHz, sampleRate);
        core.prepare (cornerHz, sampleRate, butterworthThirdOrderQ);
    }
    void reset() noexcept
    {
        first.reset();
        core.reset();
    }
    double process (double x) noexcept { return core.lowPass (first.process (x)); }
};

/** Third-order Butterworth high-pass: a first-order high-pass, then the quadratic section with
    the output c^2 (w - 2 w1 + w2) / a0. */
struct ButterworthHighPass3
{
    FirstOrderHighPass first;
    SecondOrderCore core;

    void prepare (double cornerHz, double sampleRate) noexcept
    {
        first.prepare (cornerHz, sampleRate);
        core.prepare (cornerHz, sampleRate, butterworthThirdOrderQ);
    }
    void reset() noexcept
    {
        first.reset();
        core.reset();
    }
    double process (double x) noexcept
    {
        const double w = core.inner (first.process (x));
        const double y = core.c * core.c * (w - 2.0 * core.w1 + core.w2) / core.a0;
        core.push (w);
        return y;
    }
};

/** Second-order all-pass equal to the sum of the third-order low- and high-pass at its corner:
    it delays a band the way the crossover delays its neighbours, so the bands stay in phase. */
struct CrossoverAllPass
{
    SecondOrderCore core;

    void prepare (double cornerHz, double sampleRate) noexcept { core.prepare (cornerHz, sampleRate, 1.0); }
    void reset() noexcept { core.reset(); }
    double process (double x) noexcept
    {
        const double w = core.inner (x);
        const double y = (core.a2 * w + core.a1 * core.w1) / core.a0 + core.w2;
        core.push (w);
        return y;
    }
};

/** Splits at 3200, 1200 and 300 Hz into four bands whose sum is an all-pass of the input. */
struct FourBandSplitter
{
    enum Band { Low, LowMid, HighMid, High, NumBands };
    using Bands = std::array<double, NumBands>;

    ButterworthLowPass3 low3200, low1200, low300;
    ButterworthHighPass3 high3200, high1200, high300;
    CrossoverAllPass highMidAllPass300, highAllPass1200, highAllPass300;

    void prepare (double sampleRate) noexcept
    {
        low3200.prepare (3200.0, sampleRate);
        high3200.prepare (3200.0, sampleRate);
        low1200.prepare (1200.0, sampleRate);
        high1200.prepare (1200.0, sampleRate);
        low300.prepare (300.0, sampleRate);
        high300.prepare (300.0, sampleRate);
        highMidAllPass300.prepare (300.0, sampleRate);
        highAllPass1200.prepare (1200.0, sampleRate);
        highAllPass300.prepare (300.0, sampleRate);
    }
    void reset() noexcept
    {
        for (auto* f : { &low3200, &low1200, &low300 })
            f->reset();
        for (auto* f : { &high3200, &high1200, &high300 })
            f->reset();
        for (auto* f : { &highMidAllPass300, &highAllPass1200, &highAllPass300 })
            f->reset();
    }
    Bands process (double x) noexcept
    {
        const double below3200 = low3200.process (x);
        const double below1200 = low1200.process (below3200);
        Bands bands;
        bands[Low] = low300.process (below1200);
        bands[LowMid] = high300.process (below1200);
        bands[HighMid] = highMidAllPass300.process (high1200.process (below3200));
        bands[High] = highAllPass300.process (highAllPass1200.process (high3200.process (x)));
        return bands;
    }
};

/** Drives each band by its own gain, clamps it to -1..1, shapes it by v - v^3 / 3, sums the bands
    with fixed weights and smooths the sum with a 6531 Hz low-pass. */
struct BandSoftClipper
{
    static constexpr double cornerHz = 6531.0;
    /** The band weights, as the voicing was tuned (the low band's is not exactly 10^0.1, and the
        high-mid band is scaled before the factor it shares with its neighbours). */
    static constexpr double sharedWeight = 1.584893192;
    static constexpr double highMidScale = 0.8413951417869425;
    static constexpr std::array<double, FourBandSplitter::NumBands> weights {
        1.2589412, sharedWeight, highMidScale * sharedWeight, sharedWeight
    };
    /** Each band's drive gain is 10^(exponent * drive). */
    static constexpr std::array<double, FourBandSplitter::NumBands> driveExponents { 0.9, 2.0, 1.2, 0.8 };

    std::array<double, FourBandSplitter::NumBands> driveGains { 1.0, 1.0, 1.0, 1.0 };
    FirstOrderLowPass smoother;

    void prepare (double sampleRate) noexcept { smoother.prepare (cornerHz, sampleRate); }
    void reset() noexcept { smoother.reset(); }

    /** Once per process call: pow runs here and nowhere per sample. */
    void setDrive (double drive) noexcept
    {
        for (size_t b = 0; b < driveGains.size(); ++b)
            driveGains[b] = std::pow (10.0, driveExponents[b] * drive);
    }

    /** A band after its drive gain, clamped to -1..1 and shaped: within -2/3..2/3. */
    static double shape (double v) noexcept
    {
        v = std::clamp (v, -1.0, 1.0);
        return v - v * v * v / 3.0;
    }

    /** The weighted sum of the shaped bands, before the low-pass. */
    double shapeAndSum (const FourBandSplitter::Bands& bands) const noexcept
    {
        using B = FourBandSplitter;
        return weights[B::Low] * shape (bands[B::Low] * driveGains[B::Low])
             + sharedWeight * shape (bands[B::LowMid] * driveGains[B::LowMid])
             + sharedWeight * (highMidScale * shape (bands[B::HighMid] * driveGains[B::HighMid]))
             + sharedWeight * shape (bands[B::High] * driveGains[B::High]);
    }

    double process (const FourBandSplitter::Bands& bands) noexcept { return smoother.process (shapeAndSum (bands)); }
};

/** Joins the clipped, the wet and the dry signal: at drive 0 the wet signal passes alone, at 0.5
    wet and clipped both at full weight, at 1 the clipped one alone; the dry signal always passes,
    with 3 d - 4 |d| d added at weight 1.25 drive. */
struct DriveBlend
{
    double drive = 0.0, wetWeight = 1.0, clipWeight = 0.0;

    /** Once per process call. */
    void setDrive (double newDrive) noexcept
    {
        drive = newDrive;
        wetWeight = 1.0 - std::max (2.0 * drive - 1.0, 0.0);
        clipWeight = 1.0 - std::max (1.0 - 2.0 * drive, 0.0);
    }

    double process (double wet, double clip, double dry) const noexcept
    {
        const double d = dry + DenormalGuard::offset;
        return wet * wetWeight + clip * clipWeight + dry + 1.25 * drive * ((4.0 - 4.0 * std::abs (d)) * d - d);
    }
};

/** The drive section: the wet share of the input (mix m) passes a 15 kHz low-pass, a 31 Hz
    high-pass, the band splitter and the band clipper; the blend joins it with wet and dry. */
struct DriveSection
{
    ButterworthLowPass2 lowPass15k;
    FirstOrderHighPass highPass31;
    FourBandSplitter splitter;
    BandSoftClipper clipper;
    DriveBlend blend;

    void prepare (double sampleRate) noexcept
    {
        lowPass15k.prepare (15000.0, sampleRate);
        highPass31.prepare (31.0, sampleRate);
        splitter.prepare (sampleRate);
        clipper.prepare (sampleRate);
    }
    void reset() noexcept
    {
        lowPass15k.reset();
        highPass31.reset();
        splitter.reset();
        clipper.reset();
        glideLeft = 0;
        glidePlaced = false;
    }
    void setDrive (double drive) noexcept
    {
        clipper.setDrive (drive);
        blend.setDrive (drive);
    }
    /** Once per process call: the drive the call ends at. The band gains and the blend weights
        move to it in equal steps over the call's numSamples samples (stepDrive) from where the
        last call left them, so a drive that changes between calls does not step; the first call
        after reset takes it at once. */
    void glideDrive (double drive, int numSamples) noexcept
    {
        const auto gains = clipper.driveGains;
        const DriveBlend from = blend;
        setDrive (drive);
        if (! glidePlaced || numSamples <= 1)
        {
            glidePlaced = true;
            glideLeft = 0;
            return;
        }
        glideTarget = { clipper.driveGains, blend };
        if (gains == clipper.driveGains && from.drive == blend.drive)
        {
            glideLeft = 0;
            return;
        }
        const double steps = (double) numSamples;
        for (size_t b = 0; b < gains.size(); ++b)
            glideStep.gains[b] = (clipper.driveGains[b] - gains[b]) / steps;
        glideStep.blend = { (blend.drive - from.drive) / steps, (blend.wetWeight - from.wetWeight) / steps,
                            (blend.clipWeight - from.clipWeight) / steps };
        clipper.driveGains = gains;
        blend = from;
        glideLeft = numSamples;
    }
    /** One sample of the drive glide, before the sample is processed. */
    void stepDrive() noexcept
    {
        if (glideLeft <= 0)
            return;
        if (--glideLeft == 0)
        {
            clipper.driveGains = glideTarget.gains;
            blend = glideTarget.blend;
            return;
        }
        for (size_t b = 0; b < clipper.driveGains.size(); ++b)
            clipper.driveGains[b] += glideStep.gains[b];
        blend.drive += glideStep.blend.drive;
        blend.wetWeight += glideStep.blend.wetWeight;
        blend.clipWeight += glideStep.blend.clipWeight;
    }
    /** The band path of a wet sample: the 15 kHz low-pass, the 31 Hz high-pass, the splitter and
        the band clipper. */
    double clipPath (double wet) noexcept
    {
        return clipper.process (splitter.process (highPass31.process (lowPass15k.process (wet))));
    }
    /** One sample s with the smoothed mix m. */
    double process (double s, double m) noexcept
    {
        const double wet = m * s + DenormalGuard::offset;
        const double dry = (1.0 - m) * s;
        return blend.process (wet, clipPath (wet), dry);
    }

private:
    struct GlideValues
    {
        std::array<double, FourBandSplitter::NumBands> gains {};
        DriveBlend blend;
    };
    GlideValues glideTarget, glideStep;
    int glideLeft = 0;
    bool glidePlaced = false;
};

/** A third-order Butterworth low-pass with its corner at 10/21 of the rate, whatever the rate:
    its coefficients are fixed literals. */
struct FixedLowPass3
{
    static constexpr double firstInput = 0.9302847925323914;
    static constexpr double firstFeedback = 0.8605695850647829;
    static constexpr double a1 = 1.8405051250752198;
    static constexpr double a2 = 0.8612942439318627;
    static constexpr double outputScale = 0.9254498422517706;

    double x1 = 0.0, u1 = 0.0, w1 = 0.0, w2 = 0.0;

    void reset() noexcept { x1 = u1 = w1 = w2 = 0.0; }
    double process (double x) noexcept
    {
        const double u = firstInput * (x + x1) - firstFeedback * u1;
        x1 = x;
        u1 = u;
        const double w = u - (a1 * w1 + a2 * w2);
        const double y = outputScale * (w + 2.0 * w1 + w2);
        w2 = w1;
        w1 = w;
        return y;
    }
};

/** One triode with cathode feedback: the cathode follows the previous plate value through a
    low-pass, the grid is the input plus the cathode minus the bias Vk0, the plate is the tube's
    transfer curve minus the stage's offset, and the output is the divider times the 31 Hz
    high-pass of the plate, so no constant offset passes to the next stage. */
struct TriodeStage
{
    struct Constants
    {
        double ratio, cathodeCornerHz, vk0, offset, divider;
    };

    Constants constants {};
    FirstOrderLowPass cathode;
    FirstOrderHighPass output;  // the divider is folded into its input coefficient
    double plate1 = 0.0;

    void prepare (const Constants& stage, double sampleRate) noexcept
    {
        constants = stage;
        cathode.prepare (stage.cathodeCornerHz, sampleRate);
        output.prepare (31.0, sampleRate, stage.divider);
    }
    void reset() noexcept
    {
        cathode.reset();
        output.reset();
        plate1 = 0.0;
    }
    double process (double x, const QorVacuumTube& tube) noexcept
    {
        const double k = cathode.process (constants.ratio * plate1 + DenormalGuard::offset);
        const double plate = tube.lookup (x + k - constants.vk0) - constants.offset;
        plate1 = plate;
        return output.process (plate);
    }
};

/** The cathode feedback ratio and the cathode corner of the first, second and third small-signal
    triode position, the same in every schematic. */
inline constexpr std::array<double, 3> triodeRatios { 0.027, 0.015, 0.0082 };
inline constexpr std::array<double, 3> triodeCathodeCornersHz { 86.0, 132.0, 194.0 };

/** The constants of the small-signal triode at position k (0..2) with a schematic row's bias,
    plate offset and divider. */
template <typename Row>
TriodeStage::Constants triodeConstants (const Row& row, size_t k) noexcept
{
    return { triodeRatios[k], triodeCathodeCornersHz[k], row.vk0[k], row.offset[k], row.divider };
}

/** The stage gain between two triodes. */
struct InterstageGain
{
    static double process (double x, double smoothedStageGain) noexcept { return x * smoothedStageGain; }
};

/** Between two triodes: a 6531 Hz low-pass of gain k, the guard offset, then the fixed
    third-order low-pass. */
struct InterstageLowPass
{
    FirstOrderLowPass lowPass;
    FixedLowPass3 fixed;

    void prepare (double sampleRate, double k) noexcept { lowPass.prepare (BandSoftClipper::cornerHz, sampleRate, k); }
    void reset() noexcept
    {
        lowPass.reset();
        fixed.reset();
    }
    double process (double x) noexcept { return fixed.process (lowPass.process (x) + DenormalGuard::offset); }
};

/** y = 0.999 y1 + u per sample: a control already scaled by 0.001 settles at its linear value,
    rising from 0 after reset with a time constant of about 1000 samples. */
struct ControlSmoother
{
    double y = 0.0;

    void reset() noexcept { y = 0.0; }
    double process (double u) noexcept
    {
        y = 0.999 * y + u;
        return y;
    }
};

/** The smoothers of the three per-sample controls every schematic runs. */
struct ControlSmoothers
{
    struct Values
    {
        double mix, volume, stageGain;
    };

    ControlSmoother mix, volume, stageGain;

    void reset() noexcept
    {
        mix.reset();
        volume.reset();
        stageGain.reset();
    }

    /** Steps the owner's mix, volume and stage gain ramps once each, in that order, and smooths them. */
    template <typename Owner>
    Values next (Owner& owner) noexcept
    {
        const double m = mix.process (owner.mixRamp.getNext());
        const double v = volume.process (owner.volumeRamp().getNext());
        const double g = stageGain.process (owner.stageGainRamp.getNext());
        return { m, v, g };
    }
};

/** A two-pole resonance ahead of a power triode: r = x - (a1 r1 + rr r2), y = r - 1.059 r1, with
    the poles at radius sqrt (rr) = 0.9221 and an angle theta that a fitted polynomial gives for
    the rate (about 1063 Hz at 48 kHz). */
struct ResonatorStage
{
    static constexpr double poleRadiusSquared = 0.8502684100000001;
    static constexpr double zeroTerm = 1.059;
    static constexpr double twiceRadius = 1.8442;

    struct Design
    {
        double theta, a1;
    };

    /** The pole angle and the feedback coefficient for a rate: L = ln (2 pi 1200 / fs), theta
        from a polynomial in L. Runs in prepare (log, exp and cos). */
    static Design design (double sampleRate) noexcept
    {
        const double l = std::log (7539.822368615503 / sampleRate);
        const double p = (((0.00506158 * l + 0.06446806) * l + 0.27547621) * l + 0.43359433) * l + 1.31282248;
        const double theta = std::exp (l * p + 0.07238887);
        return { theta, -twiceRadius * std::cos (theta) };
    }

    double a1 = 0.0;
    double r1 = 0.0, r2 = 0.0;

    void prepare (double sampleRate) noexcept { a1 = design (sampleRate).a1; }
    void reset() noexcept { r1 = r2 = 0.0; }
    double process (double x) noexcept
    {
        const double r = x - (a1 * r1 + poleRadiusSquared * r2);
        const double y = r - zeroTerm * r1;
        r2 = r1;
        r1 = r;
        return y;
    }
};

/** The output: the smoothed volume times the last stage's output times the schematic's gain. */
struct OutputLevel
{
    static double process (double smoothedVolume, double y, double gain) noexcept
    {
        return smoothedVolume * y * gain;
    }
};

/** Two power triodes in parallel, each on its own holder with its own cathode feedback and 31 Hz
    high-pass, both fed the same input; the stage outputs their sum. */
struct ParallelPowerStage
{
    static constexpr double ratio = 0.0082;
    static constexpr double cathodeCornerHz = 6531.0;
    static constexpr double divider = 0.025;
    static constexpr TriodeStage::Constants halfA { ratio, cathodeCornerHz, 1.13074, 112.10487804878048, divider };
    static constexpr TriodeStage::Constants halfB { ratio, cathodeCornerHz, 1.130462, 112.13878048780487, divider };

    TriodeStage a, b;

    void prepare (double sampleRate) noexcept
    {
        a.prepare (halfA, sampleRate);
        b.prepare (halfB, sampleRate);
    }
    void reset() noexcept
    {
        a.reset();
        b.reset();
    }
    double process (double x, const QorVacuumTube& tubeA, const QorVacuumTube& tubeB) noexcept
    {
        return a.process (x, tubeA) + b.process (x, tubeB);
    }
};
} // namespace qor::preamp
