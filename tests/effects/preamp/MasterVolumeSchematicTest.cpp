/*
 * Tests schematics 11 to 14, three triode stages followed by a drive section, a volume control and
 * a pair of power tubes, against the same chain built by hand from its blocks. runMasterReference
 * advances the ramps of the owner it is given, so each run starts from a freshly readied owner. It
 * records the signal on either side of the volume control, which lets a test show that volume
 * changes the power stage's input and nothing ahead of it. The remaining tests go through the
 * built schematics or the whole preamp.
 */
#include "effects/preamp/MasterVolumeSchematic.h"

#include "tests/effects/preamp/SchematicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using qor::QorTubePreamp;
using namespace qor::test;
using MasterSchematic = QorTubePreamp::MasterVolumeSchematic;

/** The master-volume flow written out from the stage blocks, recording the preamp signal X and
    the power stage's input P of every sample: the reference the built schematics must match. */
struct MasterReference
{
    std::vector<float> out;
    std::vector<double> preampSignal, powerInput;
};

// The row must be an element of MasterSchematic::rows itself, not a copy: its address selects the
// tube curve and the schematic number below.
MasterReference runMasterReference (QorTubePreamp& owner, const MasterSchematic::Row& row, double rate,
                                    const std::vector<float>& input, int blockSize)
{
    using namespace qor::preamp;
    const qor::QorTube_12AX7_68k curve68k; // every small-signal holder but the 12AX7 250k loads this curve
    const qor::QorTube_12AX7_250k curve250k;
    // Decided by address and not by content, so only the table's first row, schematic 11, gets the
    // 250k curve.
    const bool twelveAX7 = &row == &MasterSchematic::rows[0];
    const qor::QorVacuumTube& t250 = twelveAX7 ? static_cast<const qor::QorVacuumTube&> (curve250k) : curve68k;
    const qor::QorTube_6V6_68k powerA;
    const qor::QorTube_6V6_250k powerB;

    const double fs = clampSchematicRate (rate);
    ControlSmoother mixS, volS, gainS;
    FixedLowPass3 in3, third3, power3;
    TriodeStage stages[3];
    for (size_t i = 0; i < 3; ++i)
        stages[i].prepare (triodeConstants (row, i), fs);
    InterstageLowPass between;
    between.prepare (fs, 1.0);
    DriveSection drive;
    drive.prepare (fs);
    FirstOrderLowPass master;
    master.prepare (6531.0, fs);
    TriodeStage halfA, halfB;
    // Of these constants the third is the bias and the fourth the offset, which follows from a
    // supply of 250 and the ratio 0.0082: 250 - 1.13074 / 0.0082 = 112.10488. The second half
    // differs only in its slightly lower bias, 1.130462, and the offset 112.13878 that results.
    halfA.prepare ({ 0.0082, 6531.0, 1.13074, 112.10487804878048, 0.025 }, fs);
    halfB.prepare ({ 0.0082, 6531.0, 1.130462, 112.13878048780487, 0.025 }, fs);

    // The output coupling and the builder's level trim end every schematic.
    cmn::DcBlocker coupling;
    coupling.prepare (fs);
    // The row's distance from the start of the table gives back the schematic number: the third
    // row is 11 + 2 = 13.
    const double trim = QorTubePreamp::schematicOutputTrim (11 + (int) (&row - MasterSchematic::rows.data()));

    MasterReference r;
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        // The drive is set once per block from a ramp moved on by n samples, while mix, volume and
        // stage gain advance sample by sample. A comparison therefore has to use the same block
        // size on both sides.
        drive.setDrive (owner.driveRamp.skip (n));
        for (int k = 0; k < n; ++k)
        {
            const double s = input[start + (size_t) k];
            const double m = mixS.process (owner.mixRamp.getNext());
            const double v = volS.process (owner.volumeRamp().getNext());
            const double g = gainS.process (owner.stageGainRamp.getNext());
            // Stage gain acts ahead of the first triode, so it affects the distortion of every
            // later stage. The first stage uses the 68k curve in all four schematics; only the
            // next two follow the row.
            double x = stages[0].process (in3.process (s * g + 1.0e-15), curve68k);
            x = stages[1].process (between.process (x), t250);
            x = stages[2].process (third3.process (x + 1.0e-15), t250);
            // The order matters: drive section, master low pass, volume, and only then the last
            // filter before the power tubes. Volume thus scales what the power stage receives and
            // leaves x untouched. The second small constant is added after the volume, so it is
            // not scaled with it.
            const double p = power3.process (master.process (drive.process (x, m) + 1.0e-15) * v + 1.0e-15);
            r.preampSignal.push_back (x);
            r.powerInput.push_back (p);
            // Both halves receive the same p, with no sign change between them, and their outputs
            // are added before the coupling and the trim.
            r.out.push_back ((float) (coupling.process (halfA.process (p, powerA) + halfB.process (p, powerB)) * trim));
        }
    }
    return r;
}

