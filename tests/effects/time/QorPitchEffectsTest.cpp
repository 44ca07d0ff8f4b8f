// Octave divider and pitch shifter.
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/TimeRegistry.h"
#include "effects/time/modulation/QorOctaver.h"
#include "effects/time/modulation/QorPitchShifter.h"
#include "tests/effects/time/TimeModelFactory.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/time/ToneProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

/** Runs one second of silence so that every glide has reached its target. */
void settle (QorEffectDsp& model, int blockSize = 512) { runModel (model, StereoSignal (44100), blockSize); }

TEST (QorPitchEffects, ParameterTablesAsDefined)
{
    EXPECT_TRUE (tableMatches (*makePrepared<QorOctaver>(), R"(
        Direct   | 0 | 101   | 1 | 0 | 100   | 50    | 1 0 0
        Octave 1 | 0 | 101   | 1 | 0 | 100   | 35    | 1 0 0
        Octave 2 | 0 | 101   | 1 | 0 | 100   | 17    | 1 0 0
        Smooth   | 8 | 30001 | 1 | 0 | 30000 | 10000 | 0 0 0)"));
    EXPECT_TRUE (tableMatches (*makePrepared<QorPitchShifter>(), R"(
        Pitch  | 0 | 49  | 1 | 0 | 48  | 31  | 1 0 0
        Fine   | 0 | 101 | 1 | 0 | 100 | 50  | 1 0 0
        Window | 4 | 141 | 1 | 0 | 140 | 75  | 0 0 0
        Dry    | 0 | 101 | 1 | 0 | 100 | 100 | 1 0 0
        Level  | 0 | 101 | 1 | 0 | 100 | 80  | 1 0 0
        Pedal  | 0 | 128 | 1 | 0 | 127 | 63  | 1 0 0)"));
}

TEST (QorOctaver, FixedFiltersSitAtTheirCorners)
{
    // A Chamberlin coefficient g corresponds to f = asin(g / 2) * rate / pi.
    const auto corner = [] (double g) { return std::asin (g / 2.0) * 44100.0 / std::numbers::pi; };
    EXPECT_NEAR (corner (QorOctaver::inputFilterG), 1224.0, 2.0);
    EXPECT_NEAR (corner (QorOctaver::outputFilterG), 502.0, 1.0);
}

// With the octave voices silent (levels 0, or Smooth 0 which holds the smoothed squares at 0)
// the output is the direct signal times twice the level law.
struct DirectCase
{
    float direct, octave1, octave2, smooth;
    double gain;  // output over input
};

class OctaverDirect : public ::testing::TestWithParam<DirectCase>
{
};

TEST_P (OctaverDirect, OutputIsTheScaledDirectSignal)
{
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto model = makePrepared<QorOctaver> (rate);
        model->setParameter (QorOctaver::Direct, c.direct);
        model->setParameter (QorOctaver::Octave1, c.octave1);
        model->setParameter (QorOctaver::Octave2, c.octave2);
        model->setParameter (QorOctaver::Smooth, c.smooth);
        settle (*model);
        const auto x = sine (196.0, 0.5, 8192);
        const auto y = runModel (*model, mono (x), 173).left;
        // The level glides settle within about 2e-5 of their targets (single-precision products).
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], c.gain * x[i], 3.0e-5 * std::abs (c.gain * x[i]) + 1.0e-7) << "sample " << i << " at " << rate;
    }
}

constexpr double octaverScale = 0.70626873;
INSTANTIATE_TEST_SUITE_P (Levels, OctaverDirect,
                          ::testing::Values (DirectCase { 100, 0, 0, 10000, 2.0 * octaverScale },
                                             DirectCase { 50, 0, 0, 10000, 2.0 * 0.75 * octaverScale },
                                             DirectCase { 0, 0, 0, 10000, 0.0 },
                                             DirectCase { 50, 100, 100, 0, 2.0 * 0.75 * octaverScale },
                                             DirectCase { 100, 100, 100, 0, 2.0 * octaverScale }));

