// The looper engine driven as the device manager drives it: each cycle the looper's device
// callback, then addRecordInput with the processed block; start and stop on the test thread.
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/PostedMessages.h"
#include "tests/transport/looper/LooperTestSupport.h"
#include "transport/QorTransport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace qor;

namespace
{
using qor::test::deliverPosted;

/** What the looper reports, in the order it arrived. */
struct LooperReports : QorBasePlayer::Listener
{
    void playerStarted (QorBasePlayer*) override { events.push_back ("started " + std::to_string (owner->getState())); }
    void playerStopped (QorBasePlayer*) override { events.push_back ("stopped"); }
    void playerHasDataChanges (QorBasePlayer*) override { events.push_back ("data"); }
    void playerLoopRestarted (QorBasePlayer*) override {}
    void playerTimePosChanged (QorBasePlayer*, int s) override { seconds.push_back (s); }
    QorLooper* owner = nullptr;
    std::vector<std::string> events;
    std::vector<int> seconds;
};

/** The recorded signal: distinct values, so that any shift shows. */
float loopSignal (int channel, std::int64_t frame)
{
    return 0.25f * std::sin (0.0131f * (float) frame + (float) channel) + 0.001f * (float) (frame % 97);
}

struct LooperRig : public ::testing::Test
{
    qor::test::LooperFolder data;
    juce::CriticalSection chainLock;
    cmn::DeviceCallbackChain chain { chainLock };
    std::unique_ptr<QorTransport> transport;
    std::unique_ptr<QorLooper> own;
    QorLooper* looper = nullptr;
    std::unique_ptr<qor::test::FakeAudioIODevice> device;
    LooperReports reports;
    juce::AudioBuffer<float> in { 2, 8192 }, out { 2, 8192 }, processed { 2, 8192 };
    std::int64_t fed = 0; // frames handed to addRecordInput so far
    float inputLevel = 0.0f;

    /** A looper of its own (no rhythm player), or the transport's. */
    void make (bool withTransport)
    {
        if (withTransport)
        {
            transport = std::make_unique<QorTransport> (chain);
            looper = transport->getLooper().get();
        }
        else
        {
            own = std::make_unique<QorLooper> (nullptr);
            looper = own.get();
        }
        reports.owner = looper;
        looper->addListener (&reports);
    }
    void SetUp() override { make (false); }
    void TearDown() override
    {
        if (looper != nullptr)
        {
            looper->removeListener (&reports);
            looper->audioDeviceStopped();
        }
        own.reset();
        transport.reset();
    }

    void startDevice (double rate, int block)
    {
        device = std::make_unique<qor::test::FakeAudioIODevice> (qor::test::FakeDeviceShape { .sampleRate = rate, .blockSize = block });
        device->openWith (2, 2);
        looper->audioDeviceAboutToStart (device.get());
    }

    /** One device cycle of n frames: the callback (device input at inputLevel), then the
        processed block (the signal) through addRecordInput. Returns the looper's output. */
    void cycle (int n)
    {
        for (int c = 0; c < 2; ++c)
        {
            juce::FloatVectorOperations::fill (in.getWritePointer (c), inputLevel, n);
            for (int i = 0; i < n; ++i)
                processed.setSample (c, i, loopSignal (c, fed + i));
        }
        looper->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, n, {});
        juce::AudioBuffer<float> block (processed.getArrayOfWritePointers(), 2, n);
        looper->addRecordInput (block);
        fed += n;
    }
    void cycles (std::int64_t frames, int block)
    {
        for (std::int64_t done = 0; done < frames; done += block)
            cycle ((int) std::min<std::int64_t> (block, frames - done));
    }

    /** Ends a recording: the press, the block that hands the layer back, the poll that
        finishes it, and the block that takes the finished layer over. */
    void endRecording (int block)
    {
        looper->start();
        cycle (block);
        looper->pollAudioThread();
        cycle (block);
    }

    /** Records `frames` (a multiple of block) from the frames handed over from now on as the
        first layer, and plays it. The block of the cycle before the press is not appended.
        Returns the first recorded frame's index. */
    std::int64_t recordFirstLayer (std::int64_t frames, int block)
    {
        looper->start();
        const auto from = fed;
        cycles (frames + block, block);
        endRecording (block);
        return from;
    }

