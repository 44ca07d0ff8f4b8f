/*
 * Encodes short synthetic tracks in memory, feeds them to the waveform overview and compares the
 * resulting level points, painter columns and notifications with values worked out by hand. The
 * overview analyses on a worker thread that reads its time from a clock owned by the fixture, so a
 * test can freeze the worker at a chosen clock call or move time forward without sleeping. Results
 * come back through the message queue, so a test has to pump messages before it looks at what the
 * listener recorded. The painter tests build on the same fixture and turn finished or
 * half-finished overviews into columns.
 */
#include "transport/player/QorAudioWaveform.h"
#include "transport/player/QorAudioWaveformPainter.h"

#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/Timeouts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace
{
using qor::QorAudioWaveform;
using qor::QorAudioWaveformPainter;
using Pair = QorAudioWaveform::LevelPair;
using SampleFn = std::function<float (int channel, juce::int64 index)>;

/** A track encoded in memory: 32-bit float WAV, or Ogg Vorbis. */
juce::MemoryBlock encodeTrack (juce::AudioFormat& format, int bits, int channels, double rate, juce::int64 length,
                               const SampleFn& sample)
{
    // The stream writes into this block, and a successfully created writer owns the stream. Until
    // the writer is destroyed the block may lack its final header and exact size.
    juce::MemoryBlock block;
    auto* out = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out, rate, (unsigned int) channels, bits, {}, bits == 0 ? 4 : 0));
    // A format that refuses the settings does not take the stream over, so it has to be deleted
    // here. The caller then gets an empty block along with the recorded failure.
    if (writer == nullptr)
    {
        delete out;
        ADD_FAILURE() << "no writer";
        return block;
    }
    juce::AudioBuffer<float> buffer (channels, 8192);
    // Works in chunks of 8192 frames, the last one shortened: 106805 frames make 13 full chunks
    // and one of 309. A length of 0 skips the loop and leaves a valid file without audio. The
    // sample function gets the absolute frame index, and a chunk is filled channel by channel, so
    // its result should depend on its two arguments and not on the order of calls.
    for (juce::int64 done = 0; done < length; done += buffer.getNumSamples())
    {
        const auto n = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), length - done);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, sample (ch, done + i));
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }
    // Destroying the writer completes the file and closes the stream, which must happen before the
    // block is handed back.
    writer.reset();
    return block;
}

juce::MemoryBlock wavTrack (int channels, double rate, juce::int64 length, const SampleFn& sample)
{
    juce::WavAudioFormat wav;
    return encodeTrack (wav, 32, channels, rate, length, sample);
}

/** A millisecond counter the test sets, which can hold the worker at its n-th call. */
struct ManualClock
{
    // Guards the fields below, which the worker and the test thread share. The test may set them
    // without it only while no worker is running.
    std::mutex mutex;
    std::condition_variable changed;
    juce::uint32 now = 1000;
    int calls = 0;
    int holdAtCall = -1;
    bool holding = false;

    juce::uint32 operator()()
    {
        std::unique_lock lock (mutex);
        ++calls;
        if (calls == holdAtCall)
        {
            holding = true;
            changed.notify_all();
            // Waiting gives up the mutex, so the test can see holding, inspect the frozen state
            // and call release(). The loop condition is the negative holdAtCall that release()
            // sets, which makes a spurious wake-up harmless.
            changed.wait (lock, [this] { return holdAtCall < 0; });
            holding = false;
        }
        // Wakes waitUntil() after a normal call too, since some conditions count calls and do not
        // look for a hold.
        changed.notify_all();
        return now;
    }

    /** Waits for the worker's calls to make done() true; false after the time-out. */
    bool waitUntil (const std::function<bool()>& done)
    {
        // The condition is evaluated with the mutex held, so it can read the clock's fields
        // directly but must not call release() or the counter, which would lock the same mutex
        // again.
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (qor::test::scaledTimeoutMs (10000)), done);
    }

    void release()
    {
        const std::scoped_lock lock (mutex);
        // The call count starts at 1, so -1 matches no later call: releasing also switches off a
        // hold that has not been reached yet.
        holdAtCall = -1;
        changed.notify_all();
    }

    QorAudioWaveform::MillisecondCounter counter()
    {
        // The function keeps a pointer to this clock, so the clock must outlive the waveform that
        // was given it.
        return [this] { return (*this)(); };
    }
};

