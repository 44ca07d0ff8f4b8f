/*
 * Checks the pedal wah and the auto-wah against a separate model of their signal path: a swept
 * resonator, a peaking boost that fades out towards the toe, and a soft clipper. The helpers
 * compute the expected gain from the all-pass, feedback, output gain and boost values the wah
 * reports, and the tests compare it with measured sines. The sweep q runs from 0 at the heel to 1
 * at the toe, set by the pedal position or by an envelope. Parameters have a stored value and a
 * running state, which can differ after a voicing is applied.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/TimeRegistry.h"
#include "effects/time/modulation/QorWahAuto.h"
#include "effects/time/modulation/QorWahPedal.h"
#include "tests/effects/time/TimeModelFactory.h"
#include "tests/effects/time/FilterResponseKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <tuple>

namespace
{
using namespace qor;
using namespace qor::test;

/** The resonator on its own: a first-order all-pass (z^-1 - R)/(1 - R z^-1) inside a loop that
    feeds its output back, one sample late, with gain -F, the input scaled by 1 - F. */
Complex resonator (double w, double r, double f)
{
    const Complex z1 = unitDelay (w);
    const Complex allPass = (z1 - r) / (1.0 - r * z1);
    // For F between 0 and 1 the gain peaks at exactly 1, where the delayed all-pass output has
    // turned by half a cycle and the denominator shrinks to 1 - F. At zero frequency and at half
    // the rate the gain is (1 - F) / (1 + F). The factor 1 - F therefore keeps stronger feedback
    // from raising the peak.
    return (1.0 - f) * allPass / (1.0 + f * z1 * allPass);
}

/** A peaking boost written the textbook way: 1 + (A - 1) times a constant-peak band-pass at f0
    whose Q is the width (a cut's Q widened by A). */
Complex textbookBoost (double w, double f0, double gainDb, double width, double sampleRate)
{
    if (gainDb == 0.0)
        return 1.0;
    const double a = std::pow (10.0, gainDb / 20.0);
    const double w0 = 2.0 * std::numbers::pi * f0 / sampleRate;
    // Scaling Q by A for a cut makes it the exact inverse of a boost of the same size. A cut of 18
    // dB has A near 0.126, so a width of 10 becomes a Q of about 1.26.
    const double q = width * (gainDb < 0.0 ? a : 1.0);
    const double alpha = std::sin (w0) / (2.0 * q);
    const Complex z1 = unitDelay (w);
    // The band-pass is 1 at f0, so the boost there is exactly A. The factor 1 - z^-2 vanishes at
    // zero frequency and at half the rate, where the boost is therefore 1.
    const Complex bandPass = alpha * (1.0 - z1 * z1) / ((1.0 + alpha) - 2.0 * std::cos (w0) * z1 + (1.0 - alpha) * z1 * z1);
    return 1.0 + (a - 1.0) * bandPass;
}

/** The gain of the whole wah at sweep q for a sine of the given amplitude: everything before the
    clipper is linear, so z is a sine of amplitude a, and 2z - |z|z carries 2a - 8a^2/(3 pi) of it
    at the fundamental. */
double wahGain (const QorWahBase& wah, double hz, double q, double sampleRate, double amplitude)
{
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    // All-pass and feedback values are blended linearly between the two ends, so q = 0 gives the
    // pure heel and q = 1 the pure toe.
    const double r = wah.getHeelAllPass() * (1.0 - q) + wah.getToeAllPass() * q;
    const double f = wah.getHeelFeedback() * (1.0 - q) + wah.getToeFeedback() * q;
    // Reads the running state, which is in Hz, dB and Q, and not the stored values, which hold
    // gain and width in tenths.
    const Complex boost = textbookBoost (w, wah.getParamState (QorWahBase::BoostFrequency), wah.getParamState (QorWahBase::BoostGain),
                                         wah.getParamState (QorWahBase::BoostWidth), sampleRate);
    // The boost is mixed in by 1 - q, so it is complete at the heel and gone at the toe.
    const double a = amplitude * 16.0 * wah.getOutputGain() * std::abs (resonator (w, r, f) * (q + (1.0 - q) * boost));
    // Holds while a stays at or below 1. With amplitude 0.01, output gain 0.2727 and a filter gain
    // of 1, a is 0.0436 and the result is about 8.57, against 8.73 without the clipper's term.
    // That is 0.16 dB, well above the 0.02 dB tolerance of the tests, so the term cannot be
    // dropped even for small signals.
    return (2.0 * a - 8.0 * a * a / (3.0 * std::numbers::pi)) / amplitude;
}

