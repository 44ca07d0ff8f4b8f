/*
 * Drives a bass amp head through its parameters and checks the filters it builds and the samples
 * it gives. The usual path is to make a head at a rate, set parameters, call prepare, then push a
 * fixed signal through runCycling in chosen block sizes. The output is compared with a second
 * head's run or with a closed formula. Tone settings take a longer path: each one starts a rebuild
 * on a building thread, and the result replaces the running filters through a crossfade while
 * audio plays.
 */
#include "effects/amps/QorBassSvt.h"

#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/amps/AmpTestHelpers.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
using namespace qor;
using Svt = QorBassSvt;

// A gtest ASSERT can only be used in a function returning void, so a failed cast is recorded with
// EXPECT and the null pointer still goes back to the caller.
std::shared_ptr<Svt> makeSvt (double rate)
{
    auto head = std::dynamic_pointer_cast<Svt> (test::makeAmp (Svt::kTypeId, rate));
    EXPECT_NE (head, nullptr);
    return head;
}

using qor::test::runCycling;

// Covers the samples from up to but not including to. The range must not be empty, since equal
// bounds would divide zero by zero.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

TEST (QorBassSvt, TableHasEightStepOneRowsWithTheirRangesAndDefaults)
{
    struct Row
    {
        float values, max, def;
    };
    // Rows stand in parameter index order. With a minimum of 0 and a step of 1, the value count is
    // one more than the maximum, so 0 to 20 gives 21 values.
    const Row rows[] = { { 3, 2, 1 }, { 3, 2, 0 }, { 2, 1, 0 }, { 21, 20, 10 },
                         { 21, 20, 10 }, { 21, 20, 10 }, { 101, 100, 50 }, { 41, 40, 20 } };
    auto head = makeSvt (44100.0);
    // Stops the test here on a wrong count, as the loop below indexes both the table and rows up
    // to 7.
    ASSERT_EQ (head->getParamCount(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const auto& d = head->getParamTable()[i];
        SCOPED_TRACE (i);
        EXPECT_EQ (d.kind, ParamKind::Plain);
        EXPECT_TRUE (d.name.isEmpty() && d.text.isEmpty());
        EXPECT_EQ (d.step, 1.0f);
        EXPECT_EQ (d.min, 0.0f);
        EXPECT_EQ (d.max, rows[i].max);
        EXPECT_EQ (d.valueCount, rows[i].values);
        EXPECT_EQ (d.defaultValue, rows[i].def);
        EXPECT_EQ (d.flags[0], 1);
    }
}

// One expected filter band. gainDb is not compared for a low-pass band, so the 0 given there is
// only a filler.
struct Band
{
    int type;
    double hz, q, gainDb;
};

// Compares band by band, so the order in the list matters. A wrong count ends this helper before
// expected is indexed, but the calling test carries on.
void expectBands (const cmn::EqProcessor& eq, const std::vector<Band>& expected)
{
    ASSERT_EQ (eq.getNumBands(), (int) expected.size());
    for (int i = 0; i < eq.getNumBands(); ++i)
    {
        const auto* band = eq.getBand (i);
        SCOPED_TRACE (i);
        EXPECT_EQ (band->getType(), expected[(size_t) i].type);
        EXPECT_DOUBLE_EQ (band->getFrequency(), expected[(size_t) i].hz);
        // The expected Q is rounded to float first, because 0.7 as a double and 0.7 that has
        // passed through a float differ by more than this comparison allows.
        EXPECT_DOUBLE_EQ (band->getQ(), (double) (float) expected[(size_t) i].q);
        if (expected[(size_t) i].type != Svt::kLowPassBand)
        {
            // The band holds a linear factor, so it is turned into decibels first: a factor of
            // about 1.995 is 6 dB.
            EXPECT_NEAR (20.0 * std::log10 (band->getGain()), expected[(size_t) i].gainDb, 1.0e-5);
        }
    }
}

// Control positions as raw parameter values, with 10 as the centre of the three knobs, and the
// tone stack they must give. An empty band list means a flat stack.
struct ToneCase
{
    float voicing, midFrequency, bass, middle, treble;
    std::vector<Band> bands;
};

class ToneStackBands : public ::testing::TestWithParam<ToneCase>
{
};

// No audio is played here: the bands for the chosen settings must be in place as soon as prepare
// returns. The same list is expected at both rates, since band frequencies, Q and gains are
// settings in Hz and dB and do not depend on the sample rate.
TEST_P (ToneStackBands, FollowTheControlsAndSwitches)
{
    const auto& c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto head = makeSvt (rate);
        head->setParameter (Svt::Voicing, c.voicing);
        head->setParameter (Svt::MidFrequency, c.midFrequency);
        head->setParameter (Svt::BassKnob, c.bass);
        head->setParameter (Svt::MiddleKnob, c.middle);
        head->setParameter (Svt::TrebleKnob, c.treble);
        head->prepare (256, rate);
        ASSERT_NE (head->getToneStack(), nullptr);
        expectBands (head->getToneStack()->getProcessor(), c.bands);
        EXPECT_EQ (head->getToneStack()->getProcessor().getSampleRate(), rate);

        // The fixed voicing is there whatever the controls.
        expectBands (head->getBassSound()->getProcessor(), { { Svt::kLowPassBand, 6000, 0.7, 0 },
                                                             { Svt::kPeakBand, 120, 0.7, 3 },
                                                             { Svt::kPeakBand, 700, 0.7, 3 } });
    }
}

