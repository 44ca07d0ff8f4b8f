/*
 * Checks two key-driven sweep filters, an envelope filter and a vowel filter, mostly by comparing
 * their output with formulas worked out separately. A typical test prepares a model, sets its
 * parameters, runs a StereoSignal and then reads the envelope, sweep position or filter
 * coefficients. In that signal left and right are the audio to be filtered and dry is the key that
 * drives the detector. Both models address their third parameter as QorTalkBase::Voice, which is
 * Resonance on one and Vowels on the other. Filters and glides carry state between samples, so
 * tests that compare runs prepare a new model for each run.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/TimeRegistry.h"
#include "effects/time/modulation/QorFiltron.h"
#include "effects/time/modulation/QorTalkMod.h"
#include "tests/effects/time/TimeModelFactory.h"
#include "tests/effects/time/FilterResponseKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <set>

namespace
{
using namespace qor;
using namespace qor::test;

/** A Chamberlin state-variable filter as a transfer function: hp = x - q bp[n-1] - lp[n-1],
    bp = bp[n-1] + g hp, lp = lp[n-1] + g bp. Returns { band-pass, low-pass }. */
std::pair<Complex, Complex> stateVariable (double w, double g, double q)
{
    const Complex z1 = unitDelay (w);
    const Complex d = 1.0 - z1;
    // Follows from bp = g hp / d and lp = g bp / d put into the hp equation. The filter resonates
    // where |d| = 2 sin(w/2) equals g, and there the low-pass gain is exactly 1/q. At w = 0 the
    // low-pass gain is 1 and the band-pass gain is 0, provided g is not zero.
    const Complex den = d * d + q * g * z1 * d + g * g * z1;
    return { g * d / den, g * g / den };
}

/** A loud key that keeps the detector at full scale: a full-scale square wave at half the rate. */
std::vector<float> hammeringKey (size_t n)
{
    // Each sample has magnitude 1, so the rectified key is a constant with no dips between peaks.
    std::vector<float> key (n);
    for (size_t i = 0; i < n; ++i)
        key[i] = (i % 2 == 0) ? 1.0f : -1.0f;
    return key;
}