// Needs no lock, because the callbacks arrive while the test itself is pumping messages.
struct RecordingListener : QorAudioWaveform::Listener
{
    void calculationProgress (QorAudioWaveform*, int percent) override { percents.push_back (percent); }
    void calculationComplete (QorAudioWaveform*) override { ++completions; }

    std::vector<int> percents;
    int completions = 0;
};

// Counts delivered updates, not triggers: several triggers before the message is delivered merge
// into one call.
struct CountingUpdater : juce::AsyncUpdater
{
    void handleAsyncUpdate() override { ++handled; }
    int handled = 0;
};

/** The ids of this process's threads named like the overview's worker (a thread just started
    may not carry its name yet). */
juce::StringArray readerThreadIds()
{
    juce::StringArray ids;
    // Linux lists a process's threads as directories under /proc/self/task, named by thread id,
    // with the thread's name and a newline in comm. A thread that ends during the scan gives an
    // empty string and is passed over.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "wf reader")
            ids.add (task.getFileName());
    return ids;
}

bool threadExists (const juce::String& id)
{
    return juce::File ("/proc/self/task").getChildFile (id).isDirectory();
}

// Owns what a waveform refers to: the formats, the clock and the listener. Waveforms created in a
// test body are destroyed before these members, and so are those held by a derived fixture.
class QorAudioWaveformTest : public ::testing::Test
{
protected:
    QorAudioWaveformTest() { formats.registerBasicFormats(); }

    void TearDown() override { clock.release(); }

    std::unique_ptr<QorAudioWaveform> makeWaveform()
    {
        auto w = std::make_unique<QorAudioWaveform> (formats, clock.counter());
        w->addListener (&listener);
        return w;
    }

    void waitForCompletion (int completions = 1)
    {
        // The comparison is "at least", so a test that builds several waveforms must set the count
        // back to 0 before each one, or the previous completion would satisfy the wait at once. A
        // time-out records a fatal failure but returns just from this helper, not from the test.
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return listener.completions >= completions; }, 20000));
    }

    juce::AudioFormatManager formats;
    ManualClock clock;
    RecordingListener listener;
};