// Bass and middle move 1.2 dB a step from centre in these cases, treble 2 dB: middle 15 gives (15
// - 10) * 1.2 = 6 dB. Voicing adds -20, 0 or 6 dB to the bass shelf, so voicing 0 with bass 0
// gives -20 - 12 = -32 dB in one band. A band whose total is 0 dB is left out, and the rest keep
// the order low shelf, peak, high shelf.
INSTANTIATE_TEST_SUITE_P (
    Cases, ToneStackBands,
    ::testing::Values (
        ToneCase { 1, 0, 10, 10, 10, {} },                                            // defaults: flat
        ToneCase { 0, 0, 10, 10, 10, { { Svt::kLowShelfBand, 120, 0.7, -20 } } },     // voicing 0
        ToneCase { 2, 0, 10, 10, 10, { { Svt::kLowShelfBand, 120, 0.7, 6 } } },       // voicing 2
        ToneCase { 2.5f, 0, 10, 10, 10, { { Svt::kLowShelfBand, 120, 0.7, 6 } } },    // rounds to 2
        ToneCase { 7, 0, 10, 10, 10, {} },                                            // no shift
        ToneCase { 1, 0, 20, 10, 10, { { Svt::kLowShelfBand, 120, 0.7, 12 } } },
        ToneCase { 1, 2, 10, 10, 10, {} },                                            // middle centred: no band
        ToneCase { 1, 2, 10, 0, 10, { { Svt::kPeakBand, 3000, 4, -12 } } },
        ToneCase { 1, 0, 10, 15, 10, { { Svt::kPeakBand, 200, 4, 6 } } },
        ToneCase { 1, 1, 10, 5, 10, { { Svt::kPeakBand, 800, 4, -6 } } },
        ToneCase { 1, 3, 10, 0, 10, {} },                                             // selector out of range
        ToneCase { 1, -1, 10, 0, 10, {} },
        ToneCase { 1, 0, 10, 10, 0, { { Svt::kHighShelfBand, 4000, 0.7, -20 } } },
        ToneCase { 0, 1, 0, 20, 20,
                   { { Svt::kLowShelfBand, 120, 0.7, -32 }, { Svt::kPeakBand, 800, 4, 12 }, { Svt::kHighShelfBand, 4000, 0.7, 20 } } }));

