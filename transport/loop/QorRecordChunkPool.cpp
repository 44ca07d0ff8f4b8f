/*
 * Moves preallocated audio chunks through a lock-free ring: topUp and recycle put them in at tail,
 * acquire takes them out at head. A chunk in the ring belongs to the pool, and once acquired it
 * belongs to the caller until recycle. prepare has to come first, as it sets the shape that topUp
 * allocates and recycle checks.
 */
#include "transport/loop/QorRecordChunkPool.h"

namespace qor
{
namespace
{
// One slot stays empty so that head == tail can only mean an empty ring: 65 slots hold 64 chunks.
constexpr int chunkRingSize = QorRecordChunkPool::capacity + 1;
constexpr int topUpIntervalMs = 100;
} // namespace

QorRecordChunkPool::Chunk::Chunk (int channels, int frames)
    : numChannels (channels), numFrames (frames),
      data (new float[(size_t) channels * (size_t) frames]())
{
}

void QorRecordChunkPool::Chunk::clear() noexcept
{
    std::fill_n (data.get(), (size_t) numChannels * (size_t) numFrames, 0.0f);
}

QorRecordChunkPool::QorRecordChunkPool() = default;

QorRecordChunkPool::~QorRecordChunkPool()
{
    stopTimer();
    deleteAll();
}

void QorRecordChunkPool::prepare (int channels, int frames, int reserveChunks)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (channels != numChannels || frames != framesPerChunk)
        deleteAll();
    numChannels = juce::jmax (1, channels);
    framesPerChunk = juce::jmax (1, frames);
    reserve = juce::jlimit (2, capacity, reserveChunks);
    topUp();
    startTimer (topUpIntervalMs);
}

void QorRecordChunkPool::topUp()
{
    while (getNumFree() < reserve)
    {
        auto chunk = std::make_unique<Chunk> (numChannels, framesPerChunk);
        if (! push (chunk.get()))
            break;
        chunk.release();
    }
}

QorRecordChunkPool::Chunk* QorRecordChunkPool::acquire() noexcept
{
    const auto h = head.load (std::memory_order_relaxed);
    // Pairs with the release store in push: once the new tail is seen, the slot's pointer and the
    // chunk's zeros are visible too.
    if (h == tail.load (std::memory_order_acquire))
        return nullptr;
    auto* chunk = ring[(size_t) h];
    head.store ((h + 1) % chunkRingSize, std::memory_order_release);
    return chunk;
}

void QorRecordChunkPool::recycle (Chunk* chunk)
{
    if (chunk == nullptr)
        return;
    if (chunk->numChannels == numChannels && chunk->numFrames == framesPerChunk && getNumFree() < capacity)
    {
        // Cleared before push, since the audio thread may take the chunk as soon as tail moves.
        chunk->clear();
        if (push (chunk))
            return;
    }
    delete chunk;
}

int QorRecordChunkPool::getNumFree() const noexcept
{
    // Adding the ring size undoes a wrapped tail: tail 3 and head 60 give (-57 + 65) % 65 = 8.
    const auto used = tail.load (std::memory_order_acquire) - head.load (std::memory_order_acquire);
    return (used + chunkRingSize) % chunkRingSize;
}

bool QorRecordChunkPool::push (Chunk* chunk) noexcept
{
    const auto t = tail.load (std::memory_order_relaxed);
    const auto next = (t + 1) % chunkRingSize;
    if (next == head.load (std::memory_order_acquire))
        return false;
    ring[(size_t) t] = chunk;
    tail.store (next, std::memory_order_release);
    return true;
}

// Drains the ring in the consumer's role, so the audio thread must not call acquire meanwhile.
void QorRecordChunkPool::deleteAll()
{
    while (auto* chunk = acquire())
        delete chunk;
}
} // namespace qor
