/*
 * Runs a QorDeviceManager the way an audio driver would and checks what comes out: rate conversion
 * to and from the internal rate, input routing, fades, the tuner feed and the host tempo. The
 * usual order is open() for a device with a preset, a started driver, warmUp() until the chain is
 * installed and the ramps are over, then a measured run. Tests that compare sample by sample with
 * an open device run at 44100 Hz, where nothing is converted and so no latency shifts the output.
 * Without open() the manager has no device and passes its input through.
 */
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/TunerTestDisplay.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestAudioDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace qor;

namespace
{
using std::numbers::pi;

using test::noise;

/** A manager with an open device whose current preset holds the given test effects. */
struct Audio : public testing::Test
{
    // device and effects stay null until open() is called, which warmUp() allows for.
    std::shared_ptr<QorDeviceManager> manager = std::make_shared<QorDeviceManager>();
    std::shared_ptr<QorDevice> device;
    std::unique_ptr<test::TestEffects> effects;

    // Returns without waiting for the chain, which is built by a job and taken by later blocks;
    // warmUp() sees to both. The effects are added to whatever cell 0 already holds, so the chain
    // equals the list as long as that cell starts empty.
    void open (std::initializer_list<int> which)
    {
        manager->openDeviceNow();
        device = manager->getDevice();
        effects = std::make_unique<test::TestEffects> (*device->getEffectFactory());
        ASSERT_GE (effects->ids.size(), 3u);
        auto p = device->getCell (0)->clone();
        for (int w : which)
            p->chain.items.add (effects->make (*device->getEffectFactory(), w));
        device->setCellData (0, p, nullptr, true);
    }

    // Plays silence until no chain job waits and no hand-over runs, then long enough for every
    // ramp to settle.
    void warmUp (test::TestAudioDriver& driver, int blockSize)
    {
        const std::vector<std::vector<float>> silence (2, std::vector<float> (4096, 0.0f));
        for (int i = 0; i < 2000 && device != nullptr; ++i)
        {
            driver.run (silence, { blockSize });
            // A zero timeout polls instead of blocking, because a pending chain moves on only
            // while blocks are played.
            if (device->waitForJobs (0) && device->getHandOverState() == QorDevice::idle)
                break;
            juce::Thread::sleep (1);
        }
        // Two more runs make 8192 samples, well over the 2205-sample fades measured below at 44100
        // Hz. Without a device the loop is skipped and these two are the whole warm-up.
        driver.run (silence, { blockSize });
        driver.run (silence, { blockSize });
    }
};
} // namespace

TEST_F (Audio, InternalBlockAndConversionByRate)
{
    struct Case
    {
        double rate;
        int block, internal;
        bool converting;
    };
    // The internal size is the block's length at 44100 Hz, rounded up: 512 * 44100 / 48000 = 470.4
    // gives 471, and 256 * 44100 / 96000 = 117.6 gives 118.
    const Case cases[] = { { 48000.0, 512, 471, true }, { 44100.0, 512, 512, false }, { 96000.0, 256, 118, true } };
    for (const auto& c : cases)
    {
        manager->prepareToPlay (c.rate, c.block);
        EXPECT_EQ (manager->getInternalBlockSize(), c.internal) << c.rate;
        EXPECT_EQ (manager->isConverting(), c.converting) << c.rate;
        EXPECT_TRUE (manager->getRateProblem().isEmpty());
        manager->releaseResources();
    }
}

TEST_F (Audio, UnservableRateIsReported)
{
    manager->prepareToPlay (44099.0, 512);
    EXPECT_FALSE (manager->getRateProblem().isEmpty());
    manager->releaseResources();
}

TEST_F (Audio, LongBlockIsProcessedInPreparedPieces)
{
    open ({ 0 });
    // Prepared for 512 samples but able to send 1024, so the measured run below hands over twice
    // the prepared length in one call.
    test::TestAudioDriver driver (*manager, 44100.0, 512, 2, 1024);
    driver.start();
    warmUp (driver, 512);
    const auto input = noise (1024, 3);
    const auto output = driver.run (input, { 1024 });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_FLOAT_EQ (output[(size_t) c][(size_t) i], 0.5f * input[0][(size_t) i])
                << "input mode 1 routes the left input to both sides; " << c << " " << i;
}

