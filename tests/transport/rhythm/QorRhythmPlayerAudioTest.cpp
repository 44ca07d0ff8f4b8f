// The rhythm player's audio output, heard on a fake device pumped by the test: the click of the
// default metronome (sine tones stand in for the samples) through the side gains, the mute, the
// meter and a device restart.
#include "transport/rhythm/QorRhythmPlayer.h"

#include "engine/device/QorAudioSeams.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/LockCounter.h"
#include "tests/support/MessagePump.h"
#include "tests/transport/rhythm/RhythmChannelTestSupport.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/rhythm/MidiTickPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace qor::test
{
namespace
{
// Peak magnitude of each side over one block. The right side stays 0 on a one-channel device.
struct HeardSides
{
    float left = 0.0f, right = 0.0f;
};

// Holds a player and the fake device that calls it. The device gets only a raw pointer to the
// player, so a test that needs other options replaces the player before it calls openDevice().
class RhythmPlayerAudio : public testing::Test
{
protected:
    // The sequencer's time. The clock function copies this shared pointer, so the value lives as
    // long as either holder, and it is atomic because the updater thread reads it while a test may
    // store to it. It stays at 1000 ms unless a test moves it.
    std::shared_ptr<std::atomic<double>> nowMs = std::make_shared<std::atomic<double>> (1000.0);
    std::shared_ptr<QorRhythmPlayer> player;
    std::unique_ptr<FakeAudioIODevice> device;

    void SetUp() override
    {
        QorRhythmPlayer::Options options;
        options.sequencerClock = [now = nowMs] { return now->load(); };
        options.sampleLoader = makeToneLoader();
        player = std::make_shared<QorRhythmPlayer> (nullptr, options);
    }
    // Ends the callbacks while the player still exists, before the members are destroyed.
    void TearDown() override
    {
        if (device != nullptr)
            device->stop();
    }

    // Can be called again in the same test: the old device is stopped before it is replaced, and
    // the player carries over to the new one. The block size given here is the size the device is
    // opened with, while each pump names its own sample count.
    void openDevice (int numOutputs, double rate = 48000.0, int block = 256)
    {
        if (device != nullptr)
            device->stop();
        device = std::make_unique<FakeAudioIODevice> (FakeDeviceShape { .sampleRate = rate, .blockSize = block });
        device->openWith (0, numOutputs);
        device->start (player.get());
    }

    /** Pumps blocks until the first click sounds (the clock stands still, so the first beat is
        all that plays), then 40 blocks more, past the sampler's attack; the click's peak per side
        over the next block. */
    HeardSides hearFirstClick (int block = 256, double timeoutMs = 5000.0)
    {
        // The timeout runs on real time because the sequencer's clock stands still. Running out of
        // time is not reported here: the peaks are then measured anyway, and the caller sees
        // silence as zeros.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        auto sounding = [&]
        {
            // Looks at each active output, so a click panned fully to the right is noticed too.
            for (int c = 0; c < device->getNumActiveOutputs(); ++c)
                if (device->getOutputs().getMagnitude (c, 0, block) > 0.0f)
                    return true;
            return false;
        };
        do
        {
            device->pump (block);
            if (sounding())
                break;
            juce::Thread::sleep (1); // the updater thread sends the first beat within a step
        } while (juce::Time::getMillisecondCounterHiRes() < deadline);
        // 40 blocks of 256 samples are 10240 samples, about 213 ms at 48 kHz.
        for (int i = 0; i < 40; ++i)
            device->pump (block);
        HeardSides heard;
        heard.left = device->getOutputs().getMagnitude (0, 0, block);
        if (device->getNumActiveOutputs() > 1)
            heard.right = device->getOutputs().getMagnitude (1, 0, block);
        return heard;
    }
};

struct SideCase
{
    float pan;
    double gainDb;
    float left, right; // relative to the click at 0 dB, centred
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test, which TestWithParam would bring in a second time.
class SideGains : public RhythmPlayerAudio, public testing::WithParamInterface<SideCase>
{
};

// Each case measures its own reference click with the default pattern and then plays the case's
// pan and gain against it, so the absolute level of the tones does not matter. The equal sides of
// the reference also show that the default pan is centred.
TEST_P (SideGains, ScaleEachSide)
{
    openDevice (2);
    player->start();
    const auto reference = hearFirstClick();
    ASSERT_GT (reference.left, 0.01f);
    EXPECT_NEAR (reference.right, reference.left, 1.0e-6f);
    player->stop();

    const auto c = GetParam();
    auto p = player->getPattern();
    p.pan = c.pan;
    p.gainDb = c.gainDb;
    player->setPattern (p); // stopped: the gains jump
    // Let the stopped click ring out before the next start.
    for (int i = 0; i < 400; ++i)
        device->pump (256);
    // The 400 blocks before this are 102400 samples, about 2.1 s at 48 kHz. Without them
    // hearFirstClick() could take the tail of the reference click for the new one.
    player->start();
    // The reference click sounded within milliseconds: a silent case need not wait long.
    const auto heard = hearFirstClick (256, c.left == 0.0f && c.right == 0.0f ? 500.0 : 5000.0);
    EXPECT_NEAR (heard.left, c.left * reference.left, 1.0e-3f) << c.pan << " " << c.gainDb;
    EXPECT_NEAR (heard.right, c.right * reference.right, 1.0e-3f) << c.pan << " " << c.gainDb;
    player->stop();
}

// Pan lowers only the side it moves away from; the other keeps its full level. At pan 0.5 and -6
// dB the gain factor is 10^(-6/20) = 0.501187, so the right side gets 0.501187 and the left half
// of that, about 0.2506.
INSTANTIATE_TEST_SUITE_P (Table, SideGains,
                          testing::Values (SideCase { 1.0f, 0.0, 0.0f, 1.0f }, SideCase { -1.0f, 0.0, 1.0f, 0.0f },
                                           SideCase { 0.0f, 0.0, 1.0f, 1.0f }, SideCase { 0.5f, -6.0, 0.5f * 0.501187f, 0.501187f },
                                           SideCase { 0.0f, -100.0, 0.0f, 0.0f }, SideCase { 0.0f, -120.0, 0.0f, 0.0f }));

// The ramp lasts 50 ms at either rate: 2400 samples at 48 kHz and 2205 at 44.1 kHz.
TEST_F (RhythmPlayerAudio, APanChangeWhilePlayingRampsAndAGainChangeJumps)
{
    struct Row { double rate; int rampSamples; };
    for (auto r : { Row { 48000.0, 2400 }, Row { 44100.0, 2205 } })
    {
        openDevice (2, r.rate);
        player->start();
        hearFirstClick();
        EXPECT_EQ (player->getSideGain (0).getRampLength(), r.rampSamples);

        auto p = player->getPattern();
        // The player keeps its pattern from one row to the next, so the new pan is chosen to
        // differ from the current one. Setting the same pan again would start no ramp.
        p.pan = p.pan > 0.5f ? 0.0f : 1.0f;
        player->setPattern (p);
        device->pump (64);
        // 64 samples are a small part of the ramp, so it is still running. One ramping side is
        // enough, because a move from the centre to the right changes only the left gain.
        EXPECT_TRUE (player->getSideGain (0).isRamping() || player->getSideGain (1).isRamping()) << r.rate;

        p.gainDb -= 6.0;
        player->setPattern (p);
        device->pump (64);
        // Only 128 samples have passed since the pan change, far fewer than the ramp needs, so the
        // gain change must have cut the pan ramp short on both sides.
        EXPECT_FALSE (player->getSideGain (0).isRamping() || player->getSideGain (1).isRamping()) << r.rate;
        player->stop();
        device->stop();
    }
}

TEST_F (RhythmPlayerAudio, MutedTheOutputIsSilentButTheMeterMoves)
{
    struct Meter : cmn::LevelWatcher::Meter
    {
        void levelWatcherGone (cmn::LevelWatcher&) override {}
    } meter;
    openDevice (2);
    player->getLevelWatcher()->attachMeter (&meter);
    // Set before the start, so that not even the first block of the click can reach the device.
    player->muted = true;
    player->start();
    // The click is there (the meter hears it) but nothing reaches the device.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000.0;
    bool heard = false;
    while (! heard && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        device->pump (256);
        // Checked on each block, including the one in which the meter first moves.
        ASSERT_EQ (device->getOutputs().getMagnitude (0, 256), 0.0f);
        bool clipped = false;
        heard = player->getLevelWatcher()->getLevel (0, clipped) > 0.0;
        juce::Thread::sleep (1);
    }
    EXPECT_TRUE (heard) << "the meter never moved";
    player->getLevelWatcher()->detachMeter (&meter);
    player->stop();
}

// The ideas recorder gets each block as the device hears it, marked as the rhythm player's
// source, while it records and the output is not muted; muted or not recording, it gets nothing.
TEST_F (RhythmPlayerAudio, TheRecorderGetsTheHeardBlocksOnlyWhileRecordingAndNotMuted)
{
    // Counts the blocks it is given and keeps the latest one. Both switches and counters are
    // atomic, so they can be read and set while callbacks run.
    struct Feed : QorRecorderFeed
    {
        bool isRecording() const noexcept override { return recording.load(); }
        void addSourceData (const juce::AudioBuffer<float>& block, unsigned sourceFlags) noexcept override
        {
            ++blocks;
            if (sourceFlags != 0x1)
                ++otherFlags;
            // Copies the samples for the later comparison. The second argument keeps the existing
            // allocation, and the buffer already has room for two channels of 256 samples.
            last.makeCopyOf (block, true);
        }
        std::atomic<bool> recording { true };
        std::atomic<int> blocks { 0 }, otherFlags { 0 };
        juce::AudioBuffer<float> last { 2, 256 };
    } feed;
    QorRhythmPlayer::Options options;
    options.sequencerClock = [now = nowMs] { return now->load(); };
    options.sampleLoader = makeToneLoader();
    options.recorderFeed = &feed;
    // The feed is an option taken at construction, so the player from SetUp() is replaced before a
    // device is opened on it.
    player = std::make_shared<QorRhythmPlayer> (nullptr, options);
    openDevice (2);

    player->start();
    const auto heard = hearFirstClick();
    ASSERT_GT (heard.left, 0.01f);
    // hearFirstClick() pumps at least one block to find the click and then 40 more, so the count
    // is above 40 even if the click is in the first block.
    EXPECT_GT (feed.blocks.load(), 40);
    EXPECT_EQ (feed.otherFlags.load(), 0);
    ASSERT_EQ (feed.last.getNumSamples(), 256);
    // Both buffers hold the block of the last pump, so the samples must be equal exactly, not just
    // close.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (feed.last.getSample (c, i), device->getOutputs().getSample (c, i)) << c << " " << i;

    struct Row
    {
        bool muted, recording;
    };
    // Each row breaks one condition alone: muted while recording, then not muted while not
    // recording.
    for (const auto row : { Row { true, true }, Row { false, false } })
    {
        player->muted = row.muted;
        feed.recording = row.recording;
        // Blocks are pumped on this thread, so no callback can slip in between the new switches
        // and this reset.
        feed.blocks = 0;
        for (int i = 0; i < 50; ++i)
            device->pump (256);
        EXPECT_EQ (feed.blocks.load(), 0) << "muted " << row.muted << ", recording " << row.recording;
    }
    player->stop();
}

TEST_F (RhythmPlayerAudio, ADeviceRestartPreparesTheChannelAgainAtTheNewRate)
{
    openDevice (2, 48000.0);
    player->start();
    hearFirstClick();
    // Kept across the restart to show that the same channel is released and prepared again, not
    // replaced by a new one.
    const auto channel = player->getMetronomeChannel();
    ASSERT_TRUE (channel->isPrepared());
    EXPECT_EQ (channel->getSampleRate(), 48000.0);

    // A pan change is ramping when the device stops.
    auto panned = player->getPattern();
    panned.pan = 0.5f;
    player->setPattern (panned);
    device->pump (64);
    ASSERT_TRUE (player->getSideGain (0).isRamping());
    // Read while the ramp is still on its way, so it is the value the gain was heading for and not
    // the one it had reached.
    const float leftTarget = player->getSideGain (0).getRequestedTarget();

    device->stop();
    EXPECT_FALSE (channel->isPrepared());
    EXPECT_EQ (player->getSampleRate(), 0.0);

    openDevice (1, 44100.0, 128); // and now a one-channel device
    // The side gains keep their targets and stop ramping.
    EXPECT_FALSE (player->getSideGain (0).isRamping());
    // The restart completes the interrupted pan change at once: the gain stands at its target
    // instead of at the value where the ramp was cut off.
    EXPECT_FLOAT_EQ (player->getSideGain (0).getCurrent(), leftTarget);
    // The ramp length follows the new rate: 50 ms at 44.1 kHz are 2205 samples.
    EXPECT_EQ (player->getSideGain (0).getRampLength(), 2205);
    EXPECT_TRUE (channel->isPrepared());
    EXPECT_EQ (channel->getSampleRate(), 44100.0);
    EXPECT_TRUE (player->hasChannel (channel));
    auto p = player->getPattern();
    // Brings the reverb in after the restart, so that it too is run at the new rate and block
    // size.
    p.reverb = 0.5f;
    player->setPattern (p);
    for (int i = 0; i < 50; ++i)
    {
        device->pump (128);
        for (int s = 0; s < 128; ++s)
            ASSERT_TRUE (std::isfinite (device->getOutputs().getSample (0, s)));
    }
    player->stop();
}

TEST_F (RhythmPlayerAudio, CallbacksAllocateNothingAndTakeNoLockWhileThePatternChanges)
{
    openDevice (2, 48000.0, 512);
    player->start();
    hearFirstClick (512);

    // A fixed seed gives the same edits and block sizes on each run.
    juce::Random random (0x5eed);
    long long allocations = 0, locks = 0;
    auto drums = *QorRhythmPatterns::getDefaultDrumsPattern();
    auto click = QorRhythmPatterns::getDefaultPattern();
    for (int i = 0; i < 3000; ++i)
    {
        // Between blocks the message thread's edits, in every order.
        auto p = player->getPattern();
        // The numbers 6 and 7 fall to the default case, so about a quarter of the rounds set an
        // unchanged pattern.
        switch (random.nextInt (8))
        {
            case 0: p.bpm = 40 + random.nextInt (200); break;
            case 1: p.gainDb = -30.0 + random.nextInt (30); break;
            case 2: p.pan = random.nextFloat() * 2.0f - 1.0f; break;
            case 3: p.reverb = random.nextFloat(); break;
            case 4: player->muted = ! player->muted.load(); break;
            // Drawn in about one round of 160 (1/8 * 1/20), which makes some 19 switches between
            // metronome and drums in 3000 rounds.
            case 5: if (random.nextInt (20) == 0) p = p.typeId == QorRhythmPattern::drumsType ? click : drums; break;
            default: break;
        }
        player->setPattern (p);
        if (! player->isStarted())
            player->start(); // the rebuild's restart is posted; started here instead

        // From 1 to 512 samples, never more than the block size the device was opened with.
        const int n = 1 + random.nextInt (512);
        // The counters are created after the edits and read right after the pump, so that only the
        // callback's own work is counted. The edits above may allocate and lock.
        LockCounter lockCount;
        AllocationCounter allocationCount;
        device->pump (n);
        allocations += allocationCount.count();
        locks += lockCount.count();
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < n; ++s)
                ASSERT_TRUE (std::isfinite (device->getOutputs().getSample (c, s)));
    }
    EXPECT_EQ (allocations, 0);
    // Where locks cannot be counted, a zero would prove nothing, so the check is left out.
    if (lockCountingAvailable())
    {
        EXPECT_EQ (locks, 0);
    }
    player->stop();
}

// At pan 1 the left gain is 0 and the right gain is 1, so a click heard there could only have come
// through the right gain. At pan -1 the left gain is full and the click must be heard.
TEST_F (RhythmPlayerAudio, AOneChannelDeviceGetsTheLeftGainOnly)
{
    openDevice (1);
    struct Row { float pan; bool heard; };
    for (const auto& row : { Row { -1.0f, true }, Row { 1.0f, false } })
    {
        auto p = player->getPattern();
        p.pan = row.pan;
        player->setPattern (p); // stopped: the gains jump
        for (int i = 0; i < 400; ++i)
            device->pump (256); // the click before rings out
        player->start();
        // The silent row always uses up its whole timeout, which is why it is the short one.
        const auto heard = hearFirstClick (256, row.heard ? 5000.0 : 500.0);
        if (row.heard)
            EXPECT_GT (heard.left, 0.01f) << "pan " << row.pan;
        else
            EXPECT_EQ (heard.left, 0.0f) << "pan " << row.pan << ": the right gain reached the one channel";
        player->stop();
    }
}

TEST_F (RhythmPlayerAudio, SwitchingToDrumsAndBackReusesTheCachedMetronomeChannel)
{
    // Counts the sample loads. The loader holds its own copy of the shared pointer, because the
    // player may keep the loader longer than this scope lasts.
    auto loads = std::make_shared<std::atomic<int>> (0);
    QorRhythmPlayer::Options options;
    options.sequencerClock = [now = nowMs] { return now->load(); };
    options.sampleLoader = [tones = makeToneLoader(), loads] (int resource, double maxSeconds, RhythmSample& out)
    {
        ++*loads;
        return tones (resource, maxSeconds, out);
    };
    player = std::make_shared<QorRhythmPlayer> (nullptr, options);
    openDevice (2);

    player->start();
    ASSERT_GT (hearFirstClick().left, 0.01f);
    const auto metronome = player->getMetronomeChannel();
    ASSERT_NE (metronome, nullptr);
    EXPECT_TRUE (player->hasChannel (metronome));
    EXPECT_FALSE (player->getDrumsEq().isActive());
    // The count after the metronome's first load. The drums must raise it, and the return to the
    // metronome must leave it as the drums left it.
    const int metronomeLoads = loads->load();
    ASSERT_GT (metronomeLoads, 0);

    // To the groove: the metronome channel leaves the rendered list, released but kept.
    player->stop();
    player->setPattern (*QorRhythmPatterns::getDefaultDrumsPattern());
    player->start();
    const auto drums = player->getDrumsChannel();
    ASSERT_NE (drums, nullptr);
    EXPECT_TRUE (player->hasChannel (drums));
    EXPECT_TRUE (drums->isPrepared());
    EXPECT_FALSE (player->hasChannel (metronome));
    // Leaving the rendered list releases the channel, but the player still hands out the same
    // object, which is what lets it come back without a load.
    EXPECT_FALSE (metronome->isPrepared());
    EXPECT_EQ (player->getMetronomeChannel(), metronome);
    EXPECT_TRUE (player->getDrumsEq().isActive()) << "the drums equaliser works while a groove is loaded";
    const int drumsLoads = loads->load();
    EXPECT_GT (drumsLoads, metronomeLoads);

    // And back: the cached channel plays again, prepared, without loading its samples again.
    player->stop();
    player->setPattern (QorRhythmPatterns::getDefaultPattern());
    // Without this wait the tail of the groove could pass for the metronome's click in the last
    // check.
    for (int i = 0; i < 400; ++i)
        device->pump (256); // the groove rings out
    player->start();
    EXPECT_EQ (player->getMetronomeChannel(), metronome);
    EXPECT_TRUE (player->hasChannel (metronome));
    EXPECT_TRUE (metronome->isPrepared());
    EXPECT_FALSE (player->hasChannel (drums));
    EXPECT_FALSE (player->getDrumsEq().isActive());
    EXPECT_EQ (loads->load(), drumsLoads) << "a sample was loaded again";
    EXPECT_GT (hearFirstClick().left, 0.01f);
    player->stop();
}

// The default metronome (120 bpm, 4/4) heard on the device, with the sequencer stepped on its
// clock once per block: a click every 500 ms to within a block and 2 ms, each bar's first from
// the accent sample (short tones of the samples' own frequencies stand in for them), and after
// the stop no new click and silence.
TEST_F (RhythmPlayerAudio, TheMetronomeClicksOnTheBeatWithTheAccentAndStopsAtStop)
{
    constexpr double clickRate = 48000.0;
    constexpr int block = 256;
    QorRhythmPlayer::Options options;
    options.sequencerClock = [now = nowMs] { return now->load(); };
    options.sampleLoader = [] (int resource, double, RhythmSample& out)
    {
        // 960 frames, or 20 ms: far shorter than the 500 ms between beats, so that each click ends
        // well before the next.
        const auto frames = (int) (0.02 * clickRate);
        out.sampleRate = clickRate;
        out.audio.setSize (1, frames);
        const auto step = juce::MathConstants<double>::twoPi * toneFrequencyFor (resource) / clickRate;
        for (int i = 0; i < frames; ++i)
            out.audio.setSample (0, i, toneAmplitude * (float) std::sin (step * i));
        return true;
    };
    player = std::make_shared<QorRhythmPlayer> (nullptr, options);
    openDevice (2, clickRate, block);

    player->start();
    const auto sequencer = player->getSequencer();
    // The sequencer's clock does not move until the tick player runs, so the first beat falls at
    // the start of the recording.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return sequencer->isPlaying() && sequencer->getTickPlayer().isRunning(); }, 5000));

    // Room for both runs below: 4 s are 750 blocks and 1 s is 187 whole blocks, together 239872 of
    // the 240000 samples.
    juce::AudioBuffer<float> heard (1, (int) (5.0 * clickRate));
    int length = 0;
    const auto play = [&] (double seconds)
    {
        for (int n = (int) (seconds * clickRate / block); n > 0; --n)
        {
            // The order matters: the clock moves by one block (256 samples, about 5.33 ms), the
            // step sends the events now due, and only then is the block rendered, so the events
            // can sound in it.
            nowMs->store (nowMs->load() + 1000.0 * block / clickRate);
            sequencer->updaterStep();
            device->pump (block);
            heard.copyFrom (0, length, device->getOutputs(), 0, 0, block);
            length += block;
        }
    };
    play (4.0);
    const int stoppedAt = length;
    player->stop();
    play (1.0);

    // Onsets: the first sample above 0.01 after at least 100 ms below it.
    std::vector<int> onsets;
    // Far enough back that the first loud sample always counts as an onset.
    int lastLoud = -1000000;
    for (int i = 0; i < length; ++i)
        if (std::abs (heard.getSample (0, i)) > 0.01f)
        {
            // A sine passes below 0.01 at each zero crossing. The 4800-sample gap keeps these dips
            // inside a 960-sample tone from counting as new clicks.
            if (i - lastLoud > (int) (0.1 * clickRate))
                onsets.push_back (i);
            lastLoud = i;
        }
    // Four seconds at 120 bpm hold eight beats, at 0, 0.5 and so on up to 3.5 s. One fewer is
    // accepted.
    ASSERT_GE (onsets.size(), 7u);
    // 256 + 96 = 352 samples either way around the 24000 between two beats.
    const auto tolerance = block + (int) (0.002 * clickRate);
    for (size_t k = 0; k < onsets.size(); ++k)
    {
        if (k > 0)
        {
            EXPECT_NEAR (onsets[k] - onsets[k - 1], (int) (0.5 * clickRate), tolerance) << "click " << k;
        }
        EXPECT_LT (onsets[k], stoppedAt + block) << "a click after the stop";
        // Skips the first millisecond of the click. The 480 samples measured from there are 10 ms
        // and end well inside the 20 ms tone.
        const int at = onsets[k] + 48;
        const auto accent = toneAmplitudeAt (heard, 0, at, 480, toneFrequencyFor (1557), clickRate);
        const auto normal = toneAmplitudeAt (heard, 0, at, 480, toneFrequencyFor (1551), clickRate);
        // Onset 0 is the first beat of the first bar, so with four beats to the bar onsets 0, 4
        // and 8 carry the accent. Both frequencies are measured in the same stretch, and the
        // expected one must be more than four times as strong.
        if (k % 4 == 0)
            EXPECT_GT (accent, 4.0 * normal) << "click " << k << " is the bar's first: the accent sample";
        else
            EXPECT_GT (normal, 4.0 * accent) << "click " << k;
    }
    // The last half second of the recording, which starts almost half a second after the stop.
    EXPECT_LT (heard.getMagnitude (0, length - (int) (0.5 * clickRate), (int) (0.5 * clickRate)), 1.0e-4f)
        << "the output did not decay to silence";
}

// The same on a device thread of its own: 10 000 callbacks of random sizes while the message
// thread changes tempo, gain, pan, reverb and mute and switches between metronome and drums.
TEST_F (RhythmPlayerAudio, AnAudioThreadOfItsOwnAllocatesNothingAndTakesNoLockWhileTheMessageThreadEdits)
{
    openDevice (2, 48000.0, 512);
    player->start();
    hearFirstClick (512);

    // The device runs at most 25 callbacks ahead per edit, so that the edits spread over all of them.
    std::atomic<bool> done { false };
    // Paces the two threads: the audio thread may run callback i only once i is at most 25 times
    // this count. With no edit made only callback 0 is free, and callback 9999 needs 400 edits.
    std::atomic<int> editsMade { 0 };
    std::atomic<long long> allocations { 0 }, locks { 0 }, notFinite { 0 };
    std::thread audio ([&]
    {
        // The audio thread has a generator of its own, because a juce::Random must not be shared
        // between threads.
        juce::Random sizes (0xa0d10);
        for (int i = 0; i < 10000; ++i)
        {
            while (i > 25 * editsMade.load())
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            const int n = 1 + sizes.nextInt (512);
            LockCounter lockCount;
            AllocationCounter allocationCount;
            device->pump (n);
            allocations += allocationCount.count();
            locks += lockCount.count();
            // Bad samples are counted here and checked after the join. A failing ASSERT would
            // return from this lambda before done is set, and the editing loop would never end.
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < n; ++k)
                    notFinite += std::isfinite (device->getOutputs().getSample (c, k)) ? 0 : 1;
        }
        done = true;
    });

    juce::Random random (0x5eed2);
    auto drums = *QorRhythmPatterns::getDefaultDrumsPattern();
    auto click = QorRhythmPatterns::getDefaultPattern();
    int edits = 0;
    // Runs until the audio thread has finished, not for a fixed number of edits: that thread waits
    // for further edits and would hang if they stopped early.
    while (! done.load())
    {
        auto p = player->getPattern();
        switch (random.nextInt (7))
        {
            case 0: p.bpm = 40 + random.nextInt (200); break;
            case 1: p.gainDb = -30.0 + random.nextInt (30); break;
            case 2: p.pan = random.nextFloat() * 2.0f - 1.0f; break;
            case 3: p.reverb = random.nextFloat(); break;
            case 4: player->muted = ! player->muted.load(); break;
            // One round in 70 on average (1/7 * 1/10), so 400 edits bring about six switches.
            case 5: if (random.nextInt (10) == 0) p = p.typeId == QorRhythmPattern::drumsType ? click : drums; break;
            default: break;
        }
        player->setPattern (p);
        if (! player->isStarted())
            player->start();
        // Published only after the pattern is set and the player started, so the callbacks it
        // releases run after that edit.
        editsMade = ++edits;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // the posted restarts and reports
    }
    // Joined before the player is stopped and the totals are read, so that no callback is still
    // running.
    audio.join();
    player->stop();

    // The pacing lets the last callback run only after 10000 / 25 = 400 edits, so fewer would mean
    // the threads were not interleaved as intended.
    EXPECT_GE (edits, 10000 / 25);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (notFinite.load(), 0);
    if (lockCountingAvailable())
    {
        EXPECT_EQ (locks.load(), 0);
    }
}

// The player is never started, so it has nothing to render. The buffer is zeroed and one sample
// set to 0.7, which would still be there after the pump if the outputs were left as they were.
TEST_F (RhythmPlayerAudio, WithoutAChannelTheOutputsAreCleared)
{
    openDevice (2);
    device->getOutputs().applyGain (0.0f);
    device->getOutputs().setSample (0, 0, 0.7f);
    device->pump (256);
    EXPECT_EQ (device->getOutputs().getMagnitude (0, 256), 0.0f);
}
} // namespace
} // namespace qor::test