TEST (QorAudioWaveformPoints, SamplesPerPointIsTwoMillisecondsRoundedUp)
{
    // Two milliseconds at 44100 Hz are 88.2 samples, which become 89, while 48000 Hz gives exactly
    // 96 and must not be raised to 97.
    const struct { double rate; juce::int64 expected; } cases[] = {
        { 44100.0, 89 }, { 48000.0, 96 }, { 22050.0, 45 }, { 96000.0, 192 }, { 11025.0, 23 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorAudioWaveform::LevelDataSource::samplesPerPointFor (c.rate), c.expected) << c.rate;
}

TEST_F (QorAudioWaveformTest, PointCountsAndTheShorterLastBlock)
{
    // The last point's block holds -0.5 at its first and +0.5 at its last sample, all else 0.25:
    // the last point shows the pair only when the blocks start where they should.
    const struct { double rate; juce::int64 length; juce::int64 spp; juce::int64 points; } cases[] = {
        { 44100.0, 89 * 1200, 89, 1200 },     // two slices, the second partly used
        { 44100.0, 89 * 1200 + 5, 89, 1201 }, // one more point from five samples
        { 48000.0, 96 * 10, 96, 10 },
        { 22050.0, 45 * 3 + 44, 45, 4 },
        { 48000.0, 1, 96, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.length << " samples");
        // For 89 * 1200 + 5 samples the last point starts at 1200 * 89 = 106800 and holds samples
        // 106800 to 106804. A block boundary that is off by one would move the -0.5 into the
        // neighbouring point.
        const auto lastStart = (c.points - 1) * c.spp;
        const auto data = wavTrack (1, c.rate, c.length, [&] (int, juce::int64 i) {
            // Tested before the first-sample case, so for a track of one sample, where both
            // positions coincide, the value is 0.5 and the expected pair is { 0.5, 0.5 }.
            if (i == c.length - 1)
                return 0.5f;
            return i == lastStart ? -0.5f : 0.25f;
        });
        listener.completions = 0;
        auto waveform = makeWaveform();
        waveform->setSource (data.getData(), (juce::int64) data.getSize());
        waitForCompletion();

        const auto* source = waveform->getLevelSource();
        ASSERT_NE (source, nullptr);
        EXPECT_EQ (source->getSamplesPerPoint(), c.spp);
        EXPECT_EQ (source->getPointCapacity(), c.points);
        EXPECT_EQ (source->getNumPoints(), c.points);
        EXPECT_EQ (source->getSamplesDone(), c.length);
        EXPECT_EQ (waveform->getLengthInSamples(), c.length);
        EXPECT_EQ (waveform->getSampleRate(), c.rate);
        EXPECT_TRUE (waveform->isCalculationDone());

        const juce::ScopedLock sl (source->getLock());
        EXPECT_EQ (source->getPoint (c.points - 1), (c.length == 1 ? Pair { 0.5f, 0.5f } : Pair { -0.5f, 0.5f }));
        if (c.points > 1)
        {
            EXPECT_EQ (source->getPoint (c.points - 2), (Pair { 0.25f, 0.25f }));
        }
    }
}

// The expected pairs tell a mean from a sum, a maximum or a single channel. With two channels the
// mix alternates between (-0.5 + 0.5) / 2 = 0 and (0.5 + 0.5) / 2 = 0.5. With four, the first two
// channels cancel and the others leave 1.0 / 4 = 0.25 throughout.
TEST_F (QorAudioWaveformTest, ChannelsAreMixedToTheirMean)
{
    const auto alternating = [] (juce::int64 i) { return (i & 1) != 0 ? 0.5f : -0.5f; };
    const struct { int channels; SampleFn sample; Pair expected; } cases[] = {
        { 1, [&] (int, juce::int64 i) { return alternating (i); }, { -0.5f, 0.5f } },
        { 2, [&] (int ch, juce::int64 i) { return ch == 0 ? alternating (i) : 0.5f; }, { 0.0f, 0.5f } },
        { 4, [&] (int ch, juce::int64 i) { return ch == 0 ? alternating (i) : ch == 1 ? -alternating (i) : 0.5f; },
          { 0.25f, 0.25f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        const auto data = wavTrack (c.channels, 48000.0, 96 * 25, c.sample);
        listener.completions = 0;
        auto waveform = makeWaveform();
        waveform->setSource (data.getData(), (juce::int64) data.getSize());
        waitForCompletion();

        EXPECT_EQ (waveform->getNumChannels(), c.channels);
        const auto* source = waveform->getLevelSource();
        ASSERT_EQ (source->getNumPoints(), 25);
        const juce::ScopedLock sl (source->getLock());
        for (int p = 0; p < 25; ++p)
            EXPECT_EQ (source->getPoint (p), c.expected) << p;
    }
}

TEST_F (QorAudioWaveformTest, OggDataIsFoundAfterTheOtherFormatsRefuseIt)
{
    juce::OggVorbisAudioFormat ogg;
    const auto data = encodeTrack (ogg, 0, 2, 44100.0, 44100,
                                   [] (int, juce::int64 i) { return 0.5f * std::sin ((float) i * 0.05f); });
    auto waveform = makeWaveform();
    waveform->setSource (data.getData(), (juce::int64) data.getSize());
    waitForCompletion();

    EXPECT_EQ (waveform->getNumChannels(), 2);
    EXPECT_EQ (waveform->getSampleRate(), 44100.0);
    // Vorbis is lossy, so the checks cover the format, the approximate length and a complete read,
    // and leave the levels out.
    EXPECT_GT (waveform->getLengthInSamples(), 44000);
    EXPECT_EQ (waveform->getLevelSource()->getSamplesDone(), waveform->getLengthInSamples());
}

TEST_F (QorAudioWaveformTest, UnreadableOrEmptyDataLeavesTheWaveformEmpty)
{
    // The size of 36 is the 35 characters plus the terminating zero.
    const auto garbage = juce::MemoryBlock ("not an audio file at all, just text", 36);
    const auto headerOnly = wavTrack (2, 44100.0, 0, [] (int, juce::int64) { return 0.0f; });
    const struct { const char* name; const void* data; juce::int64 size; } cases[] = {
        { "garbage", garbage.getData(), (juce::int64) garbage.getSize() },
        { "no samples", headerOnly.getData(), (juce::int64) headerOnly.getSize() },
        { "zero size", garbage.getData(), 0 },
        { "no data", nullptr, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto waveform = makeWaveform();
        waveform->setSource (c.data, c.size);
        // Lets queued notifications arrive, so that the empty listener checked after the loop
        // really means none were sent.
        qor::test::deliverPosted();

        const auto* source = waveform->getLevelSource();
        ASSERT_NE (source, nullptr);
        EXPECT_FALSE (source->isOnThread());
        EXPECT_FALSE (source->hasReader());
        EXPECT_EQ (source->getNumPoints(), 0);
        EXPECT_EQ (waveform->getLengthInSamples(), 0);
        EXPECT_FALSE (waveform->isCalculationDone());
    }
    EXPECT_TRUE (listener.percents.empty());
    EXPECT_EQ (listener.completions, 0);
}

TEST_F (QorAudioWaveformTest, ProgressRisesToOneHundredThenCompletesOnce)
{
    // 485100 samples at 89 per point are 5451 points, which takes several slices and so gives
    // progress room to rise in steps.
    const auto data = wavTrack (1, 44100.0, 44100 * 11, [] (int, juce::int64) { return 0.1f; });
    auto waveform = makeWaveform();
    waveform->setSource (data.getData(), (juce::int64) data.getSize());
    waitForCompletion();
    // A second completion that was still queued would be delivered here and break the count below.
    qor::test::deliverPosted();

    ASSERT_FALSE (listener.percents.empty());
    EXPECT_TRUE (std::is_sorted (listener.percents.begin(), listener.percents.end()));
    // Together with the sorted check this demands strictly rising values: a percentage reported
    // twice would be found as an equal neighbouring pair.
    EXPECT_EQ (std::adjacent_find (listener.percents.begin(), listener.percents.end()), listener.percents.end());
    EXPECT_EQ (listener.percents.back(), 100);
    EXPECT_EQ (listener.completions, 1);
}

TEST_F (QorAudioWaveformTest, TheReaderIsDroppedThreeSecondsAfterTheLastReadAndThePointsStay)
{
    const auto data = wavTrack (1, 48000.0, 96 * 1500, [] (int, juce::int64 i) { return (float) (i % 96) / 96.0f; });
    auto waveform = makeWaveform();
    waveform->setSource (data.getData(), (juce::int64) data.getSize());
    waitForCompletion();
    const auto* source = waveform->getLevelSource();
    const auto lastPoint = source->getPoint (1499);

    // At the last read time + 3000 the reader is kept: two more polls see it so.
    int calls = 0;
    {
        // Time and call count are taken under one lock, so calls counted after this point see the
        // new time. The clock stood at 1000 during the reads, so it now shows 4000, exactly the
        // limit.
        const std::scoped_lock lock (clock.mutex);
        clock.now += 3000;
        calls = clock.calls;
    }
    // Waits for two calls because the second shows that the worker has moved on from the first
    // one, which already returned the new time.
    ASSERT_TRUE (clock.waitUntil ([&] { return clock.calls >= calls + 2; }));
    EXPECT_TRUE (source->hasReader());
    EXPECT_TRUE (source->isOnThread());

    {
        const std::scoped_lock lock (clock.mutex);
        // 4001 is the first value past the limit, so the reader and its thread now go, while the
        // points must remain readable.
        clock.now += 1;
    }
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! source->isOnThread(); }));
    EXPECT_FALSE (source->hasReader());
    EXPECT_EQ (source->getNumPoints(), 1500);
    EXPECT_EQ (source->getPoint (1499), lastPoint);
    EXPECT_TRUE (waveform->isCalculationDone());
    EXPECT_EQ (listener.completions, 1);
}

TEST_F (QorAudioWaveformTest, SetSourceAgainStopsTheOldThreadAndRestarts)
{
    // A long first track, held after its first slice, then replaced.
    const auto first = wavTrack (1, 8000.0, 8000 * 60, [] (int, juce::int64) { return 0.9f; });
    const auto second = wavTrack (2, 48000.0, 96 * 40, [] (int, juce::int64 i) { return (i & 1) != 0 ? 0.2f : -0.2f; });
    // Set without the mutex because no worker exists yet. The hold freezes the first track
    // partway, which guarantees that the replacement meets an unfinished analysis.
    clock.holdAtCall = 1;
    auto waveform = makeWaveform();
    waveform->setSource (first.getData(), (juce::int64) first.getSize());
    ASSERT_TRUE (clock.waitUntil ([&] { return clock.holding; }));
    const auto oldThreads = readerThreadIds();
    EXPECT_EQ (oldThreads.size(), 1);
    EXPECT_LT (waveform->getLevelSource()->getSamplesDone(), waveform->getLengthInSamples());

    // Must come before the second setSource(): a worker held inside the clock cannot end, and the
    // old thread has to. It also lets the new worker run without a hold.
    clock.release();
    waveform->setSource (second.getData(), (juce::int64) second.getSize());
    // The framework counts a thread as stopped just before its system thread returns: the
    // system thread is gone a moment later.
    for (const auto& id : oldThreads)
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! threadExists (id); })) << id;
    EXPECT_EQ (waveform->getLengthInSamples(), 96 * 40);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return waveform->isCalculationDone(); }, 20000));

    const auto* source = waveform->getLevelSource();
    ASSERT_EQ (source->getNumPoints(), 40);
    {
        const juce::ScopedLock sl (source->getLock());
        for (int p = 0; p < 40; ++p)
            EXPECT_EQ (source->getPoint (p), (Pair { -0.2f, 0.2f })) << p;
    }

    // The clock stands still, so the three seconds without a read do not pass and the new worker
    // stays alive after finishing. Its end below is therefore due to the waveform's destruction.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return readerThreadIds().size() == 1; }));
    const auto newThread = readerThreadIds()[0];
    waveform.reset();
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! threadExists (newThread); }));
}

