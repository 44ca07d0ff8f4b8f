#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    The dual phaser: two six-stage all-pass phasers, A and B, each swept by its own LFO and fed
    back from its last stage. In series the mono input runs through A and then B and both outputs
    carry B; in parallel the left input runs through A and the right through B. LFO B runs on its
    own, locked to LFO A or half a period away from it, as the mode selects.
*/
class QorDuoPhase final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00240000;
    enum Param { SpeedA, Depth, Feedback, SpeedB, Mode, Spare, SweepSmoothing, NumParams };
    enum Chain { ChainA, ChainB, NumChains };
    static constexpr int numStages = 6;
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 1088;
    static constexpr float blockRate = 44100.0f;
    // The fixed voicing: dry and wet gains, the sweep's resting point and its coefficient span.
    static constexpr float dryGain = 0.706451476f, wetGain = 0.706451476f, centre = 1.0f;
    static constexpr float coefficientOffset = 0.992187619f, coefficientScale = 0.5f;

    /** One row of the mode table: the wiring and LFO B's phase (-1 = its own). */
    struct ModeRow
    {
        bool parallel;
        std::int32_t phaseOffsetB;
    };
    static constexpr std::array<ModeRow, 5> kModes { {
        { false, -1 },          // series, independent LFOs
        { false, 0 },           // series, LFO B locked to A
        { true, -1 },           // parallel, independent LFOs
        { true, 0 },            // parallel, locked
        { true, 0x7FFFFFFF },   // parallel, LFO B half a period from A
    } };

    explicit QorDuoPhase (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    // Targets as the setters leave them.  // [any]
    float getIncrementTarget (Chain chain) const noexcept { return incrementTargets[(size_t) chain].load(); }
    float getFeedbackTarget() const noexcept { return feedbackTarget.load(); }
    float getDepthComplementTarget() const noexcept { return depthComplementTarget.load(); }
    float getSweepSmoothing() const noexcept { return sweepSmoothing.load(); }
    bool isParallel() const noexcept { return parallel.load() != 0; }
    std::int32_t getPhaseOffsetB() const noexcept { return phaseOffsetB.load(); }

    // The sweep as process leaves it; read only between blocks.  // [audio]
    float getLfoValue (Chain chain) const noexcept { return state.chains[(size_t) chain].lfo; }
    float getCoefficient (Chain chain) const noexcept { return state.chains[(size_t) chain].coefficient; }
    float getFeedback() const noexcept { return state.feedback; }

private:
    void setSpeed (int index, float value, kit::RelaxedFloat& target) noexcept;

    // Written by setParameter, read by process.
    std::array<kit::RelaxedFloat, NumChains> incrementTargets {};
    kit::RelaxedFloat depthComplementTarget { 0.0f }, feedbackTarget { 0.0f }, sweepSmoothing { 0.0f };
    kit::RelaxedInt phaseOffsetB { -1 }, parallel { 0 };

    struct ChainState
    {
        float increment = 0, lfo = 0, coefficient = 0, input = 0, inputHistory = 0;
        std::array<float, numStages> stages {};
        std::uint32_t phase = 0;
    };

    struct State
    {
        float depthComplement = 0, feedback = 0;
        std::array<ChainState, NumChains> chains {};
    } state;
};
} // namespace qor
