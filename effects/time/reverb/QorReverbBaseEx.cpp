/*
 * Renders a reverb whose tank is modulated by a slow oscillator. The mono input passes two
 * equaliser bands, a low-pass, a pre-delay and four diffusers, then enters two branches that feed
 * each other; the wet signal is a weighted sum of taps along their lines. setParameter stores a
 * converted value first and then redesigns whatever depends on it, because the design methods read
 * the parameter state back. process picks up the results once per block, glides levels and filter
 * amounts, and cross-fades the delay lengths when Size changes them.
 */
#include "effects/time/reverb/QorReverbBaseEx.h"

#include "effects/model/kit/ModelKit.h"

#include <cmath>
#include <numbers>

namespace qor
{
namespace
{
constexpr double blockRate = 44100.0;
constexpr double pi = std::numbers::pi;

// The mask must be a power of two minus one. An index below zero wraps as unsigned: 0 - 3 masked
// with 1023 reads slot 1021.
float line (const float* data, std::uint32_t index, std::uint32_t mask) noexcept { return data[index & mask]; }
void put (float* data, std::uint32_t index, std::uint32_t mask, float v) noexcept { data[index & mask] = v; }

/** h(p) = p|p| - p: a parabolic sine-like wave between -0.25 and 0.25. */
float parabola (float p) noexcept { return p * std::abs (p) - p; }
} // namespace

QorReverbBaseEx::Table QorReverbBaseEx::makeTable (const Defaults& d)
{
    // count is the number of whole steps, max - min + 1: -180 to 180 gives 361. Defaults are taken
    // by row index, so d has to follow the row order.
    auto row = [&d] (int index, float count, float min, float max, std::uint8_t flag) {
        return ParamDesc { ParamKind::Plain, "", "", count, 1.0f, min, max, d[(size_t) index], { flag, 0, 0 } };
    };
    return { {
        row (0, 101, 0, 100, 1),      row (1, 1361, 0, 1360, 0), row (2, 101, 0, 100, 1),
        row (3, 101, 0, 100, 1),      row (4, 241, 0, 240, 1),   row (5, 101, 0, 100, 1),
        row (6, 101, 0, 100, 1),      row (7, 2, 0, 1, 0),       row (8, 330, 1, 330, 0),
        row (9, 96, 5, 100, 0),       row (10, 361, -180, 180, 0), row (11, 2, 0, 1, 0),
        row (12, 330, 1, 330, 0),     row (13, 96, 5, 100, 0),   row (14, 361, -180, 180, 0),
        row (15, 101, 0, 100, 0),     row (16, 101, 0, 100, 0),  row (17, 96, 5, 100, 0),
        row (18, 101, 0, 100, 0),     row (19, 330, 1, 330, 0),  row (20, 230, 1, 230, 0),
        row (21, 101, 0, 100, 0),
    } };
}

// Maps a scale position to Hz in steps of 20, 50, 100 and 500. The segments meet at their ends: 50
// gives 1000 Hz, 230 gives 10000 and 330 gives 20000. Position 120 gives (1 + 0.05 * 70) * 1000 =
// 4500 Hz.
float QorReverbBaseEx::frequencyFromScale (float value) noexcept
{
    const auto y = static_cast<float> (kit::roundHalfEven (value));
    if (y < 50.0f)
        return 20.0f * y;
    if (y < 230.0f)
        return (1.0f + 0.05f * (y - 50.0f)) * 1000.0f;
    if (y < 330.0f)
        return (10.0f + 0.1f * (y - 230.0f)) * 1000.0f;
    return (20.0f + 0.5f * (y - 330.0f)) * 1000.0f;
}

// Maps a scale position to a rate in steps of 0.02, 0.05, 0.1 and 0.5, with the segments meeting
// at 2, 5 and 10. Position 130 gives 2 + 0.05 * 30 = 3.5.
float QorReverbBaseEx::rateFromScale (float value) noexcept
{
    const auto y = static_cast<float> (kit::roundHalfEven (value));
    if (y < 100.0f)
        return 0.02f * y;
    if (y < 160.0f)
        return 2.0f + 0.05f * (y - 100.0f);
    if (y < 210.0f)
        return 5.0f + 0.1f * (y - 160.0f);
    return 10.0f + 0.5f * (y - 210.0f);
}

QorReverbBaseEx::QorReverbBaseEx (double sampleRate, const Table& table) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);

    // The image record's words, then the line offsets, where the engine keeps them.
    writeModelInt (0x000, (std::int32_t) preDelayMask);
    writeModelInt (0x004, (std::int32_t) inDiffMask);
    writeModelInt (0x008, (std::int32_t) loopMask);
    writeModelFloat (0x05C, interpOffset);
    for (int i = 0; i < numLines; ++i)
    {
        writeModelInt (0x17C + 4 * i, lineOffsets[(size_t) i]);
        // Resolved once here; process uses these pointers, so the memory block must stay where it
        // is.
        lines[(size_t) i] = reinterpret_cast<float*> (getModelData() + lineOffsets[(size_t) i]);
    }

    setParameterTable (table.data(), NumParams);
}

