#pragma once

#include "common/core/Ramp.h"
#include "transport/loop/QorRecordChunkPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qor
{
/**
    Recorded audio kept in the one-second chunks of a QorRecordChunkPool: what a recording layer
    holds until its file takes over. It behaves as a buffer of getNumFrames() frames that grows in
    whole chunks; a chunk is taken from the pool only when a write first reaches it, so a region
    never written reads as silence.

    The chunk table is sized in prepare for the longest recording the owner allows, so writing
    and growing on the audio thread allocate nothing. Frames that cannot be stored (the pool ran
    dry, or the table is full) are counted, never lost without trace.

    Threads: prepare, setLength and release are [message] and run while the audio thread does not
    use the storage; write, applyRamp, ensureLength and read are [audio] (or any one thread that
    owns the storage at the time, such as the file writer once the recording has ended).
*/
class QorRecordStorage
{
public:
    QorRecordStorage() = default;
    ~QorRecordStorage();

    /** Empties the storage and makes room for maxFrames (rounded up to whole chunks) of the
        pool's chunks. [message] */
    void prepare (std::shared_ptr<QorRecordChunkPool> pool, std::int64_t maxFrames);
    /** Gives every chunk back to the pool and forgets it: the storage is empty, 0 frames long.
        [message] */
    void release();

    bool isPrepared() const noexcept { return pool != nullptr; }
    int getNumChannels() const noexcept { return numChannels; }
    int getFramesPerChunk() const noexcept { return framesPerChunk; }
    std::int64_t getNumFrames() const noexcept { return numFrames; }
    /** The longest length the table allows. */
    std::int64_t getMaxFrames() const noexcept { return (std::int64_t) table.size() * framesPerChunk; }

    /** Frames that could not be stored since prepare. [any] */
    std::int64_t getMissingFrames() const noexcept { return missingFrames.load (std::memory_order_relaxed); }

    /** Grows the length by whole chunks of frames until it reaches frames (at most the table's
        room). [audio] */
    void ensureLength (std::int64_t frames) noexcept;

    /** Copies n frames to position (zeros for a null or missing source channel), growing the
        length as ensureLength does. [audio] */
    void write (const float* const* source, int numSourceChannels, std::int64_t position, int n) noexcept;

    /** Multiplies n frames at position by the ramp's next n values, one value per frame for
        every channel. [audio] */
    void applyRamp (std::int64_t position, int n, cmn::LinearRamp& ramp) noexcept;

    /** Copies n frames from position into the first channels of dest (at most the storage's);
        frames beyond the length or never written read as zeros. [audio] */
    void read (float* const* dest, int numDestChannels, std::int64_t position, int n) const noexcept;

    /** Sets the length exactly: chunks beyond it go back to the pool, the frames past it in the
        last chunk are cleared, and a longer length reads as silence. [message] */
    void setLength (std::int64_t frames);

private:
    QorRecordChunkPool::Chunk* chunkFor (std::int64_t index) noexcept;

    std::shared_ptr<QorRecordChunkPool> pool; // kept alive while chunks of it are held
    int numChannels = 0, framesPerChunk = 1;
    std::int64_t numFrames = 0;
    std::vector<QorRecordChunkPool::Chunk*> table;
    std::atomic<std::int64_t> missingFrames { 0 };

    JUCE_DECLARE_NON_COPYABLE (QorRecordStorage)
};
} // namespace qor
