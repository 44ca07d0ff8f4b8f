/*
 * Drives a tone stack filter sample by sample and compares it with stored impulse values, known
 * gains, or a second circuit run beside it. Control follows one order throughout: choose the pots,
 * redesign, then feed samples. Most tests redesign with compute, which also clears the filter
 * memory, so exact equality between two runs is a fair demand; recompute is the gliding
 * alternative and has a test of its own. The remaining tests cover clamped inputs, stability at
 * the pot ends, the lock around sample processing, and redesigns made from a second thread.
 */
#include "effects/amps/ToneStackCircuit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace
{
using qor::ToneStackCircuit;

// Gives a circuit already designed for the rate, with its pots left at their initial values. Tests
// that then call setPots must redesign before the new setting is expected in the output.
std::unique_ptr<ToneStackCircuit> makeCircuit (int index, double rate = 44100.0)
{
    auto circuit = std::make_unique<ToneStackCircuit> (index, 0, rate);
    circuit->setSampleRate (rate);
    circuit->compute();
    return circuit;
}

// Steady-state gain in dB of a sine through the circuit.
double gainDbAt (ToneStackCircuit& circuit, double f, double rate = 44100.0)
{
    // Redesigning here applies any setPots the caller just made and drops the ringing of an
    // earlier measurement, so one circuit can be measured repeatedly.
    circuit.compute();
    const int n = 44100;
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double y = circuit.processSample (std::sin (2.0 * std::numbers::pi * f * i / rate));
        // The first half is skipped so the start-up transient has decayed before the peak is
        // taken.
        if (i > n / 2)
            peak = std::max (peak, std::abs (y));
    }
    // The input sine has amplitude 1, so the peak is itself the gain: 0.5 would read as about -6
    // dB.
    return 20.0 * std::log10 (peak);
}

struct ImpulseCase
{
    int index;
    double expected[5];
};

class ToneStackImpulse : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P (ToneStackImpulse, MatchesTheClosedFormNetwork)
{
    const auto& c = GetParam();
    auto circuit = makeCircuit (c.index);
    // A one followed by zeros reads out the impulse response. The expected values are rounded to
    // six decimals, an error of at most 5e-7, which the 1e-6 tolerance covers.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (circuit->processSample (i == 0 ? 1.0 : 0.0), c.expected[i], 1e-6) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Circuits, ToneStackImpulse,
                          ::testing::Values (
                              ImpulseCase { 4, { 0.549344, -0.096556, -0.063771, -0.041005, -0.025225 } },
                              ImpulseCase { 21, { 0.443118, -0.123191, -0.084120, -0.057058, -0.038322 } }));

TEST (ToneStackCircuit, MagnitudeOfIndexFourAtMidPots)
{
    auto circuit = makeCircuit (4);
    // The three tones outline a mid scoop: -3.8 dB is a factor of about 0.65, -11.6 dB about 0.26
    // and -5.2 dB about 0.55.
    EXPECT_NEAR (gainDbAt (*circuit, 100.0), -3.8, 0.15);
    EXPECT_NEAR (gainDbAt (*circuit, 1000.0), -11.6, 0.15);
    EXPECT_NEAR (gainDbAt (*circuit, 5000.0), -5.2, 0.15);
}

TEST (ToneStackCircuit, BassZeroStillPassesSomeBass)
{
    // The bass taper bottoms out at e^-3.4, so the low end never vanishes.
    auto circuit = makeCircuit (4);
    // No compute is needed after setPots here, because gainDbAt redesigns before it measures.
    circuit->setPots (0.0, 0.5, 0.5);
    const double atZero = gainDbAt (*circuit, 60.0);
    circuit->setPots (1.0, 0.5, 0.5);
    const double atFull = gainDbAt (*circuit, 60.0);
    EXPECT_GT (atFull, atZero + 3.0);
    EXPECT_GT (atZero, -60.0);
}

