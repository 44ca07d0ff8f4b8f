/*
 * Configures a FilterStomp core through programs and parameters and checks what follows from them:
 * the stage settings, the tone and gain values, and the audio that process writes. Every test
 * builds its own core, so no state passes from one to the next. A new core already holds program
 * one, so the tests for a given model first set the model and then the controls they check. The
 * audio tests run noise or silence through the core and look at finite output, channel equality,
 * block splitting and memory use.
 */
#include "common/dsp/FilterStomp.h"
#include "tests/common/dsp/DspTestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using cmn::FilterStomp;
using qor::test::sr;

// Expected settings of one filter stage. Type and order are compared exactly, the frequency within
// a tolerance.
struct StageSetting
{
    int type;
    int order;
    float hz;
    float q;
};

// Holds the left and right filter of a stage to the same row, so a parameter change that reaches
// one channel alone fails here. The model number only serves the failure text.
void expectStages (const FilterStomp& core, const std::array<StageSetting, 7>& expected, int model)
{
    for (int k = 0; k < 7; ++k)
        for (bool right : { false, true })
        {
            const auto& f = core.getStage (k, right);
            const auto& e = expected[(size_t) k];
            EXPECT_EQ (f.getType(), e.type) << "model " << model << " stage " << k;
            EXPECT_EQ (f.getOrder(), e.order) << "model " << model << " stage " << k;
            // The tolerance absorbs rounding in computed frequencies, which the tables give as
            // short numbers such as 324.5.
            EXPECT_NEAR (f.getFrequency(), e.hz, 0.05f) << "model " << model << " stage " << k;
            EXPECT_FLOAT_EQ (f.getQ(), e.q) << "model " << model << " stage " << k;
        }
}

TEST (FilterStomp, NewCoreIsInProgramOne)
{
    // No setProgram call follows: the constructor itself has to load program one.
    FilterStomp core (512, sr);
    EXPECT_EQ (core.getProgram(), 1);
    EXPECT_EQ (core.getParameter (FilterStomp::modelParam), 1);
    EXPECT_EQ (core.getParameter (FilterStomp::driveParam), 85);
    EXPECT_EQ (core.getParameter (FilterStomp::levelParam), 48);
    // The row is applied under model 0 first: treble reaches 10/8 before model 1 places stage 4.
    EXPECT_NEAR (core.getStage (4).getFrequency(), 2500.0f * 1.25f + 3333.0f, 0.01f);
    // Treble 10 now reads 10/16 = 0.625 under model 1, while stage 4 above still carries the 10/8
    // = 1.25 from model 0. The order in which a program's values are applied therefore shapes the
    // result: placed with 0.625, stage 4 would sit at 2500 * 0.625 + 3333 = 4895.5 Hz instead of
    // 6458 Hz.
    EXPECT_FLOAT_EQ (core.getTreble(), 10.0f / 16.0f);
    EXPECT_FLOAT_EQ (core.getMiddle(), -6.0f / 64.0f);
    EXPECT_FLOAT_EQ (core.getBass(), 55.0f / 18.0f);
    EXPECT_FLOAT_EQ (core.getLevel(), 48.0f / 127.0f);
    expectStages (core, { { { 4, 0, 1000, 2.95f }, { 0, 2, 6000, 0.707f }, { 4, 0, 324.5f, 4.5f }, { 4, 0, 6000, 1.77f },
                            { 1, 0, 6458, 1 }, { 4, 0, 1000, 2 }, { 4, 0, 128, 3.8f } } },
                  1);
}

TEST (FilterStomp, ModelZeroStagesAndTrebleRescaling)
{
    FilterStomp core (512, sr);
    core.setParameter (FilterStomp::modelParam, 0);
    // Under model 0 treble 32 reads as 32/8 = 4, and the same call has to move stage 4 as well.
    core.setParameter (FilterStomp::trebleParam, 32);
    EXPECT_NEAR (core.getStage (4).getFrequency(), 4266.0f, 0.01f);
    EXPECT_FLOAT_EQ (core.getTreble(), 4.0f);
    expectStages (core, { { { 1, 0, 80, 1 }, { 1, 0, 630, 1 }, { 1, 0, 220, 1 }, { 0, 0, 720, 1 }, { 1, 0, 4266, 1 },
                            { 4, 0, 720, 1 }, { 0, 0, 500, 1 } } },
                  0);
}

