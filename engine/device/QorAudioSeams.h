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

/** Seam for the tuner's input: the feed and mute requests and a ring of mono input samples with
    one slot always free. The tuner's own work replaces it. */
class QorTunerFeedSeam
{
public:
    std::atomic<int> feed { 0 };
    std::atomic<int> mute { 0 };

    /** Sizes the ring and the mono work buffer. [while no block runs] */
    void prepare (int blockSize)
    {
        fifo.assign ((size_t) std::max (2, blockSize * 8), 0.0f);
        mono.setSize (1, std::max (1, blockSize));
        writeIndex.store (0);
        readIndex.store (0);
    }

    /** Appends what fits; the rest is dropped. [audio] */
    void push (const float* samples, int count) noexcept
    {
        const int size = (int) fifo.size();
        if (size < 2)
            return;
        int w = writeIndex.load (std::memory_order_relaxed);
        const int r = readIndex.load (std::memory_order_acquire);
        const int free = (r - w - 1 + size) % size;
        for (int i = 0; i < std::min (count, free); ++i)
        {
            fifo[(size_t) w] = samples[i];
            w = (w + 1) % size;
        }
        writeIndex.store (w, std::memory_order_release);
    }

    int getNumReady() const noexcept
    {
        const int size = (int) fifo.size();
        return size == 0 ? 0 : (writeIndex.load() - readIndex.load() + size) % size;
    }

    juce::AudioBuffer<float> mono;

private:
    std::vector<float> fifo;
    std::atomic<int> writeIndex { 0 }, readIndex { 0 };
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