TEST_F (QorAudioWaveformTest, ANotificationQueuedForADestroyedWaveformDoesNothing)
{
    auto waveform = makeWaveform();
    // The first round is the control: it shows that these calls do reach the listener once
    // messages are delivered. The second round differs in destroying the waveform between queueing
    // and delivery.
    waveform->notifyListenersAboutCalculationProgress (40);
    waveform->notifyListenersAboutCalculationComplete();
    qor::test::deliverPosted();
    EXPECT_EQ (listener.percents, std::vector<int> { 40 });
    EXPECT_EQ (listener.completions, 1);

    waveform->notifyListenersAboutCalculationProgress (50);
    waveform->notifyListenersAboutCalculationComplete();
    waveform.reset();
    qor::test::deliverPosted();
    EXPECT_EQ (listener.percents, std::vector<int> { 40 });
    EXPECT_EQ (listener.completions, 1);
}

//==============================================================================
class QorAudioWaveformPainterTest : public QorAudioWaveformTest
{
protected:
    /** A finished overview of the track and a painter at the scale. */
    void paint (const juce::MemoryBlock& data, double pixelsPerSecond)
    {
        // Lets a test call this repeatedly, as the flat-signal test does. The painter is not added
        // as a listener here, so tests using this helper call its callbacks themselves.
        listener.completions = 0;
        waveform = std::shared_ptr<QorAudioWaveform> (makeWaveform());
        waveform->setSource (data.getData(), (juce::int64) data.getSize());
        waitForCompletion();
        painter = std::make_unique<QorAudioWaveformPainter> (nullptr, waveform, &updater);
        painter->setPixelsPerSecond (pixelsPerSecond);
    }

