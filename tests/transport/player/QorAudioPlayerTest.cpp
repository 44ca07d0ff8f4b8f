/*
 * Drives QorAudioPlayer the way an audio device would and compares the blocks it returns with the
 * decoded copy of the loaded track. The fixture installs recording services and builds the player
 * with a recorder feed and a counting listener; loadSines then writes, loads and decodes a track.
 * A test prepares the player, starts it and pulls blocks, on its own thread or on a second one
 * where stop() or a load has to meet a running device. The player's reports are posted, so
 * deliverPosted runs before the listener's counts are read.
 */
#include "common/audio/AudioFormats.h"
#include "engine/device/QorAudioSeams.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/TonePeak.h"
#include "tests/transport/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace qor;
using namespace qor::test;

namespace
{
/** The ideas recorder's feed: remembers what the player hands it while it records. Its storage
    is sized up front, so a feed allocates nothing. */
struct RecorderFeedDouble : public QorRecorderFeed
{
    // Room for 65536 samples in each of two channels. Further samples are dropped, not stored.
    RecorderFeedDouble() { received.setSize (2, 1 << 16); received.clear(); }
    bool isRecording() const noexcept override { return recording.load(); }
    // Runs inside the player's callback, so it only copies into the storage it has. Once that is
    // full n is 0 and nothing more is written, but the block and its flags are still counted.
    void addSourceData (const juce::AudioBuffer<float>& block, unsigned flags) noexcept override
    {
        // Flags pile up over all blocks, so a single block with an unexpected flag stays visible
        // when a test compares the total.
        flagsSeen.fetch_or (flags);
        const int n = juce::jmin (block.getNumSamples(), received.getNumSamples() - samples);
        for (int c = 0; c < juce::jmin (2, block.getNumChannels()); ++c)
            received.copyFrom (c, samples, block, c, 0, n);
        samples += n;
        blocks.fetch_add (1);
    }
    std::atomic<bool> recording { false };
    std::atomic<unsigned> flagsSeen { 0 };
    std::atomic<int> blocks { 0 };
    juce::AudioBuffer<float> received;
    // A plain int, unlike the counters above: it is to be read only by a test that also pulls the
    // blocks on its own thread.
    int samples = 0;
};

// The counts change when the posted reports are delivered, not when the player is called. Reading
// them earlier would miss reports still waiting.
struct StopCounter : public QorBasePlayer::Listener
{
    void playerStarted (QorBasePlayer*) override { ++started; }
    void playerStopped (QorBasePlayer*) override { ++stopped; }
    void playerHasDataChanges (QorBasePlayer*) override { ++dataChanges; }
    void playerLoopRestarted (QorBasePlayer*) override {}
    void playerTimePosChanged (QorBasePlayer*, int) override {}
    int started = 0, stopped = 0, dataChanges = 0;
};

/** A device thread: runs the player's callback in blocks of blockSize, about one a
    millisecond, until it is destroyed; counts its own allocations and blocking locks. */
class DeviceThread
{
public:
    DeviceThread (QorAudioPlayer& p, int block, int outputs = 2) : player (p), blockSize (block), buffer (outputs, block)
    {
        thread = std::thread ([this]
        {
            // Both counters are created inside the thread so that they count what this thread
            // does, and not the allocations and locks of the test thread that edits the player
            // meanwhile.
            const AllocationCounter allocations;
            const LockCounter locks;
            while (! quit.load())
            {
                pull (player, buffer, blockSize);
                // Looks at every output sample after the callback and counts a block once, however
                // many infinite or NaN samples it holds.
                bool finite = true;
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < blockSize; ++i)
                        finite = finite && std::isfinite (buffer.getSample (c, i));
                if (! finite)
                    nonFinite.fetch_add (1);
                cycles.fetch_add (1);
                // Publishes the running totals after each block, so the test can read them while
                // the thread is still going.
                allocated.store (allocations.count());
                locked.store (locks.count());
                // A real device would ask for 256 frames at 44.1 kHz every 5.8 ms. The shorter
                // pause puts many more callbacks alongside each edit.
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });
    }
    ~DeviceThread()
    {
        quit = true;
        // The join must finish before the members go, since the thread uses the buffer, the
        // atomics and the player until its loop ends. The player therefore has to outlive this
        // object.
        thread.join();
    }