TEST (QorOctaver, DividerHalvesAndQuartersASteadyNote)
{
    // Run in one-sample blocks and count the flip-flop changes: the first flips once per input
    // cycle (half the frequency), the second once per two cycles.
    auto model = makePrepared<QorOctaver>();
    const double f = 220.0;
    const auto x = sine (f, 0.5, 44100);
    int flips1 = 0, flips2 = 0;
    float last1 = model->getFirstFlipFlop(), last2 = model->getSecondFlipFlop();
    const size_t start = 4410;  // after the input filter and peak followers have settled
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float* in[] = { &x[i], &x[i], &x[i] };
        float l = 0, r = 0;
        float* out[] = { &l, &r };
        model->process (nullptr, in, out, 1);
        if (i >= start)
        {
            flips1 += model->getFirstFlipFlop() != last1 ? 1 : 0;
            flips2 += model->getSecondFlipFlop() != last2 ? 1 : 0;
        }
        last1 = model->getFirstFlipFlop();
        last2 = model->getSecondFlipFlop();
    }
    const double cycles = f * (double) (x.size() - start) / 44100.0;
    EXPECT_NEAR (flips1, cycles, 1.0);
    EXPECT_NEAR (flips2, cycles / 2.0, 1.0);
}

struct VoiceCase
{
    float octave1, octave2;
    double voiceHz;  // the sub-octave the voice must contain
};

class OctaverVoices : public ::testing::TestWithParam<VoiceCase>
{
};

TEST_P (OctaverVoices, EachVoiceSoundsBelowTheNoteWithoutTheNoteItself)
{
    const auto c = GetParam();
    auto model = makePrepared<QorOctaver>();
    model->setParameter (QorOctaver::Direct, 0.0f);
    model->setParameter (QorOctaver::Octave1, c.octave1);
    model->setParameter (QorOctaver::Octave2, c.octave2);
    const double f = 220.0;
    const auto y = runModel (*model, mono (sine (f, 0.5, 3 * 44100)), 256).left;
    const size_t from = 44100, to = 3 * 44100;
    const double sub = amplitudeAt (y, c.voiceHz, from, to);
    EXPECT_GT (sub, 0.05);
    EXPECT_LT (amplitudeAt (y, f, from, to), 0.05 * sub);
    // The output filter (about 502 Hz) keeps the voice's upper products small.
    EXPECT_LT (amplitudeAt (y, 5.0 * f / 2.0, from, to), 0.3 * sub);
}

INSTANTIATE_TEST_SUITE_P (SubOctaves, OctaverVoices,
                          ::testing::Values (VoiceCase { 100, 0, 110.0 }, VoiceCase { 0, 100, 55.0 },
                                             VoiceCase { 0, 100, 165.0 }));

TEST (QorOctaver, SilenceKeepsTheDividerStill)
{
    auto model = makePrepared<QorOctaver>();
    // A new model in silence: the divider never moves and nothing comes out.
    const auto quiet = runModel (*model, StereoSignal (44100), 4096).left;
    EXPECT_EQ (model->getFirstFlipFlop(), 1.0f);
    EXPECT_EQ (model->getSecondFlipFlop(), 1.0f);
    for (const float v : quiet)
        ASSERT_EQ (v, 0.0f);

    // After a note, the divider holds whatever state the note left through any length of silence.
    runModel (*model, mono (sine (147.0, 0.5, 10001)), 97);
    runModel (*model, StereoSignal (2205), 1);
    const float held1 = model->getFirstFlipFlop(), held2 = model->getSecondFlipFlop();
    for (int block : { 1, 64, 4096 })
    {
        runModel (*model, StereoSignal (3 * 44100), block);
        EXPECT_EQ (model->getFirstFlipFlop(), held1);
        EXPECT_EQ (model->getSecondFlipFlop(), held2);
    }
}

