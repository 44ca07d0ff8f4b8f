/*
 * Records into a store built of fixed-size chunks from a shared pool, reads the frames back, and
 * tests the pool on its own. A write takes the chunks it touches, and a read gives silence where
 * no chunk lies. Frames that find the pool empty or lie beyond the store's room are counted as
 * missing. New chunks come from prepare and topUp, so a test that wants a dry pool simply leaves
 * out the top-up between writes.
 */
#include "transport/loop/QorRecordStorage.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int storageTestChunk = 1000; // frames per chunk: "one second" at 1 kHz

std::shared_ptr<qor::QorRecordChunkPool> makeStoragePool (int reserve = 2)
{
    auto pool = std::make_shared<qor::QorRecordChunkPool>();
    // Two channels, and as many free chunks at the start as the reserve says; topUp later refills
    // the pool to that number.
    pool->prepare (2, storageTestChunk, reserve);
    return pool;
}

/** Frame i of channel c holds c * 100000 + i + 1, so any misplaced or lost frame shows. */
float storageValue (int channel, std::int64_t frame) { return (float) (channel * 100000 + frame + 1); }

// The values follow the absolute frame number, not the place in the block, so a recording can be
// checked the same way however it was cut into blocks. None of them is 0, which leaves 0 to mean
// silence.
void writeCounting (qor::QorRecordStorage& storage, std::int64_t from, int n)
{
    std::vector<float> left ((size_t) n), right ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        left[(size_t) i] = storageValue (0, from + i);
        right[(size_t) i] = storageValue (1, from + i);
    }
    const float* channels[] { left.data(), right.data() };
    storage.write (channels, 2, from, n);
}
} // namespace

TEST (QorRecordStorage, GrowsInWholeChunksAndKeepsItsContentInPlace)
{
    auto pool = makeStoragePool (4);
    qor::QorRecordStorage storage;
    storage.prepare (pool, 10 * storageTestChunk);

    // 2.5 "seconds" in uneven blocks, topping the pool up between blocks as the timer would.
    std::int64_t written = 0;
    // The running totals are 1, 1000, 1001, 1501, 2201 and 2500. The second block ends exactly on
    // a chunk edge, the third starts a new chunk with a single frame, and the block of 700 crosses
    // an edge.
    for (const int n : { 1, 999, 1, 500, 700, 299 })
    {
        writeCounting (storage, written, n);
        written += n;
        // The length is the smallest number of whole chunks that holds what was written: 1000
        // frames need one chunk, 1001 need two.
        EXPECT_EQ (storage.getNumFrames() % storageTestChunk, 0);
        EXPECT_GE (storage.getNumFrames(), written);
        EXPECT_LT (storage.getNumFrames() - written, storageTestChunk);
        pool->topUp();
    }
    ASSERT_EQ (written, 2500);
    EXPECT_EQ (storage.getNumFrames(), 3000);

    std::vector<float> left (3000), right (3000);
    float* dest[] { left.data(), right.data() };
    storage.read (dest, 2, 0, 3000);
    for (int i = 0; i < 3000; ++i)
    {
        const bool recorded = i < written;
        ASSERT_EQ (left[(size_t) i], recorded ? storageValue (0, i) : 0.0f) << i;
        ASSERT_EQ (right[(size_t) i], recorded ? storageValue (1, i) : 0.0f) << i;
    }
    EXPECT_EQ (storage.getMissingFrames(), 0);
}

TEST (QorRecordStorage, UnwrittenRegionsAndFramesPastTheEndReadAsSilence)
{
    // The pool's two chunks would not be enough if the write also filled the two empty places
    // before it.
    auto pool = makeStoragePool();
    qor::QorRecordStorage storage;
    storage.prepare (pool, 10 * storageTestChunk);
    writeCounting (storage, 2500, 10); // only the third chunk is taken

    // The -1 shows that read writes the zeros itself, both where no chunk lies and past frame
    // 3000.
    std::vector<float> left (4000, -1.0f), right (4000, -1.0f);
    float* dest[] { left.data(), right.data() };
    storage.read (dest, 2, 0, 4000);
    EXPECT_EQ (storage.getNumFrames(), 3000);
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ (left[(size_t) i], (i >= 2500 && i < 2510) ? storageValue (0, i) : 0.0f) << i;
}