    QorAudioPlayer& player;
    int blockSize;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> quit { false };
    std::atomic<long long> allocated { 0 }, locked { 0 };
    std::atomic<int> cycles { 0 }, nonFinite { 0 };
    // Started in the constructor's body, when all the members that the loop uses already exist.
    std::thread thread;
};

class QorAudioPlayerTest : public ::testing::Test
{
protected:
    // The order matters: the services refer to the settings, the formats have to be registered
    // before a track is loaded, and the player is created once the services are installed. The
    // services pointer is taken before ownership moves away and is only borrowed.
    QorAudioPlayerTest()
    {
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.applicationName = "settings";
        options.filenameSuffix = ".cfg";
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), options);
        auto owned = std::make_unique<RecordingEngineServices> (*settings);
        services = owned.get();
        cmn::registerAudioFormats (services->getAudioFormats());
        scoped = std::make_unique<ScopedEngineServices> (std::move (owned));
        player = std::make_unique<QorAudioPlayer> (nullptr, &feed);
        player->addListener (&reports);
    }

    ~QorAudioPlayerTest() override
    {
        // Takes things down in the reverse order of the constructor, so the player still has its
        // services while it is destroyed. The settings go before the folder, because a
        // PropertiesFile saves pending changes when it is destroyed and could otherwise write into
        // a folder already removed.
        player->removeListener (&reports);
        player.reset();
        scoped.reset();
        settings.reset();
        folder.deleteRecursively();
    }

    /** A stereo sine track (440 and 880 Hz) of the given seconds, written and loaded. */
    juce::File loadSines (double rate, double seconds, int channels = 2, const juce::String& name = "sines.wav")
    {
        auto file = writeWav (folder.getChildFile (name), sineTrack (channels, (int) (rate * seconds), rate, 440.0), rate);
        EXPECT_TRUE (loadTrack (*player, file));
        // Tests compare against the player's own encoded copy and not against the computed sines,
        // since the copy may be lossy. That allows tolerances near 1e-6. Each load replaces the
        // previous samples.
        copy = decodeCopy (*player->getAudioFile());
        return file;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_player", "");
    std::unique_ptr<juce::PropertiesFile> settings;
    RecordingEngineServices* services = nullptr;
    std::unique_ptr<ScopedEngineServices> scoped;
    RecorderFeedDouble feed;
    StopCounter reports;
    std::unique_ptr<QorAudioPlayer> player;
    juce::AudioBuffer<float> copy;
};
} // namespace

TEST_F (QorAudioPlayerTest, WithoutATrackItIsSilentAndNothingStarts)
{
    player->prepareToPlay (256, 44100.0);
    player->start();
    player->setNextReadPosition (1000);
    player->setLooping (true);
    EXPECT_FALSE (player->isStarted());
    EXPECT_FALSE (player->isLooping());
    EXPECT_EQ (player->getTotalLength(), 0);
    EXPECT_EQ (player->getNextReadPosition(), 0);

    juce::AudioBuffer<float> block (2, 256);
    block.applyGain (0.0f);
    // The buffer comes in holding 0.7, as it would with live input, so a player that merely
    // returned early would let the input through and fail the silence check.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.7f, 256); // the device's input
    pull (*player, block, 256);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
    deliverPosted();
    EXPECT_EQ (reports.started + reports.stopped, 0) << "nothing is reported";
}

// ---- Playing the copy, sample for sample ----

struct PlayerRateAndBlock
{
    double rate;
    int blockSize;
};

class QorAudioPlayerBlocks : public QorAudioPlayerTest, public ::testing::WithParamInterface<PlayerRateAndBlock>
{
};