//==============================================================================
TEST (QorPitchShifter, SemitoneTableHoldsSixSignificantDigits)
{
    const auto& t = QorPitchShifter::kSemitoneTable;
    ASSERT_EQ (t.size(), 49u);
    for (int k = 0; k < 49; ++k)
    {
        const double exact = 0.25 * std::pow (2.0, (k - 24) / 12.0);
        EXPECT_NEAR (t[(size_t) k], exact, exact * 5.0e-6) << k;
    }
    struct Entry { int k; float value; };
    for (const auto e : { Entry { 0, 0.0625f }, Entry { 1, 0.0662164f }, Entry { 2, 0.0701539f }, Entry { 24, 0.25f },
                          Entry { 47, 0.943874f }, Entry { 48, 1.0f } })
        EXPECT_EQ (t[(size_t) e.k], e.value) << e.k;
}

TEST (QorPitchShifter, FineFactorCoversFiftyCentsEachWay)
{
    struct Case { float value; float factor; };
    for (const auto c : { Case { 0.0f, 0.24288288f }, Case { -7.0f, 0.24288288f }, Case { 49.0f, 0.24288288f + 49 * 0.00014234245f },
                          Case { 50.0f, 0.25f }, Case { 99.0f, 0.25f + 49 * 0.00014650881f }, Case { 100.0f, 0.25732544f },
                          Case { 101.0f, 0.0f }, Case { 49.5f, 0.25f }, Case { 50.5f, 0.25f } })
        EXPECT_FLOAT_EQ (QorPitchShifter::fineFactorFor (c.value), c.factor) << c.value;
    // The ends are 50 cents either side of unison.
    EXPECT_NEAR (QorPitchShifter::fineFactorFor (0.0f) / 0.25, std::pow (2.0, -50.0 / 1200.0), 1.0e-6);
    EXPECT_NEAR (QorPitchShifter::fineFactorFor (100.0f) / 0.25, std::pow (2.0, 50.0 / 1200.0), 1.0e-6);
}

TEST (QorPitchShifter, PitchAndPedalReadOnlyInsideTheTable)
{
    const auto& t = QorPitchShifter::kSemitoneTable;
    const float pedalStep = (t[48] - t[0]) / 127.0f;
    struct Case { int index; float value; float pitch; };
    for (const auto c : { Case { QorPitchShifter::Pitch, 30.5f, t[30] }, Case { QorPitchShifter::Pitch, 31.5f, t[32] },
                          Case { QorPitchShifter::Pitch, 24.0f, 0.25f }, Case { QorPitchShifter::Pitch, 200.0f, t[48] },
                          Case { QorPitchShifter::Pitch, -5.0f, t[0] }, Case { QorPitchShifter::Pedal, 0.0f, t[0] },
                          Case { QorPitchShifter::Pedal, 127.0f, t[48] }, Case { QorPitchShifter::Pedal, 63.0f, t[0] + pedalStep * 63.0f },
                          Case { QorPitchShifter::Pedal, 5000.0f, t[48] }, Case { QorPitchShifter::Pedal, -3.0f, t[0] } })
    {
        auto model = makePrepared<QorPitchShifter>();
        model->setParameter (c.index, c.value);
        EXPECT_EQ (model->getPitchTarget(), c.pitch) << c.index << " " << c.value;
    }
    auto model = makePrepared<QorPitchShifter>();
    EXPECT_EQ (model->getPedalLow(), 0);
    EXPECT_EQ (model->getPedalHigh(), 48);
    // Pitch has the last word at creation, although Pedal is applied after it.
    EXPECT_EQ (model->getPitchTarget(), t[31]);
}

/** A pitch shifter with the wet voice alone at full level. */
std::shared_ptr<QorPitchShifter> wetOnly (float pitch, float window, double rate = 44100.0)
{
    auto model = makePrepared<QorPitchShifter> (rate);
    model->setParameter (QorPitchShifter::Pitch, pitch);
    model->setParameter (QorPitchShifter::Window, window);
    model->setParameter (QorPitchShifter::Dry, 0.0f);
    model->setParameter (QorPitchShifter::Level, 100.0f);
    return model;
}