TEST_F (Audio, StereoRoutingAndMonoInterface)
{
    open ({ 0 });
    manager->setInputMode (0);
    test::TestAudioDriver driver (*manager, 44100.0, 256);
    driver.start();
    warmUp (driver, 256);
    const auto input = noise (2048, 4);
    const auto out = driver.run (input, { 256, 100, 17 });
    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_FLOAT_EQ (out[0][(size_t) i], 0.5f * input[0][(size_t) i]);
        ASSERT_FLOAT_EQ (out[1][(size_t) i], 0.5f * input[1][(size_t) i]);
    }
    manager->setInputMode (2);
    // A mode change fades the output in again, so the ramp must be over before samples are
    // compared.
    warmUp (driver, 256);
    const auto right = driver.run (input, { 256 });
    for (int i = 0; i < 2048; ++i)
        ASSERT_FLOAT_EQ (right[0][(size_t) i], right[1][(size_t) i]) << "mode 2 feeds the right input to both";

    driver.stop();
    // The first driver is stopped before another one prepares the same manager. The mode is still
    // 2, yet the single channel is expected on the output: with one input there is no right side
    // to pick.
    test::TestAudioDriver mono (*manager, 44100.0, 256, 1);
    mono.start();
    warmUp (mono, 256);
    const auto monoOut = mono.run ({ input[0] }, { 256 });
    for (int i = 0; i < 2048; ++i)
        ASSERT_FLOAT_EQ (monoOut[0][(size_t) i], 0.5f * input[0][(size_t) i]);
}

TEST_F (Audio, DisabledEffectsNeverRunTheChain)
{
    open ({ 0, 1 });
    test::TestAudioDriver driver (*manager, 48000.0, 512);
    driver.start();
    warmUp (driver, 512);
    manager->setEffectsEnabled (false);
    warmUp (driver, 512); // the wet/dry ramp runs down
    // The counter is static and shared by every half-gain effect, so it is compared with an
    // earlier reading and not with zero.
    const auto before = test::HalfGainModel::blocks.load();
    const auto out = driver.run (noise (48000, 5), { 512, 333 });
    EXPECT_EQ (test::HalfGainModel::blocks.load(), before);
    for (const auto& ch : out)
        for (float x : ch)
            ASSERT_TRUE (std::isfinite (x));

    manager->setEffectsEnabled (true);
    // No warm-up is needed here: the test asks whether the chain runs again, not at what level.
    driver.run (noise (4096, 6), { 512 });
    EXPECT_GT (test::HalfGainModel::blocks.load(), before);
}

TEST_F (Audio, SineThroughEmptyChainAt48kHasNoDiscontinuity)
{
    open ({});
    test::TestAudioDriver driver (*manager, 48000.0, 512);
    driver.start();
    warmUp (driver, 512);

    const int n = 48000;
    std::vector<std::vector<float>> sine (2, std::vector<float> ((size_t) n));
    for (int i = 0; i < n; ++i)
        sine[0][(size_t) i] = sine[1][(size_t) i] = 0.5f * (float) std::sin (2.0 * pi * 1000.0 * i / 48000.0);
    // The uneven block lengths make the converters carry samples over from one call to the next; a
    // slip there would show as a step in the sine.
    const auto out = driver.run (sine, { 512, 480, 100, 512, 37 });

    // After the converters' latency the output is the sine again: its largest sample-to-sample
    // step stays near the sine's own (0.5 * 2 pi 1000 / 48000 = 0.065) and its level is kept.
    double maxStep = 0.0, energy = 0.0;
    // The first 0.1 s is left out for the latency and the start of the sine. The 43200 samples
    // that remain are 900 whole periods of 48, so no partial period shifts the level.
    for (int i = 4800; i < n; ++i)
    {
        maxStep = std::max (maxStep, (double) std::abs (out[0][(size_t) i] - out[0][(size_t) i - 1]));
        energy += out[0][(size_t) i] * out[0][(size_t) i];
    }
    const double rms = std::sqrt (energy / (n - 4800));
    EXPECT_LT (maxStep, 0.07);
    EXPECT_NEAR (rms, 0.5 / std::sqrt (2.0), 0.01);
}

