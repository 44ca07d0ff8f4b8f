/*
 * Checks the four push-pull schematics against a reference that wires the same blocks together by
 * hand, sample by sample. The reference also records inner signals, so tests can look at the mix
 * split, which the finished output does not show. Control ramps live in the owning preamp and are
 * used up by a render, so each render that is compared needs its own owner in the same starting
 * state. Further tests cover the constants in the rows, the sample rate limits, resets and the
 * settling of the feedback loops on silence.
 */
#include "effects/preamp/PushPullSchematic.h"

#include "tests/effects/preamp/SchematicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using qor::QorTubePreamp;
using namespace qor::test;
using PushPull = QorTubePreamp::PushPullSchematic;

/** The push-pull flow written out from the blocks, recording the inner signals of every sample. */
struct PushPullTrace
{
    std::vector<float> out;
    // One entry per input sample, at the same index as in out: the signal before the mix, the
    // clipped wet part, the dry part, and the input of the power stage.
    std::vector<double> preampSignal, wet, dry, powerInput;
};

PushPullTrace runPushPullReference (QorTubePreamp& owner, int value, const PushPull::Row& row, double rate,
                                    const std::vector<float>& input, int blockSize)
{
    using namespace qor::preamp;
    // Values 15 to 18 map to holder sets 0 to 3. The two power tubes below are the same for all
    // four members.
    const SmallSignalHolders holders (value - 15);
    const qor::QorTube_6V6_68k powerA;
    const qor::QorTube_6V6_250k powerB;
    // Every block is prepared with the clamped rate, not the requested one.
    const double fs = clampSchematicRate (rate);

    // The row comes in separately from value, so a test can change one constant and keep the tubes
    // of that member.
    ControlSmoother mixS, volS, gainS;
    UnwarpedHighPass hpA, hpB;
    hpA.prepare (fs);
    hpB.prepare (fs);
    ButterworthLowPass4 lp4;
    lp4.prepare (fs);
    FixedLowPass3 firstLp, fifthLp, powerLp;
    TriodeStage s1, s3, s5;
    // Triode constants 1 and 2 are each used twice: by a stage and by the loop just before it.
    // Only the first stage reads the 68k curve; the later ones and both loops read the 250k curve.
    s1.prepare (triodeConstants (row, 0), fs);
    s3.prepare (triodeConstants (row, 1), fs);
    s5.prepare (triodeConstants (row, 2), fs);
    RegenerativeLoop loop1, loop2;
    loop1.prepare (triodeConstants (row, 1), row.loopGain, fs);
    loop2.prepare (triodeConstants (row, 2), row.loopGain, fs);
    InterstageLowPass between;
    between.prepare (fs, 1.0);
    BiasShiftClipper clipper;
    clipper.prepare (fs);
    ButterworthLowPass2 lp15k;
    lp15k.prepare (15000.0, fs);
    FirstOrderHighPass hp31;
    hp31.prepare (31.0, fs);
    FourBandSplitter splitter;
    splitter.prepare (fs);
    BandSoftClipper bands;
    bands.prepare (fs);
    DriveBlend blend;
    FirstOrderLowPass master;
    master.prepare (6531.0, fs);
    PushPullPowerStage power;
    power.prepare (fs);
    LatticeAllPass4 allPass;

    // The output coupling and the builder's level trim end every schematic.
    cmn::DcBlocker coupling;
    coupling.prepare (fs);
    const double trim = QorTubePreamp::schematicOutputTrim (value);

    PushPullTrace r;
    // Block borders matter here because the drive moves once per block. A render compared with
    // this one must use the same block size.
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        // The last block is shorter when the sizes do not divide: 5000 samples in blocks of 256
        // end with one of 136.
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        // One drive value, taken after skipping n steps, holds for the whole block, while mix,
        // volume and stage gain advance on every sample.
        const double d = owner.driveRamp.skip (n);
        bands.setDrive (d);
        blend.setDrive (d);
        for (int k = 0; k < n; ++k)
        {
            const double s = input[start + (size_t) k];
            // The ramps carry values scaled by 0.001, which the smoother brings back to full
            // scale. All three must advance on every sample, or they fall out of step with the
            // schematic.
            const double m = mixS.process (owner.mixRamp.getNext());
            const double v = volS.process (owner.volumeRamp().getNext());
            const double g = gainS.process (owner.stageGainRamp.getNext());
            const double filtered = lp4.process (hpB.process (hpA.process (s)));
            // The order and grouping of the arithmetic count, since one test compares the two
            // outputs bit for bit. The 1.0e-15 keeps the low-pass state from decaying into
            // denormals on silence, and is added after the gain so that the gain does not scale
            // it.
            double x = s1.process (firstLp.process (filtered * (row.inputGain * g) + 1.0e-15), *holders.t68);
            x = loop1.process (x, *holders.t250);
            x = s3.process (between.process (x), *holders.t250);
            x = loop2.process (x, *holders.t250);
            x = s5.process (fifthLp.process (x + 1.0e-15), *holders.t250);
            // The mix is applied before the clipper, so it sets how hard the clipper is driven as
            // well as how much wet signal there is.
            const double q = clipper.process (m * x);
            const double c = (1.0 - m) * x;
            const double clip = bands.process (splitter.process (hp31.process (lp15k.process (q))));
            // The last term shapes the dry part as 3 c - 4 |c| c. With c = 0.5 and d = 1 it adds
            // 1.25 * 0.5 = 0.625. The wet and clip weights come from DriveBlend and change only
            // when a new block starts.
            const double b = q * blend.wetWeight + clip * blend.clipWeight + c + 1.25 * d * ((4.0 - 4.0 * std::abs (c)) * c - c);
            const double p = powerLp.process (master.process (b) * v + 1.0e-15);
            r.preampSignal.push_back (x);
            r.wet.push_back (q);
            r.dry.push_back (c);
            r.powerInput.push_back (p);
            // The signal stays in double precision until this point and is narrowed to float once.
            r.out.push_back ((float) (coupling.process (allPass.process (power.process (p, powerA, powerB)) * 1.0) * trim));
        }
    }
    return r;
}