// The analog network's response at f: numerator b1 s + b2 s^2 + b3 s^3 over 1 + a1 s + a2 s^2 + a3 s^3.
double analogDb (double hz)
{
    using N = Svt::ToneNetwork;
    // Setting s to j times 2 pi hz gives the response to a steady sine. The numerator has no
    // constant term, so the response falls to zero towards DC and hz must be above 0 for the
    // logarithm to be finite.
    const std::complex<double> s (0.0, 2.0 * std::numbers::pi * hz);
    const auto num = N::b1 * s + N::b2 * s * s + N::b3 * s * s * s;
    const auto den = 1.0 + N::a1 * s + N::a2 * s * s + N::a3 * s * s * s;
    return 20.0 * std::log10 (std::abs (num / den));
}

// Plays a sine for one second to let the filter settle, then sums squares over the next second. A
// whole number of Hz fits complete cycles into that window, so the phase does not bias the result.
// The sums are powers, hence 10 and not 20 before the logarithm: half the amplitude gives a ratio
// of 0.25, or about -6 dB.
double measuredDb (double hz, double rate)
{
    Svt::ToneNetwork network;
    network.design (rate);
    const int settle = (int) rate, length = (int) rate;
    double inSum = 0.0, outSum = 0.0;
    for (int i = 0; i < settle + length; ++i)
    {
        const double x = std::sin (2.0 * std::numbers::pi * hz * i / rate);
        const double y = network.process (x);
        if (i >= settle)
        {
            inSum += x * x;
            outSum += y * y;
        }
    }
    return 10.0 * std::log10 (outSum / inSum);
}

TEST (QorBassSvt, ToneNetworkMatchesTheAnalogNetworkAtTheBilinearWarpedFrequency)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const double hz : { 40.0, 120.0, 500.0, 2000.0, 8000.0, 20000.0 })
        {
            // The bilinear transform without prewarping maps digital f to analog (fs/pi) tan(pi f/fs).
            const double warped = rate / std::numbers::pi * std::tan (std::numbers::pi * hz / rate);
            // The warp is slight at the bottom and large at the top: at 44100 Hz, 40 Hz stays
            // almost where it is while 20000 Hz is compared with the analog response near 95 kHz.
            EXPECT_NEAR (measuredDb (hz, rate), analogDb (warped), 0.05) << hz << " Hz at " << rate;
        }

    // Its shape: nothing at DC, about -11 dB at 40 Hz, a dip of about -21 dB near 500 Hz and
    // -5.5 dB at 20 kHz.
    Svt::ToneNetwork network;
    // A constant input held for one second measures the DC gain: after the loop y holds the last
    // output, which must have decayed to nothing.
    network.design (44100.0);
    double y = 0.0;
    for (int i = 0; i < 44100; ++i)
        y = network.process (1.0);
    EXPECT_NEAR (y, 0.0, 1.0e-6);
    EXPECT_NEAR (measuredDb (40.0, 44100.0), -11.0, 1.0);
    EXPECT_NEAR (measuredDb (500.0, 44100.0), -21.0, 1.0);
    EXPECT_NEAR (measuredDb (20000.0, 44100.0), -5.5, 1.0);
}

TEST (QorBassSvt, LevelScalesTheOutputByTenToTheDbOverTwenty)
{
    struct Case
    {
        float level, gain;
    };
    const auto input = test::PluckedString::generate (44100.0, 8000, 0.5f);
    auto reference = makeSvt (44100.0);
    reference->prepare (512, 44100.0);
    // The reference keeps the default level of 20, which is 0 dB, so its output is the unscaled
    // signal. Level 0 is then -20 dB, a factor of 0.1, and level 40 is +20 dB, a factor of 10.
    const auto unity = runCycling (*reference, input, { 512 });
    for (const auto [level, gain] : { Case { 0, 0.1f }, Case { 20, 1.0f }, Case { 40, 10.0f } })
    {
        SCOPED_TRACE (level);
        auto head = makeSvt (44100.0);
        head->setParameter (Svt::Level, level);
        head->prepare (512, 44100.0);
        EXPECT_FLOAT_EQ (head->getLevelGainTarget(), gain);
        const auto out = runCycling (*head, input, { 512 });
        // Exact equality from sample 0 holds only if the level is one float multiplication at the
        // very end, already at its target after prepare. A ramp at the start or a gain ahead of a
        // nonlinear stage would break it.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], unity[i] * gain) << i;
    }
}