    /** Overdubs for `cycleCount` cycles; returns (loop position, fed frame) where it starts. */
    std::pair<std::int64_t, std::int64_t> overdub (int cycleCount, int block)
    {
        looper->start();
        const auto at = std::pair { looper->getPositionSamples() % looper->getLoopLengthSamples(), fed };
        cycles ((std::int64_t) cycleCount * block, block);
        endRecording (block);
        return at;
    }
};
} // namespace

TEST_F (LooperRig, ThePollRestsWhileTheLooperIsStoppedAndIdle)
{
    startDevice (44100.0, 512);
    cycle (512);
    looper->pollAudioThread();
    EXPECT_FALSE (looper->isPolling()) << "a stopped looper without hand-overs polls nothing";

    const auto takeOver = [this] {
        cycles (2048, 512);
        looper->pollAudioThread();
    };
    struct Step
    {
        bool stopInstead;
        bool autostart;
        bool pollsAfter;
    };
    // Record, play, overdub, play, stop, wait for a signal, stop again.
    const Step walk[] = { { false, false, true }, { false, false, true }, { false, false, true },
                          { false, false, true }, { true, false, false }, { false, true, true },
                          { true, false, false } };
    for (const auto& s : walk)
    {
        looper->startOnSignal = s.autostart;
        s.stopInstead ? looper->stop() : looper->start();
        EXPECT_TRUE (looper->isPolling()) << "every press wakes the poll, state " << looper->getState();
        takeOver();
        EXPECT_EQ (looper->isPolling(), s.pollsAfter) << "state " << looper->getState();
    }
    EXPECT_EQ (looper->getLayers().size(), 2u);
}

TEST_F (LooperRig, StatesWalkedByStartAndStop)
{
    startDevice (44100.0, 512);
    struct Step
    {
        bool autostart;
        bool stopInstead;
        int expected;
        std::size_t layers;
    };
    const Step walk[] = {
        { false, false, 3, 0 }, { false, false, 2, 1 }, { false, false, 5, 1 }, { false, false, 2, 2 },
        { true, false, 4, 2 },  { true, false, 5, 2 },  { true, false, 2, 3 },  { false, true, 0, 3 },
        { false, false, 2, 3 }, { false, true, 0, 3 },  { true, false, 2, 3 },
    };
    for (const auto& s : walk)
    {
        SCOPED_TRACE (std::to_string (looper->getState()) + " -> " + std::to_string (s.expected));
        looper->startOnSignal = s.autostart;
        s.stopInstead ? looper->stop() : looper->start();
        cycles (2048, 512);
        looper->pollAudioThread();
        EXPECT_EQ (looper->getState(), s.expected);
        EXPECT_EQ (looper->getLayers().size(), s.layers);
        EXPECT_EQ (looper->isWatchingInput(), s.expected == 1 || s.expected == 4);
        EXPECT_EQ (looper->getStateText(), QorLooperRules::getStateText (s.expected));
    }
    looper->stop();
    deliverPosted();
    reports.events.clear();
    looper->stop(); // stopped already: nothing
    deliverPosted();
    EXPECT_TRUE (reports.events.empty());
    cycle (512);
    EXPECT_EQ (looper->getPositionSamples(), 0) << "rewound, and stays there";

    // Autostart with no layers: waiting for the signal, then recording.
    looper->clearLayers();
    looper->startOnSignal = true;
    looper->start();
    EXPECT_EQ (looper->getState(), 1);
    EXPECT_EQ (looper->getStateText(), "Waiting signal...");
    looper->start();
    EXPECT_EQ (looper->getState(), 3);
    deliverPosted();
    EXPECT_EQ (reports.events, (std::vector<std::string> { "started 3", "data", "started 3", "data" }));
}

TEST_F (LooperRig, WithoutADeviceTheStateChangesButNothingRecords)
{
    looper->start();
    EXPECT_EQ (looper->getState(), 3);
    EXPECT_EQ (looper->getRecordingLayer(), nullptr);
    looper->start();
    EXPECT_EQ (looper->getState(), 2);
    EXPECT_TRUE (looper->getLayers().empty());
    looper->stop();
    EXPECT_EQ (looper->getState(), 0);
}