TEST (QorTalkFilters, ParameterTablesAsDefined)
{
    // In each row the second number is the step count, the maximum minus the minimum plus one
    // (2000 - 10 + 1 = 1991), and the fourth to sixth are minimum, maximum and default. Other
    // tests lean on these defaults, such as Down being off here and on for QorTalkMod.
    EXPECT_TRUE (tableMatches (*makePrepared<QorFiltron>(), R"(
        Decay        | 0 | 91   | 1 | 0  | 90   | 28  | 1 0 0
        Depth        | 0 | 101  | 1 | 0  | 100  | 72  | 1 0 0
        Resonance    | 0 | 101  | 1 | 0  | 100  | 60  | 1 0 0
        Position     | 0 | 91   | 1 | 0  | 90   | 0   | 1 0 0
        Down         | 1 | 2    | 1 | 0  | 1    | 0   | 0 0 0
        Sensitivity  | 1 | 101  | 1 | 0  | 100  | 50  | 1 0 0
        Detector Cut | 8 | 1991 | 1 | 10 | 2000 | 200 | 0 0 0)"));
    EXPECT_TRUE (tableMatches (*makePrepared<QorTalkMod>(), R"(
        Decay        | 0 | 91   | 1 | 0  | 90   | 40  | 1 0 0
        Depth        | 0 | 101  | 1 | 0  | 100  | 100 | 1 0 0
        Vowels       | 1 | 10   | 1 | 0  | 9    | 4   | 0 0 0
        Position     | 0 | 91   | 1 | 0  | 90   | 40  | 1 0 0
        Down         | 1 | 2    | 1 | 0  | 1    | 1   | 0 0 0
        Sensitivity  | 1 | 101  | 1 | 0  | 100  | 50  | 1 0 0
        Detector Cut | 8 | 1991 | 1 | 10 | 2000 | 200 | 0 0 0)"));
}

TEST (QorTalkFilters, VowelRowsPairEveryTwoOfFiveFormantSets)
{
    // The formants of the five sets in hertz; g = 2 sin(pi f / 44100).
    const std::array<std::array<double, 3>, 5> formantsHz { { { 699, 1401, 2655 }, { 502, 1706, 2655 }, { 298, 2470, 3113 },
                                                             { 502, 1199, 2558 }, { 298, 990, 2458 } } };
    // Inverts g = 2 sin(pi f / 44100) to get hertz back and accepts a set only if its three
    // formants all lie within 2 Hz. One formant is not enough to tell the sets apart: 298, 502 and
    // 2655 Hz each occur in two of them. No match gives -1, which the assertions below turn into a
    // failure.
    auto setOf = [&] (const std::array<float, 3>& g) {
        for (size_t s = 0; s < formantsHz.size(); ++s)
        {
            bool all = true;
            for (size_t j = 0; j < 3; ++j)
                all = all && std::abs (std::asin (g[j] / 2.0) * 44100.0 / std::numbers::pi - formantsHz[s][j]) < 2.0;
            if (all)
                return (int) s;
        }
        return -1;
    };
    std::set<std::pair<int, int>> pairs;
    for (const auto& row : QorTalkMod::kVowelPairs)
    {
        const int a = setOf (row.a), b = setOf (row.b);
        ASSERT_GE (a, 0);
        ASSERT_GE (b, 0);
        ASSERT_NE (a, b);
        // Sorting the two indices makes A-B and B-A the same entry. Five sets allow 5 * 4 / 2 = 10
        // unordered pairs, so a size of 10 means that each combination occurs in the table.
        pairs.insert ({ std::min (a, b), std::max (a, b) });
    }
    EXPECT_EQ (pairs.size(), 10u);
}

TEST (QorTalkFilters, VowelsValueSelectsItsRoundedRowAndAnyOtherTheLast)
{
    // The value is rounded first, with halves going to the even number: 2.5 picks row 2 and 3.5
    // picks row 4. A result outside 0 to 9 takes the last row instead of the nearest one, so -1
    // gives row 9, while -0.4 still rounds to row 0.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 1.0f, 1 }, { 4.0f, 4 }, { 9.0f, 9 }, { 2.5f, 2 }, { 3.5f, 4 },
                                            { 0.4f, 0 }, { 9.4f, 9 }, { 12.0f, 9 }, { -1.0f, 9 }, { 9.6f, 9 }, { -0.4f, 0 } };
    auto talk = makePrepared<QorTalkMod>();
    for (const auto& [value, row] : cases)
    {
        talk->setParameter (QorTalkBase::Voice, value);
        const auto& pair = QorTalkMod::kVowelPairs[(size_t) row];
        // The model numbers the vowel-driven filters 2 to 4, while the table arrays start at 0,
        // hence the offset of 2.
        for (int f = 2; f <= 4; ++f)
        {
            EXPECT_EQ (talk->getVowelA (f), pair.a[(size_t) f - 2]) << value;
            EXPECT_EQ (talk->getVowelB (f), pair.b[(size_t) f - 2]) << value;
        }
    }
}

TEST (QorTalkFilters, DownTurnsTheEnvelopeUpsideDown)
{
    // One step is 2^-31. Turning a full envelope upside down leaves exactly one step, not zero,
    // while an inverted zero reads as exactly 1.0. Code that uses the inverted envelope must not
    // expect a true zero at full level.
    constexpr float step = 1.0f / 2147483648.0f;
    struct Case
    {
        float envelope;
        std::int32_t mask;
        float expected, tolerance;
    };
    const Case cases[] = { { 0.0f, 0, 0.0f, 0.0f },  { 0.3f, 0, 0.3f, step },   { 1.0f, 0, 1.0f, 0.0f },
                           { 0.0f, QorTalkBase::invertAll, 1.0f, 0.0f },    { 0.25f, QorTalkBase::invertAll, 0.75f, step },
                           { 1.0f, QorTalkBase::invertAll, step, 0.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (QorTalkBase::directedEnvelope (c.envelope, c.mask), c.expected, c.tolerance) << c.envelope << " " << c.mask;
}

TEST (QorTalkFilters, SilentKeyRestsAtTheClosedFilterOrVowelA)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        // Loud playing on the filtered channels, silence on the key.
        StereoSignal x (44100);
        x.left = x.right = sine (440.0, 0.9, x.size(), rate);

        // With Depth at 100, Down off and Position at its default of 0, the sweep rests at its
        // lower end. The same coefficient is expected at both rates, so it is not rescaled: it
        // lies near 84 Hz at 44.1 kHz and near 92 Hz at 48 kHz.
        auto filtron = makePrepared<QorFiltron> (rate);
        filtron->setParameter (QorTalkBase::Depth, 100.0f);
        filtron->setParameter (QorTalkBase::Down, 0.0f);
        runModel (*filtron, x, 128);
        EXPECT_EQ (filtron->getEnvelope(), 0.0f);
        EXPECT_EQ (filtron->getCoefficientNow (3), 0.0119934101f) << rate;
        EXPECT_EQ (filtron->getCoefficientNow (4), 0.0119934101f) << rate;

        // Down turns the zero envelope into 1, and a sweep of 1 is vowel A. The match is exact
        // even though Position defaults to 40, so at full Depth the manual position does not pull
        // the sweep away.
        auto talk = makePrepared<QorTalkMod> (rate);  // Down on and Depth 100 by default
        runModel (*talk, x, 128);
        for (int f = 2; f <= 4; ++f)
            EXPECT_EQ (talk->getCoefficientNow (f), talk->getVowelA (f)) << rate;
    }
}

TEST (QorTalkFilters, HammeredKeyWithDownOnMovesToVowelB)
{
    auto talk = makePrepared<QorTalkMod>();
    talk->setParameter (QorTalkBase::Sensitivity, 100.0f);
    // Decay 0 gives the shortest smoothing, about 0.0145 s, so the one second of key spans nearly
    // 70 time constants and the envelope has time to settle.
    talk->setParameter (QorTalkBase::Decay, 0.0f);
    StereoSignal x (44100);
    x.dry = hammeringKey (x.size());
    runModel (*talk, x, 512);
    // The smoothing ends a few float steps short of a full envelope; the sweep is its complement.
    const float env = talk->getEnvelope();
    EXPECT_GT (env, 0.9999f);
    EXPECT_NEAR (talk->getSweepPosition(), 1.0 - (double) env, 1.0e-7);
    for (int f = 2; f <= 4; ++f)
        EXPECT_NEAR (talk->getCoefficientNow (f), talk->getVowelB (f), 1.0e-5);
}

// The envelope filter with the manual position alone: each side is the low-pass of a state-variable
// filter at g = 84 Hz + (5 kHz - 84 Hz) * Position^4 (in coefficient terms), damped by Resonance.
struct FiltronCase
{
    double rate;
    float position, resonance;
};

// GoogleTest uses this operator to print the parameters of a failing case in readable form.
std::ostream& operator<< (std::ostream& os, const FiltronCase& c)
{
    return os << c.rate << " Hz, position " << c.position << ", resonance " << c.resonance;
}

class FiltronResponse : public ::testing::TestWithParam<FiltronCase>
{
};

TEST_P (FiltronResponse, EachSideIsAStateVariableLowPass)
{
    const auto& c = GetParam();
    for (const double hz : { 60.0, 200.0, 700.0, 1500.0, 3000.0, 6000.0 })
    {
        // A new model for each frequency keeps the ringing of the previous sine out of the
        // measurement.
        auto filtron = makePrepared<QorFiltron> (c.rate);
        filtron->setParameter (QorTalkBase::Depth, 0.0f);
        filtron->setParameter (QorTalkBase::Position, c.position);
        filtron->setParameter (QorTalkBase::Voice, c.resonance);
        // The small amplitude leaves headroom for the resonance. At Resonance 100 the damping is
        // 0.03125, so the peak gain is 32 and a sine of 0.01 grows to 0.32, still below full
        // scale.
        const double left = measuredSineGain (*filtron, hz, c.rate, 0.01, true, false, 0);
        const double n = c.position / 90.0;
        // Position 45 gives n = 0.5 and n^4 = 0.0625, so g = 0.01199 + 0.68735 * 0.0625, about
        // 0.05495.
        const double g = 0.0119934101 + (0.69934088 - 0.0119934101) * n * n * n * n;
        EXPECT_NEAR (filtron->getCoefficientNow (3), g, 2.0e-5);
        const double rn = c.resonance / 100.0;
        // Damping falls with the square of the remaining resonance: 1.0 at Resonance 0, 0.18625 at
        // 60 and 0.03125 at 100. The last term keeps it above zero.
        const double q = (1.0 - rn) * (1.0 - rn) * 0.96875 + 0.03125;
        // The reference takes the coefficient the model has actually reached, not the ideal g, so
        // what is left of the glide does not count as a filter error.
        const auto [bp, lp] = stateVariable (2.0 * std::numbers::pi * hz / c.rate, filtron->getCoefficientNow (3), q);
        EXPECT_NEAR (toDb (left), toDb (std::abs (lp)), 0.02) << hz << " Hz";
        // The right side had no input.
        EXPECT_EQ (measuredSineGain (*filtron, hz, c.rate, 0.01, true, false, 1), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, FiltronResponse,
                          ::testing::Values (FiltronCase { 44100.0, 0.0f, 60.0f }, FiltronCase { 44100.0, 45.0f, 0.0f },
                                             FiltronCase { 44100.0, 90.0f, 100.0f }, FiltronCase { 48000.0, 60.0f, 30.0f },
                                             FiltronCase { 48000.0, 90.0f, 60.0f }));

// The talking filter at either vowel: both outputs carry the sum of four band-passes (202 Hz and the
// vowel's three formants) fed with 0.375 of the mono mix and damped by 0.125.
class TalkModResponse : public ::testing::TestWithParam<std::tuple<double, float, bool>>
{
};

TEST_P (TalkModResponse, BothSidesCarryTheFormantSum)
{
    const auto [rate, vowels, atA] = GetParam();
    // Most of these frequencies sit on the fixed 202 Hz band or on a formant of some vowel. 600
    // and 5000 Hz probe between and above them, where the phases of the bands decide the sum.
    for (const double hz : { 202.0, 298.0, 600.0, 990.0, 1706.0, 2470.0, 3113.0, 5000.0 })
    {
        auto talk = makePrepared<QorTalkMod> (rate);
        talk->setParameter (QorTalkBase::Voice, vowels);
        talk->setParameter (QorTalkBase::Depth, 0.0f);
        // Down is on: position 90 turns to vowel A, position 0 to vowel B.
        talk->setParameter (QorTalkBase::Position, atA ? 90.0f : 0.0f);
        const double left = measuredSineGain (*talk, hz, rate, 0.01, true, true, 0);
        const double right = measuredSineGain (*talk, hz, rate, 0.01, true, true, 1);
        const double w = 2.0 * std::numbers::pi * hz / rate;
        // The first band's coefficient is the same literal at both rates, so its centre moves from
        // 202 Hz at 44.1 kHz to about 220 Hz at 48 kHz.
        Complex sum = stateVariable (w, 0.0287780799, 0.125).first;
        for (int f = 2; f <= 4; ++f)
        {
            const float vowel = atA ? talk->getVowelA (f) : talk->getVowelB (f);
            EXPECT_NEAR (talk->getCoefficientNow (f), vowel, 1.0e-5);
            // The bands are added as complex values and the magnitude is taken afterwards, because
            // they partly cancel where their phases differ.
            sum += stateVariable (w, talk->getCoefficientNow (f), 0.125).first;
        }
        EXPECT_NEAR (toDb (left), toDb (0.375 * std::abs (sum)), 0.02) << hz << " Hz";
        EXPECT_NEAR (toDb (right), toDb (left), 1.0e-4) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Vowels, TalkModResponse,
                          ::testing::Values (std::tuple { 44100.0, 0.0f, true }, std::tuple { 44100.0, 3.0f, false },
                                             std::tuple { 48000.0, 9.0f, true }, std::tuple { 48000.0, 4.0f, false }));

TEST (QorTalkFilters, TheSweepFollowsTheKeyNotTheFilteredSignal)
{
    StereoSignal quietKey (44100);
    quietKey.left = quietKey.right = noise (quietKey.size(), 0.3, 21);
    // Both signals share the same left and right channels, so a difference between the outputs can
    // come only from the key.
    StereoSignal loudKey = quietKey;
    loudKey.dry = noise (loudKey.size(), 0.9, 22);
    for (const bool talkMod : { false, true })
    {
        std::shared_ptr<QorTalkBase> a, b;
        if (talkMod)
        {
            a = makePrepared<QorTalkMod>();
            b = makePrepared<QorTalkMod>();
        }
        else
        {
            a = makePrepared<QorFiltron>();
            b = makePrepared<QorFiltron>();
        }
        const auto quiet = runModel (*a, quietKey, 256), loud = runModel (*b, loudKey, 256);
        EXPECT_EQ (a->getEnvelope(), 0.0f);
        EXPECT_GT (b->getEnvelope(), 0.5f);
        std::vector<float> difference (quiet.left.size());
        for (size_t i = 0; i < difference.size(); ++i)
            difference[i] = loud.left[i] - quiet.left[i];
        // Compares the second half of the run, which leaves the sweep half a second to move. The
        // difference must exceed 30 percent of the level heard with the silent key.
        EXPECT_GT (rms (difference, 22050, difference.size()), 0.3 * rms (quiet.left, 22050, quiet.left.size())) << talkMod;
    }
}

TEST (QorTalkFilters, FullScaleAtAnyResonanceOrVowelStaysWithinFullScale)
{
    StereoSignal x (44100);
    x.left = noise (x.size(), 1.0, 1);
    x.right = hammeringKey (x.size());
    x.dry = noise (x.size(), 1.0, 2);
    for (const float resonance : { 0.0f, 25.0f, 50.0f, 75.0f, 100.0f })
    {
        auto filtron = makePrepared<QorFiltron>();
        filtron->setParameter (QorTalkBase::Voice, resonance);
        filtron->setParameter (QorTalkBase::Sensitivity, 100.0f);
        const auto out = runModel (*filtron, x, 333);
        // Finiteness is checked first because a NaN compares false and could drop out of a maximum
        // unnoticed.
        ASSERT_TRUE (allFinite (out.left) && allFinite (out.right));
        // The linear filter alone could exceed full scale by far, with a gain of up to 32 at
        // Resonance 100, so the bound tests the whole output path.
        EXPECT_LE (std::max (maxAbs (out.left), maxAbs (out.right)), 1.0f) << resonance;
    }
    for (int vowels = 0; vowels < 10; ++vowels)
    {
        auto talk = makePrepared<QorTalkMod>();
        talk->setParameter (QorTalkBase::Voice, (float) vowels);
        const auto out = runModel (*talk, x, 333);
        ASSERT_TRUE (allFinite (out.left) && allFinite (out.right));
        EXPECT_LE (std::max (maxAbs (out.left), maxAbs (out.right)), 1.0f) << vowels;
    }
}

TEST (QorTalkFilters, DecaySetsTheSmoothingTimeConstant)
{
    auto talk = makePrepared<QorTalkMod>();
    const std::pair<float, double> cases[] = { { 0.0f, 0.0145 }, { 90.0f, 0.579 } };
    for (const auto& [value, seconds] : cases)
    {
        talk->setParameter (QorTalkBase::Decay, value);
        // A one-pole smoother with coefficient k keeps 1 - k of its error per sample, so its time
        // constant is -1 / ln(1 - k) samples. For 0.0145 s that is about 639 samples and k near
        // 0.00156. Widening k to double before the subtraction preserves its small digits.
        const double tau = -1.0 / std::log (1.0 - (double) talk->getResponseTarget()) / 44100.0;
        EXPECT_NEAR (tau, seconds, 0.01 * seconds) << value;
    }
}

TEST (QorTalkFilters, DetectorCutIsAOnePoleAtTheModelsRateWithinItsRange)
{
    // Unlike the Vowels selector, this control clamps: 0 and -300 act as 10 Hz, 9000 as 2000 Hz.
    const std::pair<float, float> cases[] = { { 200.0f, 200.0f }, { 10.0f, 10.0f }, { 0.0f, 10.0f }, { -300.0f, 10.0f },
                                              { 2000.0f, 2000.0f }, { 9000.0f, 2000.0f } };
    for (const double rate : { 44100.0, 48000.0 })
        for (const auto& [value, hz] : cases)
        {
            auto filtron = makePrepared<QorFiltron> (rate);
            filtron->setParameter (QorTalkBase::DetectorCut, value);
            EXPECT_FLOAT_EQ (filtron->getDetectorPole(), (float) std::exp (-2.0 * std::numbers::pi * hz / rate)) << value;
        }
}

TEST (QorTalkFilters, FiltronRestsAtThePositionsFourthPower)
{
    for (const float position : { 0.0f, 30.0f, 45.0f, 90.0f })
    {
        auto filtron = makePrepared<QorFiltron>();
        filtron->setParameter (QorTalkBase::Depth, 0.0f);
        filtron->setParameter (QorTalkBase::Position, position);
        // Half a second of silence lets the position glide settle. With Depth at 0 the sweep is
        // the position's share alone, for example 45 / 90 = 0.5 and 0.5^4 = 0.0625.
        runModel (*filtron, StereoSignal (22050), 256);
        // The glides end within a few float steps of their targets.
        EXPECT_NEAR (filtron->getSweepPosition(), std::pow (position / 90.0, 4.0), 5.0e-5) << position;
    }
}

TEST (QorTalkFilters, OutputDoesNotDependOnTheBlockSizeAndAMissingKeyIsSilence)
{
    StereoSignal x (20000);
    x.left = noise (x.size(), 0.5, 31);
    x.right = noise (x.size(), 0.5, 32);
    for (const bool talkMod : { false, true })
    {
        StereoSignal first;
        // 20000 samples do not divide evenly by 64, 235 or 4096. Equality is exact, so glides and
        // smoothing have to advance per sample and not per block.
        for (const int block : { 1, 64, 235, 4096 })
        {
            std::shared_ptr<QorTalkBase> model;
            if (talkMod)
                model = makePrepared<QorTalkMod>();
            else
                model = makePrepared<QorFiltron>();
            const auto out = runModel (*model, x, block);
            if (talkMod)
            {
                EXPECT_EQ (out.left, out.right) << "both sides carry the same formant sum";
            }
            if (first.size() == 0)
                first = out;
            else
            {
                EXPECT_EQ (out.left, first.left) << block;
                EXPECT_EQ (out.right, first.right) << block;
            }
        }
        // The same run with no key channel at all.
        std::shared_ptr<QorTalkBase> model;
        if (talkMod)
            model = makePrepared<QorTalkMod>();
        else
            model = makePrepared<QorFiltron>();
        StereoSignal out (x.size());
        // The third input is the key. A null pointer there must give the same samples as the
        // silent dry channel used above, and this call also passes all 20000 samples as one block.
        const float* in[] = { x.left.data(), x.right.data(), nullptr };
        float* outs[] = { out.left.data(), out.right.data() };
        model->process (nullptr, in, outs, (int) x.size());
        EXPECT_EQ (out.left, first.left);
        EXPECT_EQ (out.right, first.right);
    }
}
} // namespace
