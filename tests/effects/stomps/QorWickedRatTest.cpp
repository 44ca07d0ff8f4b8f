/*
 * Tests a drive pedal model that wraps the stomp-box engine with an output gain of its own. A
 * Level change moves that gain along a ramp and leaves the engine alone, while a Drive change has
 * a new engine made and crossfaded in. The tests mostly compare two models fed the same input, one
 * changed and one not, or one switched and one built fresh. The engine count, the pending switch
 * and the allocation counter show which path a change took and that process() itself does not
 * allocate.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/stomps/StompRegistry.h"
#include "effects/stomps/drive/QorWickedRat.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

namespace
{
using namespace qor;
using namespace qor::test;

/** Plays a mono signal through a model block by block from a position it keeps. */
struct Player
{
    // The model and the input are held by reference, so both must outlive the player; passing a
    // temporary vector as input would leave x dangling.
    QorEffectDsp& model;
    const std::vector<float>& x;
    std::vector<float> y;
    int blockSize;
    size_t pos = 0;

    Player (QorEffectDsp& m, const std::vector<float>& input, int block)
        : model (m), x (input), y (input.size()), blockSize (block) {}

    // Plays on from pos and stops at the end of the input, so play (x.size()) means the rest of
    // the signal. Tests use pos to find the sample at which a change took effect.
    void play (size_t samples)
    {
        const size_t end = std::min (x.size(), pos + samples);
        while (pos < end)
        {
            const int n = (int) std::min ((size_t) blockSize, end - pos);
            const float* in[] = { x.data() + pos, x.data() + pos, x.data() + pos };
            float* out[] = { y.data() + pos, nullptr };
            model.process (nullptr, in, out, n);
            pos += (size_t) n;
        }
    }
};

//==============================================================================
struct GainCase
{
    float drive, level;
    double gain;
};

class QorWickedRatGain : public ::testing::TestWithParam<GainCase> {};

// gain dB = (1 - Drive/100)·6 + 20·log10(Level/100), silent at or below -100 dB.
TEST_P (QorWickedRatGain, BeforePrepareTheInputPassesScaledByTheOutputGain)
{
    const auto c = GetParam();
    // Drive 50 and Level 50 give 3 - 6.02 = -3.02 dB, a factor of 0.706. Level 0 counts as -100
    // dB: with Drive 0 the extra 6 dB lift it to -94 dB, which still sounds, while Drive 100
    // leaves it at -100 dB and gives exact zero.
    EXPECT_NEAR (QorWickedRat::outputGainFor (c.drive, c.level), c.gain, 2.0e-6 * std::max (1.0, c.gain));

    QorWickedRat model (44100.0);
    model.setParameter (QorWickedRat::Drive, c.drive);
    model.setParameter (QorWickedRat::Level, c.level);
    // No engine exists until prepare(), so the noise below passes through the output gain alone.
    EXPECT_EQ (model.getEnginesBuilt(), 0);
    const auto x = noise (300, 0.9, 11);
    Player p (model, x, 300);
    p.play (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (p.y[i], x[i] * c.gain, 2.0e-6) << i;
}

INSTANTIATE_TEST_SUITE_P (Table, QorWickedRatGain,
                          ::testing::Values (GainCase { 0.0f, 100.0f, 1.9952623 }, GainCase { 50.0f, 50.0f, 0.70626699 },
                                             GainCase { 47.0f, 42.0f, std::pow (10.0, -4.35503 / 20.0) },
                                             GainCase { 100.0f, 100.0f, 1.0 }, GainCase { 100.0f, 0.0f, 0.0 },
                                             GainCase { 0.0f, 0.0f, std::pow (10.0, -94.0 / 20.0) },
                                             GainCase { 200.0f, -3.0f, 0.0 }));

TEST (QorWickedRat, RegisteredWithThreeParametersAndTheDefaults)
{
    // The registry has to be filled before create() can find the model by its type id.
    registerStompModels();
    const auto model = QorEffectDspRegistry::create (QorWickedRat::kTypeId, 44100.0);
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getTypeId(), 0x000B0E00);
    ASSERT_EQ (model->getParamCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (model->getValue (i), 50.0f);
        EXPECT_EQ (model->getParamState (i), 50.0f);  // stored raw
    }
}