std::array<int, 4> QorReverbBaseEx::getTankDelays() const noexcept
{
    // Both branches' first long delays come before the second ones, not one branch after the
    // other.
    return { tankA1.load(), tankB1.load(), tankA2.load(), tankB2.load() };
}

QorReverbBaseEx::EqCoefficients QorReverbBaseEx::getEqCoefficients (int band) const noexcept
{
    const auto c = (band == 0 ? eq1 : eq2).peek();
    // The first three weigh the input and its two predecessors, the last two the previous outputs;
    // their signs are set so that process only adds.
    return { c[0], c[1], c[2], c[3], c[4] };
}

// Designs the first-order low shelf inside each branch. Its gain is g at zero frequency and 1 at
// half the sample rate, both then multiplied by the decay gain.
void QorReverbBaseEx::designShelf() noexcept
{
    const float a = decayGain.load();
    double g = std::pow (10.0, (double) getParamState (LowDecay) / 20.0);
    // Holds the low-frequency gain below one. A decay of 0.5 with +12 dB would give 0.5 * 3.98 =
    // 1.99, so g is cut to 0.99 / 0.5 = 1.98.
    if (g * a > 0.99)
        g = 0.99 / a;
    const double gain = static_cast<float> (g);
    const double t = shelfTan;

    double b0, b1, c;
    if (gain >= 1.0)
    {
        const double d = 1.0 + t;
        b0 = (1.0 + gain * t) / d;
        b1 = -(1.0 - gain * t) / d;
        c = (1.0 - t) / d;
    }
    else
    {
        // For a cut the gain moves into the denominator, which makes the response the exact
        // inverse of a boost by 1 / gain.
        const double d = 1.0 + t / gain;
        b0 = (1.0 + t) / d;
        b1 = -(1.0 - t) / d;
        c = (1.0 - t / gain) / d;
    }
    // Only the two input weights carry the decay gain; scaling the feedback term as well would
    // move the corner.
    shelf.store ({ a * static_cast<float> (b0), a * static_cast<float> (b1), static_cast<float> (c) });
}