// Covers whole blocks as well as a remainder: with 441 frames per block, 18 blocks give 7938 of
// the 8192 frames and the last pull has 254. The final position must still be exact to the sample.
TEST_P (QorAudioPlayerBlocks, PlaysTheCopyFromTheSeekedPositionInAnyBlockSize)
{
    const auto [rate, blockSize] = GetParam();
    loadSines (rate, 1.0);
    player->prepareToPlay (blockSize, rate);
    EXPECT_EQ (player->getTotalLength(), (juce::int64) rate);

    // Half the rate is the middle of the one-second track, 22050 or 24000, so playing wrongly from
    // the start would not match.
    const auto position = (juce::int64) (rate / 2);
    player->setNextReadPosition (position);
    EXPECT_EQ (player->getNextReadPosition(), position);
    player->start();
    EXPECT_TRUE (player->isStarted());

    // Inside what a seek reads ahead. The data thread is held off meanwhile: a pass of it that
    // holds the buffer's lock when a block comes (preempted on a loaded machine) makes that block
    // silent by design, since the audio thread never waits.
    const int n = 8192;
    const juce::ScopedLock noDataThread (player->getDataThread().getPassLock());
    const auto out = pullSamples (*player, n, blockSize);
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (maxDifference (out, c, copy, c, (int) position, n), 1.0e-6f) << "channel " << c;
    EXPECT_EQ (player->getNextReadPosition(), position + n);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, QorAudioPlayerBlocks,
                          ::testing::Values (PlayerRateAndBlock { 44100.0, 1 }, PlayerRateAndBlock { 44100.0, 441 },
                                             PlayerRateAndBlock { 44100.0, 4096 }, PlayerRateAndBlock { 48000.0, 64 },
                                             PlayerRateAndBlock { 48000.0, 4096 }));

TEST_F (QorAudioPlayerTest, StopFadesTheNextBlockOverAtMost256SamplesThenIsSilent)
{
    loadSines (44100.0, 1.0);
    // One size below and one above the 256-sample limit, so the fade lasts the whole block of 100
    // in one round and only half of the 512 in the other.
    for (const int blockSize : { 100, 512 })
    {
        SCOPED_TRACE (blockSize);
        player->prepareToPlay (blockSize, 44100.0);
        player->setNextReadPosition (0);
        player->start();
        auto first = pullSamples (*player, blockSize, blockSize);
        EXPECT_LT (maxDifference (first, 0, copy, 0, 0, blockSize), 1.0e-6f);

        // The device runs the next blocks once the stop has been asked for.
        juce::AudioBuffer<float> fade (2, blockSize), after (2, blockSize);
        std::thread device ([&]
        {
            // Waits until the stop request is visible before pulling, so fade is certain to be the
            // first block after it. The stop runs on the test thread at the same time and finds a
            // device that answers.
            while (player->isStarted())
                std::this_thread::yield();
            pull (*player, fade, blockSize);
            pull (*player, after, blockSize);
        });
        player->stop();
        device.join();

        const int m = juce::jmin (256, blockSize);
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // The fade goes on from where the first block ended and falls in a straight line
                // from full gain. With 512 frames m is 256, so sample 128 is at half gain and
                // everything from 256 on is zero.
                const float expected = i < m ? copy.getSample (c, blockSize + i) * (1.0f - (float) i / (float) m) : 0.0f;
                ASSERT_NEAR (fade.getSample (c, i), expected, 1.0e-6f) << "sample " << i;
            }
            EXPECT_EQ (after.getMagnitude (c, 0, blockSize), 0.0f);
        }
        EXPECT_FALSE (player->isStarted());
    }
    deliverPosted();
    // One start and one stop for each of the two block sizes.
    EXPECT_EQ (reports.started, 2);
    EXPECT_EQ (reports.stopped, 2);
}

TEST_F (QorAudioPlayerTest, StopWithoutARunningDeviceGivesUpAndStillReports)
{
    loadSines (44100.0, 1.0);
    player->prepareToPlay (256, 44100.0);
    player->start();
    pullSamples (*player, 256, 256); // the audio thread has seen it playing, then the device stops
    // No thread pulls blocks here, so the fade is never played. The call has to return by itself,
    // leave the player stopped and still post its report.
    player->stop();
    EXPECT_FALSE (player->isStarted());
    deliverPosted();
    EXPECT_EQ (reports.stopped, 1);
}

// ---- Gains ----

struct PlayerGainCase
{
    // Panning lowers only the side it moves away from: pan 0.5 gives left 0.5 and right 1, and pan
    // -0.25 gives left 1 and right 0.75. The gain then multiplies both sides, so pan 1 with gain
    // 0.5 gives 0 and 0.5.
    float pan, gain, left, right;
};

class QorAudioPlayerGains : public QorAudioPlayerTest, public ::testing::WithParamInterface<PlayerGainCase>
{
};

