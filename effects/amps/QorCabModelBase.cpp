#include "effects/amps/QorCabModelBase.h"

#include "common/core/ResourceStore.h"
#include "effects/amps/SampleGuard.h"
#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qor
{
namespace
{
namespace img = cabvoicing::image;

constexpr int bandOffset (int band) { return img::kBands + (band - 1) * img::kBandStride; }

/** Moves values below about 6e-10 to exact zero, rounding towards zero so that silence really
    ends in exact zeros. */
inline float guard (float v) noexcept
{
    return kit::denormalGuardTowardZero (v);
}

inline float clampUnit (float v) noexcept
{
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

/** Magnitudes below 2^-31 (exponent field below 96) count as zero. */
inline float flushTiny (float x) noexcept
{
    return (std::bit_cast<std::uint32_t> (x) & 0x7F800000u) < (96u << 23) ? 0.0f : x;
}

} // namespace

QorCabModelBase::QorCabModelBase (double rate, int imageResource, const paramtables::CabinetTable& table)
    : QorEffectDsp (rate)
{
    {
        juce::MemoryBlock image;
        cmn::loadResource (imageResource, image);
        initMemoryBlock (blockBytes, image.getData(), (int) juce::jmin (image.getSize(), (size_t) img::kSize));
    }
    {
        juce::MemoryBlock taps;
        cmn::loadResource (imageResource + 1, taps);
        std::memcpy (speakerTaps.data(), taps.getData(), juce::jmin (taps.getSize(), sizeof (speakerTaps)));
    }
    for (int i = 1; i < (int) speakerTaps.size(); ++i)
        if (std::abs (speakerTaps[(size_t) i]) > std::abs (speakerTaps[(size_t) speakerPeak]))
            speakerPeak = i;
    setParameterTable (table.data(), (int) table.size());
    glideCoefficient = kit::controlGlideCoefficient (sampleRate);
}

QorCabModelBase::BandCoefficients QorCabModelBase::designBand (float hz, float gainDb, float q, float rate) noexcept
{
    if (gainDb == 0.0f)
        return {};
    const double a = std::pow (10.0, (double) gainDb / 20.0);
    // Held just below the Nyquist of the rate, where the design stays stable.
    const double w = juce::MathConstants<double>::twoPi * std::fmin ((double) hz, 0.49 * (double) rate) / (double) rate;
    const double k = gainDb > 0.0f ? (double) q : (double) q * a;   // a cut narrows with its depth
    const double alpha = std::sin (w) / (2.0 * k);
    const double c1 = 2.0 * std::cos (w) / (1.0 + alpha);
    const double c2 = -(1.0 - alpha) / (1.0 + alpha);
    const double h = (a - 1.0) * (1.0 + c2) / 2.0;
    return { (float) (1.0 + h), (float) -c1, (float) (-c2 - h), (float) c1, (float) c2 };
}

std::array<float, 3> QorCabModelBase::designHighPass (float hz, float rate) noexcept
{
    const double p = std::exp (-juce::MathConstants<double>::twoPi * (double) hz / (double) rate);
    return { (float) ((1.0 + p) / 2.0), (float) (-(1.0 + p) / 2.0), (float) p };
}

QorCabModelBase::BandCoefficients QorCabModelBase::getBand (int band) const noexcept
{
    const int o = bandOffset (band);
    return { readModelFloat (o), readModelFloat (o + 4), readModelFloat (o + 8), readModelFloat (o + 16), readModelFloat (o + 20) };
}

std::array<float, 3> QorCabModelBase::getHighPass() const noexcept
{
    return { readModelFloat (img::kHighPass), readModelFloat (img::kHighPass + 4), readModelFloat (img::kHighPass + 16) };
}

void QorCabModelBase::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams || index >= getParamCount())
        return;
    const auto& row = getParamTable()[index];
    const float v = juce::jlimit (row.min, row.max, value);
    setParamState (index, v);

    if (index == HighPassHz)
    {
        const auto hp = designHighPass (v, sampleRate);
        writeModelFloat (img::kHighPass, hp[0]);
        writeModelFloat (img::kHighPass + 4, hp[1]);
        writeModelFloat (img::kHighPass + 16, hp[2]);
        return;
    }
    updateBand ((index + 2) / 3);
}

void QorCabModelBase::updateBand (int band)
{
    const auto c = designBand (getParamState (frequencyParam (band)), getParamState (gainParam (band)),
                               getParamState (qParam (band)), sampleRate);
    const int o = bandOffset (band);
    writeModelFloat (o, c.b0);
    writeModelFloat (o + 4, c.b1);
    writeModelFloat (o + 8, c.b2);
    writeModelFloat (o + 16, c.c1);
    writeModelFloat (o + 20, c.c2);
}

void QorCabModelBase::setSampleRate (float newRate)
{
    QorEffectDsp::setSampleRate (newRate);
}

void QorCabModelBase::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    glideCoefficient = kit::controlGlideCoefficient (newSampleRate);
    glidesStarted = false;
}

