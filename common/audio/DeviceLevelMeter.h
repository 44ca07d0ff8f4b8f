#pragma once

#include "common/core/Ramp.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace cmn
{
/**
    Peak meter of one side of the audio device (the raw input, or the summed output that the
    master level is shown on), fed once per device cycle by the device callback chain.

    Reference counted: the chain holds one reference, and the meter measures only while someone
    else (a level watcher) holds another, so an unwatched meter costs nothing.

    The levels are decaying peaks of channels 0 and 1 multiplied by the gain, a linear ramp of
    2205 samples whose target another thread may set at any time; the audio thread takes the
    target over at the start of the next update. A clip flag is set when a level exceeds 1.0 and
    clears at the first update that finds more than 2000 ms since it was last set.
*/
class DeviceLevelMeter : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DeviceLevelMeter>;
    /** Wall-clock milliseconds since 1970; replaceable for tests. */
    using Clock = std::int64_t (*)() noexcept;

    static constexpr int gainRampLength = 2205;
    static constexpr float peakDecay = 0.99992f;
    static constexpr float silenceFloor = 0.001f;
    static constexpr std::int64_t clipHoldMs = 2000;

    explicit DeviceLevelMeter (Clock clock = &wallClockMs) noexcept;

    /** [audio] Measures one block. Does nothing while nobody but the owner holds the meter. */
    void update (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** [any] The gain that later updates ramp to (linear). */
    void setGainTarget (float value) noexcept { gainRamp.setTarget (value); }
    /** [any] The most recently requested gain target. */
    float getGainTarget() const noexcept { return gainRamp.getRequestedTarget(); }

    /** [any] Levels after the gain, and clip flags (0 or 1), of channel 0 (left) and 1 (right). */
    float getLeftLevel() const noexcept { return leftLevel.load (std::memory_order_relaxed); }
    float getRightLevel() const noexcept { return rightLevel.load (std::memory_order_relaxed); }
    int getLeftClip() const noexcept { return leftClip.load (std::memory_order_relaxed); }
    int getRightClip() const noexcept { return rightClip.load (std::memory_order_relaxed); }

    /** True while someone besides the owner holds the meter. [any] */
    bool isWatched() const noexcept { return getReferenceCount() >= 2; }

    static std::int64_t wallClockMs() noexcept;

private:
    static void updateClip (float level, std::atomic<int>& flag, std::int64_t& timeMs, std::int64_t nowMs) noexcept;

    Clock clock;
    AtomicTargetRamp gainRamp { 1.0f };
    std::atomic<float> leftLevel { 0.0f }, rightLevel { 0.0f }; // [any] written by the audio thread
    std::atomic<int> leftClip { 0 }, rightClip { 0 };           // [any] written by the audio thread
    std::int64_t leftClipTimeMs = 0, rightClipTimeMs = 0;       // [audio]

    JUCE_DECLARE_NON_COPYABLE (DeviceLevelMeter)
};
} // namespace cmn
