// The layer's loop file: the write task, the reader that takes over from memory, and the
// failures on the way.
#include "tests/transport/looper/LooperTestSupport.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/Timeouts.h"

#include <cmath>
#include <thread>

namespace
{
using qor::QorLooperLayer;
using qor::test::LayerOwnerDouble;
using qor::test::LooperFolder;

// The values stay between 0.1 and 0.5, so a zero in the output can only be a gap, and the phase
// differs by channel, so swapped channels show.
float fileTestValue (int channel, std::int64_t frame)
{
    return 0.3f + 0.2f * (float) std::sin (0.01 * (double) frame + channel);
}

// The query is a plain function pointer and cannot capture anything, so its answer lies in a
// global. It is atomic because the write task asks from a pool thread.
std::atomic<juce::int64> reportedFreeBytes { 0 };
juce::int64 reportFreeBytes (const juce::File&) { return reportedFreeBytes.load(); }

/** Replaces the free-space query for the test's life. */
struct ScopedFreeSpace
{
    // The answer is set before the query is installed, so a task cannot read the number of an
    // earlier test.
    explicit ScopedFreeSpace (juce::int64 bytes)
    {
        reportedFreeBytes = bytes;
        QorLooperLayer::WriteToFileTask::setFreeSpaceQuery (&reportFreeBytes);
    }
    ~ScopedFreeSpace() { QorLooperLayer::WriteToFileTask::setFreeSpaceQuery (nullptr); }
};

// Records layers from a known signal with no looper around them. The owner double and the services
// are members, so they outlive the layers that the tests hold as locals and that report to them.
struct LayerFileTest : public ::testing::Test
{
    LooperFolder data;
    LayerOwnerDouble owner;
    // Kept beside the layer so that the tests can top it up as the looper would.
    std::shared_ptr<qor::QorRecordChunkPool> pool;

    /** A layer recording from position 0 with a loop of loop frames (0: a first layer). */
    std::shared_ptr<QorLooperLayer> startLayer (double rate, int block, std::int64_t loop, const juce::String& target)
    {
        pool = data.makePool (rate, 4);
        return qor::test::startRecordingLayer (owner, pool, rate, block, 0, loop, target);
    }

    /** An overdub layer of one loop (loop frames at rate), recorded and finished. */
    std::shared_ptr<QorLooperLayer> recordLoop (double rate, int block, std::int64_t loop, const juce::String& target)
    {
        auto layer = startLayer (rate, block, loop, target);
        // Feeds one second at a time and tops up the pool after each. The pool holds chunks of one
        // second, four in reserve, so a loop longer than that would lose frames without the
        // top-ups.
        for (std::int64_t done = 0; done < loop; done += rate)
        {
            qor::test::appendSignal (*layer, fileTestValue, done, std::min<std::int64_t> ((std::int64_t) rate, loop - done), block);
            pool->topUp();
        }
        layer->finishRecording (0);
        return layer;
    }

    juce::String loopPath (const juce::String& name = "loop_1a2b.aiff") const
    {
        return data.folder.getChildFile ("LooperFiles").getChildFile (name).getFullPathName();
    }

    static bool waitForWrite (QorLooperLayer& layer)
    {
        // The wait has to dispatch messages, since the delay before the write runs on the message
        // thread; a plain sleep would hold up the very write it waits for.
        return qor::test::pumpMessagesUntil ([&] { return layer.getWriteTask() != nullptr && layer.getWriteTask()->hasRun(); });
    }
};
} // namespace

TEST_F (LayerFileTest, HalfASecondAfterTheRecordingTheTaskWritesSixteenBitStereoWavByTheLoopName)
{
    // 2 to the power of 40 bytes, far above the limit for the low-space warning, so the machine's
    // real disk cannot add an error.
    ScopedFreeSpace plenty (1ll << 40);
    const auto path = loopPath();
    // Taken before the recording ends (its end starts the half second), so a slow return from
    // the recording does not shorten the wait measured.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto layer = recordLoop (44100.0, 512, 44100, path);
    ASSERT_NE (layer->getWriteTask(), nullptr);
    EXPECT_EQ (layer->getWriteTask()->getJobName(), "Write loop data to file");
    // finishRecording() creates the task but does not queue it; that happens when the delay is
    // over.
    EXPECT_FALSE (layer->getWriteTask()->isQueued());

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return layer->getWriteTask()->isQueued(); }));
    // One millisecond less than the half second, to allow for rounding in the timer.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 499.0) << "the task waits half a second";
    ASSERT_TRUE (waitForWrite (*layer));
    EXPECT_TRUE (owner.errors.isEmpty()) << owner.errors.joinIntoString ("\n");

    const juce::File file (path);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (layer->getFile(), path);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    ASSERT_GT (bytes.getSize(), (size_t) 12);
    // A WAV file has RIFF in its first four bytes and WAVE from byte 8 on, so the content is WAV
    // although the name ends in .aiff.
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "RIFF");
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 8, 4), "WAVE");

    auto reader = qor::QorLoopingFileSource::openByContent (data.services->getAudioFormats(), file);
    ASSERT_NE (reader, nullptr) << "read back by its content";
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 44100);
    EXPECT_FALSE (reader->usesFloatingPointData);
}

