#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>

namespace qor
{
/**
    A tape echo with three playback heads on one loop, at about one third, two thirds and the
    whole of the delay time; Heads picks one or two of them. The selected heads are mixed, freed
    of DC by a fixed 80 Hz high-pass and softly saturated; that signal is the wet output (equal on
    both sides, added to the dry channels) and the feedback, which passes a state-variable
    low-pass (Tone) together with the summed input on its way back onto the loop. The echo of the
    last head leaves the input D + 2 samples later.

    The loop lives in a 393216-float region addressed with the mask 0x5FFFF: masking drops bit 17,
    so the counter uses two banks of 131072 floats alternately and never touches the middle one.
    Every read of a sample written up to 131071 samples earlier still finds it, which covers the
    longest delay (88200 samples). A changed Time cross-fades each head from its old read
    position to its new one (kit::ReadFade) instead of jumping there.
*/
class QorMultiHeadDelay final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x002E0000;
    enum Param { Time, Feedback, Tone, Heads, Mix, Spare, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 1574180;
    static constexpr int ringOffset = 400;
    static constexpr std::uint32_t ringMask = 0x5FFFF;
    static constexpr std::uint32_t ringRegionFloats = 393216;
    static constexpr float blockRate = 44100.0f;
    /** Positions of heads 1 and 2 as fractions of the delay. */
    static constexpr float headRatio1 = 0.32958984f, headRatio2 = 0.65966797f;
    static constexpr float svfDamping = 0.875f;

    /** The weights of heads 1, 2 and 3 for each Heads value. */
    static const std::array<std::array<float, 3>, 5> kHeadWeights;

    explicit QorMultiHeadDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    // Targets as setParameter leaves them.  // [any]
    int getDelaySamples() const noexcept { return delaySamples.load(); }
    /** Distance of head 1, 2 or 3 from the write position, in samples. */
    int getHeadSamples (int head) const noexcept;
    float getHeadWeight (int head) const noexcept;
    float getFeedbackTarget() const noexcept { return feedbackTarget.load(); }
    float getToneTarget() const noexcept { return svfFreqTarget.load(); }
    float getWetTarget() const noexcept { return wetTarget.load(); }
    float getLevelTarget() const noexcept { return levelTarget.load(); }

private:
    float* ring = nullptr;
    float hpA0 = 0.0f, hpA1 = 0.0f, hpB1 = 0.0f;  // 80 Hz, fixed at construction

    // Written by setParameter, read by process.
    kit::RelaxedFloat levelTarget { 0.0f }, feedbackTarget { 0.0f }, svfFreqTarget { 0.0f };
    kit::RelaxedFloat wetTarget { 0.0f }, dryGain { 0.0f };
    std::array<kit::RelaxedFloat, 3> headWeights {};
    kit::RelaxedInt delaySamples { 0 };

    // Audio-thread state.
    struct State
    {
        std::array<float, 3> headTaps {};
        float ringInput = 0, svfBand = 0, svfLow = 0, hpXPrev = 0, hpYPrev = 0;
        float levelNow = 0, feedbackNow = 0, svfFreqNow = 0, wetNow = 0;
        std::uint32_t writeIndex = 0;
        std::array<kit::ReadFade, 3> headFades;   // heads 1 to 3: a changed Time cross-fades
    } state;
};
} // namespace qor