// Relies on On, Freq, Q and Gain following one another in the parameter enum for each band.
void QorReverbBaseEx::designEq (int band) noexcept
{
    const int first = band == 0 ? Eq1On : Eq2On;
    auto& c = band == 0 ? eq1 : eq2;
    if (kit::roundHalfEven (getParamState (first)) == 0)
    {
        // Output equals input with these values. process still runs the band, so its history is
        // current when it is switched on.
        c.store ({ 1.0f, 0.0f, 0.0f, 0.0f, 0.0f });
        return;
    }
    const double f = getParamState (first + 1), q = getParamState (first + 2), gainDb = getParamState (first + 3);
    const double w = 2.0 * pi * f / blockRate;
    const double a = std::pow (10.0, gainDb / 20.0);
    // The limit keeps the angle below pi / 2, where the tangent changes sign. 20000 Hz with a q of
    // 0.5 would otherwise give an angle of about 2.85.
    const double t = std::tan (std::min (w / (2.0 * q), (double) 1.49225652217865f));
    const double k = std::cos (w);
    // The gain at the centre frequency is a in both cases; as in the shelf, a cut is the inverse
    // of the matching boost.
    const double d = a >= 1.0 ? 1.0 + t : 1.0 + t / a;
    const double b0 = a >= 1.0 ? (1.0 + a * t) / d : (1.0 + t) / d;
    const double b2 = a >= 1.0 ? (1.0 - a * t) / d : (1.0 - t) / d;
    const double a2 = a >= 1.0 ? -(1.0 - t) / d : -(1.0 - t / a) / d;
    c.store ({ (float) b0, (float) (-2.0 * k / d), (float) b2, (float) (2.0 * k / d), (float) a2 });
}

void QorReverbBaseEx::applySize (float value) noexcept
{
    // Clamped on entry: far outside the range the products overflow the integer conversions.
    const float v = std::clamp (value, 5.0f, 100.0f) / 100.0f;
    // The factor is 0.91875. A base length of 1000 at Size 50 becomes 1000 * 0.5 * 0.91875 =
    // 459.375, stored as 459.
    const float q = static_cast<float> (blockRate) / 48000.0f;
    auto scaled = [v, q] (std::int32_t base) { return kit::roundHalfEven ((double) ((float) base * v * q)); };

    tankA1.store (scaled (tankBaseA1));
    tankB1.store (scaled (tankBaseB1));
    tankA2.store (scaled (tankBaseA2));
    tankB2.store (scaled (tankBaseB2));
    // Not rounded like the other lengths, because the modulated read interpolates between samples.
    modDelayA.store ((float) ((double) (modDelayBaseA * v * q) - (double) interpOffset));
    modDelayB.store ((float) ((double) (modDelayBaseB * v * q) - (double) interpOffset));
    apDelayA.store (scaled (apDelayBaseA));
    apDelayB.store (scaled (apDelayBaseB));
    for (int i = 0; i < numOutputTaps; ++i)
        outTap[(size_t) i].store (scaled (outputTaps[(size_t) i].base));
}

