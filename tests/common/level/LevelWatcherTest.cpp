#include "common/level/LevelWatcher.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Timeouts.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
std::atomic<std::int64_t> fakeNow { 0 };
std::int64_t fakeClock() noexcept { return fakeNow.load(); }

struct RecordingMeter final : cmn::LevelWatcher::Meter
{
    void levelWatcherGone (cmn::LevelWatcher& w) override { gone.push_back (&w); }
    std::vector<cmn::LevelWatcher*> gone;
};

/** A started watcher on the fake clock, with helpers that push and wait for the measurement. */
struct Started
{
    explicit Started (int channels = 2) : watcher ("Test", channels, &fakeClock) { watcher.attachMeter (&meter); }
    ~Started() { watcher.detachMeter (&meter); }

    void pushAndMeasure (const std::vector<float>& samples, int channel = 0)
    {
        const auto before = watcher.getMeasuredBlockCount();
        watcher.pushChannelSamples (samples.data(), (int) samples.size(), channel);
        watcher.waitForMeasuredBlocks (before + 1);
    }

    double level (int channel, bool* clippedOut = nullptr) const
    {
        bool clipped = true;
        const auto l = watcher.getLevel (channel, clipped);
        if (clippedOut != nullptr)
            *clippedOut = clipped;
        return l;
    }

    RecordingMeter meter;
    cmn::LevelWatcher watcher;
};

std::vector<float> constant (float value, int count = cmn::LevelWatcher::calcBlockSize)
{
    return std::vector<float> ((size_t) count, value);
}

constexpr double decay = 0.9999150037765503;

/** The level at the end of an even-length block of one constant magnitude, starting from zero:
    each sample equal to the held peak does not exceed it, so the peak decays once and the next
    sample raises it again; the block's last sample is a decayed one. */
double endOfConstantBlock (double magnitude)
{
    return std::min (magnitude, 1.1) * decay;
}
} // namespace

TEST (LevelWatcher, ConstantBlockGivesItsPeakLimitedTo1Point1AndClipsAbove1)
{
    struct Case { float sample; double level; bool clipped; };
    const Case cases[] = { { 1.0f, 1.0, false }, { 1.5f, 1.1, true }, { -1.5f, 1.1, true },
                           { 4.0f, 1.1, true }, { 0.5f, 0.5, false }, { -0.25f, 0.25, false },
                           { 0.0f, 0.0, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sample);
        Started s;
        s.pushAndMeasure (constant (c.sample));
        bool clipped = false;
        EXPECT_NEAR (s.level (0, &clipped), c.level, 1.0e-4);
        EXPECT_DOUBLE_EQ (s.level (0), endOfConstantBlock (c.level));
        EXPECT_EQ (clipped, c.clipped);
        EXPECT_EQ (s.level (1), 0.0);   // nothing was pushed there
    }
}

TEST (LevelWatcher, SilenceDecaysThePeakGeometricallyThenDropsToExactlyZero)
{
    Started s;
    auto first = constant (0.0f);
    first[0] = 1.0f;
    s.pushAndMeasure (first);

    const double factor = decay;
    const double floor = 0.0010000000474974513;
    EXPECT_NEAR (s.level (0), std::pow (factor, 1023.0), 1.0e-9);

    // Each silent block multiplies by factor^1024 while above the floor; once the level is no
    // longer above it, the next sample zeroes it and it stays zero.
    double previous = s.level (0);
    int blocks = 0;
    while (previous > 0.0 && blocks < 200)
    {
        s.pushAndMeasure (constant (0.0f));
        const double now = s.level (0);
        if (now > 0.0)
        {
            EXPECT_NEAR (now / previous, std::pow (factor, 1024.0), 1.0e-9);
            EXPECT_GT (now, floor * factor);
        }
        previous = now;
        ++blocks;
    }
    EXPECT_EQ (previous, 0.0);
    const int samplesToFloor = (int) std::ceil (std::log (floor) / std::log (factor));
    EXPECT_EQ (blocks, (samplesToFloor + 1) / 1024);   // the block holding the zeroing sample
    s.pushAndMeasure (constant (0.0f));
    EXPECT_EQ (s.level (0), 0.0);
}