TEST (QorWickedRat, PrepareInstallsTheFixedEngineSetUp)
{
    // Inspects the inner engine directly, with Drive 47 and Tone 80, to see how the pedal's knobs
    // land on the engine's parameters.
    auto dsp = QorWickedRat::makeEngine (nullptr, 47.0f, 80.0f);
    auto& engine = dsp->getEngine();
    EXPECT_EQ (engine.getCircuit(), 2);
    EXPECT_FLOAT_EQ (engine.getShape (QorStompBox::Shape7), -0.5f);
    EXPECT_FLOAT_EQ (engine.getShape (QorStompBox::Shape5), 0.0f);
    EXPECT_EQ (engine.getOversamplingFactor(), 2);
    EXPECT_FALSE (engine.hasIntegerLatency());
    // 0.3548 is -9 dB, a fixed trim inside the engine that is separate from the pedal's Level
    // gain.
    EXPECT_NEAR (engine.getOutputGain(), 0.35481339f, 1.0e-7f);
    // Drive 47 gives 23.5 - 50 = -26.5 dB, the engine's own Drive scale.
    EXPECT_NEAR (engine.getDriveGain(), std::pow (10.0, 0.05 * (50.0 * 0.47 - 50.0)), 1.0e-7);
    EXPECT_NEAR (engine.getToneShelf().gainDb, -24.0f * 0.2f, 1.0e-5f);
    // The engine's level stays at 1 because the pedal applies its Level outside the engine; that
    // is what lets a Level change keep the engine.
    EXPECT_EQ (engine.getLevelFactor(), 1.0f);
    EXPECT_EQ (engine.getMix(), 1.0f);
    EXPECT_FLOAT_EQ (engine.getInputHighPass().frequency, 80.0f);

    QorWickedRat model (48000.0);
    model.prepare (128, 48000.0);
    EXPECT_EQ (model.getEnginesBuilt(), 1);
}

//==============================================================================
double highShelfMagnitude (double f0, double gainDb, double f, double rate)
{
    const double q = 0.7;
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f0 / rate;
    const double cs = std::cos (w0), beta = std::sin (w0) * std::sqrt (A) / q;
    const double b0 = A * ((A + 1) + (A - 1) * cs + beta), b1 = -2 * A * ((A - 1) + (A + 1) * cs);
    const double b2 = A * ((A + 1) + (A - 1) * cs - beta);
    const double a0 = (A + 1) - (A - 1) * cs + beta, a1 = 2 * ((A - 1) - (A + 1) * cs), a2 = (A + 1) - (A - 1) * cs - beta;
    const auto z = std::polar (1.0, -2.0 * std::numbers::pi * f / rate);
    // z holds the one-sample delay exp(-jw), so multiplying by z and z·z stands for the delayed
    // terms of the filter equation.
    return std::abs ((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z));
}

TEST (QorWickedRat, ToneZeroCutsTwentyFourDecibelsAboveTheShelf)
{
    for (double rate : { 44100.0, 48000.0 })
        for (double f : { 150.0, 2500.0, 12000.0 })
        {
            // A quiet signal at Drive 0 keeps the circuit linear, so the two outputs differ by the
            // shelf alone.
            auto measure = [&] (float tone) {
                QorWickedRat model (rate);
                model.setParameter (QorWickedRat::Drive, 0.0f);
                model.setParameter (QorWickedRat::Tone, tone);
                model.prepare (512, rate);
                const auto x = sine (f, 1.0e-3, (size_t) rate / 2, rate);
                Player p (model, x, 512);
                p.play (x.size());
                // Measures the second half alone, after the filters have settled.
                return rms (p.y, x.size() / 2, x.size());
            };
            // Gain, circuit and output level are the same in both measurements and cancel in the
            // ratio.
            const double measuredDb = 20.0 * std::log10 (measure (0.0f) / measure (100.0f));
            const double expectedDb = 20.0 * std::log10 (highShelfMagnitude (2500.0, -24.0, f, rate));
            EXPECT_NEAR (measuredDb, expectedDb, 0.05) << rate << " " << f;
            if (f > 10000.0)
            {
                EXPECT_LT (measuredDb, -23.0);
            }
        }
}

//==============================================================================
TEST (QorWickedRat, LevelOnlyMovesTheOutputGainAndKeepsTheEngine)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        constexpr int block = 64;
        QorWickedRat changed (rate), steady (rate);
        changed.prepare (block, rate);
        steady.prepare (block, rate);
        const auto x = noise ((size_t) rate / 2, 0.7, 5);
        Player a (changed, x, block), b (steady, x, block);
        a.play (4096);
        b.play (4096);
        changed.setParameter (QorWickedRat::Level, 80.0f);
        // Three signs that no new engine is on its way: none was built, no crossfade runs and no
        // job waits.
        EXPECT_EQ (changed.getEnginesBuilt(), 1);
        EXPECT_FALSE (changed.isSwitching());
        EXPECT_FALSE (changed.hasPendingJob());
        a.play (x.size());
        b.play (x.size());

        // The same engine keeps playing: the outputs differ only by the gain ratio, and by a
        // linear ramp between the gains over 50 ms.
        const double ratio = QorWickedRat::outputGainFor (50.0f, 80.0f) / QorWickedRat::outputGainFor (50.0f, 50.0f);
        const size_t ramp = (size_t) std::floor (0.05 * rate);
        for (size_t i = 4096 + ramp; i < x.size(); ++i)
            ASSERT_NEAR (a.y[i], b.y[i] * ratio, 1.0e-5) << i;
        for (size_t i = 0; i < 4096; ++i)
            ASSERT_EQ (a.y[i], b.y[i]) << i;
    }
}

