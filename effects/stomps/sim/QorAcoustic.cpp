/*
 * Shapes a mono signal in two bands and colours their sum with a body made of a feedback comb and
 * four resonators in series. The high band passes an automatic gain driven by its own level, the
 * low band a one-pole low-pass. setParameter turns the level controls into targets and a body type
 * into a full voicing through designBody and applyBody. process loads both at the start of a
 * block, glides the three levels per sample and carries the signal histories on.
 */
#include "effects/stomps/sim/QorAcoustic.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
// Input scales of the two bands (times the stage factor 4: about 0.707 and 1).
constexpr float highInputScale = 0.176776543f;
constexpr float lowInputScale = 0.25f;

// Low band: with the factor 4 the one-pole low-pass y = 0.0280928649 x + 0.971906304 y1 (200 Hz).
constexpr float lowB0 = 0.00702321623f;
// The 200 Hz corner holds at 44100 Hz. This pole and the two high-pass stages are fixed numbers,
// whereas resonators with a frequency are designed for the rate.
constexpr float lowA1 = 0.242976576f;

// The two high-pass stages (each times 4): together a fourth-order high-pass near 5 kHz.
struct HighPassStage
{
    float b0, b1, b2, a1, a2;
};
constexpr HighPassStage highPass1 { 0.126307145f, -0.252614409f, 0.126307145f, 0.205916673f, -0.049312003f };
constexpr HighPassStage highPass2 { 0.165133372f, -0.330266863f, 0.165133372f, 0.269214541f, -0.141319171f };

// Level follower and automatic gain: the gain settles where gain * env = 1/128.
constexpr float followerDecay = 0.996185422f;
constexpr float followerSmoothing = 0.00212788605f;
constexpr float autoGainConstant = 0.00781250093f;
constexpr float highBandGain = 0.5f;
constexpr float resonatorInputScale = 0.25f;

// The mask picks the right slot only if ringFrames is a power of two, and the comb delays must
// stay below ringFrames.
constexpr std::uint32_t ringMask = QorAcoustic::ringFrames - 1;

// Two feedback taps: d1 and d2 are delays in samples, not scaled with the rate, p1 and p2 the
// poles of each tap's smoothing filter, g1 and g2 the gains with which the taps return.
struct CombSpec
{
    int d1, d2;
    float p1, p2, g1, g2;
};
constexpr std::array<CombSpec, QorAcoustic::numBodyTypes> combs { {
    { 138, 128, 0.629486144f, -0.280029327f, 0.379974365f, -0.420013428f },
    { 146, 101, 0.910980344f, -0.305023223f, 0.319976807f, -0.360015869f },
    { 193, 203, 0.629486144f, -0.20501712f, 0.41998291f, -0.410003662f },
    { 591, 246, 0.638092101f, -0.195007354f, -0.410003662f, 0.409973145f },
} };

// The fourth resonator of body type 3 is a fixed section.
constexpr PeakingBiquad fixedType3Section { 0.982822061f, -0.0489955023f, 0.5734735f, 0.0489950255f, -0.556296408f };

inline float stage4 (const HighPassStage& s, float x, float x1, float x2, float y1, float y2) noexcept
{
    return kit::denormalGuard (4.0f * (s.b0 * x + s.b1 * x1 + s.b2 * x2 + s.a1 * y1 + s.a2 * y2));
}
} // namespace

const std::array<ParamDesc, QorAcoustic::NumParams> QorAcoustic::kParams { {
    { ParamKind::Plain, "Body", "", 101.0f, 1.0f, 0.0f, 100.0f, 67.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Low", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "High", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Body type", "", 4.0f, 1.0f, 0.0f, 3.0f, 2.0f, { 0, 0, 0 } },
} };