// Plays three loops and compares each sample with the frames copied from memory, while the layer
// changes from memory to its file at a moment the test does not choose.
TEST_F (LayerFileTest, FilePlaybackEqualsMemoryPlaybackAcrossTheSwitchAndTheWrap)
{
    ScopedFreeSpace plenty (1ll << 40);
    constexpr double rate = 44100.0;
    constexpr int block = 441;
    constexpr std::int64_t loop = 30000;
    auto layer = recordLoop (rate, block, loop, loopPath());
    // Copied now, because the layer lets go of its memory once the file has taken over.
    const auto memory = qor::test::recordedFrames (*layer);
    ASSERT_TRUE (waitForWrite (*layer));
    ASSERT_TRUE (layer->hasReader());
    EXPECT_FALSE (layer->isPlayingFromFile());

    // Playback starts mid-loop, as after an overdub: memory plays until the reader is there.
    std::int64_t position = 10007;
    std::int64_t played = 0, beforeSwitch = 0;
    std::vector<float> left (block), right (block);
    while (played < 3 * loop)
    {
        // A block is cut at the loop's end. From 10007 there are 19993 frames left, 45 full blocks
        // and one of 148; a whole loop is 68 full blocks and one of 12. So the wrap is met with
        // short blocks too.
        const auto n = (int) std::min<std::int64_t> (block, loop - position);
        // The layer adds to what is in the buffers, so they are cleared before each block.
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        float* outputs[] { left.data(), right.data() };
        layer->addLoopToBuffer (outputs, 2, n, true, (double) position / rate);
        for (int i = 0; i < n; ++i)
        {
            const auto at = (size_t) (position + i);
            // One step of 16 bits, the most that the passage through the file may change a sample.
            ASSERT_NEAR (left[(size_t) i], memory[0][at], 1.0 / 32768.0) << "at " << at << " after " << played + i;
            ASSERT_NEAR (right[(size_t) i], memory[1][at], 1.0 / 32768.0) << "at " << at;
            if (std::abs (memory[0][at]) > 2.0 / 32768.0)
            {
                ASSERT_NE (left[(size_t) i], 0.0f) << "a silent sample at " << at;
            }
        }
        // The test plays faster than real time, so it waits for the background reader after each
        // block that still came from memory; otherwise playback could run through the loop before
        // the file is ready.
        if (! layer->isPlayingFromFile())
        {
            beforeSwitch += n;
            layer->getReader()->waitForReaderPass (qor::test::scaledTimeoutMs (1000));
        }
        position = (position + n) % loop;
        played += n;
    }
    EXPECT_TRUE (layer->isPlayingFromFile());
    EXPECT_LT (beforeSwitch, loop) << "the file took over within the first loop";

    // Then the memory goes, on the message thread.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return layer->getRecording().getNumFrames() == 0; }));
}

// The write fails in its pool thread, but the error reaches the owner through the message thread,
// which is why the test pumps messages until it arrives.
TEST_F (LayerFileTest, AFileThatCannotBeCreatedIsReportedAndTheLayerPlaysOnFromMemory)
{
    ScopedFreeSpace plenty (1ll << 40);
    // Where a plain file stands in place of the folder; and, for a user the permissions bind, a
    // folder without write permission.
    const auto blocker = data.folder.getChildFile ("NotAFolder");
    blocker.replaceWithText ("x");
    juce::StringArray paths { blocker.getChildFile ("loop_1.aiff").getFullPathName() };
    const auto readOnly = data.folder.getChildFile ("ReadOnly");
    readOnly.createDirectory();
    readOnly.setReadOnly (true);
    // A user such as root can write in spite of the permissions, so the second path is tried only
    // where they hold.
    if (! readOnly.hasWriteAccess())
        paths.add (readOnly.getChildFile ("loop_2.aiff").getFullPathName());

    for (const auto& path : paths)
    {
        owner.errors.clear();
        auto layer = recordLoop (8000.0, 256, 8000, path);
        const auto memory = qor::test::recordedFrames (*layer);
        ASSERT_TRUE (waitForWrite (*layer));
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! owner.errors.isEmpty(); }));
        EXPECT_EQ (owner.errors, juce::StringArray { "Unable to create the file '" + path + "'." });
        EXPECT_FALSE (juce::File (path).exists());
        EXPECT_TRUE (layer->getFile().isEmpty());
        EXPECT_FALSE (layer->hasReader());

        std::vector<float> left (256), right (256);
        float* outputs[] { left.data(), right.data() };
        // 1000 / 8000 = 0.125 s is frame 1000. The samples must match exactly, because memory
        // playback involves no 16-bit rounding.
        layer->addLoopToBuffer (outputs, 2, 256, false, 1000.0 / 8000.0);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (left[(size_t) i], memory[0][(size_t) (1000 + i)]);
    }
    // A failed write must not leave a partly written or temporary file behind.
    EXPECT_EQ (readOnly.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
}