TEST (QorWickedRat, DriveChangeCrossfadesToAFreshEngineWithoutAllocating)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int block : { 1, 256, 4096 })
        {
            QorWickedRat model (rate);
            model.prepare (block, rate);
            const auto x = noise ((size_t) rate, 0.5, 9);
            Player p (model, x, block);
            // 8192 is a multiple of all three block sizes, so the change falls on a block boundary
            // in each run.
            p.play (8192);

            model.setParameter (QorWickedRat::Drive, 80.0f);
            EXPECT_EQ (model.getEnginesBuilt(), 2);
            // The count rises before setParameter returns, but the new engine may be ready later.
            // Waiting here fixes the switch to the next block played.
            ASSERT_TRUE (waitUntil ([&] { return model.isSwitchPending(); }));
            const size_t switchAt = p.pos;
            {
                AllocationCounter counter;
                p.play (x.size());
                EXPECT_EQ (counter.count(), 0) << "the audio thread allocated during the hand-over";
            }
            ASSERT_TRUE (allFinite (p.y));

            // A model built with the new Drive, fed the same input from the switch on.
            QorWickedRat fresh (rate);
            // Set before prepare(), so this model starts with the new Drive and has no crossfade
            // of its own.
            fresh.setParameter (QorWickedRat::Drive, 80.0f);
            fresh.prepare (block, rate);
            const std::vector<float> tail (x.begin() + (std::ptrdiff_t) switchAt, x.end());
            Player q (fresh, tail, block);
            q.play (tail.size());

            // The 50 ms crossfade plus one block of margin: 2205 + 4096 = 6301 samples in the
            // longest case at 44100 Hz, well inside the 35908 that remain.
            const size_t settled = (size_t) std::floor (0.05 * rate) + (size_t) block;
            ASSERT_GT (tail.size(), settled + 1000);
            for (size_t i = settled; i < tail.size(); ++i)
                ASSERT_NEAR (p.y[switchAt + i], q.y[i], 1.0e-6) << rate << "/" << block << " sample " << i;
            // Within the crossfade both engines are heard: it differs from the fresh one.
            double differs = 0.0;
            for (size_t i = 0; i < 256; ++i)
                differs = std::max (differs, (double) std::abs (p.y[switchAt + i] - q.y[i]));
            EXPECT_GT (differs, 1.0e-3);
        }
}

TEST (QorWickedRat, DriveSweptOneHundredTimesASecondNeverAllocatesOnTheAudioThread)
{
    constexpr double rate = 44100.0;
    constexpr int block = 441; // one block is 10 ms of audio
    QorWickedRat model (rate);
    model.prepare (block, rate);

    const auto x = noise (block, 0.9, 1);
    std::vector<float> y (block);
    std::atomic<long> blocksPlayed { 0 };
    std::atomic<bool> writerDone { false };
    constexpr int changes = 100;

    std::thread writer ([&] {
        long seen = 0;
        for (int k = 0; k < changes; ++k)
        {
            // One change per 10 ms of audio played.
            while (blocksPlayed.load() == seen)
                std::this_thread::yield();
            seen = blocksPlayed.load();
            // The values run from 0 to 99, starting away from the default of 50 and never
            // repeating in succession. Each of the 100 calls is therefore a real change, which the
            // final count of 101 engines depends on.
            model.setParameter (QorWickedRat::Drive, (float) (k % 101));
        }
        writerDone.store (true);
    });

    bool finite = true;
    long long allocations = 0;
    {
        // Engines are built on behalf of the writer while this counter is alive, and zero is still
        // expected, so the count has to cover this thread alone.
        AllocationCounter counter;
        for (long n = 0; n < 1000000 && ! writerDone.load(); ++n)
        {
            const float* in[] = { x.data(), x.data(), x.data() };
            float* out[] = { y.data(), nullptr };
            model.process (nullptr, in, out, block);
            // Results are gathered in a plain bool and checked after the counted scope, because a
            // failing gtest check could allocate.
            for (float v : y)
                finite = finite && std::isfinite (v);
            blocksPlayed.fetch_add (1);
        }
        allocations = counter.count();
    }
    // The writer uses the model and the atomics by reference, so it has to end before the final
    // counts are read and before these locals go away.
    writer.join();
    EXPECT_TRUE (writerDone.load());
    EXPECT_TRUE (finite);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (model.getEnginesBuilt(), 1 + changes);
}
} // namespace