// Each entry gives f0, k and a for one section. k is the linear peak gain minus 1: 0.7782794 is
// 10^(5/20) - 1, a 5 dB peak, and a negative k makes a dip.
const std::array<std::array<QorAcoustic::ResonatorSpec, QorAcoustic::numResonators>, QorAcoustic::numBodyTypes>
    QorAcoustic::kResonators { {
        { { { 90.0, -0.36904265551980675, 1.26191473 },
            { 767.0, -0.6154082263999598, 2.99981594 },
            { 337.0, 1.5409728171445733, 5.0 },
            { 10690.0, 0.03514216810002235, 2.5999999 } } },
        { { { 190.0, -0.22375288763274248, 3.57073641 },
            { 937.0, -0.6801104749818483, 1.27955806 },
            { 250.0, 0.7782794100389228, 6.0 },
            { 13299.0, 0.7782794100389228, 2.5999999 } } },
        { { { 140.0, 0.7782794100389228, 2.5999999 },
            { 674.0, -0.4567496804368891, 4.23735285 },
            { 0.0, 0.0, 0.0 },
            { 484.0, -0.5213699129325197, 4.97775269 } } },
        { { { 80.0, -0.8396754538898105, 1.05814195 },
            { 597.0, 3.466835921509632, 11.0 },
            { 400.0, 0.5848931924611136, 2.0 },
            { 0.0, 0.0, 0.0 } } },
    } };

QorAcoustic::BodyVoicing QorAcoustic::designBody (int type, double sr) noexcept
{
    const auto& comb = combs[(size_t) type];
    BodyVoicing v { comb.d1, comb.d2, comb.p1, comb.p2, comb.g1, comb.g2, {} };
    for (size_t r = 0; r < (size_t) numResonators; ++r)
    {
        const auto& resonatorSetting = kResonators[(size_t) type][r];
        // An f0 of 0 cannot go through design: with a also 0, a + sin(w) is 0 and the division
        // gives NaN. Body type 2 gets the default section there, which passes its input unchanged.
        if (resonatorSetting.f0 > 0.0)
            v.resonators[r] = PeakingBiquad::design (resonatorSetting.f0, resonatorSetting.k, resonatorSetting.a, sr);
        else
            v.resonators[r] = type == 3 ? fixedType3Section : PeakingBiquad {};
    }
    return v;
}

QorAcoustic::QorAcoustic (double sr) : QorEffectDsp (sr)
{
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    ring = kit::DelayRing (reinterpret_cast<float*> (getModelData() + ringOffset), ringFrames, 1);
    setParameterTable (kParams.data(), NumParams);
}

void QorAcoustic::applyBody (const BodyVoicing& v) noexcept
{
    d1.store (v.d1);
    d2.store (v.d2);
    p1.store (v.p1);
    p2.store (v.p2);
    g1.store (v.g1);
    g2.store (v.g2);
    for (size_t r = 0; r < (size_t) numResonators; ++r)
        resonators[r].store (v.resonators[r]);
}

void QorAcoustic::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    // A value that is not a number (a damaged preset, say) changes nothing rather than
    // poisoning the glides for good.
    if (value != value)
        return;
    const auto& desc = kParams[(size_t) index];
    if (index == BodyType)
    {
        // BodyType keeps its raw value, while the other parameters keep their normalised one.
        setParamState (index, value);
        // An undefined body type changes nothing; only the conversion is guarded.
        const int type = kit::roundHalfEven ((double) value);
        if (type >= 0 && type < numBodyTypes)
            applyBody (designBody (type, (double) getSampleRate()));
        return;
    }

    const float n = kit::normalise (value, desc.min, desc.max);
    setParamState (index, n);
    switch (index)
    {
        // Body 67 gives 0.67 squared, about 0.449. Low keeps a floor of 1/32, so its band never
        // quite vanishes, whereas High at 0 silences its band.
        case Body: bodyMixTarget.store (n * n); break;
        case Low: lowLevelTarget.store (0.03125f + 0.96875f * n); break;
        case High: highLevelTarget.store (n); break;
        default: break;
    }
}

