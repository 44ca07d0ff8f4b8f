#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/** The fixed words of a talk filter's image. Filters 1 to 4 are state-variable filters; their
    frequency coefficient g = 2 sin(pi f / 44100). */
struct TalkImage
{
    float peakDecay;                 // per-sample multiplier of the peak follower
    std::array<float, 4> mixGain;    // the mono mix into filters 1 to 4
    float fixedCoeff;                // frequency coefficient of filter 1
    float leftGain, rightGain;       // input 0 into filter 3, input 1 into filter 4
    float bandGain;                  // gain of the summed band-pass outputs
    float lowGain;                   // gain of the low-pass outputs of filters 3 and 4
    std::array<float, 3> vowelA;     // coefficients of filters 2 to 4 at sweep position 1
    std::array<float, 3> vowelB;     // ... and at sweep position 0
    float damping;
};

/**
    The stereo talk-filter engine: four Chamberlin state-variable filters whose frequencies glide
    between two sets (B at sweep position 0, A at position 1). The sweep is the envelope of the
    dry key input (in[2]), so the filter follows the picking of the clean instrument wherever it
    sits in the chain: a detector high-pass, an instant-attack peak follower and a smoothing stage
    give an envelope in [0, 1], optionally turned upside down (Down), blended with the manual
    position by Depth. The image decides which filter outputs reach the two outputs; every output
    sample is held to [-1, 1].
*/
class QorTalkBase : public QorEffectDsp
{
public:
    enum Param { Decay, Depth, Voice, Position, Down, Sensitivity, DetectorCut, NumParams };

    static constexpr int memoryBlockBytes = 1120;
    static constexpr std::int32_t invertAll = 0x7FFFFFFF;

    /** The sweep position from the envelope and the Down mask: env itself with mask 0, 1 - env
        (to within 2^-31) with invertAll. */
    static float directedEnvelope (float envelope, std::int32_t mask) noexcept;

    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** Sets the manual position target from the stored Position. [chain-update] */
    virtual void applyPosition() = 0;

    // Words as the setters leave them.  // [any]
    float getResponseTarget() const noexcept { return responseTarget.load(); }
    float getManualWeightTarget() const noexcept { return manualWeightTarget.load(); }
    float getDampingTarget() const noexcept { return dampingTarget.load(); }
    float getPositionTarget() const noexcept { return positionTarget.load(); }
    float getSensitivityTarget() const noexcept { return sensitivityTarget.load(); }
    std::int32_t getInvertMask() const noexcept { return invertMask.load(); }
    float getVowelA (int filter) const noexcept { return vowelA[(size_t) (filter - 2)].load(); }  // filters 2 to 4
    float getVowelB (int filter) const noexcept { return vowelB[(size_t) (filter - 2)].load(); }
    float getDetectorPole() const noexcept { return hpB1.load(); }

    // The sweep as process leaves it; read only between blocks.  // [audio]
    float getEnvelope() const noexcept { return state.envelope; }
    float getSweepPosition() const noexcept { return state.sweep; }
    float getCoefficientNow (int filter) const noexcept { return state.coeffNow[(size_t) (filter - 2)]; }

protected:
    QorTalkBase (double sampleRate, const TalkImage& image);

    /** Every index but 2, which each model handles itself. */
    void setCommonParameter (int index, float value);

    // Written by setParameter, read by process.  // [any]
    kit::RelaxedFloat dampingTarget { 0.0f }, positionTarget { 0.0f };
    std::array<kit::RelaxedFloat, 3> vowelA, vowelB;

private:
    const TalkImage& image;
    // Written by setParameter, read by process.  // [any]
    kit::RelaxedFloat hpA0 { 0.0f }, hpA1 { 0.0f }, hpB1 { 0.0f };
    kit::RelaxedFloat responseTarget { 0.0f }, manualWeightTarget { 0.0f }, sensitivityTarget { 0.0f };
    kit::RelaxedInt invertMask { 0 };

    struct State  // [audio]
    {
        float dPrev = 0, yPrev = 0, peak = 0, envelope = 0, sweep = 0;
        std::array<float, 4> bp {}, lp {};
        std::array<float, 3> coeffNow {};
        float response = 0, manualWeight = 0, damping = 0, position = 0, sensitivity = 0;
    } state;
};
} // namespace qor