TEST_P (QorAudioPlayerGains, PanAndGainScaleEachChannel)
{
    const auto c = GetParam();
    loadSines (44100.0, 1.0);
    player->prepareToPlay (512, 44100.0);
    player->pan = c.pan;
    player->gain = c.gain;
    // Passing false applies the gains at once. A ramp would make the first samples differ from the
    // fixed factors compared below.
    player->updateOutputGains (false);
    player->start();
    const auto out = pullSamples (*player, 4096, 512);
    EXPECT_LT (maxDifference (out, 0, copy, 0, 0, 4096, c.left), 1.0e-6f);
    EXPECT_LT (maxDifference (out, 1, copy, 1, 0, 4096, c.right), 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Table, QorAudioPlayerGains,
                          ::testing::Values (PlayerGainCase { 0.5f, 1.0f, 0.5f, 1.0f }, PlayerGainCase { -1.0f, 1.0f, 1.0f, 0.0f },
                                             PlayerGainCase { 0.0f, 2.0f, 2.0f, 2.0f }, PlayerGainCase { 1.0f, 0.5f, 0.0f, 0.5f },
                                             PlayerGainCase { -0.25f, 1.0f, 1.0f, 0.75f }));

TEST_F (QorAudioPlayerTest, AGainChangeWhilePlayingRampsOver50msAndWhileStoppedJumps)
{
    loadSines (44100.0, 1.0);
    player->prepareToPlay (512, 44100.0);
    player->start();
    {
        // The 4000 samples pulled lie inside what the preparation read ahead. The data thread is
        // held off meanwhile: a pass of it that holds the buffer's lock when a block comes
        // (preempted on a loaded machine) leaves that block's part silent by design.
        const juce::ScopedLock noDataThread (player->getDataThread().getPassLock());
        pullSamples (*player, 1000, 500);

        player->gain = 2.0f;
        // The player is running, so this passes true and the change from 1 to 2 is ramped.
        player->updateOutputGains (player->isStarted());
        const auto ramped = pullSamples (*player, 3000, 500);
        for (int i = 0; i < 3000; ++i)
        {
            // 50 ms at 44.1 kHz are 2205 samples. The first new sample is already one step up, at
            // 1 + 1/2205, and sample 2204 reaches 2.0. The remaining 795 samples must hold that
            // gain.
            const float g = i < 2205 ? 1.0f + (float) (i + 1) / 2205.0f : 2.0f;
            ASSERT_NEAR (ramped.getSample (0, i), g * copy.getSample (0, 1000 + i), 2.0e-4f) << "sample " << i;
        }
    }

    // While stopped (the caller passes isStarted()) the next block starts at the new gain.
    std::thread device ([&]
    {
        while (player->isStarted())
            std::this_thread::yield();
        pullSamples (*player, 512, 512);
    });
    player->stop();
    device.join();
    player->gain = 0.5f;
    // The player has stopped, so this passes false. A ramp from 2.0 down to 0.5 would show in the
    // first samples pulled after the restart.
    player->updateOutputGains (player->isStarted());
    player->setNextReadPosition (0);
    player->start();
    const juce::ScopedLock noDataThread (player->getDataThread().getPassLock());
    const auto jumped = pullSamples (*player, 512, 512);
    EXPECT_LT (maxDifference (jumped, 0, copy, 0, 0, 512, 0.5f), 1.0e-6f);
}

// ---- Mute, meter and the ideas recorder ----

TEST_F (QorAudioPlayerTest, MutedTheMeterMovesWhileTheDeviceAndTheRecorderGetNothing)
{
    // The wait for the meter below uses up a block at each poll. Two seconds hold 172 full blocks,
    // which leaves 164 after the first eight, before the track would end.
    loadSines (44100.0, 2.0);
    player->prepareToPlay (512, 44100.0);
    struct Meter : cmn::LevelWatcher::Meter
    {
        void levelWatcherGone (cmn::LevelWatcher&) override {}
    } meter;
    player->getLevelWatcher()->attachMeter (&meter); // a watched meter measures
    feed.recording = true;
    player->muted = true;
    player->start();

    const auto muted = pullSamples (*player, 4096, 512);
    EXPECT_EQ (muted.getMagnitude (0, 4096), 0.0f);
    EXPECT_EQ (feed.blocks.load(), 0);
    // The device keeps running, muted, until the meter has measured the track.
    bool clipped = false;
    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        // The pull both keeps the track moving for the meter and checks the mute: a poll whose
        // block is not silent returns false before the level is even looked at.
        if (pullSamples (*player, 512, 512).getMagnitude (0, 512) != 0.0f)
            return false;
        return player->getLevelWatcher()->getLevel (0, clipped) > 0.1;
    }));
    EXPECT_EQ (feed.blocks.load(), 0);
    // How many blocks the wait above used depends on timing, so a seek sets a known position for
    // the exact comparison that follows.
    player->setNextReadPosition (4096);

    // Unmuted, every block reaches the recorder with the player's flag, after the gains.
    player->muted = false;
    player->gain = 0.5f;
    player->updateOutputGains (false);
    const auto heard = pullSamples (*player, 2048, 512);
    // 2048 frames in blocks of 512 make four calls to the recorder, none of them left over from
    // the muted part.
    EXPECT_EQ (feed.blocks.load(), 4);
    EXPECT_EQ (feed.flagsSeen.load(), QorAudioPlayer::recorderSourceFlags);
    ASSERT_EQ (feed.samples, 2048);
    for (int c = 0; c < 2; ++c)
    {
        // The recorder must get what the device heard, at half gain. The line after this one then
        // ties that output to the copy.
        EXPECT_LT (maxDifference (feed.received, c, heard, c, 0, 2048), 1.0e-7f);
        EXPECT_LT (maxDifference (heard, c, copy, c, 4096, 2048, 0.5f), 1.0e-6f);
    }
    player->getLevelWatcher()->detachMeter (&meter);
}