// The free space reported after the write, and whether the layer must then warn its owner.
struct LowDiskCase
{
    juce::int64 freeBytes;
    bool warns;
};

class LayerLowDisk : public LayerFileTest, public ::testing::WithParamInterface<LowDiskCase>
{
};

TEST_P (LayerLowDisk, LittleFreeSpaceAfterTheWriteWarns)
{
    ScopedFreeSpace space (GetParam().freeBytes);
    auto layer = recordLoop (8000.0, 256, 8000, loopPath());
    ASSERT_TRUE (waitForWrite (*layer));
    // A case with a warning stops waiting as soon as it arrives; one without gives it 200 ms to
    // turn up by mistake.
    qor::test::pumpMessagesUntil ([&] { return ! owner.errors.isEmpty(); }, GetParam().warns ? 5000 : 200);
    const auto expected = GetParam().warns ? juce::StringArray { "Disk space is getting dangerously low!" } : juce::StringArray();
    EXPECT_EQ (owner.errors, expected);
    EXPECT_TRUE (layer->hasReader()) << "the file was written all the same";
}

// The limit is 60 * 1024 * 1024 = 62914560 bytes: one byte less warns, the limit itself does not,
// and neither does an answer of 0.
INSTANTIATE_TEST_SUITE_P (FreeBytes, LayerLowDisk,
                          ::testing::Values (LowDiskCase { 62914559, true }, LowDiskCase { 62914560, false },
                                             LowDiskCase { 0, false }));

// The layer must withdraw its queued task before it goes, because the task would otherwise run for
// a layer that no longer exists.
TEST_F (LayerFileTest, ALayerDestroyedWhileItsTaskIsQueuedTakesTheTaskOutOfThePool)
{
    ScopedFreeSpace plenty (1ll << 40);
    // Both pool threads are kept busy, so the task stays queued.
    juce::WaitableEvent release { true };
    std::atomic<int> busy { 0 };
    // This is the services' job pool and hides the fixture's chunk pool of the same name, which
    // recordLoop() still uses.
    auto* pool = data.services->getJobPool();
    for (int i = 0; i < pool->getNumThreads(); ++i)
        pool->addJob ([&]
                      {
                          ++busy;
                          release.wait (qor::test::scaledTimeoutMs (10000));
                      });
    // Waits until each thread is inside its blocking job; until then a free thread could pick up
    // the write task.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return busy.load() == pool->getNumThreads(); }));

    const auto path = loopPath();
    auto layer = recordLoop (8000.0, 256, 8000, path);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return layer->getWriteTask()->isQueued(); }));
    // One blocking job for each thread and the queued write.
    EXPECT_EQ (pool->getNumJobs(), pool->getNumThreads() + 1);
    layer.reset();
    EXPECT_EQ (pool->getNumJobs(), pool->getNumThreads()) << "the queued task left the pool";
    release.signal();
    // The blocking jobs refer to locals of this test, so they must be finished before it returns.
    pool->removeAllJobs (false, qor::test::scaledTimeoutMs (10000));
    EXPECT_FALSE (juce::File (path).exists());
}

