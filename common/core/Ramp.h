#pragma once

#include "common/core/MathUtil.h"

#include <atomic>
#include <type_traits>

namespace cmn
{
/** A linear ramp towards a target, one step per sample.

    State: current value, target, steps left (countdown), step per sample, and the ramp length
    (steps a new target takes). Rules:
    - setTarget ignores a target approximately equal to the current target (cmn::approximatelyEqual);
      otherwise, with a length above 0, it starts a ramp of that many steps from the current value,
      with step = (target - current) / length; with length 0 it jumps.
    - getNext: while steps are left, one step is taken; the last step lands exactly on the target.
      Without steps left it returns the target.
    - setRampLength changes the length of later ramps and jumps to the target.

    Not thread-safe: one thread (normally the audio thread) owns it. See AtomicTargetRamp for a
    target written from another thread. */
template <typename FloatType>
class BasicLinearRamp
{
public:
    static_assert (std::is_floating_point_v<FloatType>);

    BasicLinearRamp() noexcept = default;
    explicit BasicLinearRamp (FloatType initialValue) noexcept : current (initialValue), target (initialValue) {}

    /** Jumps: current = target = value, no steps left. */
    void setCurrentAndTarget (FloatType value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    /** Same as setCurrentAndTarget. */
    void reset (FloatType value) noexcept { setCurrentAndTarget (value); }

    /** Sets the number of steps later ramps take and jumps to the target. */
    void setRampLength (int numSteps) noexcept
    {
        length = numSteps > 0 ? numSteps : 0;
        setCurrentAndTarget (target);
    }

    /** Length of floor(seconds * sampleRate) steps, then jumps to the target. */
    void setRampLength (double sampleRate, double seconds) noexcept
    {
        setRampLength (static_cast<int> (sampleRate * seconds));
    }

    int getRampLength() const noexcept { return length; }

    /** Starts a ramp of the current length towards value (see the class rules). */
    void setTarget (FloatType value) noexcept
    {
        if (approximatelyEqual (value, target))
            return;

        if (length <= 0)
        {
            setCurrentAndTarget (value);
            return;
        }

        target = value;
        countdown = length;
        step = (target - current) / static_cast<FloatType> (countdown);
    }

    /** Sets the ramp length to numSteps (without jumping) and starts a ramp towards value. */
    void setTarget (FloatType value, int numSteps) noexcept
    {
        length = numSteps > 0 ? numSteps : 0;
        setTarget (value);
    }

    /** One step. */
    FloatType getNext() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        if (countdown > 0)
            current += step;
        else
            current = target;
        return current;
    }

    /** numSteps steps at once; returns the value after them. */
    FloatType skip (int numSteps) noexcept
    {
        if (numSteps <= 0)
            return current;

        if (numSteps >= countdown)
        {
            setCurrentAndTarget (target);
            return target;
        }

        current += step * static_cast<FloatType> (numSteps);
        countdown -= numSteps;
        return current;
    }

    /** Multiplies a block by the ramp: per sample while ramping, by the target otherwise. */
    void applyGain (FloatType* samples, int numSamples) noexcept
    {
        if (! isRamping())
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] *= target;
            return;
        }
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= getNext();
    }

    FloatType getCurrent() const noexcept { return current; }
    FloatType getTarget() const noexcept { return target; }
    FloatType getStep() const noexcept { return step; }
    int getStepsLeft() const noexcept { return countdown; }
    bool isRamping() const noexcept { return countdown > 0; }

private:
    FloatType current = 0;
    FloatType target = 0;
    FloatType step = 0;
    int countdown = 0;
    int length = 0;
};

using LinearRamp = BasicLinearRamp<float>;

/** A linear ramp whose target is written by another thread (a parameter change on the message
    thread) and taken over by the audio thread at the start of a block through update().
    The ramp itself is owned by the audio thread. */
class AtomicTargetRamp
{
public:
    explicit AtomicTargetRamp (float initialValue = 0.0f) noexcept
        : ramp (initialValue), pendingTarget (initialValue)
    {
    }

    /** [any] The next update() ramps towards value. */
    void setTarget (float value) noexcept { pendingTarget.store (value, std::memory_order_relaxed); }

    /** [any] The most recently requested target. */
    float getRequestedTarget() const noexcept { return pendingTarget.load (std::memory_order_relaxed); }

    /** [audio] Takes over the requested target; call once at the start of each block. */
    void update() noexcept { ramp.setTarget (pendingTarget.load (std::memory_order_relaxed)); }

    /** [audio] Jumps to value (the requested target follows). Also for preparation, while no
        block runs. */
    void setCurrentAndTarget (float value) noexcept
    {
        pendingTarget.store (value, std::memory_order_relaxed);
        ramp.setCurrentAndTarget (value);
    }

    void reset (float value) noexcept { setCurrentAndTarget (value); }

    /** [audio] Ramp length for later targets; jumps to the requested target. */
    void setRampLength (int numSteps) noexcept
    {
        ramp.setRampLength (numSteps);
        ramp.setCurrentAndTarget (pendingTarget.load (std::memory_order_relaxed));
    }

    void setRampLength (double sampleRate, double seconds) noexcept
    {
        setRampLength (static_cast<int> (sampleRate * seconds));
    }

    // [audio] The ramp's own operations, after update().
    float getNext() noexcept { return ramp.getNext(); }
    float skip (int numSteps) noexcept { return ramp.skip (numSteps); }
    void applyGain (float* samples, int numSamples) noexcept { ramp.applyGain (samples, numSamples); }
    float getCurrent() const noexcept { return ramp.getCurrent(); }
    float getTarget() const noexcept { return ramp.getTarget(); }
    bool isRamping() const noexcept { return ramp.isRamping(); }
    int getStepsLeft() const noexcept { return ramp.getStepsLeft(); }
    int getRampLength() const noexcept { return ramp.getRampLength(); }

private:
    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread must never wait for the target");

    LinearRamp ramp;
    std::atomic<float> pendingTarget;
};
} // namespace cmn