struct ShiftCase
{
    float pitch, window;
    int blockSize;
};

class PitchShift : public ::testing::TestWithParam<ShiftCase>
{
};

TEST_P (PitchShift, SteadySineMovesByTheSemitoneRatio)
{
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto model = wetOnly (c.pitch, c.window, rate);
        const double f = 440.0;
        const auto y = runModel (*model, mono (sine (f, 0.5, 3 * 44100)), c.blockSize).left;
        // The taps run at the internal 44100 Hz whatever the model's own rate.
        const double ratio = std::pow (2.0, (c.pitch - 24.0) / 12.0);
        const size_t from = 44100, to = 3 * 44100;
        const double peak = peakFrequency (y, f * ratio * 0.9, f * ratio * 1.1, 0.5, from, to);
        // The crossfade restarts the taps |1 - ratio| * 44100 / (2 * 0.3333 * W * 44100) times a
        // second, which turns the voice into lines that far apart around the shifted pitch.
        const double lineSpacing = std::abs (1.0 - ratio) / (2.0 * 0.3333 * 0.002 * c.window);
        EXPECT_NEAR (peak, f * ratio, 0.5 * lineSpacing + 0.5) << "at " << rate;
        // Most of the wet voice sits at the shifted pitch, little at the played one.
        EXPECT_GT (amplitudeAt (y, peak, from, to), 0.3) << "at " << rate;
        EXPECT_LT (amplitudeAt (y, f, from, to), 0.1 * amplitudeAt (y, peak, from, to)) << "at " << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (Windows, PitchShift,
                          ::testing::Values (ShiftCase { 31, 75, 256 }, ShiftCase { 31, 93, 1 }, ShiftCase { 31, 110, 4096 },
                                             ShiftCase { 31, 140, 235 }, ShiftCase { 12, 140, 64 }, ShiftCase { 36, 100, 96 },
                                             ShiftCase { 19, 75, 4096 }));

struct TapCase
{
    float pitch, window;
};

class PitchShifterTaps : public ::testing::TestWithParam<TapCase>
{
};

TEST_P (PitchShifterTaps, ReadTheDelayTheirPhaseAsksForAtEveryWindow)
{
    // Noise after silence, one sample per block so that the phase of every sample can be read
    // back. The wet voice must equal the crossfaded pair of taps read from an unbounded history
    // of the input at delays (1 + E) C R and (2 + E') C R: whatever the window, no tap may wrap
    // around the ring onto newer samples.
    const auto c = GetParam();
    auto model = wetOnly (c.pitch, c.window);
    settle (*model);

    const size_t n = 16000;  // shorter than the ring, so that a tap at delay 0 still reads silence
    const auto x = noise (n, 0.3, 21);
    const double cr = (double) (0.002f * std::max (1.0f, c.window) * 0.3333f) * 44100.0;
    const auto history = [&] (size_t now, double delay) {
        const auto whole = (size_t) delay;
        const double frac = delay - (double) whole;
        const auto at = [&] (size_t back) { return back == 0 || back > now ? 0.0 : (double) x[now - back]; };
        return at (whole) + (at (whole + 1) - at (whole)) * frac;
    };
    for (size_t i = 0; i < n; ++i)
    {
        const float* in[] = { &x[i], &x[i], &x[i] };
        float l = 0, r = 0;
        float* out[] = { &l, &r };
        model->process (nullptr, in, out, 1);

        const std::int32_t phase = model->getPhase();
        const double e1 = phase / 2147483648.0;
        const double e2 = static_cast<std::int32_t> (static_cast<std::uint32_t> (phase) + 0x7FFFFFFFu) / 2147483648.0;
        const double fade = std::min (1.0, std::abs (e1));
        double g1 = 1.0 - fade, g2 = fade;
        if (phase < 0)
        {
            g1 = 2.0 * g1 - g1 * g1;
            g2 = 2.0 * fade - fade * fade;
        }
        const double expected = g1 * history (i, (1.0 + e1) * cr) + g2 * history (i, (2.0 + e2) * cr);
        ASSERT_NEAR (l, expected, 5.0e-4) << "sample " << i;
        ASSERT_EQ (l, r);
    }
}

INSTANTIATE_TEST_SUITE_P (Windows, PitchShifterTaps,
                          ::testing::Values (TapCase { 31, 75 }, TapCase { 31, 93 }, TapCase { 31, 140 }, TapCase { 12, 120 },
                                             TapCase { 36, 1 }, TapCase { 5, 140 }));

TEST (QorPitchShifter, WindowZeroPlaysLikeWindowOne)
{
    auto zero = wetOnly (31, 0);
    auto one = wetOnly (31, 1);
    EXPECT_EQ (zero->getWindowSeconds(), one->getWindowSeconds());
    const auto x = mono (sine (330.0, 0.5, 20000));
    const auto a = runModel (*zero, x, 100);
    const auto b = runModel (*one, x, 100);
    bool anySound = false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (a.left[i]));
        ASSERT_EQ (a.left[i], b.left[i]) << i;
        anySound = anySound || std::abs (a.left[i]) > 0.01f;
    }
    EXPECT_TRUE (anySound);
}

