/*
 * Runs a long delay line whose loop can be held or played backwards. The setters turn stored
 * control values into relaxed targets, which process loads once per block. Within a sample, the
 * ring input worked out one sample earlier is written first and the taps are read last, for use in
 * the next sample. In forward mode the wet signal therefore leaves D + 2 samples after the input,
 * D being the set time in samples.
 */
#include "effects/time/delay/QorHoldBase.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
QorHoldBase::QorHoldBase (double sampleRate, const HoldVoicing& v, std::span<const HoldControl> c)
    : QorEffectDsp (sampleRate), voicing (v), controls (c)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    // The ring lies inside the model's memory block, so the block must be set up first. The
    // 400-byte offset plus 524288 floats end at byte 2097552 of 2098468.
    ring = kit::DelayRing (reinterpret_cast<float*> (getModelData() + ringOffset), ringSamples, 1);
}

void QorHoldBase::setParameter (int index, float value)
{
    if (index < 0 || index >= (int) controls.size())
        return;
    switch (controls[(size_t) index])
    {
        case HoldControl::Time: storeLimited (index, value, voicing.shortestTimeMs); setDelayTime (index); break;
        case HoldControl::Feedback: storeNormalised (index, value); setFeedback (index); break;
        case HoldControl::Tone: storeNormalised (index, value); setTone (index); break;
        case HoldControl::Mix: storeNormalised (index, value); setMix (index); break;
        case HoldControl::Hold: setParamState (index, value); setHold (index); break;
        case HoldControl::Spare: setParamState (index, value); break;
        case HoldControl::Level: storeNormalised (index, value); setLevel (index); break;
        case HoldControl::Fade: storeLimited (index, value); setFade (index); break;
    }
}

void QorHoldBase::setDelayTime (int index) noexcept
{
    // Kept fractional; process truncates.
    delaySamples.store (blockRate * (stored (index) * 0.001f));
}

void QorHoldBase::setFeedback (int index) noexcept
{
    const float x = stored (index);
    feedbackTarget.store (x * x);
}

// At x = 0 the pole gives a 500 Hz corner, about 0.931 at 44100 Hz. It shrinks to 0 at x = 1,
// where the low-pass lets the input through unchanged.
void QorHoldBase::setTone (int index) noexcept
{
    const float x = stored (index);
    toneTarget.store (std::exp (-3141.5927f / rate()) * (1.0f - x * x));
}

void QorHoldBase::setMix (int index) noexcept
{
    const float x = stored (index);
    // At x = 0.5 the crossfade sets both gains to 0.75; the other law gives 0.25 wet with dry at
    // 1.
    if (voicing.crossfadeMix)
    {
        wetTarget.store (1.0f - (1.0f - x) * (1.0f - x));
        dryGain.store (1.0f - x * x);
    }
    else
    {
        wetTarget.store (x * x);
        dryGain.store (1.0f);
    }
}

void QorHoldBase::setLevel (int index) noexcept
{
    const float x = stored (index);
    // The factor 0.5 makes up for process summing both inputs: at x = 1, two equal inputs enter
    // the ring path at their own level.
    levelTarget.store (0.5f * x * x);
}

void QorHoldBase::setHold (int index) noexcept
{
    const bool on = index >= 0 && index < getParamCount() && kit::roundHalfEven ((double) stored (index)) != 0;
    holdMode.store (on ? -1 : 1);
}

void QorHoldBase::setFade (int index) noexcept
{
    const double ms = stored (index);
    // The coefficient leaves a thousandth of a step after the fade time: 20 ms at 44100 Hz is 882
    // samples, which gives about 0.9922.
    fadeCoeff.store (static_cast<float> (std::pow (0.001, 1.0 / ((double) rate() * ms * 0.001))));
}

void QorHoldBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;
    const bool reverse = voicing.reverse;

    // Hold forces the feedback to exactly 1 once it has been on for 50 ms at the block rate.
    constexpr std::int32_t holdSettle = static_cast<std::int32_t> (blockRate) / 20;         // 2205
    constexpr std::int32_t holdPinned = 1 - static_cast<std::int32_t> (blockRate * -0.05f);  // 2206, no overflow
    constexpr std::int32_t gateDistance = static_cast<std::int32_t> (blockRate * 0.02f);     // 882

    const float g = getDecayCoefficient();
    const float level = levelTarget.load(), feedback = feedbackTarget.load(), tone = toneTarget.load();
    const float wet = wetTarget.load(), dry = dryGain.load(), fc = fadeCoeff.load();
    const auto d = static_cast<std::uint32_t> (static_cast<std::int64_t> (delaySamples.load()));
    const bool holding = holdMode.load() < 0;
    auto& st = state;
    st.fade.setTarget (d);
    if (! st.mixPlaced)
    {
        // Dry starts at its target so the direct signal does not fade in. The wet gain is placed
        // in reverse mode too, while in forward mode it glides up from 0.
        st.wetNow = reverse ? wet : st.wetNow;
        st.dryNow = dry;
        st.mixPlaced = true;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float x0 = kit::flushInput (in[0][i]);
        const float x1 = in[1] != nullptr ? kit::flushInput (in[1][i]) : x0;

        st.levelNow = kit::glide (st.levelNow, level, g);
        st.feedbackNow = kit::glide (st.feedbackNow, feedback, g);
        st.toneNow = kit::glide (st.toneNow, tone, g);
        st.wetNow = kit::glide (st.wetNow, wet, g);
        st.dryNow = kit::glide (st.dryNow, dry, g);

        ring.write (st.writeIndex, st.ringInput);
        st.forwardPointer = st.writeIndex - d;

        if (! reverse)
        {
            st.reversePointer = st.forwardPointer;
        }
        else
        {
            const std::uint32_t r = st.reversePointer;
            // The reverse pointer steps back while the forward one steps on, so the distance falls
            // by 2 per sample: with D = 44100 a chunk lasts about 22050 samples. The signed
            // difference stays right when the unsigned indices wrap.
            const auto distance = static_cast<std::int32_t> (r - st.forwardPointer);
            const float gate = distance > gateDistance ? 1.0f : 0.0f;
            st.reverseGate = kit::denormalGuard (fc * st.reverseGate + (1.0f - fc) * gate);
            st.tapA *= st.reverseGate;
            st.reversePointer = distance > 0 ? r - 1u : st.writeIndex;
        }

        const float u = kit::clampUnit ((x0 + x1) * st.levelNow);
        st.lpState = kit::denormalGuard (st.toneNow * st.lpState + (1.0f - st.toneNow) * u);
        // Only new input is filtered; the repeats pass unfiltered.
        st.ringInput = kit::clampUnit (st.tapB * st.holdFeedback + st.lpState);

        const float w = st.wetNow * st.tapA;
        if (out[1] != nullptr)
            out[1][i] = kit::clampUnit (st.dryNow * x1 + w);

        float target = 1.0f;
        // Releasing hold restarts the timer and lets the feedback glide down again from where the
        // hold left it.
        if (! holding)
        {
            target = st.feedbackNow;
            st.holdTimer = 0;
        }
        st.feedbackGlide = kit::denormalGuard (fc * st.feedbackGlide + (1.0f - fc) * target);
        st.holdFeedback = kit::clampUnit (st.feedbackGlide);
        // The glide comes close to 1, but the loop would still lose a little on each pass, so
        // exactly 1 is forced. Pinning the timer above holdSettle keeps this condition true for as
        // long as hold is on.
        if (holding && st.holdTimer > holdSettle)
        {
            st.holdTimer = holdPinned;
            st.holdFeedback = 1.0f;
        }

        out[0][i] = kit::clampUnit (w + st.dryNow * x0);

        if (reverse)
        {
            // Reverse mode plays one tap and feeds back the other, so the repeats enter the ring
            // in forward order.
            st.tapA = ring.read (st.reversePointer);
            st.tapB = ring.read (st.forwardPointer);
        }
        else
        {
            // The forward pointer follows the set time at once; the tap reads it through the
            // fade, so a changed time does not click.
            st.tapB = st.fade.read ([&] (std::uint32_t at) { return ring.read (st.writeIndex - at); });
            st.tapA = st.tapB;
        }
        ++st.writeIndex;
        ++st.holdTimer;
    }
}
} // namespace qor