void QorCabModelBase::clearSignalState() noexcept
{
    constexpr int modelBytes = blockBytes - headerBytes;
    for (int o = img::kDelayLine; o + 4 <= modelBytes; o += 4)
        writeModelFloat (o, 0.0f);
    for (int o = img::kHighPassOut; o < img::kHighPassOut + 40; o += 4)   // high-pass and band outputs
        writeModelFloat (o, 0.0f);
    writeModelFloat (img::kHighPassIn, 0.0f);
    writeModelFloat (img::kPending, 0.0f);
    tapHistory.fill (0.0f);
}

void QorCabModelBase::process (void*, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    // The clamps pass NaN: a NaN or an infinity in the input, or one grown in the state, silences
    // the block and the cabinet starts again from rest instead of playing NaN for good.
    if (! SampleGuard::allFinite (in[0], numSamples))
    {
        clearSignalState();
        SampleGuard::silence (out[0], numSamples);
        return;
    }

    auto* data = getModelData();

    // Constants and the coefficients' targets, once per block.
    const int d1 = readModelInt (img::kDelay1), d2 = readModelInt (img::kDelay2);
    const float g1 = readModelFloat (img::kGain1), g2 = readModelFloat (img::kGain2);
    const float inputGain = readModelFloat (img::kInputGain);
    const auto mask = (std::uint32_t) readModelInt (img::kMask);
    std::array<float, numCoefficients> target;
    {
        const auto hp = getHighPass();
        std::copy (hp.begin(), hp.end(), target.begin());
        for (int b = 0; b < 4; ++b)
        {
            const auto c = getBand (b + 1);
            const size_t o = 3 + 5 * (size_t) b;
            target[o] = c.b0;
            target[o + 1] = c.b1;
            target[o + 2] = c.b2;
            target[o + 3] = c.c1;
            target[o + 4] = c.c2;
        }
    }
    if (! glidesStarted)
    {
        coefficientsNow = target;
        glidesStarted = true;
    }

    // Signal state, kept in the image between blocks; only this thread touches it.
    float state[10];
    std::memcpy (state, data + img::kHighPassOut, sizeof (state));   // hp y1, y2, then y1, y2 of bands 1..4
    float hpIn, pending;
    std::memcpy (&hpIn, data + img::kHighPassIn, sizeof (float));
    std::memcpy (&pending, data + img::kPending, sizeof (float));
    auto w = (std::uint32_t) readModelInt (img::kWriteCounter);
    auto* delay = reinterpret_cast<float*> (data + img::kDelayLine);
    auto& h = tapHistory;
    const auto& taps = speakerTaps;

    const float* src = in[0];
    float* dst = out[0];
    // While the coefficients glide, each sample takes one step of every glide first; once they
    // rest on their targets (glideTo lands on them) the block runs with them as constants and
    // gives the same samples.
    const auto run = [&]<bool gliding> (std::array<float, numCoefficients>& c) {
        const float g = glideCoefficient;
        for (int n = 0; n < numSamples; ++n)
        {
            if constexpr (gliding)
                for (size_t k = 0; k < c.size(); ++k)
                    c[k] = kit::glideTo (c[k], target[k], g);

            const float x = flushTiny (src[n]) * inputGain;

            delay[w & mask] = pending;
            const float r1 = delay[(w - (std::uint32_t) d1) & mask];
            const float r2 = delay[(w - (std::uint32_t) d1 - (std::uint32_t) d2) & mask];

            float s = taps[0] * x;
            for (size_t t = 1; t < taps.size(); ++t)
                s += taps[t] * h[t - 1];
            s = guard (clampUnit (s));

            for (size_t t = h.size() - 1; t > 0; --t)
                h[t] = h[t - 1];
            h[0] = x;
            pending = s;

            const float u = clampUnit (g1 * r1 + g2 * r2 + s);
            const float y0 = clampUnit (guard (c[0] * u + c[1] * hpIn + c[2] * state[0]));
            hpIn = u;

            // Each section's input history is the previous section's last two outputs.
            float sectionIn = y0;
            for (int b = 0; b < 4; ++b)
            {
                const float* k = c.data() + 3 + 5 * b;
                float* prev = &state[2 * b];       // input history: previous section's outputs
                float* own = &state[2 * b + 2];    // this section's outputs
                float y = guard (k[0] * sectionIn + k[1] * prev[0] + k[2] * prev[1] + k[3] * own[0] + k[4] * own[1]);
                y = clampUnit (y);
                // The previous section's history moves on once this section has read it.
                prev[1] = prev[0];
                prev[0] = sectionIn;
                sectionIn = y;
            }
            state[9] = state[8];
            state[8] = sectionIn;
            dst[n] = clampUnit (outputGain * sectionIn);
            ++w;
        }
    };
    if (coefficientsNow == target)
    {
        auto fixed = target;
        run.template operator()<false> (fixed);
    }
    else
    {
        run.template operator()<true> (coefficientsNow);
    }

    std::memcpy (data + img::kHighPassOut, state, sizeof (state));
    std::memcpy (data + img::kHighPassIn, &hpIn, sizeof (float));
    std::memcpy (data + img::kPending, &pending, sizeof (float));
    writeModelInt (img::kWriteCounter, (std::int32_t) w);

    if (! SampleGuard::allFinite (dst, numSamples))
    {
        clearSignalState();
        SampleGuard::silence (dst, numSamples);
    }
}
} // namespace qor
