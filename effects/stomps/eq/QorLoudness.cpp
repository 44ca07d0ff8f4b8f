/*
 * Trims a stereo signal and runs each channel through a first-order high shelf, then a low shelf.
 * setParameter turns the stored controls into dB gains; the redesign methods and applyTrim turn
 * those into coefficients in the model area, where process reads them. Each control recomputes
 * only what depends on it, while Mix redoes both shelves and the trim because its amount scales
 * all three.
 */
#include "effects/stomps/eq/QorLoudness.h"

#include "effects/model/kit/ModelKit.h"

#include <cmath>
#include <numbers>

namespace qor
{
// The rows stand in the order of Param. The two max gains and MaxTrim count tenths of a dB, so 86
// means 8.6 dB.
const std::array<ParamDesc, QorLoudness::NumParams> QorLoudness::kParams { {
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, {} },
    { ParamKind::Plain, "", "", 10000.0f, 1.0f, 1.0f, 10000.0f, 304.0f, {} },
    { ParamKind::Plain, "LowEqMaxGain", "", 241.0f, 1.0f, 0.0f, 240.0f, 86.0f, {} },
    { ParamKind::Plain, "HighEqFc", "", 15901.0f, 1.0f, 100.0f, 16000.0f, 3232.0f, {} },
    { ParamKind::Plain, "HighEqMaxGain", "", 241.0f, 1.0f, 0.0f, 240.0f, 93.0f, {} },
    { ParamKind::Plain, "MaxTrim", "", 241.0f, 1.0f, 0.0f, 240.0f, 9.0f, {} },
    { ParamKind::Plain, "Saturation", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, {} },
} };

namespace
{
struct ShelfTerms
{
    double t, d;
};

// t places the corner: near -1 for a very low one, 0 at a quarter of the rate. 3232 Hz at 44100 Hz
// gives w = 0.460 and t = -0.62. d is at most 1 whatever the sign of gainDb, so the callers choose
// between cut and boost by that sign.
ShelfTerms shelfTerms (double freq, double gainDb, double sr) noexcept
{
    const double w = 2.0 * std::numbers::pi * freq / sr;
    return { (std::sin (w) - 1.0) / std::cos (w), std::pow (10.0, -std::abs (gainDb) / 20.0) };
}
} // namespace

QorLoudness::QorLoudness (double sr) : QorEffectDsp (sr)
{
    numInputChannels = numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    writeModelFloat (highB0, 1.0f);
    writeModelFloat (lowB0, 1.0f);
    writeModelFloat (trimGainOffset, 1.0f);
    setParameterTable (kParams.data(), NumParams);
}

void QorLoudness::redesignHigh() noexcept
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    // Mix 0 keeps the plain 1, 0, 0 section. Changes made meanwhile stay in highFreq and
    // highMaxGainDb and count once Mix rises, because its case redesigns both shelves.
    if (kit::roundHalfEven ((double) getParamState (Mix)) != 0)
    {
        const auto [t, d] = shelfTerms (highFreq, highGainDb, (double) getSampleRate());
        const double u = (1.0 - t) + (1.0 + t) * d;
        // Both branches give gain 1 at DC; at Nyquist the cut gives d and the boost 1/d. With t =
        // -0.62 and d = 0.343 (9.3 dB) the boost has b0 = 2.55, b1 = -2.17 and a1 = 0.62, so (b0 -
        // b1) / (1 + a1) is about 2.92.
        if (highGainDb <= 0.0f)
        {
            b0 = (float) (2.0 * d / u);
            b1 = (float) (2.0 * d * t / u);
            a1 = (float) (-((t - 1.0) + (t + 1.0) * d) / u);
        }
        else
        {
            b0 = (float) (u / (2.0 * d));
            b1 = (float) (((t - 1.0) + (t + 1.0) * d) / (2.0 * d));
            a1 = (float) -t;
        }
    }
    writeModelFloat (highB0, b0);
    writeModelFloat (highB1, b1);
    writeModelFloat (highA1, a1);
}

