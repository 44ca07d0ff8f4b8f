/*
 * Turns six parameter values into coefficient targets and renders the reverb from them.
 * setParameter stores a value, then derives its targets; process loads the targets once per block,
 * glides five of them and runs one sample loop over delay lines laid out in a single memory block.
 * Each pass of the loop writes the previous sample's values to the lines, computes the new ones,
 * then reads the taps for the next sample, and this order sets the real loop delays. Filter, tap
 * and index state carries over from block to block in State.
 */
#include "effects/time/reverb/QorReverbBase.h"

#include "effects/model/kit/GuardLanes.h"
#include "effects/model/kit/ModelKit.h"

#include <cmath>
#include <numbers>
#include <type_traits>

namespace qor
{
namespace
{
constexpr float svfInputGain = 0.70794576f;
constexpr float svfDamping = 1.0f;
// Each mask is a line's frame count minus one, and that count has to be a power of two for index &
// mask to wrap. The constructor's offsets repeat these sizes, so both must change together.
constexpr std::uint32_t tankMask = 32767, preDelayMask = 8191, diffuserMask = 8191;

/** The state store of the engine: the guard, then the limit to [-1, 1]. The guard rounds towards
    zero: rounded to nearest, a high-pass or low-pass state whose decay per sample is below half a
    step of the guard's grid stalls at a small constant, and the tail never ends (a DC residue
    near -104 dBFS stays in the tank). */
inline cmn::Float4 reverbStore (cmn::Float4 v) noexcept
{
    return kit::clampUnit (kit::denormalGuardTowardZero (v));
}

/** [a, b, 0, 0] */
inline cmn::Float4 reverbPairLanes (float a, float b) noexcept { return cmn::Float4::set (a, b, 0.0f, 0.0f); }
} // namespace

QorReverbBase::Table QorReverbBase::makeTable (const std::array<float, NumParams>& d, const char* preDelayUnit)
{
    // The number after the unit text is the count of whole steps, max - min + 1: 0 to 90 gives 91.
    // Rows follow the Param enum, and d must list its defaults in that order.
    return { {
        { ParamKind::Plain, "", "", 91.0f, 1.0f, 0.0f, 90.0f, d[0], { 1, 0, 0 } },
        { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, d[1], { 1, 0, 0 } },
        { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, d[2], { 1, 0, 0 } },
        { ParamKind::TimeMs, "", preDelayUnit, 101.0f, 1.0f, 0.0f, 100.0f, d[3], { 0, 0, 0 } },
        { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, d[4], { 1, 0, 0 } },
        { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, d[5], { 1, 0, 0 } },
    } };
}

// Keeps v by reference, so the voicing must outlive the effect.
QorReverbBase::QorReverbBase (double sampleRate, const ReverbVoicing& v, const Table& table)
    : QorEffectDsp (sampleRate), voicing (v)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    // The lines need 8192 * (1 + 2 + 4) + 32768 * 2 = 122880 floats, or 491520 bytes; with
    // linesOffset that makes 491920 of the block's bytes.
    initMemoryBlock (memoryBlockBytes, nullptr, 0);

    auto* lines = reinterpret_cast<float*> (getModelData() + linesOffset);
    preDelayLine = lines;
    inDiffLine = lines + 8192;
    decayDiffLine = lines + 8192 * 3;
    tankLine = lines + 8192 * 7;

    setParameterTable (table.data(), NumParams);
}

void QorReverbBase::applyTime() noexcept
{
    const float n = getParamState (Time);
    // With n = 0.7 this is 1 - 0.3 * 0.3 = 0.91; a scale of 0.5 and an offset of 0.25 then give a
    // feedback gain of 0.705, and n = 1 ends at 0.75.
    const float curve = 1.0f - (1.0f - n) * (1.0f - n);
    decayTarget.store (curve * voicing.timeScale + voicing.timeOffset);
}

