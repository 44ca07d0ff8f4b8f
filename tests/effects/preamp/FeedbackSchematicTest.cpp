/*
 * Tests schematics 7 to 10 by comparing them with a second rendering that wires the same
 * processing blocks together by hand. runFeedbackReference draws its control values from the
 * owner's ramps and advances them, so a rendering that is to be compared needs an owner of its
 * own, readied with the same settings. The reference also keeps the signals between the blocks,
 * which lets tests look at the wet and dry split, and it takes the row as an argument, so loop
 * gains can be varied without touching the shared table.
 */
#include "effects/preamp/FeedbackSchematic.h"

#include "tests/effects/preamp/SchematicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using qor::QorTubePreamp;
using namespace qor::test;
using Feedback = QorTubePreamp::FeedbackSchematic;

/** The feedback flow written out from the blocks, recording the inner signals of every sample. */
struct FeedbackTrace
{
    std::vector<float> out;
    std::vector<double> clipped, wet, dry, band;
};

// The value picks the tube holders and the output trim, while the constants come from the row, so
// a caller can pass an altered copy of a row. Block size affects the result, because the drive is
// read once per block and the other controls once per sample.
FeedbackTrace runFeedbackReference (QorTubePreamp& owner, int value, const Feedback::Row& row, double rate,
                                    const std::vector<float>& input, int blockSize)
{
    using namespace qor::preamp;
    // Holders are indexed from 0, so value 7 takes set 0 and value 10 takes set 3.
    const SmallSignalHolders holders (value - 7);
    const double fs = clampSchematicRate (rate);

    ControlSmoother mixS, volS, gainS;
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
    FixedLowPass3 firstLp;
    TriodeStage s1, s3, s5;
    s1.prepare (triodeConstants (row, 0), fs);
    s3.prepare (triodeConstants (row, 1), fs);
    s5.prepare (triodeConstants (row, 2), fs);
    RegenerativeLoop loop1, loop2;
    // Each loop shares its triode constants with the stage that follows it: row entry 1 serves
    // loop1 and s3, entry 2 serves loop2 and s5.
    loop1.prepare (triodeConstants (row, 1), row.loopGain, fs);
    loop2.prepare (triodeConstants (row, 2), row.loopGain, fs);
    InterstageLowPass into3, into5;
    into3.prepare (fs, 1.0);
    into5.prepare (fs, 1.0);

    // The output coupling and the builder's level trim end every schematic.
    cmn::DcBlocker coupling;
    coupling.prepare (fs);
    const double trim = QorTubePreamp::schematicOutputTrim (value);

    FeedbackTrace r;
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        // The last block may be short: 24000 samples in blocks of 128 make 187 full blocks and one
        // of 64.
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        // The drive ramp moves on by the whole block and yields one value, which then holds for
        // all n samples. Reading it per sample would give a different sound.
        const double d = owner.driveRamp.skip (n);
        bands.setDrive (d);
        blend.setDrive (d);
        // Grows from 1 at drive 0 through 10 at 0.5 to 100 at 1.
        const double lowMid = std::pow (10.0, 2.0 * d);
        for (int k = 0; k < n; ++k)
        {
            const double x = input[start + (size_t) k];
            const double m = mixS.process (owner.mixRamp.getNext());
            const double v = volS.process (owner.volumeRamp().getNext());
            const double g = gainS.process (owner.stageGainRamp.getNext());
            const double s = clipper.process (x);
            // Wet and dry are shares of the same clipped sample: a mix of 0.25 sends a quarter to
            // w and three quarters to c.
            const double w = m * s;
            const double c = (1.0 - m) * s;
            const double kBand = bands.process (splitter.process (hp31.process (lp15k.process (w))));
            // The last term bends the dry share by the drive and is gone at drive 0. With d = 1
            // and c = 0.5 it adds 1.25 * (2 * 0.5 - 0.5) = 0.625; it reaches zero at |c| = 0.75
            // and changes sign beyond that.
            const double b = WetClipper::process (w, lowMid) + kBand * blend.clipWeight + w * blend.wetWeight + c
                           + 1.25 * d * ((4.0 - 4.0 * std::abs (c)) * c - c);
            // The tiny constant keeps the filter's input from being exactly zero on silence.
            const double p1 = s1.process (firstLp.process (b + 1.0e-15), *holders.t68);
            // Only the first loop gets an inverted input; the second takes p3 as it is.
            const double n1 = loop1.process (-p1, *holders.t250);
            // Stage gain acts here, behind the first triode and loop, so it sets how hard the
            // later stages are driven and leaves n1 alone.
            const double p3 = s3.process (into3.process (g * n1), *holders.t250);
            const double n2 = loop2.process (p3, *holders.t250);
            const double p5 = s5.process (into5.process (n2), *holders.t250);
            r.clipped.push_back (s);
            r.wet.push_back (w);
            r.dry.push_back (c);
            r.band.push_back (kBand);
            // Volume is applied behind the last triode, so it does not change how the tubes
            // distort. The trim comes after the coupling.
            r.out.push_back ((float) (coupling.process (v * (1.0 * p5)) * trim));
        }
    }
    return r;
}

