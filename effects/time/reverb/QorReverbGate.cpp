/*
 * Turns the sum of both inputs into a burst of eight delayed, weighted taps and mixes it with the
 * dry signal. setParameter converts each control into coefficients, sample counts and gains, which
 * process loads once per block. Within a sample the order is fixed: the previous sample's results
 * enter the delay lines, the filters and diffusers run on taps fetched one sample earlier, and the
 * taps for the next sample are read last.
 */
#include "effects/time/reverb/QorReverbGate.h"

#include "effects/model/kit/ModelKit.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr double gateBlockRate = 44100.0;

/** The store of every state: the guard, then the limit to [-1, 1]. */
float gateStore (float v) noexcept { return kit::clampUnit (kit::denormalGuard (v)); }
} // namespace

// Rows must stay in Param order, because setParameter uses the parameter index to find its row.
const QorReverbGate::Table QorReverbGate::kParams { {
    { ParamKind::Plain, "", "", 500.0f, 1.0f, 0.0f, 499.0f, 65.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 31.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 26.0f, { 1, 0, 0 } },
    { ParamKind::TimeMs, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 28.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
} };

QorReverbGate::QorReverbGate (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);

    // The image words and the factory's words, where the model keeps them.
    for (int k = 0; k < 4; ++k)
    {
        // These are copies: process works from the constants themselves, so a changed mask, gain
        // or delay must be changed there.
        writeModelInt (0x000 + 4 * k, (std::int32_t) tapMasks[(size_t) k]);
        writeModelInt (0x020 + 4 * k, (std::int32_t) apMasks[(size_t) k]);
        writeModelFloat (0x0B0 + 4 * k, apGains[(size_t) k]);
        writeModelInt (0x0C0 + 4 * k, apDelays[(size_t) k]);
    }
    writeModelInt (0x010, (std::int32_t) preDelayMask);
    writeModelInt (0x158, preDelayBytes);
    writeModelInt (0x15C, apLineBytes);
    writeModelInt (0x168, linesOffset);

    // The three lines lie back to back: 400 + 32768 + 131072 + 4 * 65536 = 426384 bytes, which
    // leaves 916 of memoryBlockBytes for the rest.
    preDelayLine = reinterpret_cast<float*> (getModelData() + linesOffset);
    apLine = reinterpret_cast<float*> (getModelData() + linesOffset + preDelayBytes);
    tapLine = reinterpret_cast<float*> (getModelData() + linesOffset + preDelayBytes + apLineBytes);

    setParameterTable (kParams.data(), NumParams);
}

void QorReverbGate::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = getParamTable()[index];
    const float n = kit::normalise (value, desc.min, desc.max);
    const float clamped = std::clamp (value, desc.min, desc.max);

    switch (index)
    {
        case Time:
        {
            // Clamped on entry: far outside the range the tap products overflow the conversions.
            const double ms = (double) clamped + 1.0;
            setParamState (index, (float) ms);
            // At the top setting ms is 500 and b is 22050 samples, so the taps run from 6956 to
            // 22050, well inside the 65536-float line.
            const double b = gateBlockRate * ms * 0.001;
            for (size_t k = 0; k < 8; ++k)
                tapDelay[k].store (kit::roundHalfEven (b * (double) tapFactors[k]));
            break;
        }
        case LoDamp:
        {
            setParamState (index, n);
            // The high-pass coefficient falls from c (about 0.99986, a 1 Hz corner) at n = 0 to d
            // (about 0.867, 1 kHz) at n = 1.
            const double c = std::exp (-6.2831855 / gateBlockRate), d = std::exp (-6283.1855 / gateBlockRate);
            const double nn = (double) n * (double) n;
            loDampTarget.store ((float) ((c - d) * (1.0 - nn) + d));
            break;
        }
        case Tone:
            setParamState (index, n);
            // The low-pass coefficient is about 0.931 (a 500 Hz corner) at n = 0 and 0 at n = 1,
            // where the filter passes its input unchanged.
            toneTarget.store ((float) (std::exp (-3141.5928 / gateBlockRate) * (1.0 - (double) n * (double) n)));
            break;
        case PreDelay:
            setParamState (index, clamped);
            // The longest setting, 100 ms, gives 4410 samples, which fits the 8192-float line.
            preDelaySamples.store (kit::roundHalfEven (gateBlockRate * (double) clamped / 1000.0));
            break;
        case Reverse:
        {
            setParamState (index, clamped);
            const bool reversed = kit::roundHalfEven (clamped) != 0;
            for (size_t k = 0; k < 8; ++k)
                tapGain[k].store (reversed ? reverseTapGains[k] : gatedTapGain);
            break;
        }
        case Mix:
            setParamState (index, n);
            // The two curves overlap instead of summing to one: at n = 0.5 wet and dry are both
            // 0.75.
            wetTarget.store ((float) (1.0 - (1.0 - (double) n) * (1.0 - (double) n)));
            dryTarget.store (1.0f - n * n);
            break;
        case Level:
            setParamState (index, n);
            levelTarget.store (n * n);
            break;
        default:
            break;
    }
}

