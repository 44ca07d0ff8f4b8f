#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    Octave divider: alternating peaks of the low-passed input clock a two-stage flip-flop; its
    square waves, one and two octaves below the played note, multiply the input, and the
    products are low-passed (about 502 Hz) and mixed with the direct signal. Mono.

    The divider stays still during silence: with both peak followers at rest every sample renews
    the negative peak, which disarms the trigger.
*/
class QorOctaver final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00180000;
    enum Param { Direct, Octave1, Octave2, Smooth, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 1068;

    // Fixed voicing: the input and output state-variable filters and the peak followers.
    static constexpr float inputFilterG = 0.174224868f;   // about 1224 Hz
    static constexpr float outputFilterG = 0.0714721754f; // about 502 Hz
    static constexpr float peakDecay = 0.994140744f;
    /** The level law's final factor (-3.02 dB at full value), before the output doubling. */
    static constexpr double levelScale = 0.70626873;

    explicit QorOctaver (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The level law: (1 - (1 - n)^2) * levelScale for a 0..100 control. */
    static float levelFor (float value) noexcept;

    float getLevelTarget (int voice) const noexcept { return levelTargets[(size_t) voice].load(); } // [any]
    float getSmoothingPole() const noexcept { return smoothingPole.load(); }                         // [any]

    // The divider; read only between blocks.  // [audio]
    float getFirstFlipFlop() const noexcept { return state.flip1; }
    float getSecondFlipFlop() const noexcept { return state.flip2; }

private:
    std::array<kit::RelaxedFloat, 3> levelTargets {};  // [any] direct, octave 1, octave 2
    kit::RelaxedFloat smoothingPole { 1.0f };           // [any]

    struct State
    {
        float armed = 1.0f, flip1 = 1.0f, flip2 = 1.0f;
        float inBp = 0, inLp = 0, outBp = 0, outLp = 0;
        float posPeak = 0, negPeak = 0, square1 = 0, square2 = 0;
        std::array<float, 3> levels {};
    } state; // [audio]
};
} // namespace qor
