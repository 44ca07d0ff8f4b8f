#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace qor
{
/** Seam for a level meter: the peak of what was pushed per channel since the last read. The
    meters' own work replaces it. [audio] pushes, [any] reads. */
class QorLevelWatcherSeam
{
public:
    explicit QorLevelWatcherSeam (int channels) : levels ((size_t) std::clamp (channels, 1, 2)) {}

    void pushChannelSamples (const float* samples, int count, int channel) noexcept
    {
        if (channel < 0 || channel >= (int) levels.size())
            return;
        float peak = levels[(size_t) channel].load (std::memory_order_relaxed);
        for (int i = 0; i < count; ++i)
            peak = std::max (peak, std::abs (samples[i]));
        levels[(size_t) channel].store (peak, std::memory_order_relaxed);
    }

    void clearChannel (int channel) noexcept
    {
        if (channel >= 0 && channel < (int) levels.size())
            levels[(size_t) channel].store (0.0f, std::memory_order_relaxed);
    }

    float getLevel (int channel) const noexcept
    {
        return channel >= 0 && channel < (int) levels.size() ? levels[(size_t) channel].load() : 0.0f;
    }

    void resetLevels() noexcept
    {
        for (auto& l : levels)
            l.store (0.0f);
    }

private:
    std::vector<std::atomic<float>> levels;
};

/** Seam for what the ideas recorder and the looper take from the audio path. [audio] */
class QorRecorderFeed
{
public:
    static constexpr unsigned dryInputSource = 0x10000;
    static constexpr unsigned processedOutputSource = 0x80000;

    virtual ~QorRecorderFeed() = default;
    virtual bool isRecording() const noexcept = 0;
    virtual void addSourceData (const juce::AudioBuffer<float>& block, unsigned sourceFlags) noexcept = 0;
};
} // namespace qor
