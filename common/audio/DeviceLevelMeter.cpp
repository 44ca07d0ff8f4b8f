/*
 * Turns blocks of audio into two decaying peak levels and two timed clip flags. The audio thread
 * works on local copies of the levels and publishes them once per block through relaxed atomics,
 * so readers see end-of-block values, and the left and right values may come from different
 * blocks.
 */
#include "common/audio/DeviceLevelMeter.h"

#include <cmath>

namespace cmn
{
namespace
{
// One sample of a decaying peak: a louder sample becomes the level, otherwise the level decays
// and snaps to 0 once it is down to the silence floor.
inline float nextPeak (float level, float candidate) noexcept
{
    if (candidate > level)
        return candidate;
    // At 0.99992 per sample, a level of 1.0 takes about 86,000 samples to reach the floor of
    // 0.001, roughly two seconds at 44.1 kHz.
    return level > DeviceLevelMeter::silenceFloor ? level * DeviceLevelMeter::peakDecay : 0.0f;
}
} // namespace

DeviceLevelMeter::DeviceLevelMeter (Clock clockToUse) noexcept
    : clock (clockToUse != nullptr ? clockToUse : &wallClockMs)
{
    gainRamp.setRampLength (gainRampLength);
}

std::int64_t DeviceLevelMeter::wallClockMs() noexcept
{
    return juce::Time::currentTimeMillis();
}

void DeviceLevelMeter::update (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // While unwatched, the levels, clip flags and gain ramp stay frozen at their last values.
    if (getReferenceCount() <= 1)
        return;

    gainRamp.update();
    float left = leftLevel.load (std::memory_order_relaxed);
    float right = rightLevel.load (std::memory_order_relaxed);

    if (channels == nullptr || numChannels <= 0)
    {
        left = 0.0f;
        right = 0.0f;
    }
    else if (numSamples > 0)
    {
        const float* l = channels[0];
        const float* r = numChannels >= 2 ? channels[1] : nullptr;
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = gainRamp.getNext();
            left = nextPeak (left, std::abs (l[i] * g));
            if (r != nullptr)
                right = nextPeak (right, std::abs (r[i] * g));
        }
        if (r == nullptr)
            right = 0.0f;
    }

    leftLevel.store (left, std::memory_order_relaxed);
    rightLevel.store (right, std::memory_order_relaxed);

    const auto now = clock();
    updateClip (left, leftClip, leftClipTimeMs, now);
    updateClip (right, rightClip, rightClipTimeMs, now);
}

void DeviceLevelMeter::updateClip (float level, std::atomic<int>& flag, std::int64_t& timeMs, std::int64_t nowMs) noexcept
{
    // The level tested is the one left at the end of the block. A flag last set at 10000 ms is
    // still up at 12000 and clears at 12001.
    if (level > 1.0f)
    {
        flag.store (1, std::memory_order_relaxed);
        timeMs = nowMs;
    }
    else if (flag.load (std::memory_order_relaxed) != 0 && nowMs - timeMs > clipHoldMs)
    {
        flag.store (0, std::memory_order_relaxed);
        timeMs = 0;
    }
}
} // namespace cmn