// Unlike destroying the layer, finishing a pending write takes the task out of the queue and runs
// it on the calling thread, so that the recording is kept although the pool has no thread to
// spare.
TEST_F (LayerFileTest, AWriteQueuedBehindBusyThreadsIsWrittenWhenRunNow)
{
    ScopedFreeSpace plenty (1ll << 40);
    juce::WaitableEvent release { true };
    std::atomic<int> busy { 0 };
    auto* pool = data.services->getJobPool();
    for (int i = 0; i < pool->getNumThreads(); ++i)
        pool->addJob ([&]
                      {
                          ++busy;
                          release.wait (qor::test::scaledTimeoutMs (10000));
                      });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return busy.load() == pool->getNumThreads(); }));

    const auto path = loopPath();
    auto layer = recordLoop (8000.0, 256, 8000, path);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return layer->getWriteTask()->isQueued(); }));
    // As the looper does for every pending file when it goes.
    layer->finishPendingWrite();
    // The pool threads are still blocked at this point, so the file checked below cannot have been
    // written by them.
    EXPECT_EQ (pool->getNumJobs(), pool->getNumThreads()) << "the queued task left the pool";
    EXPECT_TRUE (layer->getWriteTask()->hasRun());
    EXPECT_TRUE (juce::File (path).existsAsFile()) << "taken out of the queue, the write still ends with its file";
    EXPECT_EQ (layer->getFile(), path);
    EXPECT_TRUE (layer->hasReader());
    EXPECT_TRUE (owner.errors.isEmpty()) << owner.errors.joinIntoString (" | ");
    release.signal();
    pool->removeAllJobs (false, qor::test::scaledTimeoutMs (10000));
}

TEST_F (LayerFileTest, ARestoredLayerPlaysItsFileAndAnUnplayableOneHasNone)
{
    ScopedFreeSpace plenty (1ll << 40);
    auto written = recordLoop (8000.0, 256, 8000, loopPath());
    ASSERT_TRUE (waitForWrite (*written));
    // Read before the layer has played anything: the write alone does not release the memory, only
    // the change to playing from the file does.
    const auto memory = qor::test::recordedFrames (*written);

    // Made from a path alone, as for a layer out of the configuration. The constructor opens the
    // file, so the reader is there before prepareToPlay().
    QorLooperLayer restored (owner, loopPath());
    ASSERT_TRUE (restored.hasReader());
    EXPECT_EQ (restored.getFile(), loopPath());
    restored.prepareToPlay (256, 8000.0);
    std::vector<float> left (256), right (256);
    float* outputs[] { left.data(), right.data() };
    // Nothing waits for the reader here, so the start of the file has to be ready by the first
    // block.
    restored.addLoopToBuffer (outputs, 2, 256, false, 0.0);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (left[(size_t) i], memory[0][(size_t) i], 1.0 / 32768.0);

    const auto text = data.folder.getChildFile ("loop_text.aiff");
    text.replaceWithText ("not audio");
    // An empty path, a file that is not audio and a file that does not exist must all give a layer
    // without a reader, whose playback adds nothing to the cleared buffer.
    for (const auto& path : { juce::String(), text.getFullPathName(), data.folder.getChildFile ("gone.aiff").getFullPathName() })
    {
        QorLooperLayer none (owner, path);
        EXPECT_FALSE (none.hasReader()) << path;
        EXPECT_TRUE (none.getFile().isEmpty());
        none.prepareToPlay (256, 8000.0);
        std::fill (left.begin(), left.end(), 0.0f);
        none.addLoopToBuffer (outputs, 2, 256, true, 0.0);
        for (const auto v : left)
            ASSERT_EQ (v, 0.0f) << "no stale audio";
    }
}

