#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/dynamics/NoiseReducerCore.h"

#include <array>

namespace qor
{
/**
    A stereo noise gate: by its Algorithm parameter either a threshold gate with attack, hold
    and release (keyed by the dry input or by its own input), or the smooth reducer of the
    noise reducer with the Hard curve. The gate's gain moves linearly between the Range floor
    and unity; its hold counts from the last sample at or above the threshold. A change of Range
    glides the floor (the control glide), so the gate does not step while it is closed.
*/
class QorNoiseGate final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00020100;
    enum Param { KeySource, Algorithm, Range, Threshold, Attack, Hold, Release, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    /** Where the threshold gate is in its cycle (the values are its stored state numbers). */
    enum class State { Closed = 0, Opening = 1, Open = 2, Closing = 4 };

    explicit QorNoiseGate (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    float getRangeDb() const noexcept { return rangeDb.load(); }              // [any]
    bool isStateMachineMode() const noexcept { return stateMachineMode.load(); } // [any]
    float getFloorGain() const noexcept { return core.getFloorGain(); }        // [any]

private:
    void runStateMachine (const float* const* in, float* const* out, int n) noexcept;

    NoiseReducerCore core;
    kit::RelaxedBool stateMachineMode { true };
    kit::RelaxedBool clearPending { false };   // set by Algorithm, consumed by process
    kit::RelaxedFloat rangeDb { -55.0f };
    static constexpr bool hardCurve = true;

    // Audio-thread state of the gate.
    State gateState = State::Closed;
    float gateRamp = 0.0f;
    int holdCounter = 0;
    float floorNow = 0.0f;      // the floor as heard, gliding towards the Range's floor
    bool floorStarted = false;
};
} // namespace qor