TEST_F (Audio, CpuLoadFigure)
{
    // The first two values form a percentage, 1.0 of 10.0 being 10, and the result is rounded to
    // the nearest whole number: 32.86 gives 33.
    EXPECT_EQ (QorDeviceManager::computeCpuLoad (1.0, 10.0, true), 33);   // (10 - 0.8) * 100 / 28
    EXPECT_EQ (QorDeviceManager::computeCpuLoad (10.0, 10.0, true), 124); // 99.2 * 100 / 80
    // The 0.8 comes off before the limit: 200 - 0.8 = 199.2 is cut to 100, and 100 * 100 / 80 =
    // 125. That is why this is one more than at exactly full load.
    EXPECT_EQ (QorDeviceManager::computeCpuLoad (20.0, 10.0, true), 125); // clamped to 100
    EXPECT_EQ (QorDeviceManager::computeCpuLoad (10.0, 10.0, false), 0);
    EXPECT_EQ (QorDeviceManager::computeCpuLoad (2.5, 10.0, true), 64);   // 24.2 * 100 / 38 = 63.7
}

TEST_F (Audio, NoDeviceOutputIsTheInputAfterGain)
{
    // There is no open(), so no device. Samples match one to one even at 48000 Hz, so nothing is
    // converted, and each side keeps its own input although the default mode would send the left
    // to both.
    test::TestAudioDriver driver (*manager, 48000.0, 256);
    driver.start();
    warmUp (driver, 256);
    const auto input = noise (1000, 8);
    const auto out = driver.run (input, { 256 });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_FLOAT_EQ (out[(size_t) c][(size_t) i], input[(size_t) c][(size_t) i]);
}

namespace
{
std::vector<float> sine (double f, double rate, int n, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * i / rate);
    return x;
}

/** Runs the message loop until the tuner has analysed `frames` frames and its posts arrived. */
void waitForTuner (cmn::TunerFilter& filter, int frames)
{
    // The count can reach its target before the readings posted to the message thread have been
    // delivered, hence the flush afterwards. An ASSERT here leaves this helper, not the calling
    // test.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return filter.getNumFramesAnalysed() >= frames; }, 20000));
    test::flushMessages();
}
} // namespace

TEST_F (Audio, TunerMuteFadesTheOutputButFeedsTheTunerTheInput)
{
    test::TestAudioDriver driver (*manager, 44100.0, 512);
    driver.start();
    driver.run (noise (4096, 9), { 512 }); // the input has faded in

    test::TunerTestDisplay display;
    // Set before the display is attached, so the mute is already in force when isOutputMuted() is
    // asked.
    display.mute = true;
    auto& tuner = manager->getTunerFilter();
    tuner.setTunerInterface (&display);
    ASSERT_TRUE (tuner.isOutputMuted());

    // The output fades to silence over 2205 samples and stays there...
    const auto a = sine (440.0, 44100.0, 3 * 4096);
    const auto out = driver.run ({ a, a }, { 512 });
    for (size_t i = 0; i < out[0].size(); ++i)
    {
        // A 50 ms ramp: 2204/2205 at i = 0 and 0 from i = 2204 on.
        const float gain = i < 2205 ? 1.0f - (float) (i + 1) / 2205.0f : 0.0f;
        ASSERT_NEAR (out[0][i], a[i] * gain, 1.0e-4f) << i;
        ASSERT_NEAR (out[1][i], a[i] * gain, 1.0e-4f) << i;
    }
    // ...while the tuner hears the A unmuted.
    waitForTuner (tuner, 3);
    ASSERT_FALSE (display.shown.empty());
    EXPECT_EQ (display.shown.back().note, 0);
    EXPECT_EQ (display.shown.back().cents, 0);

    // Detached, the output comes back.
    tuner.setTunerInterface (nullptr);
    EXPECT_FALSE (tuner.isOutputMuted());
    const auto back = driver.run ({ a, a }, { 512 });
    // Just the last sample is compared, as the output needs time to come back to full level.
    EXPECT_NEAR (back[0].back(), a[(size_t) (3 * 4096 - 1)], 1.0e-4f);
}

