#include "effects/amps/ToneStackCircuit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <numbers>
#include <vector>

namespace
{
using qor::ToneStackCircuit;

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
    circuit.compute();
    const int n = 44100;
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double y = circuit.processSample (std::sin (2.0 * std::numbers::pi * f * i / rate));
        if (i > n / 2)
            peak = std::max (peak, std::abs (y));
    }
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
    EXPECT_NEAR (gainDbAt (*circuit, 100.0), -3.8, 0.15);
    EXPECT_NEAR (gainDbAt (*circuit, 1000.0), -11.6, 0.15);
    EXPECT_NEAR (gainDbAt (*circuit, 5000.0), -5.2, 0.15);
}

TEST (ToneStackCircuit, BassZeroStillPassesSomeBass)
{
    // The bass taper bottoms out at e^-3.4, so the low end never vanishes.
    auto circuit = makeCircuit (4);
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
    circuit.setPots (-1.0, 2.0, 0.25);
    EXPECT_EQ (circuit.bass, 0.0);
    EXPECT_EQ (circuit.middle, 1.0);
    EXPECT_EQ (circuit.treble, 0.25);
}

TEST (ToneStackCircuit, BilinearConstantClampsTheRate)
{
    ToneStackCircuit circuit (4, 0, 44100.0);
    circuit.setSampleRate (400000.0);
    EXPECT_EQ (circuit.getBilinearConstant(), 384000.0);
    circuit.setSampleRate (0.5);
    EXPECT_EQ (circuit.getBilinearConstant(), 2.0);
}

TEST (ToneStackCircuit, ComputeClearsStateEvenWithUnchangedPots)
{
    auto circuit = makeCircuit (10);
    std::vector<double> first, second;
    for (int i = 0; i < 32; ++i)
        first.push_back (circuit->processSample (i == 0 ? 1.0 : 0.0));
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
        const double x = std::sin (0.01 * i * i);
        double yb;
        {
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
            circuit->setPots ((i % 7) / 6.0, (i % 5) / 4.0, (i % 3) / 2.0);
            circuit->compute();
        }
    });
    bool finite = true;
    for (int i = 0; i < 200000; ++i)
        finite = finite && std::isfinite (circuit->processSample (std::sin (0.05 * i)));
    stop = true;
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