TEST_F (QorAudioPlayerTest, AnEqualiserInUseShapesTheOutputAndIsMadeFlatAtTheDeviceRate)
{
    loadSines (48000.0, 1.0);
    player->prepareToPlay (256, 48000.0);
    // Asking with true creates the equaliser when there is none. It takes its rate from the
    // preparation above, so a player not yet prepared would have no device rate to give it.
    const auto& eq = player->getEqualizer (true);
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (eq->getNumBands(), 10);
    EXPECT_TRUE (eq->isActive());
    EXPECT_EQ (eq->getSampleRate(), 48000.0);
    EXPECT_EQ (player->getEqualizer (true), eq) << "one equaliser";

    // -100 dB on every band takes the tones away.
    for (int b = 0; b < eq->getNumBands(); ++b)
        eq->setBandGainDb (b, -100.0);
    player->start();
    // These 4096 frames are pulled and ignored, so that the sound from before the filters settle
    // does not count in the measurement.
    pullSamples (*player, 4096, 256);
    const auto cut = pullSamples (*player, 2048, 256);
    EXPECT_LT (cut.getMagnitude (0, 2048), 0.05f * copy.getMagnitude (0, 0, 2048));

    player->setEqualizer (nullptr);
    EXPECT_EQ (player->getEqualizer (false), nullptr);
    const auto plain = pullSamples (*player, 2048, 256);
    // 4096 and 2048 frames were played with the equaliser in use, so the plain sound must go on at
    // frame 6144. The near-exact match shows that no filtering remains.
    EXPECT_LT (maxDifference (plain, 0, copy, 0, 4096 + 2048, 2048), 1.0e-6f);
}

// ---- Channels ----

TEST_F (QorAudioPlayerTest, AMonoTrackPlaysInBothEarsAndFurtherChannelsAndTheInputStaySilent)
{
    loadSines (44100.0, 1.0, 1, "mono.wav");
    ASSERT_EQ (copy.getNumChannels(), 1);
    player->prepareToPlay (512, 44100.0);
    player->start();

    // A four-output device hands its input (a tone of its own) in every output channel.
    juce::AudioBuffer<float> block (4, 512);
    for (int done = 0; done < 2048; done += 512)
    {
        // The block is filled again before each pull because the previous output has overwritten
        // it. The phase runs on through done + i, so the input is one unbroken tone.
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.3f * (float) std::sin (0.05 * (done + i)));
        pull (*player, block, 512);
        for (int c = 0; c < 2; ++c)
        {
            juce::AudioBuffer<float> heard (1, 512);
            heard.copyFrom (0, 0, block, c, 0, 512);
            EXPECT_LT (maxDifference (heard, 0, copy, 0, done, 512), 1.0e-6f) << "channel " << c;
        }
        // Outputs beyond the first two must be overwritten with zeros. Left alone, they would
        // still hold the input tone.
        EXPECT_EQ (block.getMagnitude (2, 0, 512), 0.0f);
        EXPECT_EQ (block.getMagnitude (3, 0, 512), 0.0f);
    }
}