TEST (ToneStackCircuit, PotsAreClamped)
{
    ToneStackCircuit circuit (4, 0, 44100.0);
    // Clamping happens in setPots itself, as no compute runs before the fields are read: -1
    // becomes 0, 2 becomes 1, and 0.25 is kept.
    circuit.setPots (-1.0, 2.0, 0.25);
    EXPECT_EQ (circuit.bass, 0.0);
    EXPECT_EQ (circuit.middle, 1.0);
    EXPECT_EQ (circuit.treble, 0.25);
}

TEST (ToneStackCircuit, BilinearConstantClampsTheRate)
{
    ToneStackCircuit circuit (4, 0, 44100.0);
    circuit.setSampleRate (400000.0);
    // The constant is twice the sample rate, so 384000 means the rate was held at 192000, and 2.0
    // below means 0.5 was raised to 1.
    EXPECT_EQ (circuit.getBilinearConstant(), 384000.0);
    circuit.setSampleRate (0.5);
    EXPECT_EQ (circuit.getBilinearConstant(), 2.0);
}

TEST (ToneStackCircuit, ARecomputeGlidesToTheNewDesignWhileComputeJumps)
{
    // Treble from 0.2 to 0.9 under a 3 kHz sine, where the treble pot matters most. After
    // recompute the output leaves the old design's smoothly: one sample later it is still the
    // old circuit's, about 5 ms later it lies between old and new, and after 200 ms it is the new
    // circuit's. compute instead starts the new design from rest on the very next sample.
    for (const double rate : { 44100.0, 48000.0 })
    {
        // Two circuits change pots midway, while the other two hold the old and new designs
        // throughout as references. All four receive the same input, so a difference in output
        // comes from the design or the filter memory.
        auto turned = makeCircuit (12, rate), jumped = makeCircuit (12, rate), before = makeCircuit (12, rate),
             after = makeCircuit (12, rate);
        for (auto* c : { turned.get(), jumped.get(), before.get() })
        {
            c->setPots (0.5, 0.5, 0.2);
            c->compute();
        }
        after->setPots (0.5, 0.5, 0.9);
        after->compute();

        auto x = [rate] (int i) { return 0.5 * std::sin (2.0 * std::numbers::pi * 3000.0 * i / rate); };
        // A tenth of a second, 4410 samples at 44100 Hz, brings all four to steady state before
        // the pots move.
        const int settle = (int) rate / 10;
        for (int i = 0; i < settle; ++i)
            for (auto* c : { turned.get(), jumped.get(), before.get(), after.get() })
                c->processSample (x (i));

        turned->setPots (0.5, 0.5, 0.9);
        turned->recompute();
        jumped->setPots (0.5, 0.5, 0.9);
        jumped->compute();

        const int fiveMs = (int) (0.005 * rate), end = settle + (int) (0.2 * rate);
        double gapOld = 0.0, gapNew = 0.0, finalGap = 0.0;
        for (int i = settle; i < end; ++i)
        {
            const double yt = turned->processSample (x (i)), yj = jumped->processSample (x (i));
            const double yo = before->processSample (x (i)), yn = after->processSample (x (i));
            if (i == settle)
            {
                // The glide may cover at most one percent of the distance from old to new on its
                // first sample; 1e-6 keeps the bound usable when the two outputs nearly meet.
                EXPECT_NEAR (yt, yo, 0.01 * std::abs (yn - yo) + 1e-6) << rate;
                auto fresh = makeCircuit (12, rate);
                fresh->setPots (0.5, 0.5, 0.9);
                fresh->compute();
                // Exact equality holds because compute cleared the memory, leaving the jumped
                // circuit in the same state as a new one.
                EXPECT_EQ (yj, fresh->processSample (x (i))) << rate;
            }
            // The window of 100 samples around the 5 ms mark spans several periods of the 3 kHz
            // sine, so the largest gap is not taken at a crossing.
            if (i >= settle + fiveMs - 50 && i < settle + fiveMs + 50)
            {
                gapOld = std::max (gapOld, std::abs (yt - yo));
                gapNew = std::max (gapNew, std::abs (yt - yn));
            }
            if (i >= end - 100)
                finalGap = std::max (finalGap, std::abs (yt - yn));
        }
        EXPECT_GT (gapOld, 1e-3) << rate;
        EXPECT_GT (gapNew, 1e-3) << rate;
        EXPECT_LT (finalGap, 1e-9) << rate;
    }
}