TEST (QorRecordStorage, SetLengthCutsExactlyAndClearsWhatLiesBeyond)
{
    auto pool = makeStoragePool (4);
    qor::QorRecordStorage storage;
    storage.prepare (pool, 10 * storageTestChunk);
    writeCounting (storage, 0, 2500);
    // The cut falls inside the second chunk, which stays in use, so its frames 1200 to 1999 have
    // to be cleared. Otherwise they would be heard again after the next growth.
    storage.setLength (1200);
    EXPECT_EQ (storage.getNumFrames(), 1200);

    // Growing again shows silence where the cut content was, never the old frames.
    storage.setLength (2500);
    std::vector<float> left (2500), right (2500);
    float* dest[] { left.data(), right.data() };
    storage.read (dest, 2, 0, 2500);
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ (left[(size_t) i], i < 1200 ? storageValue (0, i) : 0.0f) << i;
}

TEST (QorRecordStorage, ADryPoolCountsTheFramesItCouldNotKeep)
{
    auto pool = makeStoragePool (2);
    qor::QorRecordStorage storage;
    storage.prepare (pool, 10 * storageTestChunk);

    // No top-up: two chunks are all there is.
    writeCounting (storage, 0, 2000);
    EXPECT_EQ (storage.getMissingFrames(), 0);
    // The third and fourth chunks cannot be had, so all 1500 frames are missing.
    writeCounting (storage, 2000, 1500);
    EXPECT_EQ (storage.getMissingFrames(), 1500);

    // Nor does a recording past the table's room go unnoticed.
    qor::QorRecordStorage small;
    // This pool has chunks to spare, but the store has room for one only: of 1300 frames, 1000 are
    // kept and 300 counted.
    small.prepare (makeStoragePool (4), storageTestChunk);
    writeCounting (small, 0, 1300);
    EXPECT_EQ (small.getNumFrames(), storageTestChunk);
    EXPECT_EQ (small.getMissingFrames(), 300);
}

TEST (QorRecordStorage, WritingAndReadingAllocateAndLockNothing)
{
    auto pool = makeStoragePool (3);
    qor::QorRecordStorage storage;
    storage.prepare (pool, 10 * storageTestChunk);
    std::vector<float> source (512, 0.25f), back (512);
    const float* in[] { source.data(), source.data() };
    float* out[] { back.data(), back.data() };
    cmn::LinearRamp ramp { 0.0f };
    ramp.setTarget (1.0f, 300);

    long long allocations = 0, locks = 0;
    // Five blocks reach frame 2560, which takes all three chunks of the pool. The second and
    // fourth block each cross a chunk edge, so taking a new chunk is measured too.
    for (std::int64_t at = 0; at < 2500; at += 512)
    {
        qor::test::AllocationCounter counter;
        qor::test::LockCounter lockCounter;
        storage.write (in, 2, at, 512);
        storage.applyRamp (at, 512, ramp);
        storage.read (out, 2, at, 512);
        allocations += counter.count();
        locks += lockCounter.count();
    }
    EXPECT_EQ (allocations, 0);
    if (qor::test::lockCountingAvailable())
    {
        EXPECT_EQ (locks, 0);
    }
    // A write that dropped its frames would also allocate nothing, so this confirms that they were
    // kept.
    EXPECT_EQ (storage.getMissingFrames(), 0);
}

TEST (QorRecordChunkPool, TopsItselfUpOnTheMessageThreadAndRecyclesClearedChunks)
{
    qor::QorRecordChunkPool pool;
    pool.prepare (2, 8, 3);
    EXPECT_EQ (pool.getNumFree(), 3);
    auto* chunk = pool.acquire();
    ASSERT_NE (chunk, nullptr);
    // Leaves a mark in the chunk before it goes back, so that a chunk handed out uncleared would
    // show.
    std::fill_n (chunk->channel (1), 8, 0.5f);
    EXPECT_EQ (pool.getNumFree(), 2);
    pool.recycle (chunk);
    EXPECT_EQ (pool.getNumFree(), 3);

    // Whatever comes out next is cleared.
    for (int i = 0; i < 3; ++i)
    {
        // Drawing all three chunks is sure to include the marked one, in whatever order the pool
        // gives them out.
        auto* next = pool.acquire();
        ASSERT_NE (next, nullptr);
        for (int f = 0; f < 8; ++f)
            ASSERT_EQ (next->channel (1)[f], 0.0f);
        // An acquired chunk belongs to the caller. Deleting it instead of recycling it leaves the
        // pool empty for the next check.
        delete next;
    }
    // An empty pool answers with null and does not allocate a chunk on the spot; only topUp brings
    // it back to its reserve of 3.
    EXPECT_EQ (pool.acquire(), nullptr);
    pool.topUp();
    EXPECT_EQ (pool.getNumFree(), 3);
}