TEST (FilterStomp, ModelFourStagesFollowTheDrive)
{
    FilterStomp core (512, sr);
    core.setParameter (FilterStomp::modelParam, 4);
    // A new core starts with program one's treble of 10, so zero has to be set explicitly.
    core.setParameter (FilterStomp::trebleParam, 0);
    core.setParameter (FilterStomp::driveParam, 127);
    EXPECT_NEAR (core.getStage (1).getFrequency(), 720.0f, 0.01f);
    EXPECT_FLOAT_EQ (core.getSideGainA(), 212.0f);
    EXPECT_FLOAT_EQ (core.getSideGainB(), 1700.0f);
    expectStages (core, { { { 0, 3, 5000, 1 }, { 1, 0, 720, 1 }, { 1, 0, 861, 1 }, { 0, 0, 6000, 1.77f }, { 0, 0, 3653, 1 },
                            { 4, 0, 700, 2 }, { 0, 1, 328, 0.5f } } },
                  4);

    // Only the drive changes here, so the drive setter alone must move stage 1.
    core.setParameter (FilterStomp::driveParam, 0);
    // Stage 1 follows 700 * 10^x + 20. At full drive x is 0, which gives the 720 Hz above; at zero
    // drive x is -2.5, which gives about 22.2 Hz.
    EXPECT_NEAR (core.getStage (1).getFrequency(), 700.0 * std::pow (10.0, -2.5) + 20.0, 0.01);
}

TEST (FilterStomp, ModelSevenStagesAndTone)
{
    FilterStomp core (512, sr);
    core.setParameter (FilterStomp::modelParam, 7);
    core.setParameter (FilterStomp::bassParam, 0);
    // The drive moves stages in this model, so it is pinned before the table is compared.
    core.setParameter (FilterStomp::driveParam, 127);
    core.setParameter (FilterStomp::trebleParam, 63);
    EXPECT_FLOAT_EQ (core.getTreble(), 1.0f);
    expectStages (core, { { { 1, 0, 240, 1 }, { 0, 1, 1085, 1 }, { 1, 0, 40, 1 }, { 0, 0, 2, 1 }, { 1, 0, 397, 1 },
                            { 4, 0, 515, 4 }, { 0, 0, 295, 1 } } },
                  7);
    // This model maps treble onto 0 to 1: 63 gives 1 and -64 gives 0, so the low end is not
    // negative as it is in model 2.
    core.setParameter (FilterStomp::trebleParam, -64);
    EXPECT_FLOAT_EQ (core.getTreble(), 0.0f);
}

TEST (FilterStomp, ToneValuesMapPositiveAndNegativeSides)
{
    FilterStomp core (512, sr);
    core.setParameter (FilterStomp::modelParam, 2);
    EXPECT_FLOAT_EQ (core.getSideGainA(), 268.0f);
    EXPECT_FLOAT_EQ (core.getSideGainB(), 3000.0f);
    // The two sides have different scales: -32 is divided by 64 and gives -0.5, while +32 below is
    // divided by 32 and gives 1.
    core.setParameter (FilterStomp::trebleParam, -32);
    EXPECT_FLOAT_EQ (core.getTreble(), -0.5f);
    core.setParameter (FilterStomp::trebleParam, 32);
    EXPECT_FLOAT_EQ (core.getTreble(), 1.0f);
    core.setParameter (FilterStomp::trebleParam, 0);
    EXPECT_FLOAT_EQ (core.getTreble(), 0.0f);
}

TEST (FilterStomp, ProgramsOutsideTheTableAndRepeatsChangeNothing)
{
    FilterStomp core (512, sr);
    core.setProgram (3);
    EXPECT_EQ (core.getParameter (FilterStomp::modelParam), 2);
    // The edited level is a marker: loading program 3 again would overwrite it, so 99 at the end
    // shows that the repeated call did nothing.
    core.setParameter (FilterStomp::levelParam, 99);
    core.setProgram (3);
    // 8 and -1 lie just outside the two ends of the program table and must leave the current
    // program in place.
    core.setProgram (8);
    core.setProgram (-1);
    EXPECT_EQ (core.getProgram(), 3);
    EXPECT_EQ (core.getParameter (FilterStomp::levelParam), 99);
    EXPECT_EQ (core.getParameter (6), 0);
}

TEST (FilterStomp, WithoutRightInputTheRightOutputEqualsTheLeft)
{
    const auto in = qor::test::makeNoise (1024, 31, 0.5f);
    for (int model = 0; model < FilterStomp::numModels; ++model)
    {
        FilterStomp core (1024, sr);
        core.setParameter (FilterStomp::modelParam, model);
        // The right buffer starts at 5, so an output that is never written cannot pass as equal to
        // the left.
        std::vector<float> l (1024), r (1024, 5.0f);
        core.process (in.data(), nullptr, l.data(), r.data(), 1024);
        EXPECT_EQ (l, r) << "model " << model;
    }
}

