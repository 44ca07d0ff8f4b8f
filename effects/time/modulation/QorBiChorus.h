#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    "Dual Chorus": two chorus voices, each a delay line swept by its own triangle LFO, wired in
    series (voice B delays voice A, resonance feeds B back into A, B on both outputs) or in
    parallel (A on the left, B on the right, each feeding back on itself). In the parallel
    wirings voice B's sweep either runs at its own speed, follows voice A's exactly or runs half
    a period apart from it. A fixed low cut sits on each voice input; the wet voices are added to
    the untouched dry signal, and voice inputs and outputs are limited to [-1, 1].

    Both voices share one interleaved 8192-frame ring in the memory block (A left, B right).
*/
class QorBiChorus final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x001B0000;
    enum Param { SpeedA, Depth, Reso, SpeedB, Mode, Mix, Spare, Trigger1, Trigger2, LowCut, SweepSmoothing, NumParams };
    enum Wiring { Serial = 0, Parallel = 1, SyncedPhase = 2, OppositePhase = 3 };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 66852;
    static constexpr int ringOffset = 400;
    static constexpr std::uint32_t ringFrames = 8192;
    static constexpr float blockRate = 44100.0f;

    explicit QorBiChorus (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    // Targets as the setters leave them.  // [any]
    float getIncrementTargetA() const noexcept { return incrementTargetA.load(); }
    float getIncrementTargetB() const noexcept { return incrementTargetB.load(); }
    float getResonanceTarget() const noexcept { return resonanceTarget.load(); }
    float getSweepSmoothing() const noexcept { return sweepSmoothing.load(); }
    bool isParallel() const noexcept { return parallel.load() != 0; }
    float getBaseDelaySeconds() const noexcept { return baseDelay.load(); }
    float getSweepWidthSeconds() const noexcept { return sweepWidth.load(); }

    // The smoothed LFO values 0..1; read them only between blocks.  // [audio]
    float getLfoA() const noexcept { return state.lfoA; }
    float getLfoB() const noexcept { return state.lfoB; }

private:
    void setSpeed (int index, float value, kit::RelaxedFloat& target) noexcept;
    void setMode (float value) noexcept;

    // Written by setParameter, read by process.
    kit::RelaxedFloat incrementTargetA { 0.0f }, incrementTargetB { 0.0f }, depthComplementTarget { 0.0f };
    kit::RelaxedFloat resonanceTarget { 0.0f }, mixTarget { 0.0f }, sweepSmoothing { 0.0f };
    kit::RelaxedFloat hpA0 { 0.0f }, hpA1 { 0.0f }, hpB1 { 0.0f };
    kit::RelaxedFloat baseDelay { 0.00025f }, sweepWidth { 0.01175f };
    kit::RelaxedInt phaseOffsetB { -1 }, parallel { 0 };

    kit::DelayRing ring;

    struct State
    {
        float incrementA = 0, depthComplement = 0, resonance = 0, incrementB = 0, mix = 0;
        float fractionA = 0, fractionB = 0, lfoA = 0, lfoB = 0;
        float hpXA = 0, hpYA = 0, hpXB = 0, hpYB = 0;
        float pendingA = 0, pendingB = 0;
        float tapA0 = 0, tapA1 = 0, tapB0 = 0, tapB1 = 0;
        std::uint32_t phaseA = 0, phaseB = 0, writeIndex = 0;
    } state;
};
} // namespace qor