    void TearDown() override
    {
        // Comes first so that a worker still held by the clock can end when the waveform is
        // destroyed. The painter goes before the pending update is cancelled, since it is what
        // triggers the updater, and an AsyncUpdater should not be destroyed with an update
        // pending.
        clock.release();
        painter.reset();
        updater.cancelPendingUpdate();
    }

    CountingUpdater updater;
    std::shared_ptr<QorAudioWaveform> waveform;
    std::unique_ptr<QorAudioWaveformPainter> painter;
};

TEST_F (QorAudioWaveformPainterTest, FlatSignalsGiveTheSilentPairInEveryColumn)
{
    // Equal minimum and maximum give the thin pair around zero whatever the level, so a constant
    // offset of 0.3 or -0.7 looks like silence.
    for (const float level : { 0.0f, 0.3f, -0.7f })
    {
        SCOPED_TRACE (level);
        const auto data = wavTrack (1, 44100.0, 44100 * 2, [=] (int, juce::int64) { return level; });
        paint (data, 30.0);
        ASSERT_EQ (painter->getColumnCount(), 60);
        EXPECT_EQ (painter->getColumnRange(), juce::Range<int> (0, 60));
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ (painter->getColumn (i), (Pair { -0.001f, 0.001f })) << i;
    }
}

