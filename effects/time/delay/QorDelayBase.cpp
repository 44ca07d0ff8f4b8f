/*
 * Runs the sample loop and the parameter setters that the stereo delay models share. A setter
 * turns a stored value into a relaxed target; process loads the targets once per block and glides
 * level, feedback, tone, sensitivity and mix towards them per sample. Each sample passes from the
 * input through the feedback sum and low-pass into the ring, and the taps read at the end of one
 * pass feed the outputs and the feedback of the next. The routing, fixed at construction, decides
 * which channels and taps are joined.
 */
#include "effects/time/delay/QorDelayBase.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor
{
namespace
{
// The mask works only because ringFrames is a power of two (2^18); it lets writeIndex run freely
// and wrap at 32 bits without a jump in the ring.
constexpr std::uint32_t delayRingMask = QorDelayBase::ringFrames - 1;
} // namespace

// The ring lies inside the model's memory block, so the block must be set up first. Two channels
// of 262144 floats take 2097152 bytes from offset 400, which ends at 2097552, within the block's
// 2098468.
QorDelayBase::QorDelayBase (double sampleRate, const DelayRouting& r, std::span<const DelayControl> c)
    : QorEffectDsp (sampleRate), routing (r), controls (c)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    ring = kit::DelayRing (reinterpret_cast<float*> (getModelData() + ringOffset), ringFrames, 2);
    tapRatio.store (r.tapRatio);
}

void QorDelayBase::setParameter (int index, float value)
{
    // An index outside the model's control table is ignored and nothing is stored.
    if (index < 0 || index >= (int) controls.size())
        return;
    // Each case stores before it applies, since the setters read the value back by index.
    switch (controls[(size_t) index])
    {
        case DelayControl::Time: storeLimited (index, value, 1.0f); setDelayTime (index); break;
        case DelayControl::Feedback: storeNormalised (index, value); setFeedback (index); break;
        case DelayControl::Tone: storeNormalised (index, value); setTone (index); break;
        case DelayControl::Ducking: storeNormalised (index, value); setDucking (index); break;
        // Halving keeps the ratio at 0.5 or less for a stored fraction up to 1; a model with
        // doubleRatio gets the full fraction back in getSecondTapSamples.
        case DelayControl::TapRatio: setTapRatio (0.5f * storeNormalised (index, value)); break;
        case DelayControl::Mix: storeNormalised (index, value); setMix (index); break;
        case DelayControl::Spare:
        case DelayControl::Pattern: setParamState (index, value); break;
        case DelayControl::Level: storeNormalised (index, value); setLevel (index); break;
        case DelayControl::DetectorCut: storeLimited (index, value); setDetectorCut (index); break;
        case DelayControl::Release: storeLimited (index, value); setRelease (index); break;
    }
}

// Cuts the fraction off instead of rounding. With a ratio of 0.25 and 44100 samples the tap lies
// at 11025, or at 22050 when a mono line with separate taps doubles the ratio.
int QorDelayBase::getSecondTapSamples() const noexcept
{
    const int d = delaySamples.load();
    if (routing.mode == 0)
        return d;
    if (routing.mode == -1 && routing.doubleRatio && ! routing.combineTaps)
        return static_cast<int> (2.0 * (double) tapRatio.load() * d);
    return static_cast<int> ((double) tapRatio.load() * d);
}

void QorDelayBase::setDelayTime (int index) noexcept
{
    // Uses the fixed 44100 Hz and not rate(), so 1000 ms is 44100 samples at whatever sample rate
    // is set.
    delaySamples.store (kit::roundHalfEven ((double) blockRate * (double) stored (index) * 0.001));
}

void QorDelayBase::setFeedback (int index) noexcept
{
    const float x = stored (index);
    feedbackTarget.store (x * x);
}

void QorDelayBase::setTone (int index) noexcept
{
    // x = 0: a 500 Hz one-pole low-pass; x = 1: no filtering.
    const float x = stored (index);
    // At 44100 Hz the pole is about 0.931 for x = 0 and, scaled by 0.75, about 0.698 for x = 0.5.
    toneTarget.store (std::exp (-3141.5927f / rate()) * (1.0f - x * x));
}

void QorDelayBase::setDucking (int index) noexcept
{
    const float x = stored (index);
    sensitivityTarget.store (x * x);
}

void QorDelayBase::setMix (int index) noexcept
{
    const float x = stored (index);
    wetTarget.store (x * x);
}

void QorDelayBase::setLevel (int index) noexcept
{
    const float x = stored (index);
    // Process doubles this target again, so a stored 1 gives 0.5 here and an input gain of 1
    // there.
    levelTarget.store (0.5f * x * x);
}

void QorDelayBase::setDetectorCut (int index) noexcept
{
    // A first-order high-pass with a zero at DC; the factor (e + 1) / 2 brings its gain to 1 at
    // the Nyquist frequency. For 200 Hz at 44100 Hz, e is about 0.972 and hpA0 about 0.986.
    const double e = std::exp (-2.0 * std::numbers::pi * (double) stored (index) / (double) rate());
    hpB1.store (static_cast<float> (e));
    hpA0.store (static_cast<float> ((e + 1.0) * 0.5));
    hpA1.store (static_cast<float> (-(e + 1.0) * 0.5));
}

void QorDelayBase::setRelease (int index) noexcept
{
    // Falls to -60 dB in the stored number of milliseconds.
    const double ms = stored (index);
    // For example, 500 ms at 44100 Hz is 22050 samples, giving a factor of about 0.99969 per
    // sample.
    duckSmoothing.store (static_cast<float> (std::pow (0.001, 1.0 / ((double) rate() * ms * 0.001))));
}

void QorDelayBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples, true))
        return;
    if (numSamples <= 0)
        return;

    const float g = getDecayCoefficient();
    const float level = levelTarget.load(), feedback = feedbackTarget.load(), tone = toneTarget.load();
    const float sensitivity = sensitivityTarget.load(), wet = wetTarget.load();
    const float a0 = hpA0.load(), a1 = hpA1.load(), b1 = hpB1.load(), smoothing = duckSmoothing.load();
    const float weightA = tapWeightA.load(), weightB = tapWeightB.load();
    const auto d = static_cast<std::uint32_t> (delaySamples.load());
    const auto t2 = static_cast<std::uint32_t> (getSecondTapSamples());
    const bool monoLine = routing.mode == -1;
    auto& st = state;
    // The distances are set once per block; the fades then carry any change across the samples.
    st.fadeA.setTarget (d);
    st.fadeB.setTarget (t2);

    for (int i = 0; i < numSamples; ++i)
    {
        const float x0 = kit::flushInput (in[0][i]);
        // A missing right input repeats the left. A missing detector input counts as silence, so
        // the ducking fades out instead of holding.
        const float x1 = in[1] != nullptr ? kit::flushInput (in[1][i]) : x0;
        const float e = in[2] != nullptr ? kit::flushInput (in[2][i]) : 0.0f;

        st.levelNow = kit::glide (st.levelNow, level, g);
        st.feedbackNow = kit::glide (st.feedbackNow, feedback, g);
        st.toneNow = kit::glide (st.toneNow, tone, g);
        st.sensitivityNow = kit::glide (st.sensitivityNow, sensitivity, g);
        st.wetNow = kit::glide (st.wetNow, wet, g);

        // A mono line takes the mean of both inputs into channel 0, the channel both its taps
        // read.
        const float sL = monoLine ? 0.5f * x0 + 0.5f * x1 : x0;
        const float gain = kit::clampUnit (2.0f * st.levelNow);
        const float inL = kit::clampUnit (sL * gain);
        const float inR = kit::clampUnit (x1 * gain);

        // What goes into the ring is the filtered signal of the previous pass, so this write must
        // come before ringInputLeft and ringInputRight are renewed below.
        ring.write (st.writeIndex & delayRingMask, st.ringInputLeft, 0);
        ring.write (st.writeIndex & delayRingMask, st.ringInputRight, 1);

        const float l = kit::clampUnit (st.tapA * st.feedbackNow + inL);
        const float r = kit::clampUnit (st.tapB * st.feedbackNow + inR);
        const double c = st.toneNow;
        st.lpLeft = kit::denormalGuard (static_cast<float> ((1.0 - c) * l + c * st.lpLeft));
        st.lpRight = kit::denormalGuard (static_cast<float> ((1.0 - c) * r + c * st.lpRight));
        // With cross-feed, each side's low-passed sum goes to the other channel, so an echo
        // changes sides on every trip.
        st.ringInputLeft = routing.crossFeed ? st.lpRight : st.lpLeft;
        st.ringInputRight = routing.crossFeed ? st.lpLeft : st.lpRight;

        // Ducking: the high-passed dry input's peak envelope, smoothed, pulls the wet gain down.
        const float h = kit::clampUnit (0.5f * e);
        const float y = kit::denormalGuard (static_cast<float> ((double) a0 * h + (double) a1 * st.hpXPrev + (double) b1 * st.hpYPrev));
        st.hpXPrev = h;
        st.hpYPrev = y;
        // At a sensitivity of 1 the detector already reaches its ceiling when the filtered level
        // is 0.03125.
        const float t = std::min (1.0f, std::abs (32.0f * st.sensitivityNow * y));
        // The envelope jumps up at once to a louder peak and otherwise decays; the smoothing below
        // softens both directions.
        st.envelope = std::max (envRelease * st.envelope, t);
        // The gain uses the ducking of the previous sample. At 0 the wet signal has its full mix,
        // at 1 it is silent.
        const float p = st.duck;
        st.duck = kit::denormalGuard (smoothing * st.duck + (1.0f - smoothing) * st.envelope);
        const float wetGain = (1.0f - p) * st.wetNow;

        if (routing.combineTaps)
        {
            const float combined = kit::clampUnit (st.tapA * weightA + st.tapB * weightB);
            out[0][i] = kit::clampUnit (x0 + wetGain * st.combined);
            if (out[1] != nullptr)
                out[1][i] = kit::clampUnit (x1 + wetGain * combined);
            // Stored only after the left output has used the previous sum, so the left carries the
            // sum one sample after the right.
            st.combined = combined;
        }
        else
        {
            out[0][i] = kit::clampUnit (x0 + wetGain * st.tapA);
            if (out[1] != nullptr)
                out[1][i] = kit::clampUnit (x1 + wetGain * st.tapB);
        }

        // Read after the ring write and before writeIndex advances, so a distance of 0 means the
        // frame written in this pass.
        st.tapA = st.fadeA.read ([&] (std::uint32_t at) { return ring.read (st.writeIndex - at, 0); });
        st.tapB = st.fadeB.read ([&] (std::uint32_t at) { return ring.read (st.writeIndex - at, monoLine ? 0 : 1); });
        ++st.writeIndex;
    }
}
} // namespace qor