TEST (LevelWatcher, ClipIsHeldUntilTheFirstBlockEndMoreThan2000MsAfterIt)
{
    fakeNow = 1'000'000;
    Started s;
    s.pushAndMeasure (constant (1.5f));
    s.pushAndMeasure (constant (0.5f));   // the decayed peak still ends above 1.0: clip time renewed
    s.pushAndMeasure (constant (0.5f));   // ends below 1.0
    bool clipped = false;
    EXPECT_LT (s.level (0, &clipped), 1.0);
    EXPECT_TRUE (clipped);

    struct Step { std::int64_t afterMs; bool clipped; };
    const Step steps[] = { { 1000, true }, { 2000, true }, { 2001, false }, { 5000, false } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.afterMs);
        fakeNow = 1'000'000 + step.afterMs;
        s.pushAndMeasure (constant (0.5f));
        s.level (0, &clipped);
        EXPECT_EQ (clipped, step.clipped);
    }
    fakeNow = 0;
}

TEST (LevelWatcher, FewerThanABlockOfPendingSamplesChangesNothing)
{
    Started s;
    const auto before = s.watcher.getMeasuredBlockCount();
    s.watcher.pushChannelSamples (constant (1.0f, 1000).data(), 1000, 0);
    s.pushAndMeasure (constant (0.5f), 1);
    EXPECT_EQ (s.watcher.getMeasuredBlockCount(), before + 1);
    EXPECT_EQ (s.level (0), 0.0);
    EXPECT_DOUBLE_EQ (s.level (1), endOfConstantBlock (0.5));

    s.pushAndMeasure (constant (1.0f, 24), 0);   // now a full block waits
    EXPECT_DOUBLE_EQ (s.level (0), endOfConstantBlock (1.0));
}

/** The voluntary context switches of this process's thread of that name so far (-1: none). */
long contextSwitchesOf (const juce::String& threadName)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != threadName)
            continue;
        juce::StringArray lines;
        lines.addLines (task.getChildFile ("status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }
    return -1;
}

// Silence at rest (levels 0, no clip, nothing pending) changes nothing a meter shows: the worker
// is not woken for it, yet the blocks count as measured. A short click left waiting in the ring
// before the silence is still measured.
TEST (LevelWatcher, SilenceAtRestLeavesTheWorkerAsleepAndAWaitingClickStillShows)
{
    Started s;
    const auto silence = constant (0.0f, 512);
    for (int c = 0; c < 2; ++c)
        s.pushAndMeasure (constant (0.0f), c);
    // The worker names itself once it runs.
    auto switchesBefore = contextSwitchesOf ("LevelWatcher");
    for (int waited = 0; switchesBefore < 0 && waited < qor::test::scaledTimeoutMs (5000); ++waited)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        switchesBefore = contextSwitchesOf ("LevelWatcher");
    }
    ASSERT_GE (switchesBefore, 0);
    // Paced like a device's blocks, so that a worker woken for them would sleep between them.
    for (int block = 0; block < 200; ++block)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        const auto before = s.watcher.getMeasuredBlockCount();
        for (int c = 0; c < 2; ++c)
            s.watcher.pushChannelSamples (silence.data(), (int) silence.size(), c);
        if (block % 2 == 1)
            s.watcher.waitForMeasuredBlocks (before + 1);
    }
    EXPECT_LE (contextSwitchesOf ("LevelWatcher") - switchesBefore, 5) << "the worker woke for silence at rest";
    EXPECT_EQ (s.level (0), 0.0);

    auto click = constant (0.0f, 500);
    std::fill (click.begin(), click.begin() + 100, 0.8f);
    s.watcher.pushChannelSamples (click.data(), (int) click.size(), 0);
    s.pushAndMeasure (constant (0.0f), 0);
    EXPECT_GT (s.level (0), 0.7);
}