TEST_F (LooperRig, RecordsALoopAndPlaysItAcrossTheLoopEnd)
{
    for (const auto& [rate, block] : { std::pair { 44100.0, 512 }, std::pair { 48000.0, 1 }, std::pair { 48000.0, 4096 } })
    {
        SCOPED_TRACE (std::to_string (rate) + " / " + std::to_string (block));
        TearDown();
        data.folder.getChildFile ("looper.cfg").deleteFile(); // a fresh start, not the last loop
        make (false);
        fed = 0;
        startDevice (rate, block);
        const auto length = (std::int64_t) (rate * 0.3) / block * block;
        const auto from = recordFirstLayer (length, block);

        ASSERT_EQ (looper->getLayers().size(), 1u);
        EXPECT_EQ (looper->getState(), 2);
        EXPECT_EQ (looper->getLoopLengthSamples(), length) << "no rhythm player: the recorded length";
        EXPECT_DOUBLE_EQ (looper->getLoopLengthSeconds(), (double) length / rate);
        const auto& layer = *looper->getLayers()[0];
        EXPECT_EQ (layer.name, "1");
        EXPECT_EQ (layer.colour, 0xFF65CC27u);

        // The first layer's end fades linearly to exactly 0 over the last 50 ms.
        const auto frames = qor::test::recordedFrames (layer);
        const auto fade = (std::int64_t) std::llround (0.05 * rate);
        EXPECT_EQ (frames[0].back(), 0.0f);
        EXPECT_GE ((std::int64_t) frames[0].size(), length + fade);

        // Whole loops in blocks of another size: each output sample is the recorded one at its
        // loop position, also in the blocks that cross the loop end (the 50 ms fade-in aside).
        const int play = juce::jmax (1, block * 3 / 4 + 1);
        const int fadeIn = (int) (0.05 * rate);
        auto playedFrom = looper->getPositionSamples() % length;
        int checked = 0, crossing = 0;
        for (int b = 0; b < (int) (2 * length / play) + 2; ++b)
        {
            cycle (play);
            for (int i = 0; i < play; ++i)
            {
                const auto at = (playedFrom + i) % length;
                if (at <= fadeIn)
                    continue;
                ASSERT_NEAR (out.getSample (0, i), loopSignal (0, from + at), 1.0e-6f) << "frame " << at;
                ASSERT_NEAR (out.getSample (1, i), loopSignal (1, from + at), 1.0e-6f) << "frame " << at;
                ++checked;
            }
            if (playedFrom + play > length)
                ++crossing;
            playedFrom = (playedFrom + play) % length;
            EXPECT_EQ (looper->getPositionSamples(), playedFrom == 0 ? length : playedFrom);
        }
        EXPECT_GT (checked, (int) length);
        if (play > 1)
        {
            EXPECT_GT (crossing, 0) << "some blocks crossed the loop end";
        }
    }
}

TEST_F (LooperRig, AnOverdubIsOneLoopLongAndPlaysWithTheFirstLayer)
{
    startDevice (44100.0, 256);
    const std::int64_t length = 256 * 40;
    recordFirstLayer (length, 256);
    ASSERT_EQ (looper->getLoopLengthSamples(), length);

    // Overdub from the middle of the loop, for more than one loop, so that it wraps.
    cycles (length / 2 + 256 * 3, 256);
    const int overdubCycles = 40 + 10;
    const auto [startedAt, from] = overdub (overdubCycles, 256);
    ASSERT_EQ (looper->getLayers().size(), 2u);
    const auto& layer = *looper->getLayers()[1];
    EXPECT_TRUE (layer.isWrapped());
    EXPECT_EQ (layer.getRecording().getNumFrames(), length);

    // At each loop position the overdub holds what was handed over there last.
    std::vector<std::int64_t> lastFed ((size_t) length, -1);
    const std::int64_t recorded = (std::int64_t) (overdubCycles - 1) * 256;
    for (std::int64_t j = 0; j < recorded; ++j)
        lastFed[(size_t) ((startedAt + j) % length)] = from + j;
    const auto frames = qor::test::recordedFrames (layer);
    const auto fade = (std::int64_t) std::llround (0.05 * 44100.0);
    int checked = 0;
    for (std::int64_t p = 0; p < length - fade; ++p)
        if (lastFed[(size_t) p] >= from + fade)
        {
            ASSERT_NEAR (frames[0][(size_t) p], loopSignal (0, lastFed[(size_t) p]), 1.0e-6f) << p;
            ++checked;
        }
    EXPECT_GT (checked, (int) length / 2);

    // The output is the sum of both layers.
    const auto firstLayer = qor::test::recordedFrames (*looper->getLayers()[0]);
    for (int b = 0; b < 60; ++b)
    {
        const auto pos = looper->getPositionSamples() % length;
        cycle (200);
        for (int i = 0; i < 200; ++i)
        {
            const auto at = (pos + i) % length;
            ASSERT_NEAR (out.getSample (0, i), firstLayer[0][(size_t) at] + frames[0][(size_t) at], 1.0e-5f) << at;
        }
    }
}

