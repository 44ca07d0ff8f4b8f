#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <span>

namespace qor
{
/** How a stereo delay model routes its two ring channels (fixed per model). */
struct DelayRouting
{
    int mode;            // 0: two channels; 1: cross-fed; -1: a mono line with a second tap
    bool crossFeed;      // the filtered feedback signals swap ring channels
    bool combineTaps;    // both outputs carry the weighted sum of the two taps
    bool doubleRatio;    // the second tap sits at 2 x tapRatio x the time
    float tapRatio;      // the second tap's fraction of the time, unless a parameter sets it
};

/** What one control of a stereo delay model does; each model lists its controls in parameter
    order. */
enum class DelayControl
{
    Time,         // ms, at least 1
    Feedback,
    Tone,
    Ducking,
    TapRatio,     // the second tap at half the stored fraction of the time
    Mix,
    Spare,        // stored only
    Level,
    DetectorCut,  // Hz
    Release,      // ms
    Pattern       // the model's own: stored here, acted on by the model
};

/**
    The engine of the stereo delays: one stereo ring of 262144 frames (up to 4 s), the feedback
    through a one-pole low-pass (Tone), and the wet signal ducked by the envelope of the chain's
    dry input (in[2]). The dry channels always pass at unity. An echo of the main tap leaves the
    input D + 2 samples later (D = the set time in samples at 44100 Hz): one sample waits as the
    next ring input, one in the taps. Feedback paths, taps and outputs are limited to [-1, 1].
    A changed time or tap ratio cross-fades the old and the new read position (kit::ReadFade).
*/
class QorDelayBase : public QorEffectDsp
{
public:
    static constexpr int memoryBlockBytes = 2098468;
    static constexpr int ringOffset = 400;
    static constexpr std::uint32_t ringFrames = 262144;
    static constexpr float blockRate = 44100.0f;
    /** The per-sample release of the ducking detector's peak envelope. */
    static constexpr float envRelease = 0.99951184f;

    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]
    /** Stores the value and applies it as the model's control table says. */
    void setParameter (int index, float value) override;   // [chain-update]

    // Targets as the setters leave them.  // [any]
    int getDelaySamples() const noexcept { return delaySamples.load(); }
    /** The second tap's distance in samples for the current time and ratio. */
    int getSecondTapSamples() const noexcept;
    float getFeedbackTarget() const noexcept { return feedbackTarget.load(); }
    float getToneTarget() const noexcept { return toneTarget.load(); }
    float getWetTarget() const noexcept { return wetTarget.load(); }
    float getLevelTarget() const noexcept { return levelTarget.load(); }
    float getSensitivityTarget() const noexcept { return sensitivityTarget.load(); }
    float getDuckSmoothing() const noexcept { return duckSmoothing.load(); }
    float getDetectorPole() const noexcept { return hpB1.load(); }
    float getTapRatio() const noexcept { return tapRatio.load(); }

protected:
    /** The controls outlive the model (a model's static table). */
    QorDelayBase (double sampleRate, const DelayRouting& routing, std::span<const DelayControl> controls);

    void setTapRatio (float r) noexcept { tapRatio.store (r); }
    void setTapWeights (float a, float b) noexcept { tapWeightA.store (a); tapWeightB.store (b); }

private:
    float stored (int index) const noexcept { return getParamState (index); }

    void setDelayTime (int index) noexcept;   // stored value in ms
    void setFeedback (int index) noexcept;
    void setTone (int index) noexcept;
    void setDucking (int index) noexcept;
    void setMix (int index) noexcept;
    void setLevel (int index) noexcept;
    void setDetectorCut (int index) noexcept; // stored value in Hz
    void setRelease (int index) noexcept;     // stored value in ms

    float rate() const noexcept { return getSampleRate() > 0.0f ? getSampleRate() : blockRate; }

    const DelayRouting routing;
    const std::span<const DelayControl> controls;

    // Written by the setters, read by process.
    kit::RelaxedFloat levelTarget { 0.0f }, feedbackTarget { 0.0f }, toneTarget { 0.0f };
    kit::RelaxedFloat sensitivityTarget { 0.0f }, wetTarget { 0.0f };
    kit::RelaxedFloat hpA0 { 0.0f }, hpA1 { 0.0f }, hpB1 { 0.0f }, duckSmoothing { 0.0f };
    kit::RelaxedFloat tapRatio { 0.0f }, tapWeightA { 0.0f }, tapWeightB { 0.0f };
    kit::RelaxedInt delaySamples { 0 };

    kit::DelayRing ring;

    // Audio-thread state.
    struct State
    {
        float lpLeft = 0, lpRight = 0, duck = 0, hpXPrev = 0, hpYPrev = 0, envelope = 0;
        float tapA = 0, tapB = 0, ringInputLeft = 0, ringInputRight = 0, combined = 0;
        float levelNow = 0, feedbackNow = 0, toneNow = 0, sensitivityNow = 0, wetNow = 0;
        std::uint32_t writeIndex = 0;
        kit::ReadFade fadeA, fadeB;  // the two taps' distances: a changed time cross-fades
    } state;
};
} // namespace qor
