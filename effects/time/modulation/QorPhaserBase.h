#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    The mono phaser engine: ten first-order all-pass stages share one coefficient that a shaped
    triangle LFO sweeps between offset - scale and offset; stage 2 feeds back into the chain's
    input, and the output is the dry signal plus the output of stage 2, 4 or 10 (the model's stage
    selector). Every stage output and the result are limited to [-1, 1]. Models set the voicing
    words and map their own controls onto the engine's targets.
*/
class QorPhaserBase : public QorEffectDsp
{
public:
    static constexpr int memoryBlockBytes = 1032;
    static constexpr float blockRate = 44100.0f;
    static constexpr int numStages = 10;

    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    // Targets and voicing as the setters leave them.  // [any]
    float getIncrementTarget() const noexcept { return incrementTarget.load(); }
    float getFeedbackTarget() const noexcept { return feedbackTarget.load(); }
    float getCentreTarget() const noexcept { return centreTarget.load(); }
    float getDepthComplementTarget() const noexcept { return depthComplementTarget.load(); }
    float getSweepSmoothing() const noexcept { return sweepSmoothing.load(); }
    float getCoefficientOffset() const noexcept { return coefficientOffset.load(); }
    float getCoefficientScale() const noexcept { return coefficientScale.load(); }
    int getStageSelector() const noexcept { return stageSelector.load(); }
    float getDryGain() const noexcept { return dryGain.load(); }
    float getWetGain() const noexcept { return wetGain.load(); }

    // The sweep as process leaves it; read only between blocks.  // [audio]
    float getCoefficient() const noexcept { return state.coefficient; }
    float getLfoValue() const noexcept { return state.lfo; }

protected:
    explicit QorPhaserBase (double sampleRate);

    /** Speed: the increment target from the rate the model stored at index 0. */
    void applySpeed() noexcept;
    /** The LFO's one-pole coefficient from the corner in Hz the model stored at index. */
    void applySweepSmoothing (int index) noexcept;

    /** The rate of a 0..limit speed control read from a 101-entry table (quotient in float,
        product in double, ties to even). */
    static float rateFromTable (const std::array<float, 101>& table, float value, float limit) noexcept;

    kit::RelaxedFloat dryGain { 0.0f }, wetGain { 0.0f }, sweepSmoothing { 0.0f };
    kit::RelaxedFloat coefficientOffset { 0.0f }, coefficientScale { 0.0f };
    kit::RelaxedInt stageSelector { 0 };
    kit::RelaxedFloat feedbackTarget { 0.0f }, centreTarget { 0.0f }, depthComplementTarget { 0.0f };
    kit::RelaxedFloat incrementTarget { 0.0f };

private:
    /** The samples processChunk takes at once (its scratch lives on the stack). */
    static constexpr int maxChunk = 64;
    void processChunk (const float* input, float* output, int numSamples) noexcept;  // [audio]

    struct State
    {
        float increment = 0, depthComplement = 0, feedback = 0, centre = 0;
        float coefficient = 0, lfo = 0, x0 = 0;
        float dry = 0, wet = 0;   // the mix's gains, gliding to the set ones (placed on the first block)
        bool mixPlaced = false;
        std::array<float, numStages> y {};
        std::uint32_t phase = 0;
    } state;
};
} // namespace qor
