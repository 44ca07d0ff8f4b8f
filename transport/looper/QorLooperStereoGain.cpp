/*
 * Applies separate left and right gains that follow targets set from another thread. setTargets
 * leaves its values in atomics, beginBlock hands them to the ramps, and apply then scales the
 * samples, so beginBlock has to come before apply in each block.
 */
#include "transport/looper/QorLooperStereoGain.h"

namespace qor
{
namespace
{
constexpr double stereoGainRampSeconds = 0.05;
} // namespace

void QorLooperStereoGain::prepare (double sampleRate) noexcept
{
    leftRamp.setRampLength (sampleRate, stereoGainRampSeconds);
    rightRamp.setRampLength (sampleRate, stereoGainRampSeconds);
    leftRamp.setCurrentAndTarget (targetLeft.load());
    rightRamp.setCurrentAndTarget (targetRight.load());
    jump.store (false);
}

void QorLooperStereoGain::setTargets (float left, float right, bool smoothly) noexcept
{
    targetLeft.store (left);
    targetRight.store (right);
    // Raised after both targets are stored, so a block that sees the flag also sees these targets
    // or newer ones. A later smooth call does not withdraw it.
    if (! smoothly)
        jump.store (true);
}

void QorLooperStereoGain::beginBlock() noexcept
{
    if (jump.exchange (false))
    {
        leftRamp.setCurrentAndTarget (targetLeft.load());
        rightRamp.setCurrentAndTarget (targetRight.load());
        return;
    }
    leftRamp.setTarget (targetLeft.load());
    rightRamp.setTarget (targetRight.load());
}

void QorLooperStereoGain::apply (float* left, float* right, int n) noexcept
{
    if (left != nullptr)
        leftRamp.applyGain (left, n);
    else
        leftRamp.skip (n);
    if (right != nullptr)
        rightRamp.applyGain (right, n);
    else
        rightRamp.skip (n);
}
} // namespace qor
