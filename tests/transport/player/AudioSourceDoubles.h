#pragma once

#include "common/dsp/FlushToZero.h"
#include "tests/support/Timeouts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qor::test
{
/** A source whose sample at position i holds i + 1 in channel 0 and -(i + 1) in channel 1, so
    that every delivered sample names its position and silence stands apart. It counts what it
    is asked, notes two threads inside it at once and whether its reader runs with flush-to-zero. */
class RampSource : public juce::PositionableAudioSource
{
public:
    struct Read
    {
        juce::int64 start;
        int length;
    };

    explicit RampSource (juce::int64 length) : totalLength (length) { reads.reserve (1 << 16); }

    static float valueAt (juce::int64 position, int channel) noexcept
    {
        const auto v = (float) (position + 1);
        return channel == 1 ? -v : v;
    }

    void prepareToPlay (int, double) override { ++prepares; }
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        if (inside.fetch_add (1) != 0)
            overlapped = true;
        if (! cmn::FlushToZero::isEnabledForCurrentThread() && std::this_thread::get_id() != constructingThread)
            readWithoutFlushToZero = true;

        if (duringRead)
            duringRead();
        const auto start = position.load();
        {
            const std::scoped_lock sl (readsLock);
            reads.push_back ({ start, info.numSamples });
        }
        const int delivered = info.numSamples * deliverPercent / 100;
        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
        {
            auto* d = info.buffer->getWritePointer (ch, info.startSample);
            for (int i = 0; i < delivered; ++i)
            {
                const auto p = start + i;
                if (p >= totalLength)
                    readPastEnd = true;
                d[i] = p < totalLength ? valueAt (p, ch) : 0.0f;
            }
        }
        position = start + info.numSamples;
        inside.fetch_sub (1);
    }

    void setNextReadPosition (juce::int64 p) override { position = p; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return totalLength; }
    bool isLooping() const override { return looping; }
    void setLooping (bool shouldLoop) override { looping = shouldLoop; }

    std::vector<Read> takeReads()
    {
        const std::scoped_lock sl (readsLock);
        auto r = reads;
        reads.clear();
        return r;
    }

    const juce::int64 totalLength;
    std::atomic<int> prepares { 0 };
    std::atomic<bool> looping { false };
    std::atomic<bool> overlapped { false };
    std::atomic<bool> readPastEnd { false };
    std::atomic<bool> readWithoutFlushToZero { false };
    int deliverPercent = 100;          // set before reading starts
    std::function<void()> duringRead; // run inside every read; set before reading starts

private:
    std::atomic<juce::int64> position { 0 };
    std::atomic<int> inside { 0 };
    std::mutex readsLock;
    std::vector<Read> reads;
    const std::thread::id constructingThread = std::this_thread::get_id();
};

/** Polls a condition until it holds or the (scaled) time-out ends; true when it held. */
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (scaledTimeoutMs (timeoutMs));
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}

/** The factor randomised stress runs are lengthened by (QOR_STRESS_SCALE, 1 by default). */
inline int stressScale()
{
    const char* text = std::getenv ("QOR_STRESS_SCALE");
    return text != nullptr ? juce::jmax (1, std::atoi (text)) : 1;
}
} // namespace qor::test
