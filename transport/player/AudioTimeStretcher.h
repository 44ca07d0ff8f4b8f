#pragma once

#include "common/core/AppTimeSliceThread.h"
#include "common/core/QorRecursivePiMutex.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace cmn
{
/**
    Plays the backing track faster or slower at unchanged pitch. On the data thread it reads the
    player's chain in 2048-sample blocks, runs it through the time-stretch engine (real-time,
    precise stretching, the R2 engine, mixed transients so that a steady tone keeps its pitch)
    and keeps one output ring per channel filled; the audio thread only copies from the rings.

    The rings are single-producer, single-consumer: the data thread writes, the audio thread
    reads, neither locks; all channels share one write and one read index, so a read always
    finds every channel equally full. Emptying them (reset) happens only while the player keeps
    the audio thread away from them.

    Locks: the engine lock guards the engine and the reading of the source; the data thread only
    tries it. Order: the data thread's pass lock, then the engine lock. The audio thread takes
    none.
*/
class AudioTimeStretcher : public AppTimeSliceClient
{
public:
    /** Made on the message thread; returns once the rings hold getStartupFill() samples. ratio
        is the playback rate (2 = twice as fast); a ratio at or below 0, or a channel count other
        than 1 or 2, makes a silent stretcher. */
    AudioTimeStretcher (juce::AudioSource* source, AppTimeSliceThread* thread, int blockSize, int numChannels,
                        double ratio, double sampleRate);
    ~AudioTimeStretcher() override;

    /** One pass of feeding the engine and filling the rings. [data] */
    int useTimeSlice() override;

    /** Empties the engine and the rings and refills them from the chain's new position. The
        caller holds the data thread's pass lock, and the audio thread reads no ring meanwhile.
        [message] */
    void reset();

    /** Copies up to numSamples from the rings into the buffer's first channels (from
        startSample) and returns how many it copied; the caller fills the rest. [audio] */
    int read (juce::AudioBuffer<float>& destination, int startSample, int numSamples) noexcept;

    /** Samples waiting in the rings. [any] */
    int getNumReady() const noexcept;
    /** Samples each ring holds at most: 64 device blocks. */
    int getCapacity() const noexcept { return capacity; }
    /** What construction and reset wait for: min(capacity / 2, truncated(rate) / 4). */
    int getStartupFill() const noexcept;
    /** The engine's time ratio (output length over input length), 0 without an engine. */
    double getEngineTimeRatio() const;
    /** The engine's latency in samples, 0 without an engine. */
    int getEngineLatency() const;
    /** Samples read from the source to discard the engine's latency at construction. */
    int getDiscardedAtStart() const noexcept { return discardedAtStart; }

private:
    int feedEngine (int wanted); // engine lock held
    void drainEngine (int numSamples);
    int freeRoom() const noexcept;

    std::unique_ptr<RubberBand::RubberBandStretcher> engine;
    qor::QorRecursivePiMutex engineLock;
    std::vector<std::vector<float>> outputScratch;
    std::vector<float*> scratchPointers;
    std::vector<const float*> inputPointers;
    double ratio;
    std::vector<std::vector<float>> fifos; // capacity + 1 samples each
    std::atomic<int> writeIndex { 0 };     // [data] written
    std::atomic<int> readIndex { 0 };      // [audio] written
    juce::AudioSource* source;
    AppTimeSliceThread* thread;
    int capacity;
    int numChannels;
    juce::AudioBuffer<float> inputBlock;
    double sampleRate;
    int blockSize;
    std::atomic<bool> active { false };
    int discardedAtStart = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTimeStretcher)
};
} // namespace cmn
