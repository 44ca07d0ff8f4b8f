/*
 * Shapes a mono signal with four peaking filters in series, a one-tap comb and a soft output
 * curve. Type acts as a preset: setParameter calls itself to overwrite all the band values, then
 * combines the type with the stored Position to set the comb. Each control change stores finished
 * coefficients, and process takes a snapshot of them per block. If the snapshot differs from the
 * values in use, filters and comb mix glide towards it sample by sample, while the comb delay
 * switches at the block start. Filter histories, ring and write position carry over between
 * blocks.
 */
#include "effects/stomps/sim/QorPickup.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
// Masking wraps an index correctly only while ringFrames is a power of two.
constexpr std::uint32_t pickupRingMask = QorPickup::ringFrames - 1;

struct BandSpec
{
    float freq, gainDb, q;
};
struct PickupType
{
    std::array<BandSpec, QorPickup::numBands> bands;
};

// Types 2 and 3 leave every band flat, so only their comb shapes the sound.
constexpr std::array<PickupType, 4> pickupTypes { {
    { { { { 100.0f, 0.0f, 0.3f }, { 500.0f, -4.0f, 1.0f }, { 1003.0f, 2.9f, 1.5f }, { 4277.0f, 5.0f, 1.7f } } } },
    { { { { 100.0f, 0.0f, 0.3f }, { 500.0f, 4.0f, 1.0f }, { 2809.0f, 1.0f, 2.0f }, { 6986.0f, -18.0f, 3.2f } } } },
    { { { { 100.0f, 0.0f, 0.3f }, { 100.0f, 0.0f, 0.3f }, { 100.0f, 0.0f, 0.3f }, { 100.0f, 0.0f, 0.3f } } } },
    { { { { 100.0f, 0.0f, 0.3f }, { 100.0f, 0.0f, 0.3f }, { 100.0f, 0.0f, 0.3f }, { 100.0f, 0.0f, 0.3f } } } },
} };

constexpr float freqValues = 14901.0f, gainValues = 370.0f, qValues = 98.0f;
} // namespace

// The bands must stay in Freq, Gain, Q triples from Freq1 on, because setParameter and
// redesignBand find them by steps of 3. Their defaults repeat the type 0 preset, so running the
// defaults leaves that preset in place.
const std::array<ParamDesc, QorPickup::NumParams> QorPickup::kParams { {
    { ParamKind::Selector, "Type", "", 4.0f, 1.0f, 0.0f, 3.0f, 0.0f, {} },
    { ParamKind::Plain, "Position", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} },
    { ParamKind::FrequencyHz, "Freq 1", "Hz", freqValues, 1.0f, 100.0f, 15000.0f, 100.0f, {} },
    { ParamKind::SignedGain, "Gain 1", "dB", gainValues, 0.1f, -18.0f, 18.0f, 0.0f, {} },
    { ParamKind::Plain, "Q 1", "", qValues, 0.1f, 0.3f, 10.0f, 0.3f, {} },
    { ParamKind::FrequencyHz, "Freq 2", "Hz", freqValues, 1.0f, 100.0f, 15000.0f, 500.0f, {} },
    { ParamKind::SignedGain, "Gain 2", "dB", gainValues, 0.1f, -18.0f, 18.0f, -4.0f, {} },
    { ParamKind::Plain, "Q 2", "", qValues, 0.1f, 0.3f, 10.0f, 1.0f, {} },
    { ParamKind::FrequencyHz, "Freq 3", "Hz", freqValues, 1.0f, 100.0f, 15000.0f, 1003.0f, {} },
    { ParamKind::SignedGain, "Gain 3", "dB", gainValues, 0.1f, -18.0f, 18.0f, 2.9f, {} },
    { ParamKind::Plain, "Q 3", "", qValues, 0.1f, 0.3f, 10.0f, 1.5f, {} },
    { ParamKind::FrequencyHz, "Freq 4", "Hz", freqValues, 1.0f, 100.0f, 15000.0f, 4277.0f, {} },
    { ParamKind::SignedGain, "Gain 4", "dB", gainValues, 0.1f, -18.0f, 18.0f, 5.0f, {} },
    { ParamKind::Plain, "Q 4", "", qValues, 0.1f, 0.3f, 10.0f, 1.7f, {} },
} };

QorPickup::QorPickup (double sr) : QorEffectDsp (sr)
{
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    // The ring lies inside the model's memory block, so the block has to be set up before this
    // address is taken.
    ring = kit::DelayRing (reinterpret_cast<float*> (getModelData() + ringOffset), ringFrames, 1);
    // The defaults run in index order: Type 0 first (its mix from Position 0, as nothing is
    // stored yet), then Position 50, then the band values.
    setParameterTable (kParams.data(), NumParams);
}