// ---- Rates ----

TEST_F (QorAudioPlayerTest, ATrackOfAnotherRatePlaysAtItsNaturalSpeedAndPitch)
{
    loadSines (48000.0, 2.0);
    player->prepareToPlay (512, 44100.0);
    // Lengths and positions count frames at the device's rate: 96000 frames at 48 kHz become 96000
    // × 44100 / 48000 = 88200.
    EXPECT_EQ (player->getTotalLength(), 88200);
    player->start();
    const auto out = pullSamples (*player, 8192, 512);
    // Without conversion the 440 Hz tone would sound at 440 × 44100 / 48000 = 404 Hz, still inside
    // the searched range but far outside the tolerance. The measurement starts at frame 2048, past
    // the beginning of the output.
    EXPECT_NEAR (peakFrequency (out.getReadPointer (0, 2048), 4096, 44100.0, 400.0, 480.0), 440.0, 2.0);
    EXPECT_NEAR (peakFrequency (out.getReadPointer (1, 2048), 4096, 44100.0, 840.0, 920.0), 880.0, 2.0);
    EXPECT_EQ (player->getNextReadPosition(), 8192);
}

TEST_F (QorAudioPlayerTest, AStretchedRateKeepsThePitchAndAdvancesThePositionFaster)
{
    loadSines (44100.0, 3.0);
    player->prepareToPlay (512, 44100.0);
    player->createTimeStretcher (2.5);
    EXPECT_EQ (player->getTimeStretcherRate(), 2.5);
    player->start();
    EXPECT_EQ (player->getTimeStretcherRate(), 2.5) << "the start keeps the stretcher it finds";

    const auto out = pullSamples (*player, 8192, 512); // within what the stretcher primes itself with
    EXPECT_NEAR (peakFrequency (out.getReadPointer (0, 4096), 4096, 44100.0, 400.0, 480.0), 440.0, 2.0);
    // The position counts track frames and not frames heard: 8192 frames of output at rate 2.5 use
    // up 20480. Playing faster without a stretcher would raise the tone to 1100 Hz.
    EXPECT_EQ (player->getNextReadPosition(), (juce::int64) (8192 * 2.5));
}

TEST_F (QorAudioPlayerTest, RatesOutsideTheRangePlayAsNormalSpeedWithoutAStretcher)
{
    loadSines (44100.0, 1.0);
    player->prepareToPlay (512, 44100.0);
    struct Case
    {
        double asked, rate, stretcher;
    };
    // The accepted range includes both its ends, 0.2 and 3.0. Rate 1.0 needs no stretcher and
    // comes right after 0.2, so it must also remove the one then in place. The last case leaves a
    // stretcher for deleteTimeStretcher to take away.
    for (const auto c : { Case { 3.5, 1.0, 0.0 }, Case { -0.05, 1.0, 0.0 }, Case { 0.0, 1.0, 0.0 }, Case { 0.2, 0.2, 0.2 },
                          Case { 1.0, 1.0, 0.0 }, Case { 3.0, 3.0, 3.0 } })
    {
        SCOPED_TRACE (c.asked);
        player->createTimeStretcher (c.asked);
        EXPECT_EQ (player->playbackRate.load(), c.rate);
        EXPECT_EQ (player->getTimeStretcherRate(), c.stretcher);
    }
    player->deleteTimeStretcher();
    EXPECT_EQ (player->getTimeStretcherRate(), 0.0);
}

// ---- End of the track ----