TEST (QorBassSvt, GainZeroWithBrightOffFeedsTheSecondStageNothing)
{
    // With nothing reaching the second stage, the output cannot depend on the input.
    const auto loud = test::noise (20000, 1.0, 8);
    const std::vector<float> silence (loud.size(), 0.0f);
    std::vector<float> outputs[2];
    for (int run = 0; run < 2; ++run)
    {
        auto head = makeSvt (44100.0);
        head->setParameter (Svt::GainKnob, 0.0f);
        head->setParameter (Svt::Bright, 0.0f);
        head->prepare (1024, 44100.0);
        outputs[run] = runCycling (*head, run == 0 ? loud : silence, { 1024 });
        // This reads the value of the last sample only; the comparison of the two outputs below
        // covers the whole run.
        EXPECT_EQ (head->getPreAmp()->getLastSecondStageInput(), 0.0);
    }
    for (size_t i = 0; i < loud.size(); ++i)
        ASSERT_EQ (outputs[0][i], outputs[1][i]) << i;

    // With the bright filter on, the highs pass to the second stage even at gain 0.
    auto bright = makeSvt (44100.0);
    bright->setParameter (Svt::GainKnob, 0.0f);
    bright->setParameter (Svt::Bright, 1.0f);
    bright->prepare (1024, 44100.0);
    const auto brightOut = runCycling (*bright, loud, { 1024 });
    // The first 10000 samples are skipped so that the start-up transient does not count. The added
    // 1.0e-6 keeps the check meaningful when the silent run's RMS is zero, where ten times it
    // would demand nothing.
    EXPECT_GT (rms (brightOut, 10000, 20000), 10.0 * rms (outputs[1], 10000, 20000) + 1.0e-6);
}

TEST (QorBassSvt, SilenceSettlesToSilence)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto head = makeSvt (rate);
        head->prepare (4096, rate);
        ASSERT_TRUE (head->getPreAmp()->getTube (0).isValid());
        ASSERT_TRUE (head->getPreAmp()->getTube (1).isValid());
        // The sizes repeat in turn over two seconds of zeros, and the largest equals the 4096
        // given to prepare.
        const auto out = runCycling (*head, std::vector<float> ((size_t) (2 * rate), 0.0f), { 4096, 1, 235 });
        EXPECT_TRUE (test::allFinite (out));
        float tail = 0.0f;
        // Looks at the last tenth of a second only, 4410 samples at 44100 Hz, because the stages
        // may still be settling before that.
        for (size_t i = out.size() - (size_t) (rate / 10); i < out.size(); ++i)
            tail = std::max (tail, std::abs (out[i]));
        EXPECT_LT (tail, 1.0e-6f) << rate;
    }
}

// kIdlePlate must agree within 0.01 with the tube curve read at minus kBias. Changing a curve or a
// bias therefore means changing the idle voltage as well.
TEST (QorBassSvt, EachStageIdlesAtItsTubeCurvesRestingPlateVoltage)
{
    // The idle plate voltages are the tube curves' values at minus the bias, so that a silent
    // stage's plate deviation is about 0 and its coupling filter has nothing to settle.
    auto head = makeSvt (44100.0);
    head->prepare (64, 44100.0);
    for (int stage = 0; stage < 2; ++stage)
    {
        const auto& tube = head->getPreAmp()->getTube (stage);
        const double rest = tube.lookup (-Svt::Dsp_PreAmp::kBias[stage]);
        EXPECT_NEAR (rest, Svt::Dsp_PreAmp::kIdlePlate[stage], 0.01) << stage;
        // And the curve falls as the grid rises: a triode inverts.
        EXPECT_LT (tube.lookup (-Svt::Dsp_PreAmp::kBias[stage] + 0.1), rest) << stage;
    }
}

