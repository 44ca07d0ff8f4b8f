#pragma once

#include "common/core/SharedTimer.h"

#include <array>
#include <atomic>
#include <memory>

namespace qor
{
/**
    Cleared blocks of recorded audio, one second each, handed to the audio thread without an
    allocation. The message thread keeps a reserve of free chunks topped up (at once in prepare,
    then on a timer every 100 ms); the audio thread takes them one by one. Chunks come back on
    the message thread, cleared there and kept for the next recording while the reserve has room.

    Threads: prepare, topUp and recycle are [message] (the one producer); acquire is [audio] (the
    one consumer). The free list is a single-producer, single-consumer ring of chunk pointers.
*/
class QorRecordChunkPool : private cmn::SharedTimer
{
public:
    /** Sample frames of every channel, the channels one after the other. */
    struct Chunk
    {
        Chunk (int numChannels, int frames);
        float* channel (int index) noexcept { return data.get() + (size_t) index * (size_t) numFrames; }
        const float* channel (int index) const noexcept { return data.get() + (size_t) index * (size_t) numFrames; }
        void clear() noexcept;

        const int numChannels, numFrames;
        std::unique_ptr<float[]> data;
    };

    /** The most free chunks kept waiting; a reserve is at most this. */
    static constexpr int capacity = 64;

    QorRecordChunkPool();
    ~QorRecordChunkPool() override;

    /** Chunks of numChannels x framesPerChunk; a reserve of reserveChunks (at least two) is made
        at once and kept up while the pool lives. Chunks of an earlier shape are let go. Call
        while nothing acquires. [message] */
    void prepare (int numChannels, int framesPerChunk, int reserveChunks = 2);

    /** Allocates cleared chunks until the reserve is full. [message] */
    void topUp();

    /** A cleared chunk, or null when the reserve has run dry. [audio] */
    Chunk* acquire() noexcept;

    /** Takes a chunk back: kept, cleared, while the reserve has room, else deleted. [message] */
    void recycle (Chunk* chunk);

    int getNumChannels() const noexcept { return numChannels; }
    int getFramesPerChunk() const noexcept { return framesPerChunk; }
    /** Chunks waiting to be acquired. [any] */
    int getNumFree() const noexcept;

private:
    void timerCallback() override { topUp(); }
    bool push (Chunk* chunk) noexcept;
    void deleteAll();

    int numChannels = 0, framesPerChunk = 0, reserve = 2; // [message], fixed while acquiring
    std::array<Chunk*, capacity + 1> ring {};
    std::atomic<int> head { 0 }; // next slot the audio thread takes
    std::atomic<int> tail { 0 }; // next slot the message thread fills

    JUCE_DECLARE_NON_COPYABLE (QorRecordChunkPool)
};
} // namespace qor