TEST (FeedbackSchematic, BuilderMakesTheFourSchematicsWithTheirHolders)
{
    QorTubePreamp preamp (44100.0);
    for (int value = 7; value <= 10; ++value)
    {
        auto dsp = QorTubePreamp::makeSchematic (preamp, value);
        ASSERT_NE (dsp, nullptr) << value;
        // The cast reaches the row and the holders, which the type returned by the builder does
        // not offer here.
        auto* schematic = dynamic_cast<Feedback*> (dsp.get());
        ASSERT_NE (schematic, nullptr) << value;
        const auto& row = Feedback::rows[(size_t) value - 7];
        EXPECT_EQ (schematic->getRow().vk0, row.vk0) << value;
        EXPECT_EQ (schematic->getRow().offset, row.offset) << value;
        EXPECT_EQ (schematic->getRow().divider, row.divider) << value;
        EXPECT_EQ (schematic->getRow().loopGain, row.loopGain) << value;
        EXPECT_EQ (schematic->gain, 1.0);
        EXPECT_EQ (schematic->owner, &preamp);
        EXPECT_TRUE (schematic->tubesLoaded());
    }
    // Sharing a base class would let a swapped pair of members go unnoticed, so each value is also
    // checked for its own derived type.
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_12ax7_feedback*> (QorTubePreamp::makeSchematic (preamp, 7).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_12AU7_feedback*> (QorTubePreamp::makeSchematic (preamp, 8).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_12AT7_feedback*> (QorTubePreamp::makeSchematic (preamp, 9).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_6DJ8_feedback*> (QorTubePreamp::makeSchematic (preamp, 10).get()), nullptr);
}

TEST (FeedbackSchematic, RowOffsetsAreTheSupplyLessTheBiasOverTheRatio)
{
    for (const auto& row : Feedback::rows)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (row.offset[i], row.supply - row.vk0[i] / qor::preamp::triodeRatios[i], 1.0e-9) << row.vk0[0] << " " << i;
}

TEST (FeedbackSchematic, MatchesTheFlowWrittenOutFromTheBlocks)
{
    // The lambda hands back only the output, since a built schematic has no inner trace to
    // compare. Value 7 maps to row 0.
    expectMembersMatchTheirReference (7, 7000, [] (QorTubePreamp& owner, int value, double rate, const std::vector<float>& input, int blockSize) {
        return runFeedbackReference (owner, value, Feedback::rows[(size_t) value - 7], rate, input, blockSize).out;
    });
}

TEST (FeedbackSchematic, MixSplitsTheClippedInputBetweenWetAndDry)
{
    const auto input = noise (24000, 5, 0.6f);
    for (int value = 7; value <= 10; ++value)
    {
        // The two owners differ only in the last setting, the mix, and both runs get the same
        // noise.
        QorTubePreamp dryOwner (44100.0), wetOwner (44100.0);
        readySchematicOwner (dryOwner, { 30.0f, 80.0f, 20.0f, 0.0f });
        readySchematicOwner (wetOwner, { 30.0f, 80.0f, 20.0f, 100.0f });
        const auto& row = Feedback::rows[(size_t) value - 7];
        const auto dry = runFeedbackReference (dryOwner, value, row, 44100.0, input, 128);
        const auto wet = runFeedbackReference (wetOwner, value, row, 44100.0, input, 128);
        double bandEnergy = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
        {
            // Exact comparison is right here: with m = 0 the products are 0 * s and 1 * s, neither
            // of which rounds.
            ASSERT_EQ (dry.wet[i], 0.0) << value << " " << i;  // mix 0: nothing reaches the drive section
            ASSERT_EQ (dry.dry[i], dry.clipped[i]) << value << " " << i;
            // At 44100 Hz this allows about 0.41 seconds for the mix to settle and leaves the last
            // 5999 samples to check.
            if (i > 18000)
            {
                // mix 1, once its smoother has settled: C = 0 to the control's float precision.
                ASSERT_LE (std::abs (wet.dry[i]), 1.0e-6 * std::abs (wet.clipped[i])) << value << " " << i;
                ASSERT_NEAR (wet.wet[i], wet.clipped[i], 1.0e-6 * std::abs (wet.clipped[i])) << value << " " << i;
            }
            bandEnergy += dry.band[i] * dry.band[i];
        }
        // The sum covers the whole run, so the filters and the band clipper must add next to
        // nothing of their own when fed zeros.
        EXPECT_LT (bandEnergy, 1.0e-20) << value;
    }
}

TEST (FeedbackSchematic, LoopGainsPerMember)
{
    // 0.6, except where a loop at the voiced gain sings on silence or, driven hard, beside a note
    // (the 12AU7 was voiced at 1, the 6DJ8 at 0.6): there 90 % of the largest gain that does not.
    const double expected[] = { 0.6, 0.18, 0.6, 0.31 };
    for (int value = 7; value <= 10; ++value)
        EXPECT_EQ (Feedback::rows[(size_t) value - 7].loopGain, expected[value - 7]) << value;
    // The loop gain reaches the sound.
    auto reduced = Feedback::rows[1];
    // Row 1 belongs to value 8, the schematic built below. Its gain goes from 0.18 to 0.2 in a
    // copy, so the shared table stays intact and the loop gain is the one thing that differs
    // between the two renderings.
    reduced.loopGain = 0.2;
    const auto input = noise (4000, 8, 0.5f);
    QorTubePreamp owner (44100.0), referenceOwner (44100.0);
    readySchematicOwner (owner, {});
    readySchematicOwner (referenceOwner, {});
    auto dsp = QorTubePreamp::makeSchematic (owner, 8);
    dsp->prepare (256, 44100.0);
    EXPECT_NE (renderSchematic (*dsp, input, 256), runFeedbackReference (referenceOwner, 8, reduced, 44100.0, input, 256).out);
}

TEST (FeedbackSchematic, PrepareClampsTheRateAndSizesTheWindow)
{
    // The expected window is a ninth of the clamped rate, cut to a whole number: 96000 / 9 =
    // 10666.67 gives 10666, and a rate of 1 gives 0.
    struct Case { double rate, expected; int window; };
    const Case cases[] = { { -3.0, 1.0, 0 }, { 44100.0, 44100.0, 4900 }, { 96000.0, 96000.0, 10666 },
                           { 1.0e9, 192000.0, 21333 } };
    QorTubePreamp owner (44100.0);
    auto dsp = QorTubePreamp::makeSchematic (owner, 9);
    auto* schematic = dynamic_cast<Feedback*> (dsp.get());
    ASSERT_NE (schematic, nullptr);
    for (const auto& c : cases)
    {
        // One schematic goes through all the rates in turn, so prepare has to replace what the
        // previous rate left behind.
        schematic->prepare (512, c.rate);
        EXPECT_EQ (schematic->getSampleRate(), c.expected) << c.rate;
        EXPECT_EQ (schematic->getClipper().getWindowLength(), c.window) << c.rate;
    }
}

TEST (FeedbackSchematic, InPlaceAndAfterResetGiveTheSameOutput)
{
    expectInPlaceAndAfterResetGiveTheSameOutput (7, 9000);
}

TEST (FeedbackSchematic, SilenceStaysSilentOnceSettled)
{
    expectMembersSettleOnSilence (7);
}

TEST (FeedbackSchematic, LoweredLoopGainsKeepATenPercentMargin)
{
    // The members whose loops were lowered still settle with their loop gain raised by a tenth.
    for (int value : { 8, 10 })
        for (double rate : { 44100.0, 48000.0 })
        {
            auto raised = Feedback::rows[(size_t) value - 7];
            // The lowered gains are nine tenths of the largest that stays quiet, so a tenth more
            // comes to 0.99 of that limit: 0.18 becomes 0.198 and 0.31 becomes 0.341.
            raised.loopGain *= 1.1;
            QorTubePreamp owner (rate);
            readySchematicOwner (owner, { 40.0f, 100.0f, 40.0f, 100.0f });
            const auto input = burstThenSilence (rate);
            // The written-out flow is used because it accepts the altered row; makeSchematic takes
            // only a value.
            const auto out = runFeedbackReference (owner, value, raised, rate, input, 4096).out;
            // Only the final 4096 samples are judged, which requires an input at least that long.
            for (size_t i = out.size() - 4096; i < out.size(); ++i)
                ASSERT_LT (std::abs (out[i]), 1.0e-7f) << rate << " " << value << " " << i;
        }
}
} // namespace
