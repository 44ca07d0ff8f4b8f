#pragma once

#include "common/core/AppTimeSliceThread.h"
#include "common/core/QorRecursivePiMutex.h"
#include "transport/player/AudioDataConsumer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace cmn
{
/**
    Read-ahead stage of the backing track: keeps decoded audio ahead of the play position in a
    ring, filled in chunks by a background time-slice thread (the player's data thread), so that
    the consumer only copies.

    Source sample s lives at ring index s mod ring size; the valid range [bufferValidStart,
    bufferValidEnd) names the source samples the ring holds and never spans more than ring size
    - 4 samples. A background chunk reads at most 2048 samples outside the valid range without
    the lock and publishes the grown range afterwards, so the consumer, which copies only inside
    the valid range under the lock, never touches samples being written.

    Consumers (setConsumer):
    - the audio thread only tries the lock: when it is busy, or when nothing of the block is in
      the ring, the block is silent, the play position still advances, the miss is counted and a
      refill is requested; the data thread then comes back every millisecond. The audio thread
      never reads the source and never wakes the thread (both take locks).
    - any other consumer fills a total miss itself, synchronously, on its own thread.

    The source is read only on the data thread, or on a thread that holds the data thread's pass
    lock (a seek): never by two threads at once. Should two chunk reads still meet, the second is
    skipped (its part stays silent) rather than read the source beside the first.
*/
class AudioDataBuffering : public juce::PositionableAudioSource,
                           public AppTimeSliceClient
{
public:
    /** Reads source ahead on thread; the read-ahead is at least 1024 samples. The source is not
        deleted unless ownsSource is true. */
    AudioDataBuffering (juce::PositionableAudioSource* source, AppTimeSliceThread* thread, int readAheadSamples,
                        int numberOfChannels, bool ownsSource = false);
    ~AudioDataBuffering() override;

    /** Sizes the ring, registers with the thread and returns once the ring holds
        getPrefillTarget() samples. Nothing happens when rate, size and state are unchanged.
        [message] */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;                                      // [message]
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override; // [consumer]
    void setNextReadPosition (juce::int64 newPosition) override;           // [message]
    juce::int64 getNextReadPosition() const override;                      // [any]
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool shouldLoop) override;

    /** One background chunk; returns the milliseconds until the next. [data] */
    int useTimeSlice() override;

    /** Reads one chunk towards the play position; false when nothing was read (up to date, or
        the lock is busy). [data, or a thread holding the data thread's pass lock] */
    bool readNextBufferChunk();

    /** A seek's refill: empties the valid range and reads chunks on this thread until the ring
        holds getPrefillTarget() samples from the play position. The caller holds the data
        thread's pass lock. [message] */
    void refillFromPlayPosition();

    /** Which thread reads this stage; the audio thread by default. [message] */
    void setConsumer (AudioDataConsumer newConsumer) noexcept;

    /** The read-ahead asked for at construction, at least 1024. */
    int getNumberOfSamplesToBuffer() const noexcept { return numberOfSamplesToBuffer; }
    /** Samples per channel of the ring; 0 while unprepared. */
    int getRingSize() const noexcept { return ring.getNumSamples(); }
    /** min(ring size / 2, truncated(sample rate) / 4): what prepareToPlay and a seek wait for. */
    int getPrefillTarget() const noexcept;
    /** The source positions whose samples the ring holds (end exclusive). [any, locks] */
    juce::Range<juce::int64> getValidRange() const;
    /** Blocks of which nothing was in the ring when the consumer asked. [any] */
    juce::int64 getNumMisses() const noexcept { return misses.load (std::memory_order_relaxed); }

    /** The stage's lock, for tests that hold it from another thread. */
    qor::QorRecursivePiMutex& getLockForTesting() noexcept { return lock; }

private:
    void deliverBlock (const juce::AudioSourceChannelInfo&, bool fillOnMiss); // lock held
    void readBufferSection (juce::int64 start, int length, int ringOffset);
    juce::int64 validLength() const;

    juce::PositionableAudioSource* source;
    bool ownsSource;
    AppTimeSliceThread* thread;
    int numberOfSamplesToBuffer;
    int numberOfChannels;
    juce::AudioBuffer<float> ring;
    mutable qor::QorRecursivePiMutex lock;
    juce::int64 bufferValidStart = 0, bufferValidEnd = 0;    // lock held
    std::atomic<juce::int64> nextPlayPos { 0 };               // written with the lock held
    std::atomic<juce::int64> pendingAdvance { 0 };            // [audio] blocks played while the lock was busy
    double sampleRate = 0;
    bool wasSourceLooping = false;
    bool prepared = false;
    bool chunkBeingRead = false; // lock held; a second chunk read meanwhile is skipped
    std::atomic<AudioDataConsumer> consumer { AudioDataConsumer::AudioThread };
    std::atomic<bool> refillRequested { false };
    std::atomic<juce::int64> misses { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDataBuffering)
};
} // namespace cmn