void QorReverbBase::applyLoDamp() noexcept
{
    const float n = getParamState (LoDamp);
    const double sr = blockRate;
    const auto c = static_cast<float> (std::exp (-2.0 * std::numbers::pi * voicing.loDampCornerHz / sr));
    const auto d = static_cast<float> (std::exp (-2.0 * std::numbers::pi * 1000.0 / sr));
    // Moves the high-pass pole from c, the voicing's own corner, at n = 0 to d, a 1000 Hz corner,
    // at n = 1. For a 1 Hz voicing corner c is about 0.99986 and d 0.86721, so n = 0.5 gives
    // 0.13265 * 0.75 + 0.86721 = 0.9667.
    const float target = (c - d) * (1.0f - n * n) + d;
    loDampTarget.store (target);
    // At half the sample rate the difference in the high-pass doubles its input and the pole
    // divides by 1 + target; this factor brings the product back to one.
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
            // Stored before the call, because applyTime reads the value back from the parameter
            // state.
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
            // n = 0 gives 1, which makes the low-pass pass its input unchanged; n = 1 leaves v,
            // about 0.0688, for a 500 Hz corner. Halfway it is 0.9312 * 0.25 + 0.0688 = 0.3016.
            hiDampTarget.store ((1.0f - v) * (1.0f - n) * (1.0f - n) + v);
            break;
        }
        case PreDelay:
        {
            setParamState (index, value);
            const float ms = std::clamp (value, desc.min, desc.max);
            // 23 ms is 1014.3 samples and is stored as 1014; the limit of 100 ms gives 4410, which
            // fits the 8192-slot line.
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

void QorReverbBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples < 1)
        return;

    using cmn::Float4;
    const float s = getDecayCoefficient();
    // Loaded once, so a setting that arrives during the block is heard from a later one. hpGain
    // has no glide of its own, unlike the pole it belongs to.
    const float send = sendTarget.load(), decay = decayTarget.load(), loDamp = loDampTarget.load();
    const float hiDamp = hiDampTarget.load(), mix = mixTarget.load(), hpGain = loDampGain.load();
    const auto preDelay = static_cast<std::uint32_t> (preDelaySamples.load());
    state.preDelayFade.setTarget (preDelay);
    const auto& v = voicing;
    // Delays are unsigned so that n - delay may wrap below zero; the mask still picks the right
    // slot.
    const auto inDiff1 = static_cast<std::uint32_t> (v.delays[0]), inDiff2 = static_cast<std::uint32_t> (v.delays[1]);
    const auto tankA = static_cast<std::uint32_t> (v.delays[6]), tankB = static_cast<std::uint32_t> (v.delays[7]);
    // Decay diffuser delays in the line's lane order (A first, A second, B first, B second).
    const std::uint32_t decayDelays[4] { static_cast<std::uint32_t> (v.delays[2]), static_cast<std::uint32_t> (v.delays[3]),
                                         static_cast<std::uint32_t> (v.delays[4]), static_cast<std::uint32_t> (v.delays[5]) };
    const float svfFreq = v.svfFreq;
    auto& st = state;

    // Gains of the input diffusers [first, second] and of the decay diffusers
    // [A first, B first, A second, B second].
    const auto inGain = reverbPairLanes (v.inDiffGain1, v.inDiffGain2);
    const auto decayGain = Float4::set (v.decayDiffGain1, v.decayDiffGain1, v.decayDiffGain2, v.decayDiffGain2);
    const auto hpGainLanes = Float4::broadcast (hpGain);

    const float* inL = in[0];
    const float* inR = in[1];
    float* outL = out[0];
    float* outR = out[1];

    // The controls glide towards their targets; once every glide has reached the value where a
    // further step leaves it unchanged, the block runs with them as constants.
    const bool gliding = kit::glideSingle (st.sendNow, send, s) != st.sendNow
                      || kit::glideSingle (st.decayNow, decay, s) != st.decayNow
                      || kit::glideSingle (st.loDampNow, loDamp, s) != st.loDampNow
                      || kit::glideSingle (st.hiDampNow, hiDamp, s) != st.hiDampNow
                      || kit::glideSingle (st.mixNow, mix, s) != st.mixNow;

    // Compiled twice, with and without the glides, by the type of its argument. State is held in
    // locals during the loop, so a new state field has to be loaded here and stored after the
    // loop, or it restarts with each block.
    auto run = [&] (auto glidingNow) noexcept {
        float sendNow = st.sendNow, decayNow = st.decayNow, loDampNow = st.loDampNow, hiDampNow = st.hiDampNow;
        float mixNow = st.mixNow;
        float preDelayIn = st.preDelayIn, preDelayTap = st.preDelayTap;
        auto svfBand = Float4::broadcast (st.svfBand), svfLow = Float4::broadcast (st.svfLow);
        auto inDiffIn = reverbPairLanes (st.inDiffIn[0], st.inDiffIn[1]);
        auto inDiffOut = reverbPairLanes (st.inDiffOut[0], st.inDiffOut[1]);
        auto inDiffTap = reverbPairLanes (st.inDiffTap[0], st.inDiffTap[1]);
        auto lowPass = reverbPairLanes (st.lowPass[0], st.lowPass[1]);
        auto highPass = reverbPairLanes (st.highPass[0], st.highPass[1]);
        float tankTapA = st.tankTap[0], tankTapB = st.tankTap[1];
        auto decayIn = Float4::load (st.decayIn), decayOut = Float4::load (st.decayOut);
        // State keeps A first, B first, A second, B second, while the line keeps each branch
        // together, so the two middle entries swap. The same swap is undone when the taps are used
        // and when they are saved.
        float decayTap[4] { st.decayTap[0], st.decayTap[2], st.decayTap[1], st.decayTap[3] };  // line lane order

        for (int i = 0; i < numSamples; ++i)
        {
            // The index may overflow 32 bits: the line lengths divide 2^32, so the masked position
            // runs on without a jump.
            const std::uint32_t n = st.writeIndex + static_cast<std::uint32_t> (i);

            if constexpr (decltype (glidingNow)::value)
            {
                sendNow = kit::glideSingle (sendNow, send, s);
                decayNow = kit::glideSingle (decayNow, decay, s);
                loDampNow = kit::glideSingle (loDampNow, loDamp, s);
                hiDampNow = kit::glideSingle (hiDampNow, hiDamp, s);
                mixNow = kit::glideSingle (mixNow, mix, s);
            }

            // The previous sample's line inputs.
            const std::uint32_t frame = n & diffuserMask;
            // A value computed in sample k lands in slot k + 1, and a tap read at the end of a
            // sample is used in the next. A stored delay of 1923 therefore acts as 1925 samples.
            preDelayLine[n & preDelayMask] = preDelayIn;
            inDiffIn.storeLow2 (inDiffLine + frame * 2);
            Float4::interleaveHalves (decayIn).store (decayDiffLine + frame * 4);
            // The high half holds the second diffuser's output of each branch, which is what feeds
            // the long delays.
            Float4::highHalf (decayOut).storeLow2 (tankLine + (n & tankMask) * 2);

            const float l = kit::flushInput (inL[i]);
            const float r = inR != nullptr ? kit::flushInput (inR[i]) : l;

            preDelayIn = reverbStore (Float4::broadcast (0.5f * (l + r) * sendNow)).first();

            const auto freq = Float4::broadcast (svfFreq);
            // The band state is updated first, from the old low state, and the low state then uses
            // the new band. At rest the band is zero and the low state equals svfInputGain times
            // the input.
            svfBand = reverbStore (svfBand + freq * (Float4::broadcast (svfInputGain) * Float4::broadcast (preDelayTap)
                                                     - Float4::broadcast (svfDamping) * svfBand - svfLow));
            svfLow = reverbStore (svfLow + freq * svfBand);

            // Input diffusers [first, second]: the first takes the filter, the second the first's
            // previous output.
            const auto diffIn = Float4::unpackLow (svfLow, inDiffOut);
            // With w = x - g * tap and y = g * w + tap the stage passes all frequencies at equal
            // level; both lines must use the same gain and the same tap.
            inDiffIn = reverbStore (diffIn - inGain * inDiffTap);
            const auto diffOut = reverbStore (inDiffIn * inGain + inDiffTap);

            // Branch inputs [A, B]: the other branch's tank tap times the decay plus the second
            // input diffuser's previous output.
            const auto decayLanes = Float4::broadcast (decayNow);
            const auto branchIn = kit::clampUnit (reverbPairLanes (tankTapB, tankTapA) * decayLanes
                                                  + Float4::broadcastSecond (inDiffOut));
            // Replaced only now, since the diffuser input and the branch inputs above both need
            // the previous sample's pair.
            inDiffOut = diffOut;

            // Damping low-pass, then a one-pole high-pass with unity gain at high frequencies.
            const auto h = Float4::broadcast (hiDampNow), p = Float4::broadcast (loDampNow);
            // The high-pass works on the change of the low-pass, and the diffusers take the
            // high-pass value of the previous sample, so both are saved before being overwritten.
            const auto oldLowPass = lowPass, oldHighPass = highPass;
            lowPass = reverbStore (branchIn * h + (Float4::broadcast (1.0f) - h) * lowPass);
            highPass = reverbStore (p * highPass + hpGainLanes * (lowPass - oldLowPass));

            // Two decay diffusers in series per branch, each fed by the previous sample's value
            // before it: the first by the high-pass, the second by the first.
            const auto tap = Float4::set (decayTap[0], decayTap[2], decayTap[1], decayTap[3]);
            // decayOut still holds the previous sample here; its low half, the first diffusers'
            // outputs, becomes the input of the second ones.
            decayIn = reverbStore (Float4::lowHalves (oldHighPass, decayOut) - decayGain * tap);
            decayOut = reverbStore (decayIn * decayGain + tap);

            const auto m = Float4::broadcast (mixNow);
            // Left is l + m * (A first + A second), right is r + m * (B first + B second).
            const auto result = kit::denormalGuard (kit::clampUnit ((reverbPairLanes (l, r) + m * decayOut)
                                                                    + m * Float4::highHalf (decayOut)));
            // Both inputs of this frame were read above, so the output may share their buffers.
            // The right output is optional, the left one is required.
            outL[i] = result.first();
            if (outR != nullptr)
                outR[i] = result.second();

            // Slot n is already written at this point, so a pre-delay of 0 reads the newest entry
            // instead of one a whole line old.
            preDelayTap = st.preDelayFade.read ([&] (std::uint32_t at) { return preDelayLine[(n - at) & preDelayMask]; });
            inDiffTap = reverbPairLanes (inDiffLine[((n - inDiff1) & diffuserMask) * 2],
                                         inDiffLine[((n - inDiff2) & diffuserMask) * 2 + 1]);
            for (std::uint32_t lane = 0; lane < 4; ++lane)
                decayTap[lane] = decayDiffLine[((n - decayDelays[lane]) & diffuserMask) * 4 + lane];
            tankTapA = tankLine[((n - tankA) & tankMask) * 2];
            tankTapB = tankLine[((n - tankB) & tankMask) * 2 + 1];
        }

        // Hands the locals back so that the next block continues from the last sample.
        st.sendNow = sendNow;
        st.decayNow = decayNow;
        st.loDampNow = loDampNow;
        st.hiDampNow = hiDampNow;
        st.mixNow = mixNow;
        st.preDelayIn = preDelayIn;
        st.preDelayTap = preDelayTap;
        st.svfBand = svfBand.first();
        st.svfLow = svfLow.first();
        inDiffIn.storeLow2 (st.inDiffIn);
        inDiffOut.storeLow2 (st.inDiffOut);
        inDiffTap.storeLow2 (st.inDiffTap);
        lowPass.storeLow2 (st.lowPass);
        highPass.storeLow2 (st.highPass);
        st.tankTap[0] = tankTapA;
        st.tankTap[1] = tankTapB;
        decayIn.store (st.decayIn);
        decayOut.store (st.decayOut);
        st.decayTap[0] = decayTap[0];
        st.decayTap[1] = decayTap[2];
        st.decayTap[2] = decayTap[1];
        st.decayTap[3] = decayTap[3];
    };

    if (gliding)
        run (std::true_type {});
    else
        run (std::false_type {});

    // Advanced after the loop, which counts its slots from the old value.
    st.writeIndex += static_cast<std::uint32_t> (numSamples);
}
} // namespace qor