void QorReverbBaseEx::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = getParamTable()[index];
    const float n = kit::normalise (value, desc.min, desc.max);
    const float clamped = std::clamp (value, desc.min, desc.max);
    const auto sr = static_cast<float> (blockRate);

    switch (index)
    {
        case Bandwidth:
        {
            setParamState (index, n);
            const auto d = static_cast<float> (1.0 - std::exp (-2.0 * pi * 50.0 / (double) sampleRate));
            // Runs from d, a 50 Hz corner, at n = 0 to 0.99 at n = 1. At 44100 Hz d is about
            // 0.0071, so n = 0.5 gives 0.9829 * 0.25 + 0.0071 = 0.2528.
            bandwidthTarget.store ((0.99f - d) * (n * n) + d);
            break;
        }
        case PreDelay:
            setParamState (index, clamped);
            // 1360 ms gives 59976 samples; the pre-delay line has to be longer than the largest
            // result.
            preDelaySamples.store (kit::roundHalfEven ((double) sr * (double) clamped / 1000.0));
            break;
        case Decay:
        {
            setParamState (index, n);
            const double a = (double) (0.98f * n) + (double) 0.01f;
            decayGain.store ((float) a);
            // The all-pass gain follows the decay within limits: n = 0.2 gives a = 0.206 and a
            // gain of 0.356, while n = 0 is held at 0.25 and n = 0.5 at 0.5.
            decayApGain.store ((float) std::clamp (a + (double) 0.15f, 0.25, 0.5));
            // Must come after decayGain is stored, since the shelf's limit and weights depend on
            // it.
            designShelf();
            break;
        }
        case Damping:
            setParamState (index, n);
            dampTarget.store ((float) ((double) n * (double) 0.99000001f));
            break;
        case LowDecay:
            // Position 120 is 0 dB, 0 is -12 dB and 240 is +12 dB.
            setParamState (index, (clamped - 120.0f) * 0.1f);
            designShelf();
            break;
        case Mix:
        {
            setParamState (index, n);
            const double s = (double) (n * n);
            // The two halves of each curve meet at s = 0.5, where wet and dry are both 0.75. n =
            // 0.5 gives s = 0.25, wet 0.375 and dry 0.875; n = 1 is fully wet.
            wetTarget.store ((float) (s >= 0.5 ? (1.0 + s) / 2.0 : 1.5 * s));
            dryTarget.store ((float) (s >= 0.5 ? 1.5 * (1.0 - s) : (2.0 - s) / 2.0));
            break;
        }
        case Level:
            setParamState (index, n);
            levelTarget.store (n);
            break;
        case Eq1On: case Eq2On:
            setParamState (index, clamped);
            designEq (index == Eq1On ? 0 : 1);
            break;
        case Eq1Freq: case Eq2Freq:
            // The state keeps Hz, not the scale position, as designEq uses it directly.
            setParamState (index, frequencyFromScale (clamped));
            designEq (index == Eq1Freq ? 0 : 1);
            break;
        case Eq1Q: case Eq2Q:
            setParamState (index, clamped * 0.1f);
            designEq (index == Eq1Q ? 0 : 1);
            break;
        case Eq1Gain: case Eq2Gain:
            setParamState (index, clamped * 0.1f);
            designEq (index == Eq1Gain ? 0 : 1);
            break;
        case InDiff1:
            setParamState (index, n);
            // Serves the first two diffusers, inDiffGain2 the last two. The ceiling of 0.8 keeps
            // their feedback below one.
            inDiffGain1.store (0.8f * n);
            break;
        case InDiff2:
            setParamState (index, n);
            inDiffGain2.store (0.8f * n);
            break;
        case Size:
            setParamState (index, std::clamp (value, 5.0f, 100.0f) / 100.0f);
            applySize (value);
            break;
        case DecayDiff:
            setParamState (index, n);
            modApGain.store ((float) (-0.8 * (double) n));
            break;
        case LowCross:
        {
            const float f = frequencyFromScale (clamped);
            setParamState (index, f);
            // designShelf reads this member, so it is set before the call.
            shelfTan = (float) std::tan (pi * (double) f / (double) sr);
            designShelf();
            break;
        }
        case ModRate:
        {
            const float m = rateFromScale (clamped);
            setParamState (index, m);
            // One cycle is 2^32 phase steps, so the result is the rate times 2^32 / 44100: 1 Hz
            // gives 97392 per sample.
            lfoIncrement.store (kit::roundHalfEven ((double) (((m + m) / sr) * 2147483648.0f)));
            break;
        }
        case ModDepth:
            setParamState (index, n);
            // Full depth is 44100 * 20 / 48000 = 18.375 samples.
            modDepth.store ((float) ((double) sr * (double) (20.0f * n) / 48000.0));
            break;
        default:
            break;
    }
}