void QorLoudness::redesignLow() noexcept
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    if (kit::roundHalfEven ((double) getParamState (Mix)) != 0)
    {
        const auto [t, d] = shelfTerms (lowFreq, lowGainDb, (double) getSampleRate());
        // v + p is 2 (1 + t), which makes the DC gain d for a cut and 1/d for a boost, while the
        // gain at Nyquist stays 1.
        const double v = (1.0 + t) + (1.0 - t) * d;
        const double p = (1.0 + t) - (1.0 - t) * d;
        if (lowGainDb <= 0.0f)
        {
            b0 = (float) (2.0 * d / v);
            b1 = (float) (2.0 * d * t / v);
            a1 = (float) (-p / v);
        }
        else
        {
            b0 = (float) (v / (2.0 * d));
            b1 = (float) (p / (2.0 * d));
            a1 = (float) -t;
        }
    }
    writeModelFloat (lowB0, b0);
    writeModelFloat (lowB1, b1);
    writeModelFloat (lowA1, a1);
}

void QorLoudness::applyTrim() noexcept
{
    writeModelFloat (trimGainOffset, (float) std::pow (10.0, (double) trimDb / 20.0));
}

void QorLoudness::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    storeLimited (index, value);
    const float v = getParamState (index);

    switch (index)
    {
        case Mix:
        {
            const float n = v / 100.0f;
            // The square makes the control act early: Mix 50 gives 1 - 0.25 = 0.75, which turns a
            // maximum of 8.6 dB into 6.45 dB and a 0.9 dB trim into -0.675 dB.
            amount = 1.0f - (1.0f - n) * (1.0f - n);
            lowGainDb = lowMaxGainDb * amount;
            highGainDb = highMaxGainDb * amount;
            trimDb = -maxTrimDb * amount;
            redesignHigh();
            redesignLow();
            applyTrim();
            break;
        }
        case LowEqFc:
            lowFreq = v;
            redesignLow();
            break;
        case LowEqMaxGain:
            lowMaxGainDb = v * 0.1f;
            lowGainDb = lowMaxGainDb * amount;
            redesignLow();
            break;
        case HighEqFc:
            highFreq = v;
            redesignHigh();
            break;
        case HighEqMaxGain:
            highMaxGainDb = v * 0.1f;
            highGainDb = highMaxGainDb * amount;
            redesignHigh();
            break;
        case MaxTrim:
            maxTrimDb = v * 0.1f;
            trimDb = -maxTrimDb * amount;
            applyTrim();
            break;
        default:
            writeModelInt (saturationOffset, kit::roundHalfEven ((double) v));
            break;
    }
}

void QorLoudness::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        const float trim = readModelFloat (trimGainOffset);
        const float hb0 = readModelFloat (highB0), hb1 = readModelFloat (highB1), ha1 = readModelFloat (highA1);
        const float lb0 = readModelFloat (lowB0), lb1 = readModelFloat (lowB1), la1 = readModelFloat (lowA1);
        for (int ch = 0; ch < 2; ++ch)
        {
            // A channel without an output is skipped and its histories stay as they were; a
            // missing input counts as silence, so the filters ring out.
            if (out[ch] == nullptr)
                continue;
            auto& s = state[(size_t) ch];
            const float* src = in[ch];
            const float x = (src != nullptr ? kit::flushInput (src[i]) : 0.0f) * trim;
            // The high shelf's output is also the low shelf's input, so yh goes into two
            // histories, yh1 and xl1.
            const float yh = kit::denormalGuard ((hb0 * x + hb1 * s.x1) + ha1 * s.yh1);
            const float p1 = lb1 * s.xl1, p2 = la1 * s.yl1;
            const double sum = ((double) lb0 * (double) yh + (double) p1) + (double) p2;
            const float yl = kit::denormalGuard ((float) sum);
            s.x1 = x;
            s.yh1 = yh;
            s.xl1 = yh;
            s.yl1 = yl;
            out[ch][i] = yl;
        }
    }
}
} // namespace qor