TEST (LevelWatcher, TheRingKeeps2048SamplesAndDropsTheRest)
{
    Started s;
    std::vector<float> big (4096, 1.0f);
    std::fill (big.begin(), big.begin() + 2048, 0.25f);   // only these fit
    s.pushAndMeasure (big, 0);
    EXPECT_DOUBLE_EQ (s.level (0), endOfConstantBlock (0.25));
    s.pushAndMeasure (constant (0.0f, 1), 1);   // wakes the thread for the second kept block
    EXPECT_DOUBLE_EQ (s.level (0), endOfConstantBlock (0.25));
    s.pushAndMeasure (constant (0.0f, 1023), 1);   // a dropped 1.0 block would show here
    EXPECT_DOUBLE_EQ (s.level (0), endOfConstantBlock (0.25));
}

TEST (LevelWatcher, ResetClearsLevelsAndClipAtOnceAndWorksAgainAfterAPush)
{
    Started s;
    s.pushAndMeasure (constant (1.5f));
    s.pushAndMeasure (constant (0.5f), 1);
    s.watcher.resetLevels();
    for (int ch : { 0, 1 })
    {
        bool clipped = true;
        EXPECT_EQ (s.level (ch, &clipped), 0.0);
        EXPECT_FALSE (clipped);
    }
    s.watcher.resetLevels();   // a second reset in the same silence
    s.pushAndMeasure (constant (0.75f));
    EXPECT_DOUBLE_EQ (s.level (0), endOfConstantBlock (0.75));
    s.watcher.resetLevels();
    EXPECT_EQ (s.level (0), 0.0);
}

TEST (LevelWatcher, ClearChannelZeroesOnlyThatChannel)
{
    Started s;
    s.pushAndMeasure (constant (1.5f), 0);
    s.pushAndMeasure (constant (0.5f), 1);
    s.watcher.clearChannel (0);
    bool clipped = true;
    EXPECT_EQ (s.level (0, &clipped), 0.0);
    EXPECT_FALSE (clipped);
    EXPECT_DOUBLE_EQ (s.level (1), endOfConstantBlock (0.5));
    s.watcher.clearChannel (7);   // out of range: ignored
    EXPECT_DOUBLE_EQ (s.level (1), endOfConstantBlock (0.5));
}

TEST (LevelWatcher, ChannelsOutOfRangeAndInactiveWatchersReadZeroNotClipped)
{
    Started s;
    s.pushAndMeasure (constant (1.5f), 0);
    s.pushAndMeasure (constant (1.5f), 1);
    for (int ch : { -1, 2, 16 })
    {
        SCOPED_TRACE (ch);
        bool clipped = true;
        EXPECT_EQ (s.level (ch, &clipped), 0.0);
        EXPECT_FALSE (clipped);
    }

    cmn::LevelWatcher idle ("Idle", 2, &fakeClock);
    idle.pushChannelSamples (constant (1.0f).data(), 1024, 0);
    juce::AudioBuffer<float> block (2, 1024);
    block.clear();
    idle.pushSamples (block);
    bool clipped = true;
    EXPECT_EQ (idle.getLevel (0, clipped), 0.0);
    EXPECT_FALSE (clipped);
    EXPECT_FALSE (idle.isActive());
}

TEST (LevelWatcher, PushSamplesFeedsEachChannelUpToTheWatchersCount)
{
    Started s;
    juce::AudioBuffer<float> block (3, 1024);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.2f * (float) (ch + 1), 1024);
    const auto before = s.watcher.getMeasuredBlockCount();
    s.watcher.pushSamples (block);
    s.watcher.waitForMeasuredBlocks (before + 1);
    // Both channels arrive in one push; the thread may see them in one or two wake-ups.
    while (s.level (1) == 0.0)
        s.watcher.waitForMeasuredBlocks (s.watcher.getMeasuredBlockCount() + 1);
    EXPECT_DOUBLE_EQ (s.level (0), endOfConstantBlock ((double) 0.2f));
    EXPECT_DOUBLE_EQ (s.level (1), endOfConstantBlock ((double) 0.4f));
}

