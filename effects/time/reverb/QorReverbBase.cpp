#include "effects/time/reverb/QorReverbBase.h"

#include "effects/model/kit/ModelKit.h"

#include <cmath>
#include <numbers>

namespace qor
{
namespace
{
constexpr float svfInputGain = 0.70794576f;
constexpr float svfDamping = 1.0f;
constexpr std::uint32_t tankMask = 32767, preDelayMask = 8191, diffuserMask = 8191;

/** The state store of the engine: the guard, then the limit to [-1, 1]. The guard rounds towards
    zero: rounded to nearest, a high-pass or low-pass state whose decay per sample is below half a
    step of the guard's grid stalls at a small constant, and the tail never ends (a DC residue
    near -104 dBFS stays in the tank). */
inline float store (float v) noexcept
{
    return kit::clampUnit (kit::denormalGuardTowardZero (v));
}
} // namespace

std::pair<float, float> QorReverbBase::runBranch (Branch& br, float input, float h, float p, float hpGain, float dg1,
                                                  float dg2, float* decayIn, const float* decayTap) noexcept
{
    // Damping low-pass, then a one-pole high-pass with unity gain at high frequencies.
    const float oldLp = br.lpOut, oldHp = br.hpOut;
    br.lpOut = store (input * h + (1.0f - h) * br.lpOut);
    br.hpOut = store (p * br.hpOut + hpGain * (br.lpOut - oldLp));

    // Two decay diffusers in series, each fed by the previous sample's value before it.
    decayIn[0] = store (oldHp - dg1 * decayTap[0]);
    const float first = store (decayIn[0] * dg1 + decayTap[0]);
    decayIn[1] = store (br.firstDiffOut - dg2 * decayTap[1]);
    const float second = store (decayIn[1] * dg2 + decayTap[1]);
    br.firstDiffOut = first;
    br.out = second;
    return { first, second };
}

QorReverbBase::Table QorReverbBase::makeTable (const std::array<float, NumParams>& d, const char* preDelayUnit)
{
    return { {
        { 0, "", "", 91.0f, 1.0f, 0.0f, 90.0f, d[0], { 1, 0, 0 } },
        { 0, "", "", 101.0f, 1.0f, 0.0f, 100.0f, d[1], { 1, 0, 0 } },
        { 0, "", "", 101.0f, 1.0f, 0.0f, 100.0f, d[2], { 1, 0, 0 } },
        { 4, "", preDelayUnit, 101.0f, 1.0f, 0.0f, 100.0f, d[3], { 0, 0, 0 } },
        { 0, "", "", 101.0f, 1.0f, 0.0f, 100.0f, d[4], { 1, 0, 0 } },
        { 0, "", "", 101.0f, 1.0f, 0.0f, 100.0f, d[5], { 1, 0, 0 } },
    } };
}

QorReverbBase::QorReverbBase (double sampleRate, const ReverbVoicing& v, const Table& table)
    : QorEffectDsp (sampleRate), voicing (v)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);

    auto* lines = reinterpret_cast<float*> (getModelData() + linesOffset);
    preDelayLine = kit::DelayRing (lines, 8192, 1);
    inDiffLine = kit::DelayRing (lines + 8192, 8192, 2);
    decayDiffLine = kit::DelayRing (lines + 8192 * 3, 8192, 4);
    tankLine = kit::DelayRing (lines + 8192 * 7, 32768, 2);

    setParameterTable (table.data(), NumParams);
}

void QorReverbBase::applyTime() noexcept
{
    const float n = getParamState (Time);
    const float curve = 1.0f - (1.0f - n) * (1.0f - n);
    decayTarget.store (curve * voicing.timeScale + voicing.timeOffset);
}

void QorReverbBase::applyLoDamp() noexcept
{
    const float n = getParamState (LoDamp);
    const double sr = blockRate;
    const auto c = static_cast<float> (std::exp (-2.0 * std::numbers::pi * voicing.loDampCornerHz / sr));
    const auto d = static_cast<float> (std::exp (-2.0 * std::numbers::pi * 1000.0 / sr));
    const float target = (c - d) * (1.0f - n * n) + d;
    loDampTarget.store (target);
    loDampGain.store ((1.0f + target) * 0.5f);
}

void QorReverbBase::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = getParamTable()[index];
    const float n = kit::normalise (value, desc.min, desc.max);

    switch (index)
    {
        case Time:
            setParamState (index, n);
            applyTime();
            break;
        case LoDamp:
            setParamState (index, n);
            applyLoDamp();
            break;
        case HiDamp:
        {
            setParamState (index, n);
            const double u = std::exp (-2.0 * std::numbers::pi * 500.0 / (double) blockRate);
            const auto v = static_cast<float> (1.0 - u);
            hiDampTarget.store ((1.0f - v) * (1.0f - n) * (1.0f - n) + v);
            break;
        }
        case PreDelay:
        {
            setParamState (index, value);
            const float ms = std::clamp (value, desc.min, desc.max);
            preDelaySamples.store (kit::roundHalfEven ((double) (blockRate * ms / 1000.0f)));
            break;
        }
        case Mix:
            setParamState (index, n);
            mixTarget.store (n * n);
            break;
        case Send:
            setParamState (index, n);
            sendTarget.store (n * n);
            break;
        default:
            break;
    }
}