TEST_F (QorAudioPlayerTest, ATrackStopsByItselfAtItsEndUnlessItLoops)
{
    // 0.1 s are 4410 frames, so the track ends inside the ninth block, which covers frames 4096 to
    // 4607. The silence check starts at 4608, the first block wholly past the end.
    loadSines (44100.0, 0.1);
    player->prepareToPlay (512, 44100.0);
    for (const bool loop : { false, true })
    {
        SCOPED_TRACE (loop);
        player->setLooping (loop);
        EXPECT_EQ (player->isLooping(), loop);
        player->setNextReadPosition (0);
        player->start();
        const auto out = pullSamples (*player, 8192, 512);
        // Checked before the end is polled. The looping round is still started, yet its later
        // blocks are silent too, so the pulled blocks do not wrap back to the beginning by
        // themselves.
        EXPECT_EQ (player->isStarted(), loop);
        // Past the end the track is silent; the last block before it was not faded.
        EXPECT_EQ (out.getMagnitude (0, 4608, 8192 - 4608), 0.0f);
        juce::AudioBuffer<float> last (1, 512);
        // Frames 3584 to 4095 are the last full block before the one that contains the end.
        last.copyFrom (0, 0, out, 0, 3584, 512);
        EXPECT_LT (maxDifference (last, 0, copy, 0, 3584, 512), 1.0e-6f);
        // The end is noticed by polling, and the report it causes is posted, so both calls are
        // needed before the count is read. The second round must add nothing to the first round's
        // one report.
        player->pollEndOfTrack();
        deliverPosted();
        EXPECT_EQ (reports.stopped, 1) << "one report, for the track that did not loop";
    }
}

// ---- Loading ----

TEST_F (QorAudioPlayerTest, AFailedLoadShowsTheLoadersMessageAndKeepsTheTrackWhereItWas)
{
    loadSines (44100.0, 1.0);
    const auto track = player->getAudioFile();
    player->prepareToPlay (512, 44100.0);
    // A position away from 0 shows that a failed load does not rewind the track.
    player->setNextReadPosition (20000);

    auto corrupt = folder.getChildFile ("corrupt.wav");
    // The text starts with the RIFF mark of a WAV file, but no format accepts what follows.
    corrupt.replaceWithText ("RIFF this is not audio");
    for (const auto& bad : { folder.getChildFile ("missing.wav"), corrupt })
    {
        // Loading is asynchronous, so each attempt waits for its own error before the next begins.
        // That also fixes the order in which the two messages are checked.
        const int errorsBefore = services->errors.size();
        player->tryToLoadAudioFile (cmn::FileURL (bad));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return services->errors.size() > errorsBefore; }, 20000));
        EXPECT_EQ (player->getAudioFile(), track);
    }
    EXPECT_TRUE (services->errors[0].startsWith ("Unable to open the audio file: ")) << services->errors[0];
    EXPECT_EQ (services->errors[1], "Unknown audio file format");
    EXPECT_EQ (player->getNextReadPosition(), 20000);

    player->start();
    const auto out = pullSamples (*player, 2048, 512);
    EXPECT_LT (maxDifference (out, 0, copy, 0, 20000, 2048), 1.0e-6f);
}

TEST_F (QorAudioPlayerTest, LoadingWhilePlayingStopsAndStartsTheNewTrackAtNormalSpeedFromTheStart)
{
    const auto first = loadSines (44100.0, 1.0, 2, "first.wav");
    player->prepareToPlay (512, 44100.0);
    const auto firstWaveform = player->getWaveform();
    player->createTimeStretcher (1.5);
    player->start();
    {
        // A device has to be running while the second track loads, because the load stops the
        // player and a stop waits for a block to fade. The braces end the thread before the
        // player's state is checked.
        const DeviceThread device (*player, 512);
        // Twenty blocks make sure that the first track is really playing before it is replaced.
        pumpMessagesUntil ([&] { return device.cycles.load() > 20; });
        loadSines (48000.0, 1.0, 1, "second.wav");
    }
    // The new track is ready at its beginning but does not play by itself, and the stretcher made
    // for the first one is gone along with its rate.
    EXPECT_FALSE (player->isStarted());
    EXPECT_EQ (player->playbackRate.load(), 1.0);
    EXPECT_EQ (player->getTimeStretcherRate(), 0.0);
    EXPECT_EQ (player->getNextReadPosition(), 0);
    EXPECT_EQ (player->getSourceSampleRate(), 48000.0);
    EXPECT_NE (player->getWaveform(), firstWaveform);
    // The waveform counts the file's own frames, 48000 for one second, although the device runs at
    // 44.1 kHz.
    EXPECT_EQ (player->getWaveform()->getLengthInSamples(), 48000);
    EXPECT_EQ (player->getAudioFile()->name, "second");
    ASSERT_EQ (services->recentFiles.size(), 2u);
    EXPECT_EQ (services->recentFiles.back().first, "qor.audio");
    EXPECT_EQ (services->recentFiles.back().second.getLocalFile(), folder.getChildFile ("second.wav"));
    deliverPosted();
    // Both loads report changed data, but only the second one found the player running and had to
    // stop it.
    EXPECT_EQ (reports.dataChanges, 2);
    EXPECT_EQ (reports.stopped, 1);
}