TEST (ToneStackCircuit, ComputeClearsStateEvenWithUnchangedPots)
{
    auto circuit = makeCircuit (10);
    std::vector<double> first, second;
    for (int i = 0; i < 32; ++i)
        first.push_back (circuit->processSample (i == 0 ? 1.0 : 0.0));
    // The first run leaves the filter ringing; without a reset that tail would add to the second
    // response.
    circuit->compute();
    for (int i = 0; i < 32; ++i)
        second.push_back (circuit->processSample (i == 0 ? 1.0 : 0.0));
    EXPECT_EQ (first, second);
}

TEST (ToneStackCircuit, LockedAndUnlockedPathsAgree)
{
    auto a = makeCircuit (17), b = makeCircuit (17);
    for (int i = 0; i < 200; ++i)
    {
        // The phase step is 0.01 * (2i + 1) radians, so the tone sweeps upward and reaches half
        // the sample rate near i = 157.
        const double x = std::sin (0.01 * i * i);
        double yb;
        {
            // The unlocked variant leaves locking to its caller. The inner scope releases the lock
            // before the comparison.
            const juce::ScopedLock sl (b->getLock());
            yb = b->processSampleUnlocked (x);
        }
        EXPECT_NEAR (a->processSample (x), yb, 1e-15);
    }
}

TEST (ToneStackCircuit, EveryCircuitIsStableAtExtremePots)
{
    for (int index = 1; index <= ToneStackCircuit::kNumCircuits; ++index)
        for (double pot : { 0.0, 1.0 })
        {
            auto circuit = makeCircuit (index);
            circuit->setPots (pot, pot, pot);
            circuit->compute();
            double last = 0.0;
            // A pole on or outside the unit circle would keep the impulse ringing, so a tiny value
            // after one second shows that it died away.
            for (int i = 0; i < 44100; ++i)
                last = circuit->processSample (i == 0 ? 1.0 : 0.0);
            EXPECT_LT (std::abs (last), 1e-6) << "index " << index << " pots " << pot;
        }
}
} // namespace

TEST (ToneStackCircuit, RedesignsFromAnotherThreadNeverTearTheFilter)
{
    // One thread turns the knobs while another filters: every sample stays finite, and once the
    // knobs rest the output is exactly that of a circuit designed for the last setting.
    auto circuit = makeCircuit (12);
    std::atomic<bool> stop { false };
    std::thread knobs ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            // The cycle lengths 7, 5 and 3 share no factor, so 105 different settings pass before
            // one repeats, including both ends of each pot.
            circuit->setPots ((i % 7) / 6.0, (i % 5) / 4.0, (i % 3) / 2.0);
            circuit->compute();
        }
    });
    bool finite = true;
    for (int i = 0; i < 200000; ++i)
        finite = finite && std::isfinite (circuit->processSample (std::sin (0.05 * i)));
    stop = true;
    // The thread must be joined before the circuit is set below, or it could overwrite the final
    // pots.
    knobs.join();
    EXPECT_TRUE (finite);

    circuit->setPots (0.25, 0.5, 0.75);
    circuit->compute();
    auto reference = makeCircuit (12);
    reference->setPots (0.25, 0.5, 0.75);
    reference->compute();
    for (int i = 0; i < 256; ++i)
    {
        const double x = std::sin (0.05 * i);
        ASSERT_EQ (circuit->processSample (x), reference->processSample (x)) << i;
    }
}
