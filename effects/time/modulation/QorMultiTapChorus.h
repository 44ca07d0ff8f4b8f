#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    The multi-tap chorus: one mono 131,072-sample line read at three taps that one LFO phase
    sweeps at three offsets (tap C a quarter period behind tap 0, tap B half a period away). Tap 0
    goes to the left, tap B to the right and tap C half to each side, all added to the untouched
    dry inputs. The delay control offsets every tap at once; the offset glides per sample through
    two glides in a row (it is placed at once on the first block), since a jump of the read
    positions clicks and so does a sudden start of their travel. The outputs are not
    clipped: with full mix and full-scale input they can exceed [-1, 1].
*/
class QorMultiTapChorus final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x001C0000;
    enum Param { Speed, Depth, Delay, Mix, Spare, SweepSmoothing, NumParams };
    enum Tap { Tap0, TapB, TapC, NumTaps };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 525604;
    static constexpr int lineOffset = 400;
    static constexpr std::uint32_t lineSamples = 131072;
    static constexpr float blockRate = 44100.0f;

    explicit QorMultiTapChorus (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    // Targets as the setters leave them.  // [any]
    float getIncrementTarget() const noexcept { return incrementTarget.load(); }
    float getDepthTargetSeconds() const noexcept { return depthTarget.load(); }
    std::int32_t getDelayOffsetSamples() const noexcept { return delayOffset.load(); }
    float getMixTarget() const noexcept { return mixTarget.load(); }
    float getSweepSmoothing() const noexcept { return sweepSmoothing.load(); }

    // The smoothed shapes 0..1 of the taps and the glided depth; read only between blocks.  // [audio]
    float getDepthSeconds() const noexcept { return state.depth; }
    float getShape (Tap tap) const noexcept { return state.shapes[(size_t) tap]; }

private:
    // Written by setParameter, read by process.
    kit::RelaxedFloat incrementTarget { 0.0f }, depthTarget { 0.0f }, mixTarget { 0.0f }, sweepSmoothing { 0.0f };
    kit::RelaxedInt delayOffset { 0 };

    kit::DelayRing line;

    struct TapState
    {
        float a0 = 0, a1 = 0, fraction = 0;
    };

    struct State
    {
        float increment = 0, depth = 0, mix = 0;
        double offset = 0;  // the delay control's offset in samples, gliding like the others
        double offsetApproach = 0;  // the first of the offset's two glides, which the offset follows
        bool offsetPlaced = false;
        std::array<float, NumTaps> shapes {};
        std::array<TapState, NumTaps> taps {};
        std::uint32_t phase = 0, writeIndex = 0;
    } state;
};
} // namespace qor