TEST_F (QorAudioWaveformPainterTest, AColumnCoversItsSamplesAndThePointsTheyTouch)
{
    // 1 s at 44100 Hz, 100 px/s: column i covers samples [round(i x 441), round((i + 1) x 441)),
    // and every point from the one holding its first sample to the one holding its end sample.
    const juce::int64 spike = 441 * 37 + 10; // in point 183, samples 16287 .. 16375
    const auto data = wavTrack (1, 44100.0, 44100, [=] (int, juce::int64 i) { return i == spike ? 0.9f : 0.1f; });
    paint (data, 100.0);
    ASSERT_EQ (painter->getColumnCount(), 100);
    EXPECT_DOUBLE_EQ (painter->getSecondsPerColumn(), 0.01);

    for (int i = 0; i < 100; ++i)
    {
        // Column 36 ends at sample 16317, and 16317 / 89 = 183, so it touches the spike's point as
        // well as column 37, which starts there. Column 38 starts at 16758, in point 188, and is
        // flat again. The limit 495 is the index of the track's last point.
        const auto firstPoint = (i * 441) / 89;
        const auto lastPoint = juce::jmin (((i + 1) * 441) / 89, 495);
        const bool showsSpike = firstPoint <= spike / 89 && spike / 89 <= lastPoint;
        EXPECT_EQ (painter->getColumn (i), (showsSpike ? Pair { 0.1f, 0.9f } : Pair { -0.001f, 0.001f })) << i;
    }
    EXPECT_EQ (painter->getColumn (37), (Pair { 0.1f, 0.9f }));
    EXPECT_EQ (painter->getColumn (38), (Pair { -0.001f, 0.001f }));
}

TEST_F (QorAudioWaveformPainterTest, ColumnsBeyondTheAnalysedPartStayEmptyUntilCompletion)
{
    const auto data = wavTrack (1, 44100.0, 44100 * 10, [] (int, juce::int64) { return 0.3f; });
    clock.holdAtCall = 2; // after the second slice: 178000 samples analysed
    waveform = std::shared_ptr<QorAudioWaveform> (makeWaveform());
    // The painter is registered before the source is set, so it hears of the whole analysis. The
    // columns must later fill through these callbacks alone, as the scale is not set again.
    painter = std::make_unique<QorAudioWaveformPainter> (nullptr, waveform, &updater);
    waveform->addListener (painter.get());
    waveform->setSource (data.getData(), (juce::int64) data.getSize());
    ASSERT_TRUE (clock.waitUntil ([&] { return clock.holding; }));
    ASSERT_EQ (waveform->getLevelSource()->getSamplesDone(), 178000);

    painter->setPixelsPerSecond (100.0);
    ASSERT_EQ (painter->getColumnCount(), 1000);
    for (int i = 0; i < 1000; ++i)
    {
        // A column is shown once its end sample has been analysed. Column 402 ends at 177723 and
        // is filled; column 403 ends at 178164, past 178000, and stays empty although most of its
        // samples are known.
        const auto end = juce::roundToInt ((i + 1) * 441.0);
        EXPECT_EQ (painter->getColumn (i), (end <= 178000 ? Pair { -0.001f, 0.001f } : Pair {})) << i;
    }

    updater.cancelPendingUpdate();
    updater.handled = 0;
    clock.release();
    waitForCompletion();
    // The recorded completion does not prove that the painter's update has been delivered, so this
    // waits until one was handled and none is left.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return updater.handled > 0 && ! updater.isUpdatePending(); }));
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (painter->getColumn (i), (Pair { -0.001f, 0.001f })) << i;
}

