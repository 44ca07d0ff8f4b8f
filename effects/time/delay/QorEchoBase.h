#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/LfoPhase.h"
#include "effects/model/kit/RelaxedValue.h"

namespace qor
{
/** The fixed words of an echo model's image. */
struct EchoVoicing
{
    float modScale;       // 1 - depth * 2^-23: modulation depth of depth samples
    float svfDamping;     // damping of the tone filter
    float envRelease;     // per-sample release of the sweep envelope
};

/**
    The shared echo engine: both inputs summed into one 131072-sample ring, the feedback through
    a state-variable low-pass (Tone), a DC blocker and a soft saturator on the delayed signal,
    and that one wet signal added equally to both unchanged dry channels. The delay time glides
    slowly towards its target, so time changes bend the pitch of the echoes; a triangle LFO or the
    envelope of the dry input moves it further.

    The echo leaves D + 2 samples after the input (D = the set time in samples): one sample waits
    as the next ring input, one in the taps. D is limited to what the ring holds (about 2.97 s). Every filter state and output is limited to [-1, 1].
*/
class QorEchoBase : public QorEffectDsp
{
public:
    static constexpr int memoryBlockBytes = 525604;
    static constexpr int ringOffset = 400;
    static constexpr std::uint32_t ringFrames = 131072;
    static constexpr float blockRate = 44100.0f;

    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    // Targets as the setters leave them.  // [any]
    int getDelaySamples() const noexcept { return delaySamples.load(); }
    /** The longest set time the ring can hold with this model's modulation swing. [any] */
    int getMaxDelaySamples() const noexcept;
    float getFeedbackTarget() const noexcept { return feedbackTarget.load(); }
    float getToneTarget() const noexcept { return svfFreqTarget.load(); }
    float getWetTarget() const noexcept { return wetTarget.load(); }
    float getLevelTarget() const noexcept { return levelTarget.load(); }
    float getHighPassPole() const noexcept { return hpPoleTarget.load(); }
    int getLfoIncrement() const noexcept { return lfoIncrementTarget.load(); }
    float getSensitivityTarget() const noexcept { return sensitivityTarget.load(); }
    float getDelayGlideCoefficient() const noexcept { return delayGlideCoeff; }

protected:
    QorEchoBase (double sampleRate, const EchoVoicing& voicing);

    /** The engine's setters read the normalised-value array at index (0 beyond the table). */
    float stored (int index) const noexcept { return getParamState (index); }
    void setDelayTime (int index) noexcept;   // stored value in ms
    void setFeedback (int index) noexcept;
    void setTone (int index) noexcept;
    void setMix (int index) noexcept;
    void setLevel (int index) noexcept;
    /** The DC blocker's corner in Hz. */
    void setLowCutHz (float hz) noexcept;

    void setHighPassPole (float pole) noexcept { hpPoleTarget.store (pole); }
    void setLfoIncrement (int increment) noexcept { lfoIncrementTarget.store (increment); }
    void setSensitivity (float s) noexcept { sensitivityTarget.store (s); }
    /** The slow delay glide as a corner frequency in Hz. */
    void setDelayGlideHz (double hz) noexcept;

private:
    const EchoVoicing voicing;
    float delayGlideCoeff = 0.0f;

    // Written by the setters, read by process.
    kit::RelaxedFloat levelTarget { 0.0f }, feedbackTarget { 0.0f }, hpPoleTarget { 0.0f };
    kit::RelaxedFloat svfFreqTarget { 0.0f }, wetTarget { 0.0f }, dryGain { 0.0f }, sensitivityTarget { 0.0f };
    kit::RelaxedInt delaySamples { 0 }, lfoIncrementTarget { 0 };

    kit::DelayRing ring;

    // Audio-thread state.
    struct State
    {
        float hpA0 = 0, hpA1 = 0, hpXPrev = 0, hpYPrev = 0, hpB1 = 0;
        float tapNear = 0, tapFar = 0, tapFrac = 0, ringInput = 0;
        float envelope = 0, svfBand = 0, svfLow = 0;
        float levelNow = 0, feedbackNow = 0, svfFreqNow = 0, wetNow = 0;
        float sensitivityNow = 0, lfoIncrementNow = 0;
        double delayTargetNow = 0;  // glided set time / 2^23
        double delayNow = 0;        // current delay / 2^23
        kit::LfoPhase lfo;
        std::uint32_t writeIndex = 0;
    } state;
};
} // namespace qor