/** The frequency at which the resonator alone peaks, to 1 Hz. */
double resonancePeakHz (double r, double f)
{
    double best = 0.0, bestGain = 0.0;
    // Searches from 50 Hz to just below 8 kHz at a fixed rate of 44.1 kHz, so r and f must come
    // from a wah prepared for that rate. On equal gains the lower frequency wins.
    for (double hz = 50.0; hz < 8000.0; hz += 1.0)
    {
        const double g = std::abs (resonator (2.0 * std::numbers::pi * hz / 44100.0, r, f));
        if (g > bestGain)
        {
            bestGain = g;
            best = hz;
        }
    }
    return best;
}

TEST (QorWahs, ParameterTablesAsDefined)
{
    // The pedal and the auto-wah differ in their first three rows and share the order from Voicing
    // on, which is why the QorWahBase indices work on both. Of the shared rows only the default
    // Boost Gain differs, 50 against 30.
    EXPECT_TRUE (tableMatches (*makePrepared<QorWahPedal>(), R"(
        Heel            | 0  | 101   | 1 | 0    | 100   | 35  | 0 0 0
        Toe             | 2  | 101   | 1 | 0    | 100   | 40  | 0 0 0
        Pedal           | 0  | 101   | 1 | 0    | 100   | 83  | 1 0 0
        Voicing         | 2  | 2     | 1 | 0    | 1     | 1   | 0 0 0
        Detector Cut    | 8  | 500   | 1 | 1    | 500   | 200 | 0 0 0
        Boost Frequency | 8  | 14901 | 1 | 100  | 15000 | 100 | 0 0 0
        Boost Gain      | 13 | 361   | 1 | -180 | 180   | 50  | 0 0 0
        Boost Width     | 0  | 98    | 1 | 3    | 100   | 5   | 0 0 0)"));
    EXPECT_TRUE (tableMatches (*makePrepared<QorWahAuto>(), R"(
        Sensitivity     | 0  | 101   | 1 | 0    | 100   | 50  | 1 0 0
        Direction       | 2  | 2     | 1 | 0    | 1     | 0   | 0 0 0
        Response        | 0  | 101   | 1 | 0    | 100   | 42  | 1 0 0
        Voicing         | 2  | 2     | 1 | 0    | 1     | 1   | 0 0 0
        Detector Cut    | 8  | 500   | 1 | 1    | 500   | 200 | 0 0 0
        Boost Frequency | 8  | 14901 | 1 | 100  | 15000 | 100 | 0 0 0
        Boost Gain      | 13 | 361   | 1 | -180 | 180   | 30  | 0 0 0
        Boost Width     | 0  | 98    | 1 | 3    | 100   | 5   | 0 0 0)"));
}

// Where the sweep's ends resonate: the pedal's heel and toe controls and the auto-wah's voicings.
struct RangeCase
{
    bool autoWah;
    int index;     // the pedal's Heel or Toe, or the auto-wah's Voicing
    float value;
    bool toe;      // which end is read
    double hz;     // where it should ring
};

std::ostream& operator<< (std::ostream& os, const RangeCase& c)
{
    return os << (c.autoWah ? "auto" : "pedal") << " index " << c.index << " = " << c.value << (c.toe ? " toe" : " heel");
}

class WahRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P (WahRange, SweepEndsRingWhereTheControlsSay)
{
    const auto& c = GetParam();
    // The base pointer lets one test body drive both models, since c.index already holds the right
    // parameter number for the chosen one.
    std::shared_ptr<QorWahBase> wah;
    if (c.autoWah)
        wah = makePrepared<QorWahAuto>();
    else
        wah = makePrepared<QorWahPedal>();
    wah->setParameter (c.index, c.value);
    const double r = c.toe ? wah->getToeAllPass() : wah->getHeelAllPass();
    const double f = c.toe ? wah->getToeFeedback() : wah->getHeelFeedback();
    // The tolerance is 4 percent of the target, so 12 Hz at 300 Hz and 120 Hz at 3000 Hz.
    EXPECT_NEAR (resonancePeakHz (r, f), c.hz, 0.04 * c.hz);
}

// The pedal's heel covers 300 to 500 Hz and its toe 1030 to 3000 Hz. The ranges do not overlap, so
// the toe rings above the heel at any setting of the two controls.
INSTANTIATE_TEST_SUITE_P (Ends, WahRange,
                          ::testing::Values (RangeCase { false, QorWahPedal::Heel, 0.0f, false, 300.0 },
                                             RangeCase { false, QorWahPedal::Heel, 100.0f, false, 500.0 },
                                             RangeCase { false, QorWahPedal::Toe, 0.0f, true, 1030.0 },
                                             RangeCase { false, QorWahPedal::Toe, 100.0f, true, 3000.0 },
                                             RangeCase { true, QorWahBase::Voicing, 0.0f, false, 400.0 },
                                             RangeCase { true, QorWahBase::Voicing, 0.0f, true, 2060.0 },
                                             RangeCase { true, QorWahBase::Voicing, 1.0f, false, 393.0 },
                                             RangeCase { true, QorWahBase::Voicing, 1.0f, true, 2160.0 }));

// The pedal's response at three positions against the transfer function of its parts, at both
// device rates: position 0 is q = 0 (heel, full boost), 50 is q = 0.125, 100 is q = 1 (toe, no
// boost).
struct PedalCase
{
    double rate;
    float position;
    // The expected sweep is the cube of position / 100, so half travel gives 0.5^3 = 0.125.
    double q;
};

std::ostream& operator<< (std::ostream& os, const PedalCase& c)
{
    return os << c.rate << " Hz, position " << c.position;
}

class PedalResponse : public ::testing::TestWithParam<PedalCase>
{
};

TEST_P (PedalResponse, SmallSignalGainFollowsTheResonatorAndBoost)
{
    const auto [rate, position, q] = GetParam();
    for (const double hz : { 100.0, 250.0, 400.0, 700.0, 1000.0, 1500.0, 2200.0, 3500.0, 6000.0 })
    {
        auto wah = makePrepared<QorWahPedal> (rate);
        wah->setParameter (QorWahPedal::Pedal, position);
        wah->setParameter (QorWahBase::BoostGain, 120.0f);  // a clear boost: +12 dB at 100 Hz
        // The amplitude has to stay small for the gain formula to hold. With an output gain of
        // 0.2727 the 12 dB boost brings 0.01 * 16 * 0.2727 * 3.98 to about 0.17 before the
        // resonator, far below the clipper's limit of 1.
        const double measured = measuredSineGain (*wah, hz, rate, 0.01, true, false, 0);
        // The position's glide ends within a few float steps of its target.
        EXPECT_NEAR (wah->getSweep(), q, 1.0e-4);
        // Passes the sweep the model has reached instead of the ideal q, so the rest of the glide
        // does not count as a gain error.
        EXPECT_NEAR (toDb (measured), toDb (wahGain (*wah, hz, wah->getSweep(), rate, 0.01)), 0.02) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Positions, PedalResponse,
                          ::testing::Values (PedalCase { 44100.0, 0.0f, 0.0 }, PedalCase { 44100.0, 50.0f, 0.125 },
                                             PedalCase { 44100.0, 100.0f, 1.0 }, PedalCase { 48000.0, 0.0f, 0.0 },
                                             PedalCase { 48000.0, 50.0f, 0.125 }, PedalCase { 48000.0, 100.0f, 1.0 }));

TEST (QorWahs, PedalIgnoresTheEnvelope)
{
    auto wah = makePrepared<QorWahPedal>();
    wah->setParameter (QorWahPedal::Pedal, 60.0f);
    // A sensitivity target of zero holds the envelope at exactly 0 even under a sine of 0.9, which
    // leaves the pedal position as the sole source of the sweep.
    EXPECT_EQ (wah->getSensitivityTarget(), 0.0f);
    const auto out = runModel (*wah, mono (sine (220.0, 0.9, 44100)), 512);
    EXPECT_EQ (wah->getEnvelope(), 0.0f);
    EXPECT_NEAR (wah->getSweep(), 0.216, 1.0e-5);  // 0.6^3
    EXPECT_LE (maxAbs (out.left), 1.0f);
}

// The auto-wah with no sensitivity parks at one end; with full sensitivity a loud note sweeps it
// to the other end, and the sweep returns once the note stops.
struct AutoCase
{
    float sensitivity, direction;
    // The sweep expected in silence and the one expected under a loud note.
    double restQ, loudQ;
};

std::ostream& operator<< (std::ostream& os, const AutoCase& c)
{
    return os << "sensitivity " << c.sensitivity << ", direction " << c.direction;
}

class AutoWahSweep : public ::testing::TestWithParam<AutoCase>
{
};

TEST_P (AutoWahSweep, EnvelopeMovesTheSweepTheSetWay)
{
    const auto& c = GetParam();
    auto wah = makePrepared<QorWahAuto>();
    wah->setParameter (QorWahAuto::Sensitivity, c.sensitivity);
    wah->setParameter (QorWahAuto::Direction, c.direction);
    wah->setParameter (QorWahAuto::Response, 0.0f);
    // The three runs use the same model and depend on their order: silence shows the resting end,
    // the note moves the sweep, and the second silence shows it coming back. The last tolerance is
    // wider than the first because the envelope is still decaying towards its end.
    runModel (*wah, StereoSignal (22050), 256);
    EXPECT_NEAR (wah->getSweep(), c.restQ, 1.0e-5);
    runModel (*wah, mono (sine (330.0, 0.8, 22050)), 256);
    EXPECT_NEAR (wah->getSweep(), c.loudQ, 0.02);
    runModel (*wah, StereoSignal (5 * 44100), 256);
    EXPECT_NEAR (wah->getSweep(), c.restQ, 1.0e-3);
}

// With Sensitivity 0 the note changes nothing, so rest and loud values agree. With Sensitivity 100
// they are opposite ends, and Direction decides which one is the resting end.
INSTANTIATE_TEST_SUITE_P (Settings, AutoWahSweep,
                          ::testing::Values (AutoCase { 0.0f, 0.0f, 0.0, 0.0 }, AutoCase { 0.0f, 1.0f, 1.0, 1.0 },
                                             AutoCase { 100.0f, 0.0f, 0.0, 1.0 }, AutoCase { 100.0f, 1.0f, 1.0, 0.0 },
                                             // only a direction that rounds to 1 inverts
                                             AutoCase { 100.0f, 2.0f, 0.0, 1.0 }, AutoCase { 100.0f, 0.6f, 1.0, 0.0 }));

TEST (QorWahs, AutoWahAtRestFiltersAsItsParkedEnd)
{
    for (const float direction : { 0.0f, 1.0f })
        for (const double hz : { 150.0, 400.0, 1200.0, 2100.0 })
        {
            auto wah = makePrepared<QorWahAuto>();
            wah->setParameter (QorWahAuto::Sensitivity, 0.0f);
            wah->setParameter (QorWahAuto::Direction, direction);
            // Direction doubles as the sweep here: without sensitivity, direction 0 parks the wah
            // at q = 0 and direction 1 at q = 1.
            EXPECT_NEAR (toDb (measuredSineGain (*wah, hz, 44100.0, 0.01, true, false, 0)),
                         toDb (wahGain (*wah, hz, direction, 44100.0, 0.01)), 0.02)
                << hz << " Hz, direction " << direction;
        }
}

TEST (QorWahs, ResponseSetsTheFollowerTimeConstant)
{
    auto wah = makePrepared<QorWahAuto>();
    const std::pair<float, double> cases[] = { { 0.0f, 0.0145 }, { 100.0f, 0.580 } };
    for (const auto& [value, seconds] : cases)
    {
        wah->setParameter (QorWahAuto::Response, value);
        // The target can be read straight after the parameter is set, with no audio run. The
        // formula is that of a one-pole follower which moves by a fixed share of its error per
        // sample: at 0.580 s that is about 25600 samples and a share near 0.000039.
        const double tau = -1.0 / std::log (1.0 - (double) wah->getResponseTarget()) / 44100.0;
        EXPECT_NEAR (tau, seconds, 0.01 * seconds) << value;
    }
}

TEST (QorWahs, BoostPeaksAtItsGainAndPassesTheEnds)
{
    struct Case
    {
        double hz, gainDb;
        float width;
        double rate;
    };
    const Case cases[] = { { 100.0, 5.0, 0.5f, 44100.0 }, { 100.0, 18.0, 0.3f, 48000.0 }, { 800.0, -18.0, 10.0f, 44100.0 },
                           { 5000.0, -6.0, 1.0f, 48000.0 }, { 15000.0, 12.0, 2.5f, 44100.0 } };
    for (const auto& c : cases)
    {
        const auto b = QorWahBase::designBoost (c.hz, c.gainDb, c.width, c.rate);
        auto at = [&b] (double w) {
            const Complex z1 = unitDelay (w);
            const double c0 = b.c0, c1 = b.c1, c2 = b.c2, b1 = b.b1, b2 = b.b2;
            // The feedback coefficients are stored with the sign they have when added to the
            // output, y = c0 x + ... + b1 y[n-1] + b2 y[n-2], hence the minus signs in the
            // denominator.
            return std::abs ((c0 + c1 * z1 + c2 * z1 * z1) / (1.0 - b1 * z1 - b2 * z1 * z1));
        };
        const double w0 = 2.0 * std::numbers::pi * c.hz / c.rate;
        EXPECT_NEAR (toDb (at (w0)), c.gainDb, 0.01) << c.hz;
        EXPECT_NEAR (toDb (at (0.0)), 0.0, 0.01) << c.hz;
        EXPECT_NEAR (toDb (at (std::numbers::pi)), 0.0, 0.01) << c.hz;
        // The centre and the two ends come out the same for any width, so the flanks are what
        // tests it. For 15 kHz at 44.1 kHz the upper point lies beyond half the rate; both
        // responses repeat there in the same way, so the comparison still holds.
        for (const double w : { 0.3 * w0, 1.7 * w0 })
            EXPECT_NEAR (at (w), std::abs (textbookBoost (w, c.hz, c.gainDb, c.width, c.rate)), 1.0e-3) << c.hz;
    }
}

TEST (QorWahs, BoostGainZeroIsAStraightWireWhateverFrequencyAndWidth)
{
    auto wah = makePrepared<QorWahPedal>();
    // Edits in either order around the gain.
    for (const auto& [hz, width] : { std::pair { 100.0f, 3.0f }, { 15000.0f, 100.0f }, { 2500.0f, 37.0f } })
    {
        wah->setParameter (QorWahBase::BoostFrequency, hz);
        // Frequency is edited before the gain and width after it, so neither edit may bring the
        // filter back while the gain is zero. The coefficients must be exactly 1 and 0, because
        // even small leftovers would leave a filter in the path.
        wah->setParameter (QorWahBase::BoostGain, 0.0f);
        wah->setParameter (QorWahBase::BoostWidth, width);
        const auto b = wah->getBoost();
        EXPECT_EQ (b.c0, 1.0f);
        EXPECT_EQ (b.c1, 0.0f);
        EXPECT_EQ (b.c2, 0.0f);
        EXPECT_EQ (b.b1, 0.0f);
        EXPECT_EQ (b.b2, 0.0f);
        // Shows that the boost does react to a gain of 6 dB. Setting it back to zero makes the
        // next frequency edit happen with the gain already at zero.
        wah->setParameter (QorWahBase::BoostGain, 60.0f);
        EXPECT_NE (wah->getBoost().c0, 1.0f);
        wah->setParameter (QorWahBase::BoostGain, 0.0f);
    }
}

bool sameBoost (const QorWahBase::BoostCoefficients& a, const QorWahBase::BoostCoefficients& b)
{
    // Exact comparison is intended: equal settings must lead to the same coefficients bit for bit.
    return a.c0 == b.c0 && a.c1 == b.c1 && a.c2 == b.c2 && a.b1 == b.b1 && a.b2 == b.b2;
}

TEST (QorWahs, NewAutoWahRunsWithItsVoicingsBoost)
{
    auto wah = makePrepared<QorWahAuto>();
    EXPECT_FLOAT_EQ (wah->getParamState (QorWahBase::BoostGain), 5.0f);
    EXPECT_TRUE (sameBoost (wah->getBoost(), QorWahBase::designBoost (100.0, 5.0, 0.5f, 44100.0)));
    // The table's 30 stands for 3 dB, yet the wah runs with the 5 dB of voicing 1. The stored
    // value alone does not tell what is heard.
    EXPECT_EQ (wah->getValue (QorWahBase::BoostGain), 30.0f);  // the stored value is the table's
    EXPECT_EQ (wah->getOutputGain(), 0.272705108f);
}

TEST (QorWahs, VoicingResetsTheBoostButKeepsTheStoredValues)
{
    auto wah = makePrepared<QorWahPedal>();
    // Steps count up from the minimum: 100 + 900 = 1000 Hz, and -180 + 60 = -120, which is -12 dB.
    wah->setParameterSteps (QorWahBase::BoostFrequency, 900);  // 1000 Hz
    wah->setParameterSteps (QorWahBase::BoostGain, 60);        // -12 dB
    EXPECT_FLOAT_EQ (wah->getParamState (QorWahBase::BoostGain), -12.0f);
    wah->setParameterSteps (QorWahBase::Voicing, 0);
    // Voicing 0 brings its own boost of 3 dB at 100 Hz with a width of 0.5 and replaces the edits
    // made above. The order matters: a boost edit made before a voicing change is no longer heard
    // afterwards.
    EXPECT_TRUE (sameBoost (wah->getBoost(), QorWahBase::designBoost (100.0, 3.0, 0.5f, 44100.0)));
    EXPECT_EQ (wah->getValue (QorWahBase::BoostFrequency), 1000.0f);
    EXPECT_EQ (wah->getValue (QorWahBase::BoostGain), -120.0f);
    EXPECT_EQ (wah->getParameterSteps (QorWahBase::BoostGain), 60);
}

TEST (QorWahs, VoicingSelectorTakesRowZeroOnlyWhenItRoundsToZero)
{
    // Halves round to even, so 0.5 and -0.5 both become 0. Values that round to anything else take
    // row 1, including -1 and 1000, so row 1 serves as the fallback.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.4f, 0 }, { 0.5f, 0 }, { -0.5f, 0 }, { 0.6f, 1 },
                                            { 1.0f, 1 }, { 2.0f, 1 }, { -1.0f, 1 }, { 1000.0f, 1 } };
    for (const auto& [value, row] : cases)
    {
        auto pedal = makePrepared<QorWahPedal>();
        auto autoWah = makePrepared<QorWahAuto>();
        // Read before the voicing is applied, so the last check can show that the pedal's own
        // value has not moved.
        const float heel = pedal->getHeelAllPass();
        pedal->setParameter (QorWahBase::Voicing, value);
        autoWah->setParameter (QorWahBase::Voicing, value);
        const auto& v = QorWahBase::kVoicings[(size_t) row];
        // The casts give both pointers one type, which the braced list needs in order to deduce
        // its element type.
        for (QorWahBase* wah : { (QorWahBase*) pedal.get(), (QorWahBase*) autoWah.get() })
        {
            EXPECT_EQ (wah->getToeFeedback(), v.toeFeedback) << value;
            EXPECT_EQ (wah->getHeelFeedback(), v.heelFeedback) << value;
            EXPECT_EQ (wah->getOutputGain(), v.outputGain) << value;
        }
        // The auto-wah takes both all-pass ends from the voicing row, whereas the pedal gets only
        // its feedback and output gain from there.
        EXPECT_EQ (autoWah->getHeelAllPass(), v.autoHeelAllPass) << value;
        EXPECT_EQ (autoWah->getToeAllPass(), v.autoToeAllPass) << value;
        EXPECT_EQ (pedal->getHeelAllPass(), heel) << "the pedal keeps its own all-pass pair";
    }
}

TEST (QorWahs, EntriesOutsideTheirRangesActAsTheRangesEnds)
{
    struct Case
    {
        int index;
        float outside, end;
    };
    // These controls clamp to the nearest end, unlike the voicing selector. The boost formula
    // depends on it: a width of 0 would divide by zero, and 40 kHz at a rate of 44.1 kHz would
    // make alpha negative.
    const Case cases[] = { { QorWahBase::BoostWidth, 0.0f, 3.0f },        { QorWahBase::BoostWidth, -20.0f, 3.0f },
                           { QorWahBase::BoostGain, 900.0f, 180.0f },     { QorWahBase::BoostGain, -900.0f, -180.0f },
                           { QorWahBase::BoostFrequency, 0.0f, 100.0f },  { QorWahBase::BoostFrequency, 40000.0f, 15000.0f },
                           { QorWahBase::DetectorCut, -5.0f, 1.0f },      { QorWahBase::DetectorCut, 9000.0f, 500.0f },
                           { QorWahPedal::Heel, -10.0f, 0.0f },           { QorWahPedal::Toe, 250.0f, 100.0f } };
    for (const auto& c : cases)
    {
        auto a = makePrepared<QorWahPedal>();
        auto b = makePrepared<QorWahPedal>();
        a->setParameter (c.index, c.outside);
        b->setParameter (c.index, c.end);
        EXPECT_TRUE (sameBoost (a->getBoost(), b->getBoost())) << c.index << " " << c.outside;
        EXPECT_EQ (a->getDetectorPole(), b->getDetectorPole());
        EXPECT_EQ (a->getHeelAllPass(), b->getHeelAllPass());
        EXPECT_EQ (a->getToeAllPass(), b->getToeAllPass());
        const auto x = mono (noise (8192, 1.0, 3));
        const auto outA = runModel (*a, x, 128), outB = runModel (*b, x, 128);
        EXPECT_EQ (outA.left, outB.left) << c.index << " " << c.outside;
    }
}

TEST (QorWahs, ExtremeSettingsStayWithinFullScale)
{
    const auto x = mono (noise (44100, 1.0, 11));
    for (const float gain : { -180.0f, 180.0f })
        for (const float width : { 3.0f, 100.0f })
            for (const float hz : { 100.0f, 15000.0f })
            {
                auto wah = makePrepared<QorWahAuto>();
                wah->setParameter (QorWahAuto::Sensitivity, 100.0f);
                wah->setParameter (QorWahBase::BoostFrequency, hz);
                wah->setParameter (QorWahBase::BoostGain, gain);
                wah->setParameter (QorWahBase::BoostWidth, width);
                // At resonance the gain ahead of the clipper is 16 * 0.2727, about 4.4, even
                // before a boost. Full-scale noise therefore drives the clipper hard, and its
                // curve 2z - |z|z tops out at 1 when z reaches 1.
                const auto out = runModel (*wah, x, 97);
                ASSERT_TRUE (allFinite (out.left));
                EXPECT_LE (maxAbs (out.left), 1.0f);
            }
}

TEST (QorWahs, OutputDoesNotDependOnTheBlockSize)
{
    const auto x = mono (noise (20000, 0.5, 5));
    for (const bool autoWah : { false, true })
    {
        std::vector<float> first;
        for (const int block : { 1, 64, 235, 4096 })
        {
            std::shared_ptr<QorWahBase> wah;
            if (autoWah)
                wah = makePrepared<QorWahAuto>();
            else
                wah = makePrepared<QorWahPedal>();
            const auto out = runModel (*wah, x, block).left;
            // The run with one-sample blocks comes first and serves as the reference. Larger
            // blocks must match it exactly, so the sweep may not be updated once per block.
            if (first.empty())
                first = out;
            else
                EXPECT_EQ (out, first) << block;
        }
    }
}
} // namespace
