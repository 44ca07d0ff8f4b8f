/*
 * Thickens a stereo signal with two delayed voices, using one pair of delays and gains for both
 * channels. setParameter normalises a value and republishes everything derived from the
 * parameters; process loads those values once at the start of a block and works from that
 * snapshot. For each sample it glides the gains, moves the two delays, then per channel shapes the
 * input, stores it, reads the voices back and expands the sum. The write position steps only after
 * both channels are done, so the two lines stay aligned.
 */
#include "effects/stomps/sim/QorDblTrack.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorDblTrack::NumParams> QorDblTrack::kParams { {
    { ParamKind::Plain, "Dly1", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} },
    { ParamKind::Plain, "Phs1", "", 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, {} },
    { ParamKind::Plain, "Lev1", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} },
    { ParamKind::Plain, "Dly2", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} },
    { ParamKind::Plain, "Phs2", "", 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, {} },
    { ParamKind::Plain, "Lev2", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} },
    { ParamKind::Plain, "Headroom", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, {} },
    { ParamKind::Plain, "Out", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} },
} };

// The trailing () zero-fills the buffer, so a voice reading further back than the signal has run
// hears silence.
QorDblTrack::QorDblTrack (double sr)
    : QorEffectDsp (sr), lines (new double[2 * lineLength]()), glideCoefficient (kit::controlGlideCoefficient (sr))
{
    numInputChannels = numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    setParameterTable (kParams.data(), NumParams);
}

// The fourth power gives short delays the finest steps: 0.5 gives 0.0625 x 4790 = 299.4 samples,
// 0.9 already 3142.7.
double QorDblTrack::delayTarget (float n) noexcept
{
    return std::pow ((double) n, 4.0) * maxDelay;
}

void QorDblTrack::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& d = kParams[(size_t) index];
    // Only NaN fails value == value; std::clamp would let it through, so it becomes the minimum.
    const float v = value == value ? std::clamp (value, d.min, d.max) : d.min;
    if (index == Phs1 || index == Phs2)
        setParamState (index, v < 0.5f ? 1.0f : 0.0f);   // 1: inverted
    else
        setParamState (index, (v - d.min) / (d.max - d.min));

    // Packs level and polarity into one value with 0.5 as silence, so one exchange can't pair a
    // new level with an old polarity. Level 50 gives 0.75 upright or 0.25 inverted, which process
    // reads as +0.25 or -0.25.
    auto voiceGain = [this] (int phase, int level) {
        const float half = getParamState (level) / 2.0f;
        return std::clamp (0.5f + (getParamState (phase) < 0.5f ? half : -half), 0.0f, 1.0f);
    };
    delay1Value.exchange (getParamState (Dly1));
    voice1Gain.exchange (voiceGain (Phs1, Lev1));
    delay2Value.exchange (getParamState (Dly2));
    voice2Gain.exchange (voiceGain (Phs2, Lev2));
    headroomValue.exchange (getParamState (Headroom));
    outValue.exchange (getParamState (Out));
}

void QorDblTrack::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr)
        return;

    const std::array<double, 2> target { delayTarget (delay1Value.load()), delayTarget (delay2Value.load()) };
    const std::array<float, 4> glideTargets { voice1Gain.load(), voice2Gain.load(), headroomValue.load(), outValue.load() };
    // A glide from the initial zeros would start both voices at -0.5, fully inverted, so the first
    // block takes the targets as they are.
    if (! glidesStarted)
    {
        glidingNow = glideTargets;
        glidesStarted = true;
    }
    const float g = glideCoefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t k = 0; k < glidingNow.size(); ++k)
            glidingNow[k] = kit::glideTo (glidingNow[k], glideTargets[k], g);
        const std::array<long double, 2> gain { (long double) glidingNow[0] - 0.5L, (long double) glidingNow[1] - 0.5L };
        // Headroom 0 makes h 0: the division by h is skipped below and the final product silences
        // the output.
        const long double h = 1.272L * (long double) glidingNow[2];
        const long double outGain = std::min (2.0L * (long double) glidingNow[3], 1.0L);

        std::array<long double, 2> x {};
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float* src = in[ch];
            const long double xi = src != nullptr ? (long double) src[i] : 0.0L;
            const long double d = (long double) dither[ch].next();
            long double xd = xi + d;
            if (std::abs (xd) < 1.2e-38L)
                xd -= d;
            x[ch] = xd;
        }

        // A far target is faded to (one fade at a time: a far target wanted during a fade is
        // taken up when it ends), a near one glided to; the very first placement is at once.
        for (size_t k = 0; k < 2; ++k)
        {
            // Counting down before the tests lets a new fade start on the sample where the old one
            // ends. A fresh fade plays its first sample at 1024, with weight 1/1024, and its last
            // at 1, with weight 1.
            if (fadeLeft[k] > 0)
                --fadeLeft[k];
            if (std::abs (voiceDelay[k] - target[k]) <= 1000.0)
                voiceDelay[k] = (999.0 * voiceDelay[k] + target[k]) / 1000.0;
            else if (voiceDelay[k] > maxDelay + 1000.0)
                voiceDelay[k] = target[k];
            else if (fadeLeft[k] == 0)
            {
                fadeFromDelay[k] = voiceDelay[k];
                voiceDelay[k] = target[k];
                fadeLeft[k] = fadeLength;
            }
        }

        // Positions run down from 4800 to 1, so the slot n above the write position holds the
        // sample from n steps ago. The initial 0 and the 0 after each pass both restart at 4800.
        if (writePosition < 1 || writePosition > halfSpan)
            writePosition = halfSpan;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            long double v = x[ch];
            if (h > 0.0L)
                v /= h;
            // At the limit v squared is pi / 2, where the sine peaks, and y is 1 / 1.2533 = 0.798.
            // For small v the curve is close to v itself.
            v = std::clamp (v, -curveLimit, curveLimit);
            const long double mag = std::abs (v);
            const long double y = mag > 0.0L ? std::sin (v * mag) / mag : 0.0L;

            double* line = lines.get() + ch * (size_t) lineLength;
            line[writePosition] = (double) y;
            // The second copy lets reads run on without wrapping: the furthest, 4800 + 4790 + 2 =
            // 9592, stays below the last written slot, 9600.
            line[writePosition + halfSpan] = (double) y;

            long double sum = y;
            for (size_t k = 0; k < 2; ++k)
            {
                if (gain[k] == 0.0L)
                    continue;
                const auto readAt = [line, this] (double delay) {
                    const double whole = std::floor (delay);
                    const double f = delay - whole;
                    const double* a = line + writePosition + (int) whole;
                    // The main weights add up to 2 and the curvature term adds nothing on a
                    // constant, so a gain of 0.5 plays a voice at the line's own level.
                    return (1.0 - f) * a[0] + a[1] + f * a[2] - (a[0] - 2.0 * a[1] + a[2]) / 50.0;
                };
                double voice = readAt (voiceDelay[k]);
                if (fadeLeft[k] > 0)
                {
                    const double w = (double) (fadeLength - fadeLeft[k] + 1) / (double) fadeLength;
                    const double old = readAt (fadeFromDelay[k]);
                    voice = old + w * (voice - old);
                }
                sum += gain[k] * (long double) voice;
            }
            // The voices can push the sum past 1, where asin has no real result, hence the clamp.
            if (out[ch] != nullptr)
                out[ch][i] = (float) (std::asin (std::clamp (sum, -1.0L, 1.0L)) * h * outGain);
        }
        --writePosition;
    }
}
} // namespace qor