// Turns decibels into the design's gain constant, linear gain minus 1, and passes twice the Q as
// the width. A flat band skips the design and returns the default section.
PeakingBiquad QorPickup::designBand (double f, double gdB, double q, double sr) noexcept
{
    if (gdB == 0.0)
        return {};
    const double lin = std::pow (10.0, gdB / 20.0);
    // A cut scales Q by its linear gain, which widens it: -18 dB is 0.126, so a Q of 3.2 becomes
    // 0.403.
    const double qq = gdB < 0.0 ? q * lin : q;
    return PeakingBiquad::design (f, lin - 1.0, 2.0 * qq, sr);
}

// Maps 0..100 to 0..1 by straight lines between 31 knots at whole positions. Position 5 lies
// halfway between knots 3 and 7, giving 1/30 + 0.5/30 = 0.05; 50 is itself a knot and gives 0.5.
float QorPickup::positionCurve (int position) noexcept
{
    const int p = std::clamp (position, 0, 100);
    // Knots at round (10 k / 3): 0, 3, 7, 10, 13, 17, 20, ...
    auto knot = [] (int k) { return (10 * k + 1) / 3; };
    // The estimate can fall one short on a rounded-down knot: position 3 gives 0, and the second
    // loop moves it to 1. The cap of 29 keeps knot k + 1 at or below 100.
    int k = std::min (29, p * 3 / 10);
    while (k > 0 && knot (k) > p)
        --k;
    while (k < 29 && knot (k + 1) <= p)
        ++k;
    const float x0 = static_cast<float> (k) / 30.0f, x1 = static_cast<float> (k + 1) / 30.0f;
    const int c0 = knot (k), c1 = knot (k + 1);
    return x0 + (x1 - x0) * static_cast<float> (p - c0) / static_cast<float> (c1 - c0);
}

// Position means different things by type. For types 2 and 3 it sets the comb delay, from 1 to 51
// samples (50 gives 26); for types 0 and 1 it sets how much of the undelayed signal is exchanged
// for the delayed one.
void QorPickup::applyPosition()
{
    const int p = std::clamp (kit::roundHalfEven ((double) getParamState (Position)), 0, 100);
    const int t = kit::roundHalfEven ((double) getParamState (Type));
    if (t >= 2)
    {
        combDelay.store (p / 2 + 1);
        return;
    }
    const float x = positionCurve (p);
    mixDelayed.store (x);
    mixCurrent.store (-x);
}

// Reads all three stored values of the band, so the changed one must be stored before this call.
// The rate is the one held at the time of the call.
void QorPickup::redesignBand (int band) noexcept
{
    const int base = Freq1 + 3 * band;
    bands[(size_t) band].store (designBand (getParamState (base), getParamState (base + 1), getParamState (base + 2),
                                            (double) getSampleRate()));
}

void QorPickup::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = kParams[(size_t) index];
    // NaN would pass through std::clamp; it is read as the range's minimum.
    const float clamped = value == value ? std::clamp (value, desc.min, desc.max) : desc.min;
    // Stored before the branches below, since applyPosition and redesignBand read it back. Unlike
    // a normalised state, it keeps the parameter's own units.
    setParamState (index, clamped);

    if (index == Type)
    {
        const int t = kit::roundHalfEven ((double) clamped);
        if (t < 0 || t > 3)
            return;
        const auto& type = pickupTypes[(size_t) t];
        // Each of the three calls redesigns the band, and only the last sees the complete preset.
        // The nesting stops at one level, as none of these indices is Type.
        for (int b = 0; b < numBands; ++b)
        {
            setParameter (Freq1 + 3 * b, type.bands[(size_t) b].freq);
            setParameter (Gain1 + 3 * b, type.bands[(size_t) b].gainDb);
            setParameter (Q1 + 3 * b, type.bands[(size_t) b].q);
        }
        applyPosition();
        // Fills in the half of the comb that applyPosition left alone: the delay for types 0 and
        // 1, the mix for types 2 and 3. With the factor 4 in process, 0.25 adds the delayed signal
        // at full level and -0.25 subtracts it.
        switch (t)
        {
            case 0: combDelay.store (3); break;
            case 1: combDelay.store (6); break;
            case 2: mixDelayed.store (0.25f), mixCurrent.store (0.0f); break;
            default: mixDelayed.store (-0.25f), mixCurrent.store (0.0f); break;
        }
        return;
    }
    if (index == Position)
    {
        applyPosition();
        return;
    }
    // Gain 2 is Freq1 + 4, and 4 / 3 gives band 1.
    redesignBand ((index - Freq1) / 3);
}