TEST (QorPitchShifter, UnisonComesToRestAndKeepsThePitch)
{
    auto model = wetOnly (24, 75);
    model->setParameter (QorPitchShifter::Fine, 50.0f);
    const double f = 440.0;
    const auto x = mono (sine (f, 0.5, 3 * 44100));
    // At creation the smoothed factors are near 0 and the taps move; once settled they stop.
    const auto y = runModel (*model, x, 441);
    const auto restingPhase = model->getPhase();
    runModel (*model, mono (sine (f, 0.5, 44100)), 441);
    // The glides settle within a few float steps of their targets, so the taps may still creep:
    // by under 5 samples a second, where a semitone up would move them by about 2600.
    const double tapReach = 0.15 * 0.3333 * 44100.0;  // samples per unit of phase / 2^31
    EXPECT_LT (std::abs ((double) model->getPhase() - (double) restingPhase) / 2147483648.0 * tapReach, 5.0);
    EXPECT_NEAR (zeroCrossingFrequency (y.left, 44100, 3 * 44100), f, 0.05);
    EXPECT_NEAR (zeroCrossingFrequency (y.right, 44100, 3 * 44100), f, 0.05);
}

TEST (QorPitchShifter, DryAndWetLevels)
{
    const double f = 440.0, up = f * std::pow (2.0, 7.0 / 12.0);
    const auto x = mono (sine (f, 0.5, 2 * 44100));
    {
        // Dry 100 and Level 0: the input itself.
        auto model = makePrepared<QorPitchShifter>();
        model->setParameter (QorPitchShifter::Level, 0.0f);
        settle (*model);
        const auto y = runModel (*model, x, 333);
        // The glide settles within 2e-5 of its target (its single-precision product).
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y.left[i], x.left[i], 2.0e-5 * std::abs (x.left[i]) + 1.0e-7) << i;
    }
    {
        // Dry 0 and Level 100: the shifted voice at full level, the played note gone.
        auto model = wetOnly (31, 75);
        settle (*model);
        const auto y = runModel (*model, x, 333);
        EXPECT_NEAR (bandShare (y.left, up - 25.0, up + 25.0, 22050, x.size()), 1.0, 0.15);
        // Full level: the crossfade's gains sum to 1 while both taps read one place, and to up to
        // 1.5 while they read two.
        const double ratio = rms (y.left, 22050, x.size()) / rms (x.left, 22050, x.size());
        EXPECT_GT (ratio, 0.95);
        EXPECT_LT (ratio, 1.3);
        EXPECT_LT (amplitudeAt (y.left, f, 22050, x.size()), 0.02);
    }
}
} // namespace