// Each size list gets a new head, so every run starts from the same state. The match is exact,
// which means that state has to advance by the sample and not by the block.
TEST (QorBassSvt, AnyBlockSizeGivesTheSameOutput)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto input = test::PluckedString::generate (rate, 12000, 0.8f);
        std::vector<float> reference;
        for (const auto& sizes : std::vector<std::vector<int>> { { 4096 }, { 1 }, { 235, 96, 1, 4096, 17 } })
        {
            auto head = makeSvt (rate);
            head->prepare (4096, rate);
            const auto out = runCycling (*head, input, sizes);
            if (reference.empty())
            {
                reference = out;
                // The first list supplies the reference, and its output must be audible, or the
                // later runs could agree by all being silent.
                EXPECT_GT (test::maxAbs (out), 1.0e-3f);
                continue;
            }
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ (out[i], reference[i]) << i;
        }
    }
}

TEST (QorBassSvt, AToneSettingRebuildsEvenWhenUnchangedAndCrossfades)
{
    auto head = makeSvt (44100.0);
    head->prepare (512, 44100.0);
    // Taken after prepare, so that the builds made up to then do not enter the count.
    const int before = head->getRebuildCount();
    const auto oldPreAmp = head->getPreAmp();

    head->setParameter (Svt::GainKnob, 80.0f);   // gain, bright and level never rebuild
    head->setParameter (Svt::Bright, 1.0f);
    head->setParameter (Svt::Level, 30.0f);
    EXPECT_EQ (head->getRebuildCount(), before);

    for (const int index : { (int) Svt::Voicing, (int) Svt::MidFrequency, (int) Svt::BassKnob, (int) Svt::MiddleKnob,
                             (int) Svt::TrebleKnob })
        head->setParameter (index, head->getValue (index));   // the value it already has
    // Each of the five tone settings counts as a rebuild though no value changed. getPreAmp
    // already returns the new stage here, before any audio has played the crossfade.
    EXPECT_EQ (head->getRebuildCount(), before + 5);
    EXPECT_NE (head->getPreAmp(), oldPreAmp);

    // The build finishes on another thread, so the test polls for it. Without a pending switch,
    // the blocks below would not exercise the crossfade.
    ASSERT_TRUE (test::waitUntil ([&] { return head->isSwitchPending(); }));
    auto out = test::noise (4096, 0.5, 3);
    auto more = test::noise (512, 0.5, 4);
    const std::vector<int> sizes { 512 };
    // The buffers and the size list are made before the counter starts, and the buffers are then
    // moved in and out of runCycling, so that the test's own allocations stay out of the count.
    test::AllocationCounter counter;
    out = runCycling (*head, std::move (out), sizes);
    // A job that published before the next setting could cancel it is heard first (a slow
    // building thread lets it), and the newest list follows once that crossfade has ended: play
    // on until no switch is left.
    const bool settled = test::waitUntil ([&] {
        // Each poll plays another 512 samples, because a crossfade moves on only as audio is
        // processed; waiting alone would not end it.
        more = runCycling (*head, std::move (more), sizes);
        return ! head->hasPendingJob() && ! head->isSwitching();
    });
    EXPECT_EQ (counter.count(), 0);
    EXPECT_TRUE (test::allFinite (out));
    EXPECT_TRUE (test::allFinite (more));
    EXPECT_TRUE (settled);
    EXPECT_FALSE (head->isSwitchPending());
}
} // namespace