void QorReverbBaseEx::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples < 1)
        return;

    const float s = getDecayCoefficient();
    const float bwT = bandwidthTarget.load(), dampT = dampTarget.load(), dryT = dryTarget.load();
    const float wetT = wetTarget.load(), levelT = levelTarget.load();
    const std::array<float, 5> e1 = eq1.load(), e2 = eq2.load();
    const float g1 = inDiffGain1.load(), g2 = inDiffGain2.load();
    const float decay = decayGain.load(), apGain = decayApGain.load(), modGain = modApGain.load();
    const auto& shelfNow = shelf.load();
    const float sb0 = shelfNow[0], sb1 = shelfNow[1], sa1 = shelfNow[2];
    // The wave spans -0.25 to 0.25, so at full depth the doubled value of 36.75 moves the read by
    // 9.1875 samples either way.
    const float depth2 = 2.0f * modDepth.load(), centreTargetA = modDelayA.load(), centreTargetB = modDelayB.load();
    const auto increment = static_cast<std::uint32_t> (lfoIncrement.load());
    const auto preDelay = static_cast<std::uint32_t> (preDelaySamples.load());
    // Indexes into the sized lengths (State::lengthsNow).
    enum : size_t { LongA1, LongB1, LongA2, LongB2, ApA, ApB, FirstTap };
    // The order must match the enum above, with the output taps following from FirstTap.
    std::array<std::uint32_t, numSizedLengths> lengths {
        (std::uint32_t) tankA1.load(), (std::uint32_t) tankB1.load(), (std::uint32_t) tankA2.load(),
        (std::uint32_t) tankB2.load(), (std::uint32_t) apDelayA.load(), (std::uint32_t) apDelayB.load()
    };
    for (int k = 0; k < numOutputTaps; ++k)
        lengths[FirstTap + (size_t) k] = (std::uint32_t) outTap[(size_t) k].load();
    // The input diffusers' delays: nothing sets them, so each reads its whole 1024-slot line back.
    constexpr std::uint32_t inDiffDelay = 0;

    auto& st = state;
    float* const* l = lines.data();
    if (! st.sized)
    {
        // The first block takes the lengths and centres as they are; there is no earlier size to
        // fade or glide from.
        st.lengthsNow = st.lengthsFrom = lengths;
        st.centreA = centreTargetA;
        st.centreB = centreTargetB;
        st.sized = true;
    }
    else if (st.sizeFadeLeft == 0 && lengths != st.lengthsNow)
    {
        // A change that arrives while a fade runs waits here: the first block that starts with the
        // fade finished picks up the latest lengths.
        st.lengthsFrom = st.lengthsNow;
        st.lengthsNow = lengths;
        st.sizeFadeLeft = sizeFadeFrames;
    }
    // The weight of the new lengths in this sample while a Size fade runs.
    float sizeFade = 1.0f;
    // One read of a sized length k on a loop line, faded while a Size fade runs.
    auto sized = [&st, &sizeFade] (const float* data, std::uint32_t n, size_t k) noexcept {
        if (st.sizeFadeLeft == 0)
            return line (data, n - st.lengthsNow[k], loopMask);
        const float old = line (data, n - st.lengthsFrom[k], loopMask);
        return old + sizeFade * (line (data, n - st.lengthsNow[k], loopMask) - old);
    };

    // One modulated branch: interpolated all-pass, long delay, damping, shelf, second all-pass,
    // second long delay. Returns the cross-feed into the other branch.
    auto runBranch = [&] (Branch& br, std::uint32_t n, float input, float delay, float damp, int first,
                          size_t long1, size_t apDelay, size_t long2) noexcept {
        // Each branch owns four consecutive lines, so 5 to 8 belong to the first and 9 to 12 to
        // the second.
        float* mod = l[first];
        float* longLine1 = l[first + 1];
        float* ap = l[first + 2];
        float* longLine2 = l[first + 3];

        const float e = delay - interpOffset;
        // Splits the delay into k whole samples and a rest that includes interpOffset: e = 100.25
        // gives k = 100 and frac = interpOffset + 0.25. Together they add up to delay again.
        const auto k = static_cast<std::int32_t> (e);  // towards zero
        const auto frac = static_cast<float> ((double) (interpOffset + e) - (double) k);
        const auto eta = static_cast<float> ((1.0 - (double) frac) / (1.0 + (double) frac));
        const auto ku = static_cast<std::uint32_t> (k);
        // A first-order all-pass interpolates between two neighbouring slots; eta makes it lag by
        // frac samples at low frequencies. Slot n is written only afterwards, so k = 0 would read
        // the oldest entry.
        const float y = eta * line (mod, n - ku, loopMask) + line (mod, n - 1 - ku, loopMask) - eta * br.interpOut;
        br.interpOut = y;
        const float v = kit::denormalGuard (modGain * y + input);
        put (mod, n, loopMask, v);
        put (longLine1, n, loopMask, y - v * modGain);

        const float t = sized (longLine1, n, long1);
        // The shelf needs the previous low-pass value as its input history, and the second
        // all-pass takes the previous shelf output, so both are kept before the update.
        const float lpPrev = br.dampState, shPrev = br.shelfOut;
        br.dampState = kit::denormalGuard (damp * lpPrev + (t - damp * t));
        br.shelfOut = kit::denormalGuard (sa1 * shPrev + (sb0 * br.dampState + sb1 * lpPrev));

        const float t2 = sized (ap, n, apDelay);
        const float v2 = kit::denormalGuard ((float) ((double) shPrev + (double) (apGain * t2)));
        put (ap, n, loopMask, v2);
        put (longLine2, n, loopMask, t2 - v2 * apGain);
        // The decay applies a second time here, on top of the one inside the shelf's weights.
        return kit::denormalGuard (decay * sized (longLine2, n, long2));
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const std::uint32_t n = st.writeIndex + static_cast<std::uint32_t> (i);

        // The weight runs from 1 / sizeFadeFrames in the first faded sample to exactly 1 in the
        // last, so dropping the old lengths afterwards makes no step.
        if (st.sizeFadeLeft > 0)
            sizeFade = static_cast<float> (sizeFadeFrames - st.sizeFadeLeft + 1) / static_cast<float> (sizeFadeFrames);
        if (st.centreA != (double) centreTargetA || st.centreB != (double) centreTargetB)
        {
            // The modulated delays glide to a new Size, while the fixed lengths cross-fade.
            st.centreA = kit::glideToward (st.centreA, centreTargetA, s, 1.0e-4);
            st.centreB = kit::glideToward (st.centreB, centreTargetB, s, 1.0e-4);
        }
        const auto centreA = static_cast<float> (st.centreA), centreB = static_cast<float> (st.centreB);

        st.bandwidth = kit::glide (st.bandwidth, bwT, s);
        st.damping = kit::glide (st.damping, dampT, s);
        st.dry = kit::glide (st.dry, dryT, s);
        st.wet = kit::glide (st.wet, wetT, s);
        st.level = kit::glide (st.level, levelT, s);

        const float inL = kit::flushInput (in[0][i]);
        const float inR = in[1] != nullptr ? kit::flushInput (in[1][i]) : inL;
        // Level scales only what enters the reverb; the dry path below uses the inputs as they
        // are.
        const auto x = static_cast<float> (0.5 * (double) (st.level * inR) + 0.5 * (double) (st.level * inL));

        // Two equaliser bands in series; band 2's input history is band 1's output history.
        const float y = kit::denormalGuard (e1[4] * st.eqY2 + (e1[3] * st.eqY1 + (e1[2] * st.eqX2 + (e1[0] * x + e1[1] * st.eqX1))));
        const float z = kit::denormalGuard (e2[4] * st.eqZ2 + (e2[3] * st.eqZ1 + (e2[2] * st.eqY2 + (e2[0] * y + e2[1] * st.eqY1))));
        // Shifted after both bands are computed, older entry first, or the same sample would fill
        // both places.
        st.eqX2 = st.eqX1;
        st.eqX1 = x;
        st.eqY2 = st.eqY1;
        st.eqY1 = y;
        st.eqZ2 = st.eqZ1;
        st.eqZ1 = z;

        const float u = st.bandwidth;
        st.lowPass = kit::denormalGuard (z * u + st.lowPass - u * st.lowPass);

        // Written before the read, so a pre-delay of 0 returns the current sample.
        put (l[0], n, preDelayMask, st.lowPass);
        const float p = line (l[0], n - preDelay, preDelayMask);

        // Input diffusers, each fed by the previous sample's output of the one before it.
        auto diffuse = [n] (float* ring, float input, float g) noexcept {
            // Read before the write to the same slot, which is what turns a delay of 0 into a full
            // turn of the line.
            const float t = line (ring, n - inDiffDelay, inDiffMask);
            const float v = kit::denormalGuard ((float) ((double) input + (double) (g * t)));
            put (ring, n, inDiffMask, v);
            return t - v * g;
        };
        const float d1 = diffuse (l[1], p, g1);
        const float d2 = diffuse (l[2], st.diffOut1, g1);
        const float d3 = diffuse (l[3], st.diffOut2, g2);
        const float d4 = diffuse (l[4], st.diffOut3, g2);
        // Updated after all four have run, so each later stage adds one sample of delay.
        st.diffOut1 = d1;
        st.diffOut2 = d2;
        st.diffOut3 = d3;

        auto& brA = st.branches[0];
        auto& brB = st.branches[1];
        // Both inputs are formed before either branch runs, so each gets the other's output from
        // the previous sample.
        const float a = brB.crossOut + d4;
        const float b = d4 + brA.crossOut;

        st.lfoPhase += increment;
        const auto p1 = static_cast<float> ((double) (std::int32_t) st.lfoPhase * (1.0 / 2147483648.0));
        // Runs a quarter cycle behind. At phase 0x40000000 p1 is 0.5, the wave's lowest point,
        // while p2 is 0 and leaves its delay at the centre.
        const auto p2 = static_cast<float> ((double) (std::int32_t) (st.lfoPhase - 0x40000000u) * (1.0 / 2147483648.0));
        const float delayA = parabola (p1) * depth2 + centreA;
        const float delayB = parabola (p2) * depth2 + centreB;

        // The taps on the second all-passes' lines are read before this sample writes them.
        std::array<float, numOutputTaps> tapValues;
        for (int k = 0; k < numOutputTaps; ++k)
        {
            const int ln = outputTaps[(size_t) k].line;
            if (ln == 7 || ln == 11)
                tapValues[(size_t) k] = sized (l[ln], n, FirstTap + (size_t) k);
        }

        const float crossA = runBranch (brA, n, a, delayA, st.damping, 5, LongA1, ApA, LongA2);
        const float crossB = runBranch (brB, n, b, delayB, st.damping, 9, LongB1, ApB, LongB2);
        brA.crossOut = crossA;
        brB.crossOut = crossB;

        float yl = 0.0f, yr = 0.0f;
        for (int k = 0; k < numOutputTaps; ++k)
        {
            const auto& tap = outputTaps[(size_t) k];
            // Fills the entries the first pass left out; k is the same in both, so each value
            // meets its own weights and length.
            if (tap.line != 7 && tap.line != 11)
                tapValues[(size_t) k] = sized (l[tap.line], n, FirstTap + (size_t) k);
            yl += (float) tap.left * tapValues[(size_t) k];
            yr += (float) tap.right * tapValues[(size_t) k];
        }

        const double wide = (double) 0.6f;
        // inL and inR were taken before this write, so output and input may share a buffer. The
        // right output may be absent.
        out[0][i] = kit::clampUnit ((float) ((double) (inL * st.dry) + (double) (float) (wide * yl * st.wet)));
        if (out[1] != nullptr)
            out[1][i] = kit::clampUnit ((float) ((double) (float) (wide * yr * st.wet) + (double) (st.dry * inR)));
        // Counted down only after the taps of this sample are read, as all of them must use the
        // same weight.
        if (st.sizeFadeLeft > 0)
            --st.sizeFadeLeft;
    }

    // May wrap past 32 bits without harm to the reads, since the masks divide that range evenly.
    st.writeIndex += static_cast<std::uint32_t> (numSamples);
}
} // namespace qor