TEST_F (LooperRig, TheFirstLoopIsRoundedUpToTheNextRhythmBeat)
{
    TearDown();
    make (true);
    startDevice (44100.0, 441);
    // 120 bpm in 4/4: 3.2 s and exactly 3.0 s both become 3.5 s.
    for (const double seconds : { 3.2, 3.0 })
    {
        SCOPED_TRACE (seconds);
        looper->clearLayers();
        recordFirstLayer ((std::int64_t) std::llround (seconds * 44100.0), 441);
        EXPECT_EQ (looper->getLoopLengthSamples(), 154350);
        EXPECT_DOUBLE_EQ (looper->getLoopLengthSeconds(), 3.5);
    }

    // With the rhythm playing and no note rendered, a start waits its full time and plays.
    looper->stop();
    transport->playerStarted (transport->getRhythmPlayer().get());
    ASSERT_TRUE (transport->isRhythmPlaybackStarted());
    looper->start();
    EXPECT_EQ (looper->getState(), 2);
}

TEST_F (LooperRig, AutoStartWaitsForTheReducedInputToExceedTheThreshold)
{
    startDevice (44100.0, 512);
    const float floor = looper->getDetector().getFloorGain();
    EXPECT_NEAR (floor, 0.9606f, 0.0005f) << "the reducer's own floor gain";

    looper->startOnSignal = true;
    looper->start();
    ASSERT_EQ (looper->getState(), 1);

    // Mean 0.00104 through the reducer stays under 0.001; blocks under 64 samples never count.
    for (const auto& [level, block] : { std::pair { 0.00104f, 512 }, std::pair { 0.5f, 63 } })
    {
        inputLevel = level;
        cycles (4096, block);
        looper->pollAudioThread();
        EXPECT_EQ (looper->getState(), 1) << level;
    }
    inputLevel = 0.00105f;
    cycles (2048, 512);
    EXPECT_FALSE (looper->isWatchingInput()) << "cleared by the audio thread at the crossing";
    EXPECT_EQ (looper->getState(), 1) << "started by the poll";
    looper->pollAudioThread();
    EXPECT_EQ (looper->getState(), 3);
    inputLevel = 0.5f;
    cycles (2048, 512);
    looper->pollAudioThread();
    EXPECT_EQ (looper->getState(), 3) << "one crossing, one start";

    // Playing, then waiting to overdub: the next crossing starts the overdub.
    inputLevel = 0.0f;
    looper->startOnSignal = false;
    looper->start();
    cycle (512);
    looper->startOnSignal = true;
    looper->start();
    ASSERT_EQ (looper->getState(), 4);
    cycles (2048, 512);
    looper->pollAudioThread();
    EXPECT_EQ (looper->getState(), 4);
    inputLevel = 0.01f;
    cycles (1024, 512);
    looper->pollAudioThread();
    EXPECT_EQ (looper->getState(), 5);
}

TEST_F (LooperRig, OutputMuteSilencesTheLoopWhilePositionAndSecondsGoOn)
{
    startDevice (44100.0, 441);
    recordFirstLayer (44100 * 2, 441);
    looper->muted = true;
    looper->pollAudioThread();
    deliverPosted();
    reports.seconds.clear();
    const auto before = looper->getPositionSamples();
    float peak = 0.0f;
    for (int b = 0; b < 250; ++b)
    {
        cycle (441);
        peak = std::max (peak, out.getMagnitude (0, 441));
        looper->pollAudioThread();
    }
    deliverPosted();
    EXPECT_EQ (peak, 0.0f);
    EXPECT_EQ (looper->getPositionSamples(), (before + 250 * 441) % (44100 * 2));
    // Second 1, second 2 where a block ends exactly on the loop end (the position is then the
    // loop length), and 0 after the wrap.
    EXPECT_EQ (reports.seconds, (std::vector<int> { 1, 2, 0 }));

    looper->muted = false;
    cycles (44100, 441);
    EXPECT_GT (out.getMagnitude (0, 441), 0.0f);
}

