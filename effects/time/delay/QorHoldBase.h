#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <span>

namespace qor
{
/** What one control of a hold or reverse delay model does; each model lists its controls in
    parameter order. */
enum class HoldControl
{
    Time,      // ms, at least the voicing's shortest time
    Feedback,
    Tone,
    Mix,
    Hold,
    Spare,     // stored only
    Level,
    Fade       // ms
};

/** How a model voices the hold engine (fixed per model). */
struct HoldVoicing
{
    bool reverse;          // the output tap runs backwards in gated chunks
    float shortestTimeMs;  // added to the stored Time
    bool crossfadeMix;     // Mix fades the dry signal out as the wet comes in (else dry stays at 1)
};

/**
    The engine of the long hold and reverse delays: both inputs summed into one ring of 524288
    samples (11.9 s at 44100 Hz), the input low-passed on its way in (Tone), and one wet signal
    added to both dry channels. The Hold switch glides the feedback to 1 with the Fade time and
    forces it to exactly 1 from 50 ms after switching, so the recorded loop repeats without decay
    while new input is still added. In reverse mode the output tap runs backwards from the newest
    sample until it meets the forward tap at the full time, then jumps back: each chunk plays the
    last D/2 samples reversed, gated for its last 441 samples to hide the splice.
    The feedback, the ring input and the outputs are limited to [-1, 1]. Level, feedback, Tone
    and both gains of Mix glide per sample; the first block starts the mix's gains where they are.
*/
class QorHoldBase : public QorEffectDsp
{
public:
    static constexpr int memoryBlockBytes = 2098468;
    static constexpr int ringOffset = 400;
    static constexpr std::uint32_t ringSamples = 524288;
    static constexpr float blockRate = 44100.0f;

    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]
    /** Stores the value and applies it as the model's control table says. */
    void setParameter (int index, float value) override;   // [chain-update]

    // Targets as the setters leave them.  // [any]
    float getDelaySamples() const noexcept { return delaySamples.load(); }
    float getFeedbackTarget() const noexcept { return feedbackTarget.load(); }
    float getToneTarget() const noexcept { return toneTarget.load(); }
    float getWetTarget() const noexcept { return wetTarget.load(); }
    float getDryGain() const noexcept { return dryGain.load(); }
    float getLevelTarget() const noexcept { return levelTarget.load(); }
    float getFadeCoefficient() const noexcept { return fadeCoeff.load(); }
    bool isHolding() const noexcept { return holdMode.load() < 0; }

protected:
    /** The controls outlive the model (a model's static table). */
    QorHoldBase (double sampleRate, const HoldVoicing& voicing, std::span<const HoldControl> controls);

private:
    float stored (int index) const noexcept { return getParamState (index); }

    void setDelayTime (int index) noexcept;   // stored value in ms
    void setFeedback (int index) noexcept;
    void setTone (int index) noexcept;
    void setLevel (int index) noexcept;
    /** Hold is on when the stored value rounds to anything but 0 (negative values included). */
    void setHold (int index) noexcept;
    void setFade (int index) noexcept;        // stored value in ms
    void setMix (int index) noexcept;
    float rate() const noexcept { return getSampleRate() > 0.0f ? getSampleRate() : blockRate; }

    const HoldVoicing voicing;
    const std::span<const HoldControl> controls;

    // Written by the setters, read by process.
    kit::RelaxedFloat delaySamples { 0.0f }, feedbackTarget { 0.0f }, toneTarget { 0.0f }, levelTarget { 0.0f };
    kit::RelaxedFloat wetTarget { 0.0f }, dryGain { 1.0f }, fadeCoeff { 0.0f };
    kit::RelaxedInt holdMode { 1 };

    kit::DelayRing ring;

    // Audio-thread state.
    struct State
    {
        float holdFeedback = 0, lpState = 0, feedbackGlide = 0, reverseGate = 0, ringInput = 0;
        float tapA = 0, tapB = 0, levelNow = 0, feedbackNow = 0, toneNow = 0, wetNow = 0, dryNow = 0;
        bool mixPlaced = false;      // the first block places the mix's gains, later ones glide them
        std::uint32_t reversePointer = 0, forwardPointer = 0, writeIndex = 0;
        std::int32_t holdTimer = 0;  // samples since hold was last off
        kit::ReadFade fade;          // the forward tap's distance: a changed time cross-fades
    } state;
};
} // namespace qor