TEST (LevelWatcher, TheThreadLivesExactlyWhileAWatcherIsStarted)
{
    ASSERT_FALSE (cmn::LevelWatcher::isCalculationThreadRunning());
    RecordingMeter m1, m2, m3;
    cmn::LevelWatcher a ("A"), b ("B");

    a.attachMeter (&m1);
    a.attachMeter (&m2);   // a second meter does not start it twice
    b.attachMeter (&m3);
    EXPECT_TRUE (a.isActive());
    EXPECT_TRUE (cmn::LevelWatcher::isInCalculationList (&a));

    a.detachMeter (&m1);
    EXPECT_TRUE (a.isActive());
    a.detachMeter (&m2);
    EXPECT_FALSE (a.isActive());
    EXPECT_FALSE (cmn::LevelWatcher::isInCalculationList (&a));
    EXPECT_TRUE (cmn::LevelWatcher::isCalculationThreadRunning());

    b.detachMeter (&m3);
    EXPECT_FALSE (cmn::LevelWatcher::isCalculationThreadRunning());

    a.attachMeter (&m1);
    EXPECT_TRUE (cmn::LevelWatcher::isCalculationThreadRunning());
    a.detachMeter (&m1);
    EXPECT_FALSE (cmn::LevelWatcher::isCalculationThreadRunning());
}

// A watcher still measuring when the process ends (its owner never destroyed): the process-wide
// thread is ended before the list it reads goes, so the exit neither hangs nor reads freed
// memory (before, the thread was still waiting to be woken when its list was freed).
TEST (LevelWatcher, AProcessEndingWithAWatcherStillMeasuringExitsCleanly)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            std::thread ([] {
                std::this_thread::sleep_for (std::chrono::milliseconds (qor::test::scaledTimeoutMs (5000)));
                std::_Exit (3);
            }).detach();
            static RecordingMeter meter;
            static auto* kept = new cmn::LevelWatcher ("Kept"); // reachable to the end, never destroyed
            kept->attachMeter (&meter);
            const auto samples = constant (0.5f, 4 * cmn::LevelWatcher::calcBlockSize);
            kept->pushChannelSamples (samples.data(), cmn::LevelWatcher::calcBlockSize, 0);
            kept->waitForMeasuredBlocks (1);
            std::exit (0);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (LevelWatcher, DestroyingAWatcherLeavesItsMetersWithoutIt)
{
    RecordingMeter m1, m2;
    const cmn::LevelWatcher* address = nullptr;
    {
        cmn::LevelWatcher w ("Gone");
        address = &w;
        w.attachMeter (&m1);
        w.attachMeter (&m2);
        EXPECT_TRUE (cmn::LevelWatcher::isInCalculationList (&w));
    }
    ASSERT_EQ (m1.gone.size(), 1u);
    ASSERT_EQ (m2.gone.size(), 1u);
    EXPECT_EQ (m1.gone[0], address);
    EXPECT_FALSE (cmn::LevelWatcher::isInCalculationList (address));
    EXPECT_FALSE (cmn::LevelWatcher::isCalculationThreadRunning());
}

TEST (LevelWatcher, PushesAllocateNothing)
{
    Started s;
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    const auto samples = constant (0.3f, 4096);
    qor::test::AllocationCounter counter;
    for (int i = 0; i < 64; ++i)
    {
        s.watcher.pushSamples (block);
        s.watcher.pushChannelSamples (samples.data(), 1 + i * 37 % 4096, i % 2);
        s.watcher.resetLevels();
        s.watcher.clearChannel (i % 2);
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST (LevelWatcher, AudioThreadPushesWhileMetersAttachAndDetach)
{
    cmn::LevelWatcher w ("Stress");
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.9f, 256);
        while (! done.load())
        {
            w.pushSamples (block);
            w.pushChannelSamples (block.getReadPointer (0), 256, 1);
        }
    });

    RecordingMeter m1, m2;
    for (int i = 0; i < 300; ++i)
    {
        w.attachMeter (&m1);
        w.attachMeter (&m2);
        bool clipped = false;
        const auto level = w.getLevel (i % 2, clipped);
        EXPECT_GE (level, 0.0);
        EXPECT_LE (level, 0.9 + 1.0e-6);
        EXPECT_FALSE (clipped);
        w.detachMeter (&m1);
        w.detachMeter (&m2);
    }
    done = true;
    audio.join();
    EXPECT_FALSE (cmn::LevelWatcher::isCalculationThreadRunning());
}
