/*
 * Checks two phaser models that share a base class, partly against a double-precision version of
 * their all-pass chain. The path tests freeze the sweep by setting the smoothing to 0 on a fresh
 * model, let the gain glides settle on silence, then compare noise sample by sample with the
 * reference. Other tests read the LFO rate, the voicing values and the mix gains from getters. In
 * QorPhaserBlkOrg the voicing control rewrites the smoothing control, so a test that needs its own
 * smoothing sets it after the voicing.
 */
#include "common/dsp/FlushToZero.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/kit/ModulationSpeedTable.h"
#include "effects/time/TimeRegistry.h"
#include "effects/time/modulation/QorPhaserBlkOrg.h"
#include "effects/time/modulation/QorPhaserUVibe.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/time/TimeModelFactory.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace
{
using namespace qor;
using namespace qor::test;

using qor::test::make;

/** The phaser's signal path with a fixed all-pass coefficient, in double: ten first-order
    all-pass stages, stage 2 fed back into the chain's input, every stage and the result held to
    [-1, 1]; the output taps stage 2 (selector 0), stage 4 one sample late (selector > 0) or
    stage 10 beside the input without feedback (selector < 0). */
std::vector<double> phaserReference (const std::vector<float>& x, double a, double feedback, int selector, double dry,
                                     double wet)
{
    // One value per stage is enough state: y[k] is the last output of stage k + 1 and also the
    // last input of the stage after it. The zero start fits a model that has only run on silence.
    std::array<double, 10> y {};
    double x0Prev = 0.0;
    std::vector<double> out (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        // y[1] still holds stage 2's output from the previous sample here, so the feedback loop
        // has one sample of delay.
        const double x0 = std::clamp ((double) x[i] + feedback * y[1], -1.0, 1.0);
        // Read before the loop overwrites it; taking y[3] after the loop would lose the one-sample
        // lateness of this tap.
        const double y4Before = y[3];
        double inPrev = x0Prev, in = x0;
        x0Prev = x0;
        for (auto& stage : y)
        {
            // With a = 0.5 a lone 1 gives -0.5, then 0.75, then 0.375; the squares of the whole
            // series add up to 1, so the stage shifts phase but keeps the energy. The old output
            // must then move to inPrev before it is overwritten, as it is the next stage's
            // previous input.
            const double next = std::clamp (a * stage + inPrev - a * in, -1.0, 1.0);
            inPrev = stage;
            stage = next;
            in = next;
        }
        const double r = selector == 0 ? dry * x0 + wet * y[1]
                         : selector > 0 ? dry * x0 + wet * y4Before
                                        : dry * x[i] + wet * y[9];
        out[i] = std::clamp (r, -1.0, 1.0);
    }
    return out;
}

/** Lets the glides settle on silence, then runs the signal and returns the output. */
std::vector<float> settleThenRun (QorEffectDsp& model, const std::vector<float>& x, int blockSize)
{
    runModel (model, StereoSignal (44100), blockSize);
    return runModel (model, mono (x), blockSize).left;
}

TEST (QorPhasers, ParameterTablesAsDefined)
{
    EXPECT_TRUE (tableMatches (*make<QorPhaserBlkOrg>(), R"(
        Speed           | 1 | 101  | 1 | 0 | 100  | 50  | 1 0 0
        Depth           | 1 | 101  | 1 | 0 | 100  | 100 | 1 0 0
        Reso            | 1 | 101  | 1 | 0 | 100  | 26  | 1 0 0
        Freq            | 1 | 91   | 1 | 0 | 90   | 40  | 1 0 0
        Model           | 1 | 3    | 1 | 0 | 2    | 0   | 0 0 0
        Sweep Smoothing | 1 | 2001 | 1 | 0 | 2000 | 428 | 0 0 0)"));
    EXPECT_TRUE (tableMatches (*make<QorPhaserUVibe>(), R"(
        Speed           | 1 | 91   | 1 | 0 | 90   | 40   | 1 0 0
        Depth           | 1 | 101  | 1 | 0 | 100  | 50   | 1 0 0
        Mix             | 1 | 101  | 1 | 0 | 100  | 50   | 0 0 0
        Sweep Smoothing | 1 | 2001 | 1 | 0 | 2000 | 1000 | 0 0 0)"));
}

TEST (QorPhasers, VibeSpeedTableRunsFromOneToTenHertzInFourSegments)
{
    const auto& t = kit::vibeSpeedTable;
    // Entry 6 isn't a bend: the first segment climbs 0.025 Hz per entry, from 1.0 to 1.5 over 20
    // entries, which gives 1.15 at entry 6.
    const std::pair<int, double> knots[] = { { 0, 1.0 }, { 6, 1.15 }, { 20, 1.5 }, { 50, 3.0 }, { 80, 6.0 }, { 100, 10.0 } };
    for (const auto& [i, hz] : knots)
        EXPECT_FLOAT_EQ (t[(size_t) i], (float) hz) << i;
    for (size_t i = 1; i < t.size(); ++i)
        ASSERT_GT (t[i], t[i - 1]) << i;
}

struct PhaserSpeedCase
{
    bool vibe;
    float value;
    double hz;
};

class PhaserSpeed : public ::testing::TestWithParam<PhaserSpeedCase>
{
};

TEST_P (PhaserSpeed, PhaseStepRunsTheLfoAtTheTableRate)
{
    std::shared_ptr<QorPhaserBase> model;
    if (GetParam().vibe)
        model = make<QorPhaserUVibe>();
    else
        model = make<QorPhaserBlkOrg>();
    // Speed is control 0 in both tables, so one index serves either model. At 1 Hz the step is
    // 2^32 / 44100 = 97391.5, truncated to 97391.
    model->setParameter (0, GetParam().value);
    // The phase advances by float(increment / 256) * 2^31 per sample (truncated); one turn is 2^32.
    const auto step = (double) (std::int32_t) ((model->getIncrementTarget() * (1.0f / 256.0f)) * 2147483648.0f);
    // Within one truncated phase step of the table's rate.
    EXPECT_NEAR (step * 44100.0 / 4294967296.0, GetParam().hz, 44100.0 / 4294967296.0);
}

// The vibe spreads 0..90 over the table's 0..100: 5 x 100 / 90 = 5.56 goes to entry 6, 45 to entry
// 50, and 120 is held at the top. The other model reaches 10 Hz at 99 as well as at 100.
INSTANTIATE_TEST_SUITE_P (Values, PhaserSpeed,
                          ::testing::Values (PhaserSpeedCase { true, 5.0f, 1.15 }, PhaserSpeedCase { true, 0.0f, 1.0 },
                                             PhaserSpeedCase { true, 45.0f, 3.0 }, PhaserSpeedCase { true, 90.0f, 10.0 },
                                             PhaserSpeedCase { true, 120.0f, 10.0 }, PhaserSpeedCase { false, 99.0f, 10.0 },
                                             PhaserSpeedCase { false, 100.0f, 10.0 }, PhaserSpeedCase { false, 50.0f, 1.05 }));

// smoothingSteps is what the voicing must leave in the smoothing control, in steps of 0.1 Hz;
// selector follows the sign convention of phaserReference.
struct VoicingCase
{
    float model;
    float offset, scale;
    int selector;
    int smoothingSteps;
};

class PhaseMachineVoicing : public ::testing::TestWithParam<VoicingCase>
{
};

TEST_P (PhaseMachineVoicing, SetsTheSweepAndStagesAndResetsTheSmoothing)
{
    auto model = make<QorPhaserBlkOrg>();
    model->setParameterSteps (QorPhaserBlkOrg::SweepSmoothing, 1234);
    model->setParameter (QorPhaserBlkOrg::Model, GetParam().model);
    EXPECT_EQ (model->getCoefficientOffset(), GetParam().offset);
    EXPECT_EQ (model->getCoefficientScale(), GetParam().scale);
    EXPECT_EQ (model->getStageSelector(), GetParam().selector);
    EXPECT_EQ (model->getParameterSteps (QorPhaserBlkOrg::SweepSmoothing), GetParam().smoothingSteps);
    // 428 steps are 42.8 Hz, giving exp(-0.0061) = 0.99392. Zero steps give exactly 1, the factor
    // with which the LFO smoother stands still.
    const double c = std::exp (-2.0 * 3.14159265358979 * GetParam().smoothingSteps * 0.1 / 44100.0);
    EXPECT_FLOAT_EQ (model->getSweepSmoothing(), (float) c);
}

// 1.4 rounds to voicing 1. Values outside 0..2 land on the last voicing from either side: -1 gives
// voicing 2, not 0.
INSTANTIATE_TEST_SUITE_P (Voicings, PhaseMachineVoicing,
                          ::testing::Values (VoicingCase { 0.0f, 0.977783322f, 0.364654571f, 1, 428 },
                                             VoicingCase { 1.0f, 0.965728879f, 0.274230987f, 1, 428 },
                                             VoicingCase { 2.0f, 0.914001584f, 0.15228273f, -1, 395 },
                                             VoicingCase { 1.4f, 0.965728879f, 0.274230987f, 1, 428 },
                                             VoicingCase { 7.0f, 0.914001584f, 0.15228273f, -1, 395 },
                                             VoicingCase { -1.0f, 0.914001584f, 0.15228273f, -1, 395 }));

TEST (QorPhasers, PhaseMachineDefaultsApplyTheFirstVoicing)
{
    auto model = make<QorPhaserBlkOrg>();
    EXPECT_EQ (model->getStageSelector(), 1);
    EXPECT_EQ (model->getParameterSteps (QorPhaserBlkOrg::SweepSmoothing), 428);
}

class PhaseMachineParkedSweep : public ::testing::TestWithParam<std::pair<float, float>>
{
};

// Depth 0 parks the sweep at F squared, F the Freq position.
TEST_P (PhaseMachineParkedSweep, DepthZeroHoldsTheCoefficientAtOffsetMinusFSquaredScale)
{
    const auto [voicing, freq] = GetParam();
    auto model = make<QorPhaserBlkOrg>();
    model->setParameter (QorPhaserBlkOrg::Model, voicing);
    model->setParameter (QorPhaserBlkOrg::Depth, 0.0f);
    model->setParameter (QorPhaserBlkOrg::Freq, freq);
    model->setParameter (QorPhaserBlkOrg::SweepSmoothing, 2000.0f);
    runModel (*model, StereoSignal (2 * 44100), 96);
    const double f = freq / 90.0;
    // The voicing doubles as an array index, so cases may only use whole numbers from 0 to 2. For
    // voicing 0 with Freq 40, f squared is 0.19753 and the expected coefficient is 0.97778 -
    // 0.19753 x 0.36465 = 0.90575.
    const auto& v = QorPhaserBlkOrg::kVoicings[(size_t) voicing];
    // The single-precision glides stop a few float steps short of their targets.
    EXPECT_NEAR (model->getCoefficient(), v.offset - f * f * v.scale, 1.0e-5);
}

INSTANTIATE_TEST_SUITE_P (Cases, PhaseMachineParkedSweep,
                          ::testing::Values (std::pair { 0.0f, 0.0f }, std::pair { 0.0f, 40.0f }, std::pair { 1.0f, 90.0f },
                                             std::pair { 2.0f, 63.0f }));

struct PathCase
{
    float voicing;
    float reso;
    double feedback;
};

class PhaseMachinePath : public ::testing::TestWithParam<PathCase>
{
};

// With the sweep frozen at its start (smoothing 0) the coefficient is the voicing's offset, and
// the whole path matches the reference, feedback included.
TEST_P (PhaseMachinePath, FrozenSweepMatchesTheAllPassChain)
{
    auto model = make<QorPhaserBlkOrg>();
    model->setParameter (QorPhaserBlkOrg::Model, GetParam().voicing);
    // Set after the voicing, which would otherwise put 428 or 395 back and let the sweep move. It
    // must also come before any audio, as the LFO freezes wherever it stands and only its start
    // gives the plain offset.
    model->setParameter (QorPhaserBlkOrg::SweepSmoothing, 0.0f);
    model->setParameter (QorPhaserBlkOrg::Reso, GetParam().reso);
    EXPECT_FLOAT_EQ (model->getFeedbackTarget(), (float) GetParam().feedback);

    const auto x = noise (8192, 0.4, 11);
    const auto out = settleThenRun (*model, x, 256);
    const auto& v = QorPhaserBlkOrg::kVoicings[(size_t) GetParam().voicing];
    const auto expected = phaserReference (x, v.offset, GetParam().feedback, v.stageSelector, 0.707916319, 0.707916319);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (out[i], expected[i], 2.0e-4) << i;
}

INSTANTIATE_TEST_SUITE_P (Cases, PhaseMachinePath,
                          ::testing::Values (PathCase { 0.0f, 0.0f, 0.0 }, PathCase { 0.0f, 100.0f, -0.8 },
                                             PathCase { 1.0f, 50.0f, -0.6 }, PathCase { 2.0f, 100.0f, -0.8 },
                                             PathCase { 2.0f, 0.0f, 0.0 }));

struct MixCase
{
    float mix;
    double dry, wet;
};

class VibeMix : public ::testing::TestWithParam<MixCase>
{
};

TEST_P (VibeMix, MixesTheDrySignalWithTheTwoStageAllPass)
{
    auto model = make<QorPhaserUVibe>();
    model->setParameter (QorPhaserUVibe::Mix, GetParam().mix);
    model->setParameter (QorPhaserUVibe::SweepSmoothing, 0.0f);
    // The gains don't always sum to 1: at 50 both are 0.75. Above 100 the control is held, so 130
    // gives the same gains as 100.
    EXPECT_FLOAT_EQ (model->getDryGain(), (float) GetParam().dry);
    EXPECT_FLOAT_EQ (model->getWetGain(), (float) GetParam().wet);

    const auto x = noise (8192, 0.4, 12);
    const auto out = settleThenRun (*model, x, 235);
    // Selector 0 taps stage 2, and feedback 0 leaves a plain two-stage chain. With the coefficient
    // this close to 1 each stage nearly inverts all but the lowest frequencies, and the two
    // inversions cancel.
    const auto expected = phaserReference (x, 0.999969602, 0.0, 0, GetParam().dry, GetParam().wet);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (out[i], expected[i], 1.0e-5) << i;
}

INSTANTIATE_TEST_SUITE_P (Mixes, VibeMix,
                          ::testing::Values (MixCase { 0.0f, 1.0, 0.0 }, MixCase { 50.0f, 0.75, 0.75 },
                                             MixCase { 100.0f, 0.0, 1.0 }, MixCase { 130.0f, 0.0, 1.0 }));

// The all-pass path alone keeps the level of broadband noise.
TEST (QorPhasers, VibeWetPathIsAnAllPass)
{
    auto model = make<QorPhaserUVibe>();
    model->setParameter (QorPhaserUVibe::Mix, 100.0f);
    // The sweep runs at full depth during the measurement. A first-order all-pass stage has unit
    // gain at every frequency, so the sweep moves the phase and should leave the level within 0.1
    // dB.
    model->setParameter (QorPhaserUVibe::Depth, 100.0f);
    const auto x = noise (4 * 44100, 0.3, 13);
    const auto out = settleThenRun (*model, x, 512);
    EXPECT_NEAR (gainDb (x, out), 0.0, 0.1);
}

TEST (QorPhasers, SweepSmoothingZeroFreezesTheLfoInBothModels)
{
    std::shared_ptr<QorPhaserBase> models[] = { make<QorPhaserBlkOrg>(), make<QorPhaserUVibe>() };
    for (auto& model : models)
    {
        const int smoothingIndex = model->getParamCount() - 1;
        model->setParameter (0, 90.0f);
        // Moves the LFO off its start; frozen at 0 it couldn't be told from an LFO that never ran.
        runModel (*model, StereoSignal (7000), 64);
        model->setParameter (smoothingIndex, 0.0f);
        EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
        const float lfo = model->getLfoValue();
        EXPECT_GT (lfo, 0.0f);
        runModel (*model, mono (noise (30000, 0.5, 14)), 4096);
        EXPECT_EQ (model->getLfoValue(), lfo) << model->getTypeId();
    }
}

// The stages' recursions carry no denormal guard: on a DSP thread (flush-to-zero, as every one
// runs) a ringing phaser falls to exact zeros soon after the guitar stops, at both ends of every
// control and at both rates, and stays there (with the guard's grid, the feedback loop used to
// sit at a small constant such as -2.4e-10 for good).
TEST (QorPhasers, FallToExactZeroSoonAfterTheInputStopsOnAFlushToZeroThread)
{
    for (const std::int32_t id : { QorPhaserBlkOrg::kTypeId, QorPhaserUVibe::kTypeId })
        for (const double rate : { 44100.0, 48000.0 })
            for (const int setting : { 0, 1, 2 })  // defaults, every control at its maximum, at its minimum
            {
                std::vector<float> out;
                // Flush-to-zero is a mode of the CPU thread, so the work gets a thread of its own
                // and the test runner's thread keeps its mode. The mode has to be on before the
                // model runs.
                std::thread dspThread ([&] {
                    cmn::FlushToZero::enableForCurrentThread();
                    ensureTimeModelsRegistered();
                    auto model = QorEffectDspRegistry::create (id, rate);
                    // The controls are set in table order, so the smoothing comes after the
                    // voicing and its extreme value stays.
                    for (int i = 0; setting != 0 && i < model->getParamCount(); ++i)
                        model->setParameter (i, setting == 1 ? model->getParamTable()[i].max : model->getParamTable()[i].min);
                    model->prepare (4096, rate);
                    auto x = qor::test::PluckedString::generate (rate, (int) (2.0 * rate), 0.5f);
                    x.resize ((size_t) (5.0 * rate), 0.0f);  // 2 s played, then 3 s of silence
                    out = runModel (*model, mono (x), 64).left;
                });
                dspThread.join();
                // Stays 0 if the output is silent throughout. At 44100 Hz the last non-zero sample
                // must lie below index 110250, half a second after the string ends.
                size_t lastNonZero = 0;
                for (size_t i = 0; i < out.size(); ++i)
                    if (out[i] != 0.0f)
                        lastNonZero = i;
                EXPECT_LT ((double) lastNonZero / rate, 2.0 + 0.5)
                    << std::hex << id << std::dec << " at " << rate << " Hz, setting " << setting << ": last non-zero sample "
                    << out[lastNonZero] << " at " << (double) lastNonZero / rate << " s";
            }
}

// The negative corner that would make the LFO smoother diverge is held at 0.
TEST (QorPhasers, NegativeSweepSmoothingIsLimited)
{
    std::shared_ptr<QorPhaserBase> models[] = { make<QorPhaserBlkOrg>(), make<QorPhaserUVibe>() };
    for (auto& model : models)
    {
        // Without the limit, -900 steps would be -90 Hz and a factor of exp(0.0128) = 1.0129;
        // above 1 the smoother would grow with each sample.
        model->setParameter (model->getParamCount() - 1, -900.0f);
        EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
        const auto out = runModel (*model, mono (noise (44100, 1.0, 15)), 100);
        EXPECT_TRUE (allFinite (out.left));
        EXPECT_LE (maxAbs (out.left), 1.0f);
    }
}
} // namespace