TEST_F (LooperRig, LayerColoursAndRemovals)
{
    startDevice (44100.0, 256);
    recordFirstLayer (256 * 20, 256);
    for (int layer = 0; layer < 3; ++layer)
        overdub (22, 256);
    ASSERT_EQ (looper->getLayers().size(), 4u);
    const juce::uint32 palette[] { 0xFF65CC27, 0xFFFAD11C, 0xFFB55FD2, 0xFFF5A41C };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (looper->getLayers()[(size_t) i]->colour, palette[i]) << i;

    // Removing the second layer frees its colour for the next one; twice changes nothing.
    auto second = looper->getLayers()[1];
    looper->removeLayer (second);
    looper->removeLayer (second);
    looper->removeLayer (nullptr);
    EXPECT_EQ (looper->getLayers().size(), 3u);
    overdub (22, 256);
    ASSERT_EQ (looper->getLayers().size(), 4u);
    EXPECT_EQ (looper->getLayers().back()->colour, palette[1]);
    EXPECT_EQ (looper->getLayers().back()->name, "5");

    // Removing every layer stops the looper and resets the loop: the next is a new first layer.
    for (auto layer : std::vector (looper->getLayers()))
        looper->removeLayer (layer);
    EXPECT_EQ (looper->getState(), 0);
    EXPECT_EQ (looper->getLoopLengthSamples(), 0);
    EXPECT_EQ (looper->getLayerCounter(), 0);
    recordFirstLayer (256 * 10, 256);
    EXPECT_EQ (looper->getLoopLengthSamples(), 256 * 10);
    EXPECT_EQ (looper->getLayers()[0]->name, "1");
}

TEST_F (LooperRig, RemovingALayerDeletesItsWrittenLoopFileOnly)
{
    startDevice (44100.0, 512);
    recordFirstLayer (512 * 30, 512);
    auto layer = looper->getLayers()[0];
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return layer->getFile().isNotEmpty(); }, 10000));
    const juce::File file (layer->getFile());
    EXPECT_TRUE (file.existsAsFile());

    // The loop goes on from its file once written.
    float peak = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        cycle (512);
        qor::test::pumpMessagesFor (1);
        if (layer->isPlayingFromFile())
            peak = std::max (peak, out.getMagnitude (0, 512));
    }
    EXPECT_TRUE (layer->isPlayingFromFile());
    EXPECT_GT (peak, 0.05f);
    EXPECT_EQ (file.getParentDirectory().getFullPathName(), looper->loopsFolder);

    // A loop file of another folder stays (a layer can only reach one through a stored list).
    const auto stranger = data.folder.getChildFile ("loop_abc.aiff");
    stranger.replaceWithText ("x");
    EXPECT_FALSE (QorLooperRules::isLoopFileOf (juce::File (looper->loopsFolder), stranger));

    looper->removeLayer (layer);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (stranger.existsAsFile());
    EXPECT_TRUE (data.services->errors.isEmpty()) << data.services->errors.joinIntoString ("\n");
}

TEST_F (LooperRig, ALoopKeepsItsDurationAcrossARateChange)
{
    startDevice (44100.0, 441);
    recordFirstLayer (88200, 441);
    ASSERT_EQ (looper->getLoopLengthSamples(), 88200);
    looper->stop();
    looper->audioDeviceStopped();
    startDevice (48000.0, 480);
    EXPECT_EQ (looper->getLoopLengthSamples(), 96000);
    EXPECT_DOUBLE_EQ (looper->getLoopLengthSeconds(), 2.0);
    EXPECT_EQ (looper->getLayers()[0]->getLoopLength(), 96000);
}