void QorReverbBase::process (void*, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    const float s = getDecayCoefficient();
    const float send = sendTarget.load(), decay = decayTarget.load(), loDamp = loDampTarget.load();
    const float hiDamp = hiDampTarget.load(), mix = mixTarget.load(), hpGain = loDampGain.load();
    const auto preDelay = static_cast<std::uint32_t> (preDelaySamples.load());
    const auto& v = voicing;
    const auto inDiff1 = static_cast<std::uint32_t> (v.delays[0]), inDiff2 = static_cast<std::uint32_t> (v.delays[1]);
    const auto tankA = static_cast<std::uint32_t> (v.delays[6]), tankB = static_cast<std::uint32_t> (v.delays[7]);
    const float g1 = v.inDiffGain1, g2 = v.inDiffGain2, dg1 = v.decayDiffGain1, dg2 = v.decayDiffGain2;
    auto& st = state;

    for (int i = 0; i < numSamples; ++i)
    {
        const std::uint32_t n = st.writeIndex + static_cast<std::uint32_t> (i);

        st.sendNow = kit::glideSingle (st.sendNow, send, s);
        st.decayNow = kit::glideSingle (st.decayNow, decay, s);
        st.loDampNow = kit::glideSingle (st.loDampNow, loDamp, s);
        st.hiDampNow = kit::glideSingle (st.hiDampNow, hiDamp, s);
        st.mixNow = kit::glideSingle (st.mixNow, mix, s);

        preDelayLine.write (n, st.preDelayIn);
        inDiffLine.write (n, st.inDiffIn1, 0);
        inDiffLine.write (n, st.inDiffIn2, 1);
        for (int lane = 0; lane < 4; ++lane)
            decayDiffLine.write (n, st.decayIn[lane], lane);
        tankLine.write (n, st.branches[0].out, 0);
        tankLine.write (n, st.branches[1].out, 1);

        const float l = kit::flushInput (in[0][i]);
        const float r = in[1] != nullptr ? kit::flushInput (in[1][i]) : l;

        st.preDelayIn = store (0.5f * (l + r) * st.sendNow);

        st.svfBand = store (st.svfBand + v.svfFreq * (svfInputGain * st.preDelayTap - svfDamping * st.svfBand - st.svfLow));
        st.svfLow = store (st.svfLow + v.svfFreq * st.svfBand);
        const float x1 = st.svfLow;

        st.inDiffIn1 = store (x1 - g1 * st.inDiffTap1);
        const float y1 = store (st.inDiffIn1 * g1 + st.inDiffTap1);
        st.inDiffIn2 = store (st.inDiffOut1 - g2 * st.inDiffTap2);
        const float y2 = store (st.inDiffIn2 * g2 + st.inDiffTap2);
        st.inDiffOut1 = y1;

        const float a = kit::clampUnit (st.tankTapB * st.decayNow + st.inDiffOut2);
        const float b = kit::clampUnit (st.decayNow * st.tankTapA + st.inDiffOut2);
        st.inDiffOut2 = y2;

        const float h = st.hiDampNow, p = st.loDampNow;

        const auto [y3, y4] = runBranch (st.branches[0], a, h, p, hpGain, dg1, dg2, st.decayIn, st.decayTap);
        const auto [y5, y6] = runBranch (st.branches[1], b, h, p, hpGain, dg1, dg2, st.decayIn + 2, st.decayTap + 2);

        const float m = st.mixNow;
        out[0][i] = kit::denormalGuard (kit::clampUnit ((l + m * y3) + m * y4));
        if (out[1] != nullptr)
            out[1][i] = kit::denormalGuard (kit::clampUnit ((r + m * y5) + m * y6));

        st.preDelayTap = preDelayLine.readMasked (n - preDelay, preDelayMask);
        st.inDiffTap1 = inDiffLine.readMasked (n - inDiff1, diffuserMask, 0);
        st.inDiffTap2 = inDiffLine.readMasked (n - inDiff2, diffuserMask, 1);
        for (int lane = 0; lane < 4; ++lane)
            st.decayTap[lane] = decayDiffLine.readMasked (n - static_cast<std::uint32_t> (v.delays[(size_t) lane + 2]),
                                                          diffuserMask, lane);
        st.tankTapA = tankLine.readMasked (n - tankA, tankMask, 0);
        st.tankTapB = tankLine.readMasked (n - tankB, tankMask, 1);
    }

    st.writeIndex += static_cast<std::uint32_t> (numSamples);
}
} // namespace qor
