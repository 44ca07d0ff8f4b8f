#pragma once

#include "common/core/Ramp.h"

#include <atomic>

namespace qor
{
/**
    A left and a right gain whose targets the message thread sets and the audio thread follows:
    ramped over the ramp length, or at once when the message thread asks for a jump. The looper's
    input stage and every layer's output use one.

    Threads: setTargets is [message]; prepare runs while no block does; beginBlock and apply are
    [audio] and take the targets over through atomics.
*/
class QorLooperStereoGain
{
public:
    /** Ramps of floor(0.05 x rate) steps, and both gains at their targets at once. */
    void prepare (double sampleRate) noexcept;

    /** New targets; ramped when smoothly, else taken at once by the next block. [message] */
    void setTargets (float left, float right, bool smoothly) noexcept;
    float getTargetLeft() const noexcept { return targetLeft.load(); }
    float getTargetRight() const noexcept { return targetRight.load(); }

    /** Takes the targets over; once at the start of each block. [audio] */
    void beginBlock() noexcept;
    /** Scales the left and right samples (either may be null): per sample while ramping. [audio] */
    void apply (float* left, float* right, int n) noexcept;

    bool isRamping() const noexcept { return leftRamp.isRamping() || rightRamp.isRamping(); }

private:
    std::atomic<float> targetLeft { 1.0f }, targetRight { 1.0f };
    std::atomic<bool> jump { true };
    cmn::LinearRamp leftRamp { 1.0f }, rightRamp { 1.0f }; // [audio]
};
} // namespace qor