TEST (PushPullSchematic, BuilderMakesTheFourSchematicsWithTheirHolders)
{
    QorTubePreamp preamp (44100.0);
    for (int value = 15; value <= 18; ++value)
    {
        auto dsp = QorTubePreamp::makeSchematic (preamp, value);
        ASSERT_NE (dsp, nullptr) << value;
        auto* schematic = dynamic_cast<PushPull*> (dsp.get());
        ASSERT_NE (schematic, nullptr) << value;
        // Values count from 15, and rows is indexed from 0.
        const auto& row = PushPull::rows[(size_t) value - 15];
        EXPECT_EQ (schematic->getRow().vk0, row.vk0) << value;
        EXPECT_EQ (schematic->getRow().offset, row.offset) << value;
        EXPECT_EQ (schematic->getRow().divider, row.divider) << value;
        EXPECT_EQ (schematic->getRow().loopGain, row.loopGain) << value;
        EXPECT_EQ (schematic->gain, 1.0);
        EXPECT_EQ (schematic->owner, &preamp);
        EXPECT_TRUE (schematic->tubesLoaded());
    }
    // The temporary schematic lives until the end of the statement, which is just long enough for
    // the cast and the comparison.
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_pre_12ax7_push_pull_6V6*> (QorTubePreamp::makeSchematic (preamp, 15).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_pre_12AU7_push_pull_6V6*> (QorTubePreamp::makeSchematic (preamp, 16).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_pre_12AT7_push_pull_6V6*> (QorTubePreamp::makeSchematic (preamp, 17).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_pre_6DJ8_push_pull_6V6*> (QorTubePreamp::makeSchematic (preamp, 18).get()), nullptr);
    // The 12AU7 member alone drives its first stage with twice the stage gain. The loops run at
    // 0.6 except where that sings on silence or, driven hard, beside a note: there 90 % of the
    // largest gain that does not.
    const double loopGains[] = { 0.6, 0.18, 0.6, 0.36 };
    for (int value = 15; value <= 18; ++value)
    {
        EXPECT_EQ (PushPull::rows[(size_t) value - 15].inputGain, value == 16 ? 2.0 : 1.0) << value;
        EXPECT_EQ (PushPull::rows[(size_t) value - 15].loopGain, loopGains[value - 15]) << value;
    }
}

TEST (PushPullSchematic, RowOffsetsAreTheSupplyLessTheBiasOverTheRatio)
{
    // Recomputes each offset from the supply, bias and ratio, so editing one of them in the table
    // without the others fails here.
    for (const auto& row : PushPull::rows)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (row.offset[i], row.supply - row.vk0[i] / qor::preamp::triodeRatios[i], 1.0e-9) << row.vk0[0] << " " << i;
}

TEST (PushPullSchematic, MatchesTheFlowWrittenOutFromTheBlocks)
{
    expectMembersMatchTheirReference (15, 7000, [] (QorTubePreamp& owner, int value, double rate, const std::vector<float>& input, int blockSize) {
        // Only out is compared; the inner signals are dropped.
        return runPushPullReference (owner, value, PushPull::rows[(size_t) value - 15], rate, input, blockSize).out;
    });
}

TEST (PushPullSchematic, TwelveAU7DoublesTheStageGainAtTheInput)
{
    // The input filters are linear and doubling is exact, so the 12AU7 member on x is the same
    // flow with a plain stage gain on 2 x, bit for bit.
    auto plain = PushPull::rows[1];
    // A copy of the row is changed, so the shared table stays as it is for the other tests.
    plain.inputGain = 1.0;
    const auto input = noise (5000, 12, 0.4f);
    std::vector<float> doubled (input);
    // Doubling a float only changes its exponent, so no rounding is added. The 1.0e-15 offset
    // comes after the stage gain, so it is the same in both renders.
    for (auto& x : doubled)
        x *= 2.0f;
    // Two owners, because both renders advance the ramps and must start from equal ones.
    QorTubePreamp owner (44100.0), referenceOwner (44100.0);
    readySchematicOwner (owner, {});
    readySchematicOwner (referenceOwner, {});
    auto dsp = QorTubePreamp::makeSchematic (owner, 16);
    dsp->prepare (256, 44100.0);
    EXPECT_EQ (renderSchematic (*dsp, input, 256), runPushPullReference (referenceOwner, 16, plain, 44100.0, doubled, 256).out);
}

TEST (PushPullSchematic, MixSplitsTheClipperPathFromTheCleanPath)
{
    const auto input = noise (6000, 5, 0.6f);
    for (int value = 15; value <= 18; ++value)
    {
        QorTubePreamp dryOwner (44100.0), wetOwner (44100.0);
        // The two settings differ only in the last value, the mix.
        readySchematicOwner (dryOwner, { 30.0f, 80.0f, 20.0f, 0.0f });
        readySchematicOwner (wetOwner, { 30.0f, 80.0f, 20.0f, 100.0f });
        const auto& row = PushPull::rows[(size_t) value - 15];
        const auto dry = runPushPullReference (dryOwner, value, row, 44100.0, input, 128);
        const auto wet = runPushPullReference (wetOwner, value, row, 44100.0, input, 128);
        for (size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_EQ (dry.wet[i], 0.0) << value << " " << i;  // mix 0: v = 0, so Q = 0
            // Exact equality holds because (1 - 0) * x is x without rounding.
            ASSERT_EQ (dry.dry[i], dry.preampSignal[i]) << value << " " << i;
        }
        // At full mix the clipper has changed the signal, so the test asks only that something
        // comes through.
        double wetEnergy = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
            wetEnergy += wet.wet[i] * wet.wet[i];
        EXPECT_GT (wetEnergy, 0.0) << value;
    }
}

TEST (PushPullSchematic, PrepareClampsTheRateAndSizesTheWindow)
{
    struct Case { double rate, expected; int window; };
    // Each window fits the clamped rate divided by 9, rounded down: 48000 / 9 = 5333.3 gives 5333,
    // and a rate of 1 gives 0.
    const Case cases[] = { { 0.0, 1.0, 0 }, { std::numeric_limits<double>::quiet_NaN(), 1.0, 0 }, { 44100.0, 44100.0, 4900 },
                           { 48000.0, 48000.0, 5333 }, { 384000.0, 192000.0, 21333 } };
    QorTubePreamp owner (44100.0);
    auto dsp = QorTubePreamp::makeSchematic (owner, 17);
    auto* schematic = dynamic_cast<PushPull*> (dsp.get());
    ASSERT_NE (schematic, nullptr);
    // One schematic is prepared again for every case, so each prepare must fully replace the rate
    // and window left by the one before.
    for (const auto& c : cases)
    {
        schematic->prepare (512, c.rate);
        EXPECT_EQ (schematic->getSampleRate(), c.expected) << c.rate;
        EXPECT_EQ (schematic->getClipper().getWindowLength(), c.window) << c.rate;
    }
}

TEST (PushPullSchematic, InPlaceAndAfterResetGiveTheSameOutput)
{
    expectInPlaceAndAfterResetGiveTheSameOutput (15, 9000);
}

TEST (PushPullSchematic, SilenceStaysSilentOnceSettled)
{
    expectMembersSettleOnSilence (15);
}

TEST (PushPullSchematic, LoweredLoopGainsKeepATenPercentMargin)
{
    // The members whose loops were lowered still settle with their loop gain raised by a tenth.
    for (int value : { 16, 18 })
        for (double rate : { 44100.0, 48000.0 })
        {
            // The gain is raised in a copy and run through the reference, since a built schematic
            // takes its row from the table. The gains become 0.198 and 0.396. Set at 90 % of the
            // limit and raised by a tenth, they stand at 99 % of it.
            auto raised = PushPull::rows[(size_t) value - 15];
            raised.loopGain *= 1.1;
            QorTubePreamp owner (rate);
            readySchematicOwner (owner, { 40.0f, 100.0f, 40.0f, 100.0f });
            const auto input = burstThenSilence (rate);
            const auto out = runPushPullReference (owner, value, raised, rate, input, 4096).out;
            // Only the last 4096 samples are checked, after the loops have had the silence to
            // settle. The output must be at least that long, or the unsigned subtraction wraps.
            for (size_t i = out.size() - 4096; i < out.size(); ++i)
                ASSERT_LT (std::abs (out[i]), 1.0e-7f) << rate << " " << value << " " << i;
        }
}
} // namespace
