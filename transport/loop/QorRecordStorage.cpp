/*
 * Maps a continuous range of frames onto a table of chunk pointers, where slot i covers the frames
 * from i * framesPerChunk on. write, applyRamp and read all cut their block at chunk borders with
 * forEachChunkSpan, but only write fills empty slots, through chunkFor. A null slot stands for
 * silence. The length in numFrames is kept apart from the table, so it can cover slots that hold
 * no chunk.
 */
#include "transport/loop/QorRecordStorage.h"

#include <algorithm>

namespace qor
{
QorRecordStorage::~QorRecordStorage()
{
    release();
}

void QorRecordStorage::prepare (std::shared_ptr<QorRecordChunkPool> newPool, std::int64_t maxFrames)
{
    // Runs before pool is replaced, because the chunks held have to go back to the pool they came
    // from.
    release();
    pool = std::move (newPool);
    if (pool == nullptr)
        return;
    numChannels = pool->getNumChannels();
    framesPerChunk = juce::jmax (1, pool->getFramesPerChunk());
    // Rounds up: 100000 frames in chunks of 48000 give 147999 / 48000 = 3 slots.
    const auto chunks = (juce::jmax<std::int64_t> (0, maxFrames) + framesPerChunk - 1) / framesPerChunk;
    table.assign ((size_t) chunks, nullptr);
}

void QorRecordStorage::release()
{
    for (auto*& chunk : table)
    {
        if (chunk != nullptr && pool != nullptr)
            pool->recycle (chunk);
        chunk = nullptr;
    }
    table.clear();
    numFrames = 0;
    missingFrames.store (0, std::memory_order_relaxed);
}

// Moves numFrames only and takes no chunk. It steps on from the current length, so with chunks of
// 48000 a length set to 50000 grows to 98000, not to a chunk border.
void QorRecordStorage::ensureLength (std::int64_t frames) noexcept
{
    const auto limit = getMaxFrames();
    while (numFrames < frames && numFrames < limit)
        numFrames = juce::jmin (limit, numFrames + framesPerChunk);
}

namespace
{
/** Cuts n frames from position into the runs that lie in one chunk each:
    visit (chunk index, offset in the chunk, offset in the block, count). */
template <typename Visit>
void forEachChunkSpan (int framesPerChunk, std::int64_t position, int n, Visit&& visit) noexcept
{
    // With chunks of 48000, 256 frames at position 47900 become two visits: (0, 47900, 0, 100) and
    // (1, 0, 100, 156).
    int done = 0;
    while (done < n)
    {
        const auto at = position + done;
        const auto offset = (int) (at % framesPerChunk);
        const auto count = juce::jmin (n - done, framesPerChunk - offset);
        visit ((size_t) (at / framesPerChunk), offset, done, count);
        done += count;
    }
}
} // namespace

QorRecordChunkPool::Chunk* QorRecordStorage::chunkFor (std::int64_t index) noexcept
{
    if (index < 0 || index >= (std::int64_t) table.size())
        return nullptr;
    // A reference, so that an acquired chunk stays in the table. If the pool is dry the slot stays
    // null, and the next write that reaches it tries again.
    auto*& chunk = table[(size_t) index];
    if (chunk == nullptr && pool != nullptr)
        chunk = pool->acquire();
    return chunk;
}

void QorRecordStorage::write (const float* const* source, int numSourceChannels, std::int64_t position, int n) noexcept
{
    if (n <= 0 || position < 0)
        return;
    ensureLength (position + n);
    forEachChunkSpan (framesPerChunk, position, n, [&] (size_t index, int offset, int from, int count)
                 {
                     auto* chunk = chunkFor ((std::int64_t) index);
                     if (chunk == nullptr)
                     {
                         // The length has already grown over this span, so it reads as zeros until
                         // a later write gets a chunk for it.
                         missingFrames.fetch_add (count, std::memory_order_relaxed);
                         return;
                     }
                     for (int c = 0; c < numChannels; ++c)
                     {
                         auto* d = chunk->channel (c) + offset;
                         const float* s = (c < numSourceChannels && source != nullptr) ? source[c] : nullptr;
                         if (s != nullptr)
                             std::copy_n (s + from, count, d);
                         else
                             std::fill_n (d, count, 0.0f);
                     }
                 });
}

void QorRecordStorage::applyRamp (std::int64_t position, int n, cmn::LinearRamp& ramp) noexcept
{
    if (n <= 0 || position < 0)
        return;
    forEachChunkSpan (framesPerChunk, position, n, [&] (size_t index, int offset, int, int count)
                 {
                     auto* chunk = index < table.size() ? table[index] : nullptr;
                     for (int i = 0; i < count; ++i)
                     {
                         // Advances for a missing chunk too, so that the frames after the gap
                         // still get the gain of their own position.
                         const auto gain = ramp.getNext();
                         if (chunk != nullptr)
                             for (int c = 0; c < numChannels; ++c)
                                 chunk->channel (c)[offset + i] *= gain;
                     }
                 });
}

void QorRecordStorage::read (float* const* dest, int numDestChannels, std::int64_t position, int n) const noexcept
{
    if (n <= 0)
        return;
    const auto channels = juce::jmin (numChannels, numDestChannels);
    // Frames of the block that lie inside the length: 48000 frames long, read from 47900 with n =
    // 256, gives 100, and the other 156 are zeroed below. A negative position counts as nothing
    // stored, so the whole block is zeroed.
    const auto stored = position < 0 ? 0 : (int) juce::jlimit<std::int64_t> (0, n, numFrames - position);
    for (int c = 0; c < channels; ++c)
        if (dest[c] != nullptr && stored < n)
            std::fill_n (dest[c] + stored, n - stored, 0.0f);
    if (stored <= 0)
        return;

    forEachChunkSpan (framesPerChunk, position, stored, [&] (size_t index, int offset, int from, int count)
                 {
                     const auto* chunk = index < table.size() ? table[index] : nullptr;
                     for (int c = 0; c < channels; ++c)
                     {
                         if (dest[c] == nullptr)
                             continue;
                         if (chunk != nullptr)
                             std::copy_n (chunk->channel (c) + offset, count, dest[c] + from);
                         else
                             std::fill_n (dest[c] + from, count, 0.0f);
                     }
                 });
}

void QorRecordStorage::setLength (std::int64_t frames)
{
    frames = juce::jmax<std::int64_t> (0, frames);
    const auto chunksNeeded = (size_t) ((frames + framesPerChunk - 1) / framesPerChunk);
    // Growing the table may allocate, which is why this does not belong on the audio thread.
    if (chunksNeeded > table.size())
        table.resize (chunksNeeded, nullptr);

    for (auto i = chunksNeeded; i < table.size(); ++i)
    {
        if (table[i] != nullptr && pool != nullptr)
            pool->recycle (table[i]);
        table[i] = nullptr;
    }

    // For 100000 frames in chunks of 48000 this is 4000: the third chunk is cleared from there, so
    // that old audio does not reappear if the length grows again. Zero means the last chunk is
    // full and needs no clearing.
    const auto tailStart = (int) (frames % framesPerChunk);
    if (tailStart != 0 && chunksNeeded > 0)
        if (auto* last = table[chunksNeeded - 1])
            for (int c = 0; c < numChannels; ++c)
                std::fill (last->channel (c) + tailStart, last->channel (c) + framesPerChunk, 0.0f);

    numFrames = frames;
}
} // namespace qor
