#pragma once

#include "effects/model/kit/RelaxedValue.h"

#include <cstdint>

namespace qor
{
/**
    The smooth noise reducer shared by the noise reducer and the noise gate: a gain between a
    floor and unity that follows the level of a key signal (the player's dry input). Two peak
    followers with instant attack and exponential release (about 34 ms and 93 ms): the fast one
    sets how far the gain opens, the slow one how quickly it moves there.

    setSensitivity runs on the chain-update thread and writes two relaxed words; process and
    the envelopes belong to the audio thread. The floor glides towards a new value (the control
    glide, -60 dB in 40 ms) so that a change of sensitivity never steps the gain; the first block
    starts at the floor as it stands.
*/
class NoiseReducerCore
{
public:
    /** Per-sample decays of the two envelopes (bit patterns of the model image). */
    static const float fastDecay;
    static const float slowDecay;

    /** Sets floor and opening scale from a sensitivity 0..1; the hard curve squares the
        sensitivity's effect.  // [chain-update] */
    void setSensitivity (float sensitivity, bool hardCurve) noexcept;

    float getFloorGain() const noexcept { return floorGain.load(); }   // [any]
    float getOpenScale() const noexcept { return openScale.load(); }   // [any]

    /** Processes n samples of up to two channels keyed by key (each may be null: a null input
        reads as silence, a null output is skipped). glideCoefficient is the per-sample control
        glide of the owner's rate.  // [audio] */
    void process (const float* inL, const float* inR, const float* key, float* outL, float* outR, int n,
                  bool hardCurve, float glideCoefficient) noexcept;

private:
    kit::RelaxedFloat openScale { 0.0f };
    kit::RelaxedFloat floorGain { 0.0f };
    float fastEnvelope = 0.0f;
    float slowEnvelope = 0.0f;
    float reducerGain = 0.0f;
    float floorNow = 0.0f;
    bool floorStarted = false;
};
} // namespace qor