// Takes a first layer through its whole life at full length, counting what the calls made by the
// audio thread allocate and lock: recording, playing from memory during the write, the change to
// the file, and playing from it.
TEST_F (LayerFileTest, FiveMinutesOfRecordingAndPlaybackAllocateAndLockNothingOnTheAudioThread)
{
    ScopedFreeSpace plenty (1ll << 40);
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    // 14,400,000 frames, long enough for the recording to need many new chunks from the pool.
    constexpr std::int64_t length = 5 * 60 * 48000;
    auto layer = startLayer (rate, block, 0, loopPath());

    std::vector<float> left (block, 0.1f), right (block, -0.1f);
    const float* inputs[] { left.data(), right.data() };
    float* outputs[] { left.data(), right.data() };
    long long allocations = 0, locks = 0;
    // The counters live only as long as the call, so the top-ups, the message loop and the waits
    // between the blocks are not counted.
    const auto audio = [&] (auto&& call)
    {
        qor::test::AllocationCounter counter;
        qor::test::LockCounter lockCounter;
        call();
        allocations += counter.count();
        locks += lockCounter.count();
    };

    for (std::int64_t done = 0; done < length; done += block)
    {
        audio ([&] { layer->appendInputData (inputs, block); });
        if (done % 24000 == 0)
            pool->topUp(); // the message thread's timer, twice a second
    }
    EXPECT_EQ (layer->getMissingSamples(), 0);
    // A first layer is recorded with a loop length of 0, so the length is set once the recording
    // has shown what it is.
    layer->finishRecording (length);
    layer->setLoopLength (length);

    // From memory while the file is written, then from the file.
    std::int64_t position = 0;
    const auto playBlock = [&]
    {
        audio ([&] { layer->addLoopToBuffer (outputs, 2, block, true, (double) position / rate); });
        position += block;
    };
    // Playback goes on during the write. The message loop runs for a millisecond in each round,
    // because the task is queued from there.
    while (! layer->getWriteTask()->hasRun())
    {
        playBlock();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    ASSERT_TRUE (layer->hasReader());
    // The limit of 4000 rounds makes the test fail instead of hanging if the file does not take
    // over.
    for (int i = 0; i < 4000 && ! layer->isPlayingFromFile(); ++i)
    {
        playBlock();
        layer->getReader()->waitForReaderPass (qor::test::scaledTimeoutMs (1000));
    }
    EXPECT_TRUE (layer->isPlayingFromFile());
    // 3000 blocks of 128 frames are 8 s of playback from the file.
    for (int i = 0; i < 3000; ++i)
        playBlock();

    EXPECT_EQ (allocations, 0);
    // Where locks cannot be counted, a count of zero would prove nothing.
    if (qor::test::lockCountingAvailable())
    {
        EXPECT_EQ (locks, 0);
    }
}

namespace
{
// Globals, since the free-space query cannot capture. Both events reset themselves after a wait
// that succeeds.
juce::WaitableEvent queryEntered, queryRelease;
std::atomic<bool> queryReturned { false };

juce::int64 blockingFreeSpace (const juce::File&)
{
    // Tells the test that the write is inside its job, then holds it there until released or until
    // the time runs out, so a failing test still ends. queryReturned is set only after the wait
    // and shows whether the job got out before the layer was gone.
    queryEntered.signal();
    queryRelease.wait (qor::test::scaledTimeoutMs (10000));
    queryReturned = true;
    return 1ll << 40;
}
} // namespace

TEST_F (LayerFileTest, DestroyingALayerWhileItsWriteRunsWaitsForTheWrite)
{
    // The write is held inside its job (in the free-space query) until the layer is being
    // destroyed: the destruction must wait for the job to come out.
    QorLooperLayer::WriteToFileTask::setFreeSpaceQuery (&blockingFreeSpace);
    // Clears what an earlier run in the same process may have left, so that repeated runs start
    // alike.
    queryEntered.reset();
    queryRelease.reset();
    queryReturned = false;

    auto layer = recordLoop (8000.0, 256, 8000, loopPath());
    auto* task = layer->getWriteTask();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return task->isQueued(); }));
    // From here on the write is known to be running, so the case differs from that of a task still
    // in the queue.
    ASSERT_TRUE (queryEntered.wait (qor::test::scaledTimeoutMs (5000)));

    // layer.reset() blocks the test's thread until the job is out, so another thread has to let
    // the job go. It does so only after the task has been told to stop, which ties the release to
    // the destruction; the wait of 1 ms inside the loop merely paces it.
    std::thread releaser ([task]
                          {
                              // The destructor asks the running job to stop before it waits.
                              while (! task->shouldExit())
                                  queryEntered.wait (1);
                              queryRelease.signal();
                          });
    // Taken before the reset, since the layer cannot be asked for its path afterwards.
    const auto path = layer->getFile().isEmpty() ? loopPath() : layer->getFile();
    layer.reset();
    EXPECT_TRUE (queryReturned.load()) << "the layer went while its job still ran";
    EXPECT_FALSE (juce::File (path).exists()) << "a write stopped half-way leaves no file nobody refers to";
    releaser.join();
    // Null puts the ordinary query back for the tests that follow.
    QorLooperLayer::WriteToFileTask::setFreeSpaceQuery (nullptr);
}

TEST_F (LayerFileTest, FramesLostToADryReserveAreReportedWhenTheRecordingEnds)
{
    // Two one-second chunks and no top-up: of three seconds, one is lost.
    pool = data.makePool (1000.0, 2);
    auto layer = qor::test::startRecordingLayer (owner, pool, 1000.0, 100, 0, 0);
    qor::test::appendSignal (*layer, fileTestValue, 0, 3000, 100);
    EXPECT_EQ (layer->getMissingSamples(), 1000);
    EXPECT_TRUE (owner.errors.isEmpty()) << "nothing is said on the audio thread";
    layer->finishRecording (3000);
    ASSERT_EQ (owner.errors.size(), 1);
    // The number of lost frames is looked for in the message, whose other words the test leaves
    // open.
    EXPECT_TRUE (owner.errors[0].contains ("1000")) << owner.errors[0];
}