TEST (FilterStomp, UnknownModelLeavesTheOutputsAlone)
{
    FilterStomp core (256, sr);
    core.setParameter (FilterStomp::modelParam, 9);
    const auto in = qor::test::makeNoise (256, 32);
    // Different fill values tell untouched buffers apart from cleared, copied or swapped ones.
    std::vector<float> l (256, 3.0f), r (256, 4.0f);
    core.process (in.data(), in.data(), l.data(), r.data(), 256);
    EXPECT_EQ (l, std::vector<float> (256, 3.0f));
    EXPECT_EQ (r, std::vector<float> (256, 4.0f));
}

TEST (FilterStomp, InputsAreOnlyRead)
{
    const auto in = qor::test::makeNoise (512, 33, 0.5f);
    auto left = in, right = in;
    FilterStomp core (512, sr);
    std::vector<float> l (512), r (512);
    core.process (left.data(), right.data(), l.data(), r.data(), 512);
    EXPECT_EQ (left, in);
    EXPECT_EQ (right, in);
}

TEST (FilterStomp, SplitBlocksEqualOneBlock)
{
    const int total = 16000;
    // Separate noise for each side keeps the channels distinct, so filter state shared by mistake
    // would not go unnoticed.
    const auto inL = qor::test::makeNoise (total, 34, 0.5f);
    const auto inR = qor::test::makeNoise (total, 35, 0.5f);
    for (int program = 0; program < FilterStomp::numPrograms; ++program)
    {
        const float error = qor::test::stereoSplitError (inL, inR, 4096, 36, [&]
        {
            auto core = std::make_unique<FilterStomp> (4096, sr);
            // The program comes before the drive because loading it sets the drive too and would
            // undo the 20.
            core->setProgram (program);
            core->setParameter (FilterStomp::driveParam, 20); // the drive glides during the run
            core->reset(); // a stage jump crossfades over exactly one block: start without one
            return core;
        });
        EXPECT_LT (error, 1e-4f) << "program " << program;
    }
}

TEST (FilterStomp, SilenceGivesSilenceOrASteadyOffsetAndFullScaleStaysFinite)
{
    const int n = 8192;
    const auto loud = qor::test::makeNoise (n, 37, 1.0f);
    const std::vector<float> silence ((size_t) n, 0.0f);
    for (int program = 0; program < FilterStomp::numPrograms; ++program)
    {
        FilterStomp quiet (n, sr), noisy (n, sr);
        quiet.setProgram (program);
        noisy.setProgram (program);
        std::vector<float> l ((size_t) n), r ((size_t) n);

        quiet.process (silence.data(), silence.data(), l.data(), r.data(), n);
        ASSERT_TRUE (qor::test::allFinite (l.data(), n)) << program;
        // Program 0 gets the first half of the run to settle. Later samples are compared with the
        // last one, so the test asks for a constant level without fixing its value.
        if (program == 0)
        {
            // Curve 28 has a bias: silence settles to a fixed offset.
            for (int i = n / 2; i < n; ++i)
                ASSERT_NEAR (l[(size_t) i], l[(size_t) n - 1], 1e-4f) << i;
        }
        else
        {
            EXPECT_LT (qor::test::maxAbs (l.data(), n), 1e-6f) << "program " << program;
        }

        noisy.setParameter (FilterStomp::driveParam, 127);
        noisy.setParameter (FilterStomp::levelParam, 127);
        // One core runs through all twelve blocks, and each tone control keeps its value while the
        // next is changed. The filters thus carry their state across jumps such as 127 to -127 at
        // full drive and level.
        for (int t : { 1, -1, 127, -127 })
            for (int p : { FilterStomp::trebleParam, FilterStomp::middleParam, FilterStomp::bassParam })
            {
                noisy.setParameter (p, t);
                noisy.process (loud.data(), loud.data(), l.data(), r.data(), 512);
                ASSERT_TRUE (qor::test::allFinite (l.data(), 512) && qor::test::allFinite (r.data(), 512))
                    << "program " << program << " tone " << p << " = " << t;
            }
    }
}

TEST (FilterStomp, ProcessingUpToThePreparedSizeDoesNotAllocate)
{
    FilterStomp core (1024, sr);
    auto in = qor::test::makeNoise (1024, 38);
    std::vector<float> l (1024), r (1024);

    // Counting starts after the core and buffers exist. Parameter changes fall inside the counted
    // part, so switching the model must not allocate either.
    qor::test::AllocationCounter counter;
    for (int model = 0; model < FilterStomp::numModels; ++model)
    {
        core.setParameter (FilterStomp::modelParam, model);
        // The lengths also pick the drive: 1024 % 128 = 0, 1 % 128 = 1 and 300 % 128 = 44.
        for (int n : { 1024, 1, 300 })
        {
            core.setParameter (FilterStomp::driveParam, n % 128); // moves stages in models 4 and 7
            core.process (in.data(), in.data(), l.data(), r.data(), n);
        }
    }
    EXPECT_EQ (counter.count(), 0);
}
} // namespace