TEST_F (Audio, TheTunerHearsTheInputOfTheInputMode)
{
    struct Case
    {
        int mode;
        double left, right; // Hz; a negative right is the left inverted
        int note;           // -1: no reading
    };
    // Notes count semitones up from A, so A is 0 and E is 7. Mode 0 feeds the tuner the sum of
    // both sides, which the last two cases show once cancelling and once adding up.
    const Case cases[] = {
        { 1, 440.0, 329.63, 0 },  // left: A
        { 2, 440.0, 329.63, 7 },  // right: E
        { 0, 440.0, -440.0, -1 }, // the sum of a signal and its inverse is silence
        { 0, 329.63, 329.63, 7 },
    };
    for (const auto& c : cases)
    {
        // A new manager for each case keeps the frame count and the readings of the previous case
        // out of this one.
        auto m = std::make_shared<QorDeviceManager>();
        m->setInputMode (c.mode);
        test::TestAudioDriver driver (*m, 48000.0, 256);
        driver.start();
        test::TunerTestDisplay display;
        auto& tuner = m->getTunerFilter();
        tuner.setTunerInterface (&display);
        const int n = 4 * 4096;
        const auto left = sine (c.left, 48000.0, n);
        auto right = c.right < 0 ? left : sine (c.right, 48000.0, n);
        if (c.right < 0)
            for (auto& x : right)
                x = -x;
        driver.run ({ left, right }, { 256 });
        waitForTuner (tuner, 4);
        if (c.note < 0)
        {
            // waitForTuner has already seen four frames analysed, so an empty list means silence
            // gave no reading, not that the check came too early.
            EXPECT_TRUE (display.shown.empty()) << "mode " << c.mode;
        }
        else
        {
            ASSERT_FALSE (display.shown.empty()) << "mode " << c.mode;
            EXPECT_EQ (display.shown.back().note, c.note) << "mode " << c.mode;
        }
        // The display is destroyed at the end of this round before the manager, so the tuner must
        // let go of it first.
        tuner.setTunerInterface (nullptr);
        driver.stop();
    }
}

TEST_F (Audio, ReleaseStopsTheTunerAndPrepareStartsItAgainForTheNewRate)
{
    test::TunerTestDisplay display;
    auto& tuner = manager->getTunerFilter();
    tuner.setTunerInterface (&display);
    manager->prepareToPlay (96000.0, 256);
    EXPECT_TRUE (tuner.isRunning());
    EXPECT_EQ (tuner.getSampleRate(), 96000.0);
    EXPECT_EQ (tuner.getDecimation(), 2);
    EXPECT_EQ (tuner.getMonoBuffer().getNumSamples(), 256);

    display.mute = true;
    // A changed mute reaches an attached tuner through the display's change message. Sending it
    // synchronously makes the new state visible to the next line.
    display.sendSynchronousChangeMessage();
    ASSERT_TRUE (tuner.isOutputMuted());
    manager->releaseResources();
    EXPECT_FALSE (tuner.isRunning());
    // display.mute is still true, so a stopped tuner doesn't mute whatever its display asks for.
    // After the next prepareToPlay the mute is back without another message.
    EXPECT_FALSE (tuner.isOutputMuted());
    EXPECT_FALSE (tuner.isThreadRunning());
    EXPECT_EQ (tuner.getTunerInterface(), &display) << "the display stays attached";

    manager->prepareToPlay (44100.0, 128);
    EXPECT_TRUE (tuner.isRunning());
    EXPECT_TRUE (tuner.isOutputMuted());
    EXPECT_EQ (tuner.getDecimation(), 1);
    tuner.setTunerInterface (nullptr);
    manager->releaseResources();
}