TEST (MasterVolumeSchematic, BuilderMakesTheFourSchematicsWithTheirHolders)
{
    QorTubePreamp preamp (44100.0);
    for (int value = 11; value <= 14; ++value)
    {
        // Each value is built on the same owner, which is enough here because nothing is rendered
        // and its ramps are not used.
        auto dsp = QorTubePreamp::makeSchematic (preamp, value);
        ASSERT_NE (dsp, nullptr) << value;
        auto* schematic = dynamic_cast<MasterSchematic*> (dsp.get());
        ASSERT_NE (schematic, nullptr) << value;
        EXPECT_EQ (schematic->getRow().vk0, MasterSchematic::rows[(size_t) value - 11].vk0);
        EXPECT_EQ (schematic->getRow().offset, MasterSchematic::rows[(size_t) value - 11].offset);
        EXPECT_EQ (schematic->gain, 1.0);
        EXPECT_EQ (schematic->owner, &preamp);
        EXPECT_TRUE (schematic->tubesLoaded());
    }
    // The loop above would pass for any member with the right row, so the concrete type is checked
    // for each value too.
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_pre_12ax7_master_6V6*> (QorTubePreamp::makeSchematic (preamp, 11).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_pre_12AU7_master_6V6*> (QorTubePreamp::makeSchematic (preamp, 12).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_pre_12AT7_master_6V6*> (QorTubePreamp::makeSchematic (preamp, 13).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_pre_6DJ8_master_6V6*> (QorTubePreamp::makeSchematic (preamp, 14).get()), nullptr);
}

TEST (MasterVolumeSchematic, RowOffsetsAreTheSupplyLessTheBiasOverTheRatio)
{
    for (const auto& row : MasterSchematic::rows)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (row.offset[i], row.supply - row.vk0[i] / qor::preamp::triodeRatios[i], 1.0e-9) << row.vk0[0] << " " << i;
    // The power pair's constants follow the 6V6's supply of 250 in the same way.
    using Power = qor::preamp::ParallelPowerStage;
    // Ties the constants of the built power stage to the same formula. They are given as rounded
    // decimals, hence a tolerance and not equality.
    for (const auto& half : { Power::halfA, Power::halfB })
        EXPECT_NEAR (half.offset, 250.0 - half.vk0 / half.ratio, 1.0e-9);
}

TEST (MasterVolumeSchematic, MatchesTheFlowWrittenOutFromTheStageBlocks)
{
    // The row is passed on by reference straight from the table, as runMasterReference needs;
    // value 11 maps to row 0.
    expectMembersMatchTheirReference (11, 6000, [] (QorTubePreamp& owner, int value, double rate, const std::vector<float>& input, int blockSize) {
        return runMasterReference (owner, MasterSchematic::rows[(size_t) value - 11], rate, input, blockSize).out;
    });
}

TEST (MasterVolumeSchematic, VolumeScalesOnlyThePowerStageInput)
{
    // -12 dB (volume 0) against 0 dB (volume 20): the preamp signal is the same sample for sample,
    // the power stage's input is 10^(-12/20) = 0.2512 times as large.
    const auto input = noise (8000, 9, 0.5f);
    for (double rate : { 44100.0, 48000.0 })
        for (int value = 11; value <= 14; ++value)
        {
            MasterReference runs[2];
            int k = 0;
            // The order fixes the meaning of the results: runs[0] is the loud one at volume 20,
            // runs[1] the quiet one at volume 0.
            for (float volume : { 20.0f, 0.0f })
            {
                // A new owner for each volume starts the ramps from the same point. Reusing one
                // would let the first run's ramp positions leak into the second.
                QorTubePreamp owner (rate);
                readySchematicOwner (owner, { 20.0f, 50.0f, volume, 50.0f });
                runs[k++] = runMasterReference (owner, MasterSchematic::rows[(size_t) value - 11], rate, input, 256);
            }
            // Equality is exact because volume takes no part in computing x, so not even rounding
            // may differ.
            EXPECT_EQ (runs[0].preampSignal, runs[1].preampSignal) << value;
            double loud = 0.0, quiet = 0.0;
            // The first 2000 samples, about 45 ms at 44100 Hz, are left out so that the volume's
            // smoothing does not blur the ratio.
            for (size_t i = 2000; i < input.size(); ++i)
            {
                loud += runs[0].powerInput[i] * runs[0].powerInput[i];
                quiet += runs[1].powerInput[i] * runs[1].powerInput[i];
            }
            // The sums are of squares, so the root turns their ratio back into one of amplitudes:
            // an energy ratio of 0.0631 gives 0.2512.
            EXPECT_NEAR (std::sqrt (quiet / loud), 0.2512, 1.0e-4) << rate << " " << value;
            // The outputs must differ as well, which shows that the change at the power stage's
            // input carries through to the end.
            EXPECT_NE (runs[0].out, runs[1].out) << value;
        }
}

TEST (MasterVolumeSchematic, EveryMemberSoundsItsOwn)
{
    const auto input = noise (4000, 5, 0.5f);
    std::vector<std::vector<float>> outs;
    for (int value = 11; value <= 14; ++value)
    {
        QorTubePreamp owner (44100.0);
        readySchematicOwner (owner, {});
        auto dsp = QorTubePreamp::makeSchematic (owner, value);
        dsp->prepare (512, 44100.0);
        outs.push_back (renderSchematic (*dsp, input, 512));
    }
    // Compares each pair once, six for the four members, so two schematics sharing a row and
    // curves by mistake would be caught.
    for (size_t a = 0; a < outs.size(); ++a)
        for (size_t b = a + 1; b < outs.size(); ++b)
            EXPECT_NE (outs[a], outs[b]) << a + 11 << " " << b + 11;
}

TEST (MasterVolumeSchematic, PrepareClampsTheRate)
{
    struct Case { double rate, expected; };
    // Zero, negative and NaN rates all have to end at the floor of 1, and anything above 192000 at
    // that ceiling. Ordinary rates pass unchanged.
    const Case cases[] = { { 0.0, 1.0 }, { -5.0, 1.0 }, { std::numeric_limits<double>::quiet_NaN(), 1.0 },
                           { 44100.0, 44100.0 }, { 48000.0, 48000.0 }, { 384000.0, 192000.0 } };
    QorTubePreamp owner (44100.0);
    auto dsp = QorTubePreamp::makeSchematic (owner, 12);
    auto* schematic = dynamic_cast<MasterSchematic*> (dsp.get());
    ASSERT_NE (schematic, nullptr);
    for (const auto& c : cases)
    {
        // The same schematic is prepared again for each case, so a good rate following NaN must
        // take full effect.
        schematic->prepare (512, c.rate);
        EXPECT_EQ (schematic->getSampleRate(), c.expected) << c.rate;
    }
}

TEST (MasterVolumeSchematic, InPlaceAndAfterResetGiveTheSameOutput)
{
    expectInPlaceAndAfterResetGiveTheSameOutput (11, 5000);
}

TEST (MasterVolumeSchematic, SilenceStaysSilentOnceSettled)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int value = 11; value <= 14; ++value)
            for (float stageGain : { 0.0f, 40.0f })
            {
                // This one runs the whole preamp, with the schematic chosen as a parameter before
                // prepare, and not a schematic on its own.
                QorTubePreamp preamp (rate);
                preamp.setParameter (QorTubePreamp::Schematic, (float) value);
                preamp.setParameter (QorTubePreamp::StageGain, stageGain);
                preamp.setParameter (QorTubePreamp::Volume, 40.0f);
                preamp.prepare (4096, rate);
                // Two seconds of zeros, 88200 samples at 44100 Hz, leave about 1.9 seconds for the
                // start-up transient to die away before the last 4096 samples are checked.
                const auto out = renderPreamp (preamp, std::vector<float> ((size_t) rate * 2, 0.0f), 4096);
                for (size_t i = out.size() - 4096; i < out.size(); ++i)
                    ASSERT_LT (std::abs (out[i]), 1.0e-9f) << rate << " " << value << " " << stageGain << " " << i;
            }
}
} // namespace