void QorReverbGate::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples < 1)
        return;

    const float s = getDecayCoefficient();
    const float levelT = levelTarget.load(), loDampT = loDampTarget.load(), toneT = toneTarget.load();
    const float wet = wetTarget.load(), dry = dryTarget.load();
    const auto preDelay = static_cast<std::uint32_t> (preDelaySamples.load());
    std::array<std::uint32_t, 8> delays;
    std::array<float, 8> gains;
    for (size_t k = 0; k < 8; ++k)
    {
        delays[k] = static_cast<std::uint32_t> (tapDelay[k].load());
        gains[k] = tapGain[k].load();
    }
    auto& st = state;
    for (size_t k = 0; k < 8; ++k)
        st.tapFades[k].setTarget (delays[k]);
    st.preDelayFade.setTarget (preDelay);
    // Without this the dry signal would fade in from zero on the first block. Level and the two
    // filter coefficients do start at zero and glide.
    if (! st.mixPlaced)
    {
        st.wetNow = wet;
        st.dryNow = dry;
        st.mixPlaced = true;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // The index may wrap at 32 bits: the masks are powers of two less one, so positions stay
        // continuous. With n = 10 and a distance of 497, the masked read lands on 7705.
        const std::uint32_t n = st.writeIndex + static_cast<std::uint32_t> (i);

        st.levelNow = kit::glide (st.levelNow, levelT, s);
        st.loDampNow = kit::glide (st.loDampNow, loDampT, s);
        st.toneNow = kit::glide (st.toneNow, toneT, s);
        // A mix step clicks: the gains glide, landing exactly on the set ones.
        st.wetNow = kit::glideTo (st.wetNow, wet, s);
        st.dryNow = kit::glideTo (st.dryNow, dry, s);

        // The previous sample's values go into the lines first.
        preDelayLine[n & preDelayMask] = st.preDelayIn;
        // Four all-pass lanes share each frame. One mask serves the writes of all lanes while
        // reads use apMasks[k], so the four masks must stay equal.
        for (size_t k = 0; k < 4; ++k)
            apLine[(n & apMasks[0]) * 4 + k] = st.apIn[k];
        tapLine[n & tapMasks[0]] = st.tapLineIn;

        const float l = kit::flushInput (in[0][i]);
        const float r = in[1] != nullptr ? kit::flushInput (in[1][i]) : l;

        // The sum is not halved: at full level, equal inputs above 0.5 reach the limit. A missing
        // right input counts as a copy of the left.
        const float x = kit::clampUnit ((l + r) * st.levelNow);

        const float p = st.toneNow;
        // The high-pass below needs the old low-pass output to form its difference, so it is saved
        // before being overwritten.
        const float lpPrev = st.lpOut;
        st.lpOut = gateStore (p * lpPrev + (x - p * x));

        const float q = st.loDampNow, g = st.hpGain;
        st.hpOut = gateStore ((float) ((double) (q * st.hpOut) + (double) (g * st.lpOut - g * lpPrev)));
        st.preDelayIn = st.hpOut;
        // The gain (1 + q) / 2 gives the high-pass unity gain at the top of the band; it takes
        // effect on the next sample.
        st.hpGain = (float) (((double) q + 1.0) * 0.5);

        auto& a = st.apIn;
        const auto& t = st.apTap;
        // Each all-pass stores a = in - g * t and outputs g * a + t, with t the delayed a. These
        // two run in series; their result feeds the tap line. Storing and fetching each add a
        // sample, so a delay of 497 recirculates after 499.
        a[0] = gateStore (st.preDelayTap - apGains[0] * t[0]);
        const float y1 = gateStore ((float) ((double) (apGains[0] * a[0]) + (double) t[0]));
        a[1] = gateStore (y1 - apGains[1] * t[1]);
        st.tapLineIn = gateStore ((float) ((double) (apGains[1] * a[1]) + (double) t[1]));

        // The last two all-passes run side by side on the previous sample's tap sum, y3 for the
        // left output and y4 for the right.
        const float sum = st.tapSum;
        a[2] = gateStore (sum - apGains[2] * t[2]);
        const float y3 = gateStore ((float) ((double) (apGains[2] * a[2]) + (double) t[2]));
        a[3] = gateStore (sum - apGains[3] * t[3]);
        const float y4 = gateStore ((float) ((double) (apGains[3] * a[3]) + (double) t[3]));

        float acc = 0.0f;
        // Float addition depends on order, so reordering the taps alters the rounding. Eight
        // full-scale gated taps would total about 1.007, hence the limit below.
        for (size_t k : { 0u, 4u, 1u, 5u, 2u, 6u, 3u, 7u })
            acc += st.tapValue[k] * gains[k];
        st.tapSum = kit::clampUnit (acc);

        out[0][i] = kit::clampUnit (st.dryNow * l + st.wetNow * y3);
        if (out[1] != nullptr)
            out[1][i] = kit::clampUnit ((float) ((double) (st.wetNow * y4) + (double) (st.dryNow * r)));

        // Taps for the next sample.
        st.preDelayTap = st.preDelayFade.read ([&] (std::uint32_t at) { return preDelayLine[(n - at) & preDelayMask]; });
        // Reads follow this sample's writes, so a distance of 0 would return the value just
        // stored.
        for (size_t k = 0; k < 4; ++k)
            st.apTap[k] = apLine[((n - (std::uint32_t) apDelays[k]) & apMasks[k]) * 4 + k];
        for (size_t k = 0; k < 8; ++k)
            st.tapValue[k] = st.tapFades[k].read ([&] (std::uint32_t at) { return tapLine[(n - at) & tapMasks[k % 4]]; });
    }

    st.writeIndex += static_cast<std::uint32_t> (numSamples);
}
} // namespace qor