TEST_F (QorAudioPlayerTest, BrowsingAsksTheDialogServiceAndLoadsTheChosenFile)
{
    auto dialogs = std::make_unique<FakeDialogService>();
    // Borrowed from the installed service, which keeps the requests and their answer callbacks
    // until install (nullptr) at the end.
    auto* fake = dialogs.get();
    QorFileDialogService::install (std::move (dialogs));
    player->browseForOpenAudioFile (folder);
    ASSERT_EQ (fake->requests.size(), 1u);
    const auto& request = fake->requests[0].request;
    EXPECT_TRUE (request.forOpening);
    EXPECT_EQ (request.title, "Load audio file");
    EXPECT_EQ (request.startFile, folder);
    EXPECT_TRUE (request.wildcard.contains ("*.wav") && request.wildcard.contains ("*.ogg") && request.wildcard.endsWith (";"));

    const auto file = writeWav (folder.getChildFile ("chosen.wav"), sineTrack (2, 4410, 44100.0, 440.0), 44100.0);
    // Opening the dialog loads nothing. The load begins with this answer and finishes later on the
    // message loop, hence the wait.
    fake->requests[0].answer (cmn::FileURL (file));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return player->getAudioFile() != nullptr; }, 20000));
    EXPECT_EQ (player->getAudioFile()->name, "chosen");
    QorFileDialogService::install (nullptr);
}

// ---- Real time ----

TEST_F (QorAudioPlayerTest, EditsInEveryOrderWhileTheDevicePlaysAllocateAndLockNothingThere)
{
    const char* scaleText = std::getenv ("QOR_STRESS_SCALE");
    // Without the variable there are 12 rounds, and a value of 5 gives 60. Text that is not a
    // number reads as 0, which jmax raises to 1.
    const int rounds = 12 * juce::jmax (1, scaleText != nullptr ? std::atoi (scaleText) : 1);
    loadSines (44100.0, 4.0, 2, "a.wav");
    player->prepareToPlay (256, 44100.0);
    // The fixed seed repeats the same sequence of edits in every run. How they fall against the
    // device's blocks still varies.
    juce::Random random (7);
    {
        const DeviceThread device (*player, 256);
        for (int round = 0; round < rounds; ++round)
        {
            switch (random.nextInt (7))
            {
                case 0: player->start(); break;
                case 1: player->stop(); break;
                // The first track has 176400 frames, but b.wav and c.wav have 88200, so after a
                // reload some of these seeks land beyond the end.
                case 2: player->setNextReadPosition (random.nextInt (150000)); break;
                case 3: player->createTimeStretcher (0.2 + 1.8 * random.nextDouble()); break;
                case 4: player->setEqualizer (random.nextBool() ? std::make_shared<cmn::MultiBandEQ> (10) : nullptr); break;
                case 5:
                    player->gain = random.nextFloat() * 2.0f;
                    player->pan = random.nextFloat() * 2.0f - 1.0f;
                    player->updateOutputGains (player->isStarted());
                    break;
                default: loadSines (44100.0, 2.0, 1 + random.nextInt (2), random.nextBool() ? "b.wav" : "c.wav"); break;
            }
            // Restarts after each edit, so that the next one meets a playing device even if this
            // one stopped the player.
            player->start();
            const int cycles = device.cycles.load();
            // At least ten more blocks have to go by, so the audio thread has run with this edit
            // before the next one changes things again.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return device.cycles.load() > cycles + 10; }));
        }
        EXPECT_EQ (device.allocated.load(), 0);
        // Locks can be counted only where the support code is able to. Elsewhere the check is
        // skipped, so a zero there would prove nothing.
        if (lockCountingAvailable())
        {
            EXPECT_EQ (device.locked.load(), 0);
        }
        EXPECT_EQ (device.nonFinite.load(), 0);
    }
}