void QorAcoustic::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr || out[0] == nullptr)
        return;

    const float s = getDecayCoefficient();
    const float mixTarget = bodyMixTarget.load(), lowTarget = lowLevelTarget.load(), highTarget = highLevelTarget.load();
    // Delays, poles, gains and sections switch whole at a block start with the histories kept;
    // only the three levels glide.
    const auto delay1 = static_cast<std::uint32_t> (d1.load()), delay2 = static_cast<std::uint32_t> (d2.load());
    const float pole1 = p1.load(), pole2 = p2.load(), gain1 = g1.load(), gain2 = g2.load();
    std::array<PeakingBiquad, numResonators> res;
    for (size_t r = 0; r < res.size(); ++r)
        res[r] = resonators[r].load();

    const float* x = in[0];
    float* y = out[0];
    for (int i = 0; i < numSamples; ++i)
    {
        bodyMix = kit::glideSingle (bodyMix, mixTarget, s);
        lowLevel = kit::glideSingle (lowLevel, lowTarget, s);
        highLevel = kit::glideSingle (highLevel, highTarget, s);

        const float input = x != nullptr ? kit::flushInput (x[i]) : 0.0f;
        const float a = kit::clampUnit (4.0f * highInputScale * input);
        const float b = kit::clampUnit (4.0f * lowInputScale * input);

        // High band: two second-order high-pass stages in series.
        const float h1 = stage4 (highPass1, a, hpX1, hpX2, hpY1, hpY2);
        // hpY1 and hpY2 are the first stage's output history and the second's input history, so
        // they may move on only after both stages have run.
        const float h = stage4 (highPass2, h1, hpY1, hpY2, hp2Y1, hp2Y2);
        hpX2 = hpX1;
        hpX1 = a;
        hpY2 = hpY1;
        hpY1 = h1;
        hp2Y2 = hp2Y1;
        hp2Y1 = h;

        // Level follower (fed with the previous high band) and the automatic gain.
        peak = std::max (peak * followerDecay, std::min (1.0f, std::abs (hPrev)));
        env = kit::denormalGuard (peak * followerSmoothing + (1.0f - followerSmoothing) * env);
        const float gainBefore = gain;
        // The old gain is scaled by 1 - env and topped up by 1/128. With env at 0 it climbs to the
        // limit of 1 in about 128 samples at most; with env at 0.25 it settles at 1/32.
        gain = kit::denormalGuard (kit::clampUnit ((1.0f - env) * gainBefore + autoGainConstant));
        const float hb = kit::clampUnit (gainBefore * highBandGain * highLevel * 32.0f * h);
        hPrev = h;

        // Low band and the sum of both.
        lowY1 = kit::denormalGuard (4.0f * (lowB0 * b + lowA1 * lowY1));
        // The factor 4 * lowLevel runs from 0.125 at Low 0 to 4 at Low 100.
        const float u = kit::clampUnit (4.0f * lowLevel * lowY1 + hb);

        // Body comb: the previous comb output enters the ring, the fetched taps are filtered.
        ring.write (writeIndex, combPrev);
        // tap1 was fetched at the end of the previous sample, and combPrev delays the write by one
        // more: with d1 = 138 a comb output returns 140 samples later.
        l1 = kit::denormalGuard ((1.0f - pole1) * tap1 + pole1 * l1);
        l2 = kit::denormalGuard ((1.0f - pole2) * tap2 + pole2 * l2);
        const float v = kit::clampUnit (u + gain1 * l1 + gain2 * l2);
        combPrev = v;

        // Resonators in series; each section's output history is the next one's input history.
        float r = resonatorInputScale * v;
        for (size_t k = 0; k < res.size(); ++k)
        {
            const auto& q = res[k];
            // Slot k holds section k's past input and slot k + 1 its past output, which is also
            // the next section's past input. Each section reads slot k + 1 before the next pass
            // overwrites it; the last output has a slot of its own, filled after the loop.
            const float yk = kit::denormalGuard (q.b0 * r + q.b1 * resHist1[k] + q.b2 * resHist2[k]
                                                 + q.t * resHist1[k + 1] + q.c * resHist2[k + 1]);
            resHist2[k] = resHist1[k];
            resHist1[k] = r;
            r = yk;
        }
        resHist2[res.size()] = resHist1[res.size()];
        resHist1[res.size()] = r;

        // The factor 4 undoes resonatorInputScale; bodyMix 0 gives u alone and 1 the resonators
        // alone.
        y[i] = kit::clampUnit (u + bodyMix * (4.0f * r - u));

        // Taps for the next sample.
        tap1 = ring.read ((writeIndex - delay1) & ringMask);
        tap2 = ring.read ((writeIndex - delay2) & ringMask);
        ++writeIndex;
    }
}
} // namespace qor