TEST_F (Audio, NoAllocationOnTheAudioThread)
{
    open ({ 0, 1, 2 });
    const int maxBlock = 512;
    manager->prepareToPlay (48000.0, maxBlock);
    test::TunerTestDisplay tunerDisplay; // the tuner is fed all along
    manager->getTunerFilter().setTunerInterface (&tunerDisplay);
    // Four times the prepared block, which leaves room for the random blocks that are longer than
    // prepared.
    juce::AudioBuffer<float> io (2, 4 * maxBlock);
    juce::Random random (11);

    // Let the chain arrive, then run many random-sized blocks (some longer than prepared) while
    // the message thread keeps changing the preset's values.
    auto runBlocks = [&] (int count) { return test::processRandomBlocks (*manager, io, random, maxBlock, count); };
    // These blocks take in the new chain, and their allocation count is ignored on purpose; the
    // runs inside EXPECT_EQ are the measured ones.
    runBlocks (50);
    EXPECT_EQ (runBlocks (300), 0);
    // The setters are called between the counted runs, so what they allocate themselves stays out
    // of the figures; the blocks that follow show the audio side picking up the changes.
    manager->setCellEffectParamValue (0, 1, 0, 3, nullptr);
    manager->setEffectsEnabled (false);
    EXPECT_EQ (runBlocks (200), 0);
    manager->setEffectsEnabled (true);
    manager->setOutputGain (0.5f);
    manager->setInputMode (0);
    EXPECT_EQ (runBlocks (200), 0);
    EXPECT_TRUE (manager->getTunerFilter().isRunning());
    manager->getTunerFilter().setTunerInterface (nullptr);
    manager->releaseResources();
}

TEST_F (Audio, InputModeChangeFadesTheOutputIn)
{
    open ({});
    test::TestAudioDriver driver (*manager, 44100.0, 512);
    driver.start();
    warmUp (driver, 512);
    manager->setInputMode (0);
    const std::vector<std::vector<float>> ones (2, std::vector<float> (3000, 1.0f));
    const auto out = driver.run (ones, { 512 });
    // There is no warm-up after the mode change, so the run starts inside the fade: 1/2205 at i =
    // 0 and full level from i = 2204. The 3000 samples leave nearly 800 to check that it stays
    // there.
    for (int i = 0; i < 3000; ++i)
        ASSERT_NEAR (out[0][(size_t) i], i < 2205 ? (float) (i + 1) / 2205.0f : 1.0f, 1e-4f) << i;
}

namespace
{
// Fills in the tempo and nothing else. bpm is read anew at each query, so a test can change it
// between runs.
struct FixedTempo : public juce::AudioPlayHead
{
    double bpm = 90.4;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};
} // namespace

TEST_F (Audio, HostTempoIsTakenFromThePlayHead)
{
    open ({});
    FixedTempo head;
    manager->setPlayHead (&head);
    test::TestAudioDriver driver (*manager, 48000.0, 256);
    driver.start();
    warmUp (driver, 256);
    EXPECT_EQ (device->getHostBpm(), 90);
    EXPECT_EQ (device->getEffectiveBpm(), 90);
    // A tempo that is too high is held at 320, while a negative one isn't raised to a lower limit
    // but replaced by 120. The 90.4 above comes out as the whole number 90.
    head.bpm = 1000.0;
    warmUp (driver, 256);
    EXPECT_EQ (device->getHostBpm(), 320);
    head.bpm = -3.0;
    warmUp (driver, 256);
    EXPECT_EQ (device->getHostBpm(), 120);
    driver.stop();
    // The play head is a local of this test and the manager belongs to the fixture and outlives
    // it, so the pointer is cleared once the driver has stopped.
    manager->setPlayHead (nullptr);
}