TEST_F (QorAudioWaveformPainterTest, RepaintsAtEveryFivePercentAndRebuildsOnCompletion)
{
    const auto data = wavTrack (1, 48000.0, 48000, [] (int, juce::int64 i) { return (i & 1) != 0 ? 0.4f : -0.4f; });
    // A scale of 0 gives no columns, even with a finished overview.
    paint (data, 0.0);
    ASSERT_EQ (painter->getColumnCount(), 0);
    painter->setPixelsPerSecond (50.0);
    updater.cancelPendingUpdate();

    for (int percent = 1; percent <= 100; ++percent)
    {
        painter->calculationProgress (waveform.get(), percent);
        EXPECT_EQ (updater.isUpdatePending(), percent % 5 == 0) << percent;
        // Clearing the pending flag after each step makes the next check speak for its own
        // percentage.
        updater.cancelPendingUpdate();
    }

    // Callbacks that name a different waveform must not cause a repaint, even at 50, a multiple of
    // five.
    QorAudioWaveform other (formats);
    painter->calculationProgress (&other, 50);
    painter->calculationComplete (&other);
    EXPECT_FALSE (updater.isUpdatePending());

    painter->calculationComplete (waveform.get());
    EXPECT_TRUE (updater.isUpdatePending());
    ASSERT_EQ (painter->getColumnCount(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (painter->getColumn (i), (Pair { -0.4f, 0.4f })) << i;
}

TEST_F (QorAudioWaveformPainterTest, ZoomingOutKeepsTheColumnsAndShowsFewer)
{
    const auto data = wavTrack (1, 44100.0, 44100 * 3, [] (int, juce::int64 i) { return i < 44100 ? 0.5f : -0.5f; });
    paint (data, 200.0);
    ASSERT_EQ (painter->getColumnCount(), 600);
    // At 10 px/s a column spans 4410 samples. Column 9 ends and column 10 begins at sample 44100,
    // and 44100 / 89 gives point 495, which covers samples 44055 to 44143.
    painter->setPixelsPerSecond (10.0);
    ASSERT_EQ (painter->getColumnCount(), 30);
    EXPECT_EQ (painter->getColumnRange(), juce::Range<int> (0, 30));
    for (int i = 0; i < 30; ++i)
    {
        // Columns 9 and 10 both reach point 495, which holds the step at sample 44100.
        const auto expected = i == 9 || i == 10 ? Pair { -0.5f, 0.5f } : Pair { -0.001f, 0.001f };
        EXPECT_EQ (painter->getColumn (i), expected) << i;
    }
}
} // namespace

namespace
{
TEST_F (QorAudioWaveformPainterTest, TheLastColumnEndsWithTheTrackWhenTheCountRoundsUp)
{
    // 44080 samples at 100 px/s: 99.95 columns round to 100, the last one nominally ending at
    // sample 44100, past the track; it still shows the track's end once everything is analysed.
    const auto data = wavTrack (1, 44100.0, 44080, [] (int, juce::int64 i) { return i < 44000 ? 0.2f : 0.6f; });
    paint (data, 100.0);
    ASSERT_EQ (painter->getColumnCount(), 100);
    // Column 99 starts at sample 43659, before the step at 44000, so it holds both levels. Its
    // nominal end of 44100 lies beyond the 44080 samples analysed, so without limiting the end to
    // the track's length it would count as unfinished and stay empty.
    EXPECT_EQ (painter->getColumn (99), (Pair { 0.2f, 0.6f }));
}
} // namespace

namespace
{
TEST_F (QorAudioWaveformPainterTest, ADestroyedPainterHasLeftTheWaveformsListeners)
{
    waveform = std::shared_ptr<QorAudioWaveform> (makeWaveform());
    auto leaving = std::make_unique<QorAudioWaveformPainter> (nullptr, waveform, &updater);
    waveform->addListener (leaving.get());
    // Both 10 and the later 20 are multiples of five, so a painter that is still registered would
    // trigger an update for either.
    waveform->notifyListenersAboutCalculationProgress (10);
    qor::test::deliverPosted();
    qor::test::deliverPosted(); // the repaint the painter triggered
    EXPECT_EQ (updater.handled, 1);

    leaving.reset();
    waveform->notifyListenersAboutCalculationProgress (20);
    waveform->notifyListenersAboutCalculationComplete();
    qor::test::deliverPosted();
    // Two deliveries again, as a repaint would need the second one to show up in the count. The
    // recording listener still receives 20, which proves that the notification itself was sent.
    qor::test::deliverPosted();
    EXPECT_EQ (updater.handled, 1);
    EXPECT_EQ (listener.percents, (std::vector<int> { 10, 20 }));
}
} // namespace
