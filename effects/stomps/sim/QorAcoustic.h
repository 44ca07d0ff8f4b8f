#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/sim/RelaxedBiquad.h"

#include <array>

namespace qor
{
/**
    Makes an electric guitar sound acoustic: the mono input splits into a 200 Hz low band and an
    automatically levelled high band (a fourth-order high-pass near 5 kHz), their sum u runs
    through a two-tap feedback comb (the reflections inside a body) and four peaking resonators
    (the body's modes), and Body mixes that body sound 4 r with u. Four body types choose the
    comb delays, tap filters and resonators. Every stage is limited to [-1, 1].

    The resonators are designed in setParameter with the rate held at that moment; a later rate
    change keeps them. A body-type change swaps delays and coefficients without clearing states.
*/
class QorAcoustic final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00060000;
    enum Param { Body, Low, High, BodyType, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 263860;
    static constexpr int ringOffset = 800;
    static constexpr std::uint32_t ringFrames = 65536;
    static constexpr int numBodyTypes = 4;
    static constexpr int numResonators = 4;

    /** One body: comb delays (samples), tap filter poles and gains, and the four resonators. */
    struct BodyVoicing
    {
        int d1, d2;
        float p1, p2, g1, g2;
        std::array<PeakingBiquad, numResonators> resonators;
    };

    /** What a body type sets, designed for rate sr. Types outside 0..3 are not defined. */
    static BodyVoicing designBody (int type, double sr) noexcept;

    /** The resonator table: frequency, gain constant k and width A (twice the Q); a frequency
        of 0 marks a fixed section (the pass-through of type 2, the fixed fourth of type 3). */
    struct ResonatorSpec
    {
        double f0, k, a;
    };
    static const std::array<std::array<ResonatorSpec, numResonators>, numBodyTypes> kResonators;

    explicit QorAcoustic (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The automatic gain and the envelope it follows, as process left them. [audio / tests] */
    float getAutomaticGain() const noexcept { return gain; }
    float getEnvelope() const noexcept { return env; }

private:
    void applyBody (const BodyVoicing& v) noexcept;

    // Targets and body words: written by setParameter, read by process once per block.
    kit::RelaxedFloat bodyMixTarget, lowLevelTarget, highLevelTarget;   // [any]
    kit::RelaxedInt d1 { 1 }, d2 { 1 };                                  // [any]
    kit::RelaxedFloat p1, p2, g1, g2;                                    // [any]
    std::array<RelaxedBiquad, numResonators> resonators;                 // [any]

    kit::DelayRing ring;

    // [audio] states, all starting at 0 and never reset.
    float bodyMix = 0.0f, lowLevel = 0.0f, highLevel = 0.0f;
    float peak = 0.0f, env = 0.0f, gain = 0.0f, hPrev = 0.0f;
    float lowY1 = 0.0f;
    float hpX1 = 0.0f, hpX2 = 0.0f, hpY1 = 0.0f, hpY2 = 0.0f, hp2Y1 = 0.0f, hp2Y2 = 0.0f;
    std::array<float, numResonators + 1> resHist1 {}, resHist2 {};   // x1/x2 of each section's input, [4] the last output
    float tap1 = 0.0f, tap2 = 0.0f, combPrev = 0.0f, l1 = 0.0f, l2 = 0.0f;
    std::uint32_t writeIndex = 0;
};
} // namespace qor