TEST_F (LooperRig, TheAudioThreadAllocatesNothing)
{
    startDevice (48000.0, 128);
    long long allocations = 0;
    const auto run = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            qor::test::AllocationCounter counter;
            cycle (128);
            allocations += counter.count();
        }
    };
    looper->start();
    run (400);
    looper->start();
    run (1);
    for (int round = 0; round < 6; ++round)
    {
        looper->start(); // overdub
        run (300);
        looper->start(); // play
        run (1);
        looper->pollAudioThread();
        run (100);
        if (round % 2 == 1)
            looper->removeLayer (looper->getLayers()[1]);
        looper->pollAudioThread();
        qor::test::pumpMessagesFor (5);
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_GE (looper->getLayers().size(), 3u);
}

// A minute of audio on an audio thread of its own, as a device runs it, while the message thread
// records, overdubs, plays, stops, removes layers and clears them, and the loop files are written
// and take over: the audio thread allocates nothing. The device runs up to 16 times faster than
// real time, and never more than a quarter second of audio ahead of the message thread's last
// look, so a busy message thread (which keeps the recording memory topped up) slows it down
// instead of starving it.
TEST_F (LooperRig, AMinuteOnTheAudioThreadAllocatesNothingWhileTheMessageThreadEdits)
{
    constexpr double minuteRate = 48000.0;
    constexpr int minuteBlock = 128;
    constexpr double speed = 16.0;
    constexpr std::int64_t slack = (std::int64_t) (0.25 * minuteRate);
    startDevice (minuteRate, minuteBlock);

    std::atomic<std::int64_t> frames { 0 }, allowed { slack };
    std::atomic<long long> audioAllocations { 0 };
    std::atomic<bool> quit { false };
    std::thread audio ([&]
    {
        const auto begun = std::chrono::steady_clock::now();
        long long allocations = 0;
        std::int64_t done = 0;
        while (! quit.load())
        {
            const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - begun).count();
            if (done >= allowed.load() || (double) done > elapsed * speed * minuteRate)
            {
                std::this_thread::sleep_for (std::chrono::microseconds (200));
                continue;
            }
            qor::test::AllocationCounter counter;
            cycle (minuteBlock);
            allocations += counter.count();
            done += minuteBlock;
            frames.store (done);
        }
        audioAllocations.store (allocations);
    });

    // Waits (pumping the message loop: the polls, the pool's top-ups, the loop files' hand-overs)
    // until the device has played up to the given second, or until done() holds from then on.
    const auto runTo = [&] (double second, const std::function<bool()>& done = {})
    {
        const auto target = (std::int64_t) (second * minuteRate);
        return qor::test::pumpMessagesUntil ([&]
        {
            const auto now = frames.load();
            allowed.store (now + slack);
            return now >= target && (done == nullptr || done());
        }, 60000);
    };

    double t = 0.0;
    bool ok = true;
    const auto press = [&] (double after) { looper->start(); ok = ok && runTo (t += after); };
    press (2.0);                                  // records the first layer
    press (1.0);                                  // plays the loop
    for (int round = 0; ok && t < 56.0; ++round)
    {
        if (round == 8)
        {
            looper->stop();
            ok = runTo (t += 0.5);
            press (1.0);                          // plays again from the loop start
        }
        if (round == 12)
        {
            looper->clearLayers();
            ok = runTo (t += 0.5);
            press (2.0);                          // a new first layer
            press (1.0);
        }
        press (1.0);                              // overdubs
        press (2.0);                              // plays
        if (round % 3 == 2 && looper->getLayers().size() > 2)
            looper->removeLayer (looper->getLayers()[1]);
    }
    // The minute is full and the first layer plays from its loop file.
    const bool fromFile = ok && runTo (60.0, [&] { return ! looper->getLayers().empty() && looper->getLayers().front()->isPlayingFromFile(); });

    quit.store (true);
    audio.join();
    ASSERT_TRUE (ok) << "the device stalled at " << (double) frames.load() / minuteRate << " s";
    EXPECT_GE (frames.load(), (std::int64_t) (60.0 * minuteRate));
    EXPECT_EQ (audioAllocations.load(), 0);
    EXPECT_GE (looper->getLayers().size(), 3u);
    EXPECT_TRUE (fromFile) << "the first layer never played from its file";
    EXPECT_EQ (looper->getState(), QorLooperRules::playing);
}