void QorPickup::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr || out[0] == nullptr)
        return;

    std::array<PeakingBiquad, numBands> target;
    for (size_t b = 0; b < target.size(); ++b)
        target[b] = bands[b].load();
    const auto delay = static_cast<std::uint32_t> (combDelay.load());
    const float delayedTarget = mixDelayed.load(), currentTarget = mixCurrent.load();
    // The first block starts on its targets, so no glide from the initial values is heard.
    if (! placed)
    {
        bandsNow = target;
        delayedNow = delayedTarget;
        currentNow = currentTarget;
        placed = true;
    }
    auto same = [] (const PeakingBiquad& a, const PeakingBiquad& b) {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.t == b.t && a.c == b.c;
    };
    // Exact comparison works because glideTo lands on its targets; one unequal coefficient selects
    // the gliding loop.
    bool resting = delayedNow == delayedTarget && currentNow == currentTarget;
    for (size_t b = 0; b < target.size(); ++b)
        resting = resting && same (bandsNow[b], target[b]);

    // The histories and the write position live in registers for the block: the output store
    // could alias the members, which would send every recursion through memory each sample.
    auto h1 = hist1, h2 = hist2;
    auto w = writeIndex;
    const float* x = in[0];
    float* y = out[0];
    const float g = getDecayCoefficient();
    // While the coefficients glide, each sample takes one step of each glide first (glideTo lands
    // on the targets, after which the constant loop gives the same samples).
    auto run = [&]<bool gliding> (std::array<PeakingBiquad, numBands>& q, float& wDelayed, float& wCurrent) {
        for (int i = 0; i < numSamples; ++i)
        {
            if constexpr (gliding)
            {
                for (size_t b = 0; b < q.size(); ++b)
                {
                    auto& c = q[b];
                    const auto& t = target[b];
                    c = { kit::glideTo (c.b0, t.b0, g), kit::glideTo (c.b1, t.b1, g), kit::glideTo (c.b2, t.b2, g),
                          kit::glideTo (c.t, t.t, g), kit::glideTo (c.c, t.c, g) };
                }
                wDelayed = kit::glideTo (wDelayed, delayedTarget, g);
                wCurrent = kit::glideTo (wCurrent, currentTarget, g);
            }
            // A null input is processed as silence, so the filters and the comb still ring out.
            float v = kit::clampUnit (4.0f * inputScale * (x != nullptr ? kit::flushInput (x[i]) : 0.0f));
            for (size_t b = 0; b < q.size(); ++b)
            {
                const auto& s = q[b];
                // Slot b + 1 holds this section's past outputs, which are also the next section's
                // past inputs. They are still the old values here, because the next turn of the
                // loop updates them.
                const float yb = kit::denormalGuard (s.b0 * v + s.b1 * h1[b] + s.b2 * h2[b] + s.t * h1[b + 1] + s.c * h2[b + 1]);
                h2[b] = h1[b];
                h1[b] = v;
                v = yb;
            }
            // The last section has no successor to shift its output history, so it is done here.
            h2[numBands] = h1[numBands];
            h1[numBands] = v;

            ring.write (w, v);
            // Unsigned subtraction plus the mask wraps reads from before the first sample to the
            // ring's end.
            const float delayed = ring.read ((w - delay) & pickupRingMask);
            // For types 0 and 1 this is v + 4x (delayed - v): x = 0 leaves v alone, and x = 0.5
            // gives 2 delayed - v.
            const float mixed = 4.0f * (wDelayed * delayed + wCurrent * v) + v;
            const float a = kit::clampUnit (mixed);
            // Doubles small signals and flattens out at full scale: 0.5 becomes 0.75, and 1 stays
            // 1.
            y[i] = 2.0f * a - a * std::abs (a);
            ++w;
        }
    };
    if (resting)
    {
        auto q = target;
        float wDelayed = delayedTarget, wCurrent = currentTarget;
        run.template operator()<false> (q, wDelayed, wCurrent);
    }
    else
    {
        // Passing the members themselves lets an unfinished glide continue in the next block.
        run.template operator()<true> (bandsNow, delayedNow, currentNow);
    }
    // Without this the next block would filter from stale histories and overwrite the ring from
    // the old position.
    hist1 = h1;
    hist2 = h2;
    writeIndex = w;
}
} // namespace qor
