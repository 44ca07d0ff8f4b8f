/*
 * Checks the six single-tube schematics, selector values 1 to 6, against probes built from altered
 * rows, against one another and inside the whole effect. The row-level tests ready an owner, let
 * the builder make a schematic for it, prepare that at the rate under test and render noise or a
 * sine through it. A probe given a changed row and the built schematic's trim then shows what a
 * row constant does to the flow. The effect-level tests set parameters on a QorTubePreamp and run
 * its process instead. A schematic keeps a pointer to its owner, so the owner is declared first
 * and each schematic that plays has one to itself.
 */
#include "effects/preamp/SingleTubeSchematic.h"

#include "tests/effects/preamp/SchematicTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iostream>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace
{
using qor::QorTubePreamp;
using namespace qor::test;
using Schematic = QorTubePreamp::SingleTubeSchematic;

// The phase is worked out afresh from the sample index in double precision, so rounding does not
// build up over a long run; only the finished sample is rounded to float. At 440 Hz and 44100 Hz
// one period is about 100.2 samples.
std::vector<float> schematicSine (size_t n, double frequencyHz, double rate, double amplitude)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (float) (amplitude * std::sin (2.0 * std::numbers::pi * frequencyHz * (double) i / rate));
    return v;
}

/** A single-tube schematic with any row, on tables loaded by resource number: the reference
    against which the six built schematics are checked. */
class RowProbeSchematic final : public Schematic
{
public:
    // The two table numbers may be equal: a flow that reads the 68k curve in both holders is
    // probed by passing tubeTable68k twice. The base is constructed before the two tubes, so
    // nothing may ask for the holders until this constructor has finished.
    RowProbeSchematic (QorTubePreamp& p, const Row& r, int table68k, int table250k)
        : Schematic (p, r), tube68k (table68k), tube250k (table250k)
    {
    }
    bool tubesLoaded() const noexcept override { return tube68k.isValid() && tube250k.isValid(); }

protected:
    // The flow gets its tubes through these two overrides, so a probe can change the tables while
    // running the same flow code as the built schematics.
    const qor::QorVacuumTube& holder68k() const noexcept override { return tube68k; }
    const qor::QorVacuumTube& holder250k() const noexcept override { return tube250k; }

private:
    qor::QorVacuumTube tube68k, tube250k;
};

/** Prepares an owner (no schematic selected) so that its ramps sit at their default targets. */
void readyOwner (QorTubePreamp& preamp)
{
    // The rate stays at 44100 even when the schematic itself is prepared at 48000. The ramps rest
    // at their targets, so their length in samples plays no part in a render.
    preamp.prepare (512, 44100.0);
}

/** A schematic of the builder, prepared at rate, on a prepared owner. */
/** The level trim the builder gave a schematic: probes built from rows take it over, so that they
    compare the flow alone. */
double builtTrim (const std::shared_ptr<QorTubePreamp::Dsp>& built)
{
    // The cast is unchecked: built must be non-null and must really point to a PreampSchematic.
    // Without the same trim a probe would differ from the built schematic in level, and the
    // bit-for-bit comparisons would fail.
    return static_cast<const QorTubePreamp::PreampSchematic&> (*built).getOutputTrim();
}

// Readies the owner before the schematic is made and prepared, and returns null when the builder
// makes nothing for value. The result points back to preamp, which must therefore outlive it.
std::shared_ptr<QorTubePreamp::Dsp> builtSchematic (QorTubePreamp& preamp, int value, double rate)
{
    readyOwner (preamp);
    auto dsp = QorTubePreamp::makeSchematic (preamp, value);
    if (dsp != nullptr)
        dsp->prepare (512, rate);
    return dsp;
}

// Nothing is played here, so one unprepared owner can serve every schematic in turn.
TEST (SingleTubeSchematic, BuilderMakesTheSixSchematicsWithTheirHolders)
{
    QorTubePreamp preamp (44100.0);
    for (int value = 1; value <= 6; ++value)
    {
        auto dsp = QorTubePreamp::makeSchematic (preamp, value);
        ASSERT_NE (dsp, nullptr) << value;
        // The builder returns the general Dsp type. The cast has to succeed before the row, gain
        // and owner can be read, hence an ASSERT that ends the test rather than an EXPECT that
        // would go on to use a null pointer.
        auto* schematic = dynamic_cast<Schematic*> (dsp.get());
        ASSERT_NE (schematic, nullptr) << value;
        // Selector values count from 1 and rows from 0, so value 4 is checked against rows[3].
        EXPECT_EQ (schematic->getRow().vk0, Schematic::rows[(size_t) value - 1].vk0);
        EXPECT_EQ (schematic->getRow().offset, Schematic::rows[(size_t) value - 1].offset);
        EXPECT_EQ (schematic->gain, 1.0);
        EXPECT_EQ (schematic->owner, &preamp);
        EXPECT_TRUE (schematic->tubesLoaded());
    }
    // The shared pointer is a temporary that dies at the end of the statement, so the cast result
    // is compared at once and not kept.
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_12ax7*> (QorTubePreamp::makeSchematic (preamp, 1).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_12AU7*> (QorTubePreamp::makeSchematic (preamp, 2).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_12AT7*> (QorTubePreamp::makeSchematic (preamp, 3).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_6DJ8*> (QorTubePreamp::makeSchematic (preamp, 4).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_6C16*> (QorTubePreamp::makeSchematic (preamp, 5).get()), nullptr);
    EXPECT_NE (dynamic_cast<QorTubePreamp::Pre_6V6*> (QorTubePreamp::makeSchematic (preamp, 6).get()), nullptr);
}

// Two kinds of check work together: the formula, to within 1e-9, catches a bias edited without its
// offset, and the exact literals below catch a change that keeps the formula true but alters the
// tuning.
TEST (SingleTubeSchematic, RowOffsetsAreTheSupplyLessTheBiasOverTheRatio)
{
    for (size_t r = 0; r < Schematic::rows.size(); ++r)
    {
        const auto& row = Schematic::rows[r];
        for (size_t s = 0; s < 3; ++s)
            EXPECT_NEAR (row.offset[s], row.supply - row.vk0[s] / qor::preamp::triodeRatios[s], 1.0e-9) << r << " " << s;
        // Only a row with the parallel pair has a fourth triode to check, and that one shares the
        // third stage's ratio. For rows[3], a supply of 130 and an offset of about 32.557 mean
        // that the bias over the ratio is about 97.443.
        if (row.flow == Schematic::Flow::ParallelPair)
        {
            EXPECT_NEAR (row.parallelOffset, row.supply - row.parallelVk0 / qor::preamp::triodeRatios[2], 1.0e-9);
        }
    }
    // Spot literals: kept as tuned, not recomputed.
    EXPECT_EQ (Schematic::rows[0].offset[0], 191.42014814814814);
    EXPECT_EQ (Schematic::rows[1].offset[2], 84.565);
    EXPECT_EQ (Schematic::rows[3].parallelOffset, 32.55719512195121);
    EXPECT_EQ (Schematic::rows[5].offset[1], 138.2942);
    EXPECT_EQ (Schematic::rows[3].divider, 0.05);
    EXPECT_EQ (Schematic::rows[3].supply, 130.0);
    EXPECT_EQ (Schematic::rows[1].interstageGain, 2.0);
    EXPECT_EQ (Schematic::rows[1].outputFactor, 2.0);
    EXPECT_EQ (Schematic::rows[5].interstageGain, 0.77);
}

// Compares bit for bit, so any further difference between these tubes, in a row constant or in the
// flow, makes it fail.
TEST (SingleTubeSchematic, ReferenceFlowTubesDifferOnlyByTheirConstantsAndTables)
{
    // 12AT7 and 6C16 are the 12AX7 flow with their own bias and offset literals, on the 68k curve
    // in both holders; the 12AX7 reads the 250k curve in stages 2 and 3.
    const auto input = noise (6000, 3, 0.8f);
    struct Case { int value; int table250k; };
    const Case cases[] = { { 1, QorTubePreamp::tubeTable250k }, { 3, QorTubePreamp::tubeTable68k }, { 5, QorTubePreamp::tubeTable68k } };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
        {
            QorTubePreamp builtOwner (rate), probeOwner (rate);
            auto built = builtSchematic (builtOwner, c.value, rate);
            // Starts from the 12AX7 row and takes over only the bias and offset of the tube under
            // test. Were the whole row copied instead, a stray difference in another field would
            // pass unseen. For value 1 the copy changes nothing and only the tables are tested.
            auto row = Schematic::rows[0];
            row.vk0 = Schematic::rows[(size_t) c.value - 1].vk0;
            row.offset = Schematic::rows[(size_t) c.value - 1].offset;
            readyOwner (probeOwner);
            RowProbeSchematic probe (probeOwner, row, QorTubePreamp::tubeTable68k, c.table250k);
            probe.setOutputTrim (builtTrim (built));
            probe.prepare (512, rate);
            // Both sides are cut into the same blocks of 97 samples, the last one shorter: 6000 is
            // 61 blocks of 97 and one of 83.
            const auto expected = renderSchematic (probe, input, 97);
            EXPECT_TRUE (sameBits (renderSchematic (*built, input, 97), expected)) << rate << " " << c.value;
        }
}

// Guards against two selector values ending up with the same row or tables. The quiet run matters
// as much as the loud one, since tubes could differ only when driven hard.
TEST (SingleTubeSchematic, EverySchematicSoundsItsOwn)
{
    // Quiet and loud noise: no two of the six give the same output.
    for (float peak : { 0.02f, 0.8f })
    {
        const auto input = noise (8000, 21, peak);
        std::vector<std::vector<float>> outs;
        for (int value = 1; value <= 6; ++value)
        {
            QorTubePreamp owner (44100.0);
            auto dsp = builtSchematic (owner, value, 44100.0);
            outs.push_back (renderSchematic (*dsp, input, 512));
        }
        // Starting b at a + 1 visits each pair once, 15 pairs for six outputs. One sample that
        // differs by more than 1e-4 is enough to tell two schematics apart.
        for (size_t a = 0; a < outs.size(); ++a)
            for (size_t b = a + 1; b < outs.size(); ++b)
            {
                double maxDiff = 0.0;
                for (size_t i = 0; i < input.size(); ++i)
                    maxDiff = std::max (maxDiff, (double) std::abs (outs[a][i] - outs[b][i]));
                EXPECT_GT (maxDiff, 1.0e-4) << peak << " " << a + 1 << " " << b + 1;
            }
    }
}

TEST (SingleTubeSchematic, TwelveAU7DoublesInItsInterstagesAndAtItsOutput)
{
    const auto input = noise (6000, 4, 0.8f);
    QorTubePreamp builtOwner (48000.0), probeOwner (48000.0), plainOwner (48000.0);
    auto built = builtSchematic (builtOwner, 2, 48000.0);
    built->gain = 0.5;  // cancels the output factor 2

    readyOwner (probeOwner);
    readyOwner (plainOwner);
    auto row = Schematic::rows[1];
    // Only the output factor is taken out of the row; the interstage gain of 2 stays, so the probe
    // and the built schematic run the same signal through their tubes.
    row.outputFactor = 1.0;
    RowProbeSchematic probe (probeOwner, row, QorTubePreamp::tubeTable68k, QorTubePreamp::tubeTable68k);
    probe.setOutputTrim (builtTrim (built));
    probe.prepare (512, 48000.0);
    // An exact match is possible because scaling by 2 and by 0.5 changes only the exponent of a
    // floating-point number and rounds nothing. A factor that is not a power of two would need a
    // tolerance here.
    EXPECT_TRUE (sameBits (renderSchematic (*built, input, 256), renderSchematic (probe, input, 256)));

    // With interstage gain 1 the sound changes: the gain acts inside the flow, not as a level.
    row.interstageGain = 1.0;
    RowProbeSchematic plain (plainOwner, row, QorTubePreamp::tubeTable68k, QorTubePreamp::tubeTable68k);
    plain.setOutputTrim (builtTrim (built));
    plain.prepare (512, 48000.0);
    const auto doubled = renderSchematic (probe, input, 256);
    const auto single = renderSchematic (plain, input, 256);
    double maxDiff = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
        maxDiff = std::max (maxDiff, (double) std::abs (doubled[i] - single[i]));
    EXPECT_GT (maxDiff, 1.0e-3);
}

TEST (SingleTubeSchematic, SixDJ8OutputsTheSumOfItsParallelPair)
{
    // Each half of the pair alone, as a reference-flow last stage with that half's constants.
    const auto input = noise (8000, 6, 0.8f);
    for (double rate : { 44100.0, 48000.0 })
    {
        QorTubePreamp builtOwner (rate), aOwner (rate), bOwner (rate);
        auto built = builtSchematic (builtOwner, 4, rate);
        readyOwner (aOwner);
        readyOwner (bOwner);
        // With the flow set to Reference the row's own third stage plays alone, which is the first
        // half of the pair. Its parallel constants stay in the row, ready to be copied into rowB.
        auto rowA = Schematic::rows[3];
        rowA.flow = Schematic::Flow::Reference;
        auto rowB = rowA;
        // The second half becomes an ordinary third stage by moving the parallel bias and offset
        // into slot 2. They must move together, since the offset is derived from the bias.
        rowB.vk0[2] = rowA.parallelVk0;
        rowB.offset[2] = rowA.parallelOffset;
        RowProbeSchematic a (aOwner, rowA, QorTubePreamp::tubeTable68k, QorTubePreamp::tubeTable68k);
        RowProbeSchematic b (bOwner, rowB, QorTubePreamp::tubeTable68k, QorTubePreamp::tubeTable68k);
        a.setOutputTrim (builtTrim (built));
        b.setOutputTrim (builtTrim (built));
        a.prepare (64, rate);
        b.prepare (64, rate);
        const auto pair = renderSchematic (*built, input, 64);
        const auto halfA = renderSchematic (a, input, 64);
        const auto halfB = renderSchematic (b, input, 64);
        double maxDiffHalves = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
        {
            // A tolerance replaces the bit comparison because each half has already been rounded
            // to float before the two are added. It is about 1e-6 for small samples and grows with
            // the level.
            ASSERT_NEAR (pair[i], halfA[i] + halfB[i], 1.0e-6f * (1.0f + std::abs (pair[i]))) << rate << " " << i;
            maxDiffHalves = std::max (maxDiffHalves, (double) std::abs (halfA[i] - halfB[i]));
        }
        // If both halves were equal, a pair that merely doubled one of them would pass the sum
        // check above.
        EXPECT_GT (maxDiffHalves, 0.0);  // the halves really differ
    }
}

// Shows the limits of the accepted rate by comparing sounds: 0, negative and NaN rates all play as
// 1 Hz, and 250000 plays as 192000. NaN needs its own case because every ordered comparison with
// it is false, so a clamp can let it through.
TEST (SingleTubeSchematic, PrepareClampsTheRate)
{
    const auto input = noise (3000, 8, 0.5f);
    // The owner keeps one fixed rate, so only the rate handed to the schematic's prepare can
    // change the output.
    auto renderAt = [&] (int value, double rate) {
        QorTubePreamp owner (44100.0);
        auto dsp = builtSchematic (owner, value, rate);
        return renderSchematic (*dsp, input, 128);
    };
    for (int value = 1; value <= 6; ++value)
    {
        const auto one = renderAt (value, 1.0);
        EXPECT_TRUE (sameBits (renderAt (value, 0.0), one)) << value;
        EXPECT_TRUE (sameBits (renderAt (value, -48000.0), one)) << value;
        EXPECT_TRUE (sameBits (renderAt (value, std::numeric_limits<double>::quiet_NaN()), one)) << value;
        EXPECT_TRUE (sameBits (renderAt (value, 250000.0), renderAt (value, 192000.0))) << value;
        // Without this check a prepare that ignored its rate altogether would pass the equalities
        // above.
        EXPECT_FALSE (sameBits (renderAt (value, 44100.0), renderAt (value, 48000.0))) << value;
    }
}

// The owner is not readied again between the renders. That works because its ramps already rest at
// their targets, so playing leaves nothing in them to undo.
TEST (SingleTubeSchematic, RepeatedPrepareAndInPlaceBuffersChangeNothing)
{
    const auto input = noise (5000, 9, 0.9f);
    for (double rate : { 44100.0, 48000.0 })
        for (int value = 1; value <= 6; ++value)
        {
            QorTubePreamp ownerA (rate), ownerB (rate), ownerC (rate);
            auto once = builtSchematic (ownerA, value, rate);
            const auto expected = renderSchematic (*once, input, 300);

            // Played, then prepared twice: the state is cleared and the coefficients the same.
            auto twice = builtSchematic (ownerB, value, rate);
            renderSchematic (*twice, noise (1000, 1), 300);
            // The second call shows that prepare does not build on its own earlier result. The
            // block size also changes from 512 to 300, which must not affect the sound.
            twice->prepare (300, rate);
            twice->prepare (300, rate);
            EXPECT_TRUE (sameBits (renderSchematic (*twice, input, 300), expected)) << rate << " " << value;

            auto inPlace = builtSchematic (ownerC, value, rate);
            auto buffer = input;
            // Each block is written over the samples it was read from, so this fails if the
            // schematic reads an input sample again after writing the output in its place.
            renderSchematicInPlace (*inPlace, buffer, 300);
            EXPECT_TRUE (sameBits (buffer, expected)) << rate << " " << value;
        }
}

TEST (SingleTubeSchematic, BlockSizeDoesNotChangeTheSoundWhileDriveHolds)
{
    // Every control but the drive moves per sample, and the drive holds still: the effect's
    // output is the same whatever the blocks.
    for (double rate : { 44100.0, 48000.0 })
    {
        const auto input = noise ((size_t) rate / 4, 17, 0.9f);
        for (int value = 1; value <= 6; ++value)
        {
            std::vector<float> reference;
            for (int blockSize : { 4096, 1, 64, 235, 1000 })
            {
                QorTubePreamp preamp (rate);
                preamp.setParameter (QorTubePreamp::Schematic, (float) value);
                preamp.setParameter (QorTubePreamp::Drive, 70.0f);
                preamp.prepare (blockSize, rate);
                // The order counts: the drive is set before prepare and so starts at its target,
                // while the stage gain is set after it and is still ramping as the render begins.
                preamp.setParameter (QorTubePreamp::StageGain, 35.0f);  // ramps per sample
                const auto out = renderPreamp (preamp, input, blockSize);
                // The first size, 4096, supplies the reference for the others. The last block is
                // usually a partial one: at 44100 Hz the 11025 samples make two blocks of 4096 and
                // one of 2833.
                if (reference.empty())
                    reference = out;
                else
                    EXPECT_TRUE (sameBits (out, reference)) << rate << " " << value << " " << blockSize;
            }
        }
    }
}

// The three values cover the reference flow, the parallel pair and the 6V6, whose volume acts
// ahead of its last triode.
TEST (SingleTubeSchematic, SelectingBeforeOrAfterPrepareEndsInTheSameSound)
{
    // Open-then-select swaps the list in with a crossfade on the chain's worker; once it is in,
    // the same playing leads to the same sound as select-then-open (the schematics' memories fade).
    const auto input = noise (48000, 23, 0.6f);
    for (double rate : { 44100.0, 48000.0 })
        for (int value : { 1, 4, 6 })
        {
            QorTubePreamp before (rate), after (rate);
            before.setParameter (QorTubePreamp::Schematic, (float) value);
            before.prepare (256, rate);
            after.prepare (256, rate);
            after.setParameter (QorTubePreamp::Schematic, (float) value);
            const std::vector<float> silence (256, 0.0f);
            // The effect has to keep processing for the new list to be taken in and the crossfade
            // to finish, so silence is played until neither is outstanding. The yield gives the
            // worker time to run, and the block limit turns an endless wait into a failure.
            for (int block = 0; after.hasPendingJob() || after.isSwitching(); ++block)
            {
                ASSERT_LT (block, 10000000) << "the rebuilt list never arrived";
                renderPreamp (after, silence, 256);
                std::this_thread::yield();
            }
            const auto a = renderPreamp (before, input, 256);
            const auto b = renderPreamp (after, input, 256);
            // Only the last 4096 of the 48000 samples are compared. The first 43904 give both
            // effects time to lose what the silence and the crossfade left in their filters.
            for (size_t i = input.size() - 4096; i < input.size(); ++i)
                ASSERT_NEAR (b[i], a[i], 1.0e-4f * (1.0f + std::abs (a[i]))) << rate << " " << value << " " << i;
        }
}

TEST (SingleTubeSchematic, OutputRisesFromSilenceAfterPrepare)
{
    // The signal's part of the output (the output less that of silence, which holds the stages'
    // bias settling) grows as the smoothed mix, stage gain and volume rise from 0.
    const auto input = schematicSine (20000, 440.0, 44100.0, 0.5);
    const std::vector<float> silence (input.size(), 0.0f);
    auto rms = [] (const std::vector<double>& v, size_t from, size_t n) {
        double sum = 0.0;
        for (size_t i = from; i < from + n; ++i)
            sum += v[i] * v[i];
        return std::sqrt (sum / (double) n);
    };
    for (int value = 1; value <= 6; ++value)
    {
        QorTubePreamp ownerA (44100.0), ownerB (44100.0);
        auto playing = builtSchematic (ownerA, value, 44100.0);
        // A second schematic with its own owner plays silence from the same starting state, so
        // subtracting its output removes the settling that both share.
        auto quiet = builtSchematic (ownerB, value, 44100.0);
        const auto out = renderSchematic (*playing, input, 512);
        const auto still = renderSchematic (*quiet, silence, 512);
        std::vector<double> signal (out.size());
        for (size_t i = 0; i < out.size(); ++i)
            signal[i] = (double) out[i] - (double) still[i];
        // The windows are samples 0 to 99, about one period of the 440 Hz sine, then 1000 to 1999,
        // then 15000 to 19999. The settled level is checked first in its own right, as the ratios
        // would mean little if the output were almost silent.
        const double early = rms (signal, 0, 100);
        const double middle = rms (signal, 1000, 1000);
        const double settled = rms (signal, 15000, 5000);
        EXPECT_GT (settled, 1.0e-3) << value;
        EXPECT_LT (early, 0.05 * settled) << value;
        EXPECT_LT (early, middle) << value;
        EXPECT_LT (middle, settled) << value;
    }
}

// Fifty milliseconds at 44100 Hz are 2205 steps. The drive is set after prepare so that it ramps
// from its default, 0.5, to 1.0 instead of starting at the target.
TEST (SingleTubeSchematic, DriveReachesItsTargetAfterFiftyMilliseconds)
{
    for (int blockSize : { 1, 64, 235, 512 })
    {
        QorTubePreamp preamp (44100.0);
        preamp.setParameter (QorTubePreamp::Schematic, 1.0f);
        preamp.prepare (blockSize, 44100.0);
        preamp.setParameter (QorTubePreamp::Drive, 100.0f);
        const std::vector<float> input ((size_t) blockSize, 0.1f);
        std::vector<float> output ((size_t) blockSize);
        const float* in[] = { input.data(), input.data(), nullptr };
        float* out[] = { output.data(), nullptr };

        preamp.process (nullptr, in, out, 0);  // an empty call takes no drive step
        EXPECT_EQ (preamp.driveRamp.getCurrent(), 0.5f);
        EXPECT_EQ (preamp.driveRamp.getStepsLeft(), 2205);

        int done = 0;
        // Stops before the block that would reach or pass the target, so the steps left can be
        // checked exactly after every call. With blocks of 235 it ends at 2115 samples, with 90
        // steps to go.
        while (done + blockSize < 2205)
        {
            preamp.process (nullptr, in, out, blockSize);
            done += blockSize;
            ASSERT_EQ (preamp.driveRamp.getStepsLeft(), 2205 - done) << blockSize;
        }
        // This block reaches the end of the ramp and usually runs past it: 2115 + 235 is 2350, or
        // 145 samples too many. The ramp must stop exactly at 1.0 and not overshoot.
        preamp.process (nullptr, in, out, blockSize);
        EXPECT_EQ (preamp.driveRamp.getCurrent(), 1.0f) << blockSize;
        EXPECT_FALSE (preamp.driveRamp.isRamping()) << blockSize;
    }
}

TEST (SingleTubeSchematic, SilenceStaysSilentOnceTheHighPassesSettle)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int value = 1; value <= 6; ++value)
            for (float stageGain : { 0.0f, 40.0f })
            {
                QorTubePreamp preamp (rate);
                preamp.setParameter (QorTubePreamp::Schematic, (float) value);
                preamp.setParameter (QorTubePreamp::StageGain, stageGain);
                preamp.setParameter (QorTubePreamp::Volume, 40.0f);
                preamp.prepare (4096, rate);
                const auto out = renderPreamp (preamp, std::vector<float> ((size_t) rate * 2, 0.0f), 4096);
                // The stages' bias settling appears at the output even with no input, so the start
                // of the two seconds is left out and only the last 4096 samples must be below
                // 1e-9.
                for (size_t i = out.size() - 4096; i < out.size(); ++i)
                    ASSERT_LT (std::abs (out[i]), 1.0e-9f) << rate << " " << value << " " << stageGain << " " << i;
            }
}

/** Harmonics 2..10 against the fundamental, over the Hann-windowed tail of the output. */
double harmonicRatio (const std::vector<float>& out, size_t tail, double fundamentalHz, double rate)
{
    // The output must hold at least tail samples, as the unsigned subtraction would wrap round
    // otherwise. Taking the end of the run leaves out the ramps and the settling at its start.
    const size_t start = out.size() - tail;
    // Correlates the tail with a complex exponential at exactly f, so the frequency need not fall
    // on an FFT bin: 220 Hz at 44100 Hz over 16384 samples would lie near bin 81.7.
    auto magnitudeAt = [&] (double f) {
        std::complex<double> sum { 0.0, 0.0 };
        const double w = 2.0 * std::numbers::pi * f / rate;
        for (size_t i = 0; i < tail; ++i)
        {
            // The Hann window fades both ends to zero, which keeps the strong fundamental from
            // leaking into the much weaker harmonics. Its gain is the same for all the magnitudes
            // and cancels in the ratio.
            const double window = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (double) i / (double) tail);
            sum += window * (double) out[start + i] * std::polar (1.0, -w * (double) i);
        }
        return std::abs (sum);
    };
    double harmonics = 0.0;
    for (int k = 2; k <= 10; ++k)
        harmonics += std::pow (magnitudeAt (k * fundamentalHz), 2.0);
    // The harmonics are summed as powers, so the result is their root sum of squares over the
    // fundamental. The fundamental must be present, or this divides by nearly zero.
    return std::sqrt (harmonics) / magnitudeAt (fundamentalHz);
}

TEST (SingleTubeSchematic, DistortionRisesWithStageGain)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        const auto input = schematicSine ((size_t) rate, 220.0, rate, 0.25);
        for (int value = 1; value <= 6; ++value)
        {
            // A ratio cannot be negative, so -1 lets the first stage gain pass; from then on each
            // step must distort strictly more than the one before.
            double previous = -1.0;
            for (float stageGain : { 0.0f, 20.0f, 40.0f })  // -12, 0, +12 dB
            {
                QorTubePreamp preamp (rate);
                preamp.setParameter (QorTubePreamp::Schematic, (float) value);
                preamp.setParameter (QorTubePreamp::StageGain, stageGain);
                preamp.prepare (1024, rate);
                const double ratio = harmonicRatio (renderPreamp (preamp, input, 1024), 16384, 220.0, rate);
                EXPECT_GT (ratio, previous) << rate << " schematic " << value << " stage gain " << stageGain;
                previous = ratio;
            }
        }
    }
}

TEST (SingleTubeSchematic, VolumeIsALevelExceptInTheSixV6)
{
    // The smoothers are linear and start from 0, so in the reference flow two volumes give outputs
    // in a fixed ratio from the first sample; the 6V6 drives its last triode with the volume.
    const auto input = noise (8000, 12, 0.7f);
    for (int value = 1; value <= 6; ++value)
    {
        std::vector<float> outs[2];
        int k = 0;
        for (float volume : { 0.0f, 40.0f })
        {
            QorTubePreamp preamp (48000.0);
            preamp.setParameter (QorTubePreamp::Schematic, (float) value);
            preamp.setParameter (QorTubePreamp::Volume, volume);
            preamp.prepare (256, 48000.0);
            outs[k++] = renderPreamp (preamp, input, 256);
        }
        // Volumes 0 and 40 lie 24 dB apart, a factor of about 15.85. outs[0] holds the lower
        // volume, so it is the one scaled up for the comparison.
        const double levelRatio = std::pow (10.0, 24.0 / 20.0);
        double worst = 0.0;
        // The error is relative to the louder output, and the added 1e-3 keeps samples near a zero
        // crossing from turning a tiny difference into a large ratio.
        for (size_t i = 2000; i < input.size(); ++i)
            worst = std::max (worst, (double) std::abs (outs[1][i] - (float) levelRatio * outs[0][i]) / (1.0e-3 + std::abs (outs[1][i])));
        // The 6V6 must miss the fixed ratio clearly: if its volume became a plain output level,
        // this branch would fail.
        if (value == 6)
        {
            EXPECT_GT (worst, 1.0e-2) << value;
        }
        else
        {
            EXPECT_LT (worst, 1.0e-4) << value;
        }
    }
}

TEST (SingleTubeSchematic, EveryPairingStaysFiniteWithoutAllocating)
{
    // Every schematic this build makes, with every tone stack, full-scale noise at the parameter
    // extremes, random blocks of 1 to 4096 samples.
    QorTubePreamp probe (44100.0);
    for (double rate : { 44100.0, 48000.0 })
        for (int value = 1; value <= QorTubePreamp::numSchematics; ++value)
            for (int stack = 1; stack <= QorTubePreamp::numToneStacks; ++stack)
            {
                // numSchematics may include values for which the builder returns null; those are
                // passed over.
                if (QorTubePreamp::makeSchematic (probe, value) == nullptr)
                    continue;
                // Alternates the two extremes like a chessboard, so every schematic and every
                // stack meets both without doubling the runs: value 1 with stack 1 is high, value
                // 1 with stack 2 is low.
                const bool high = ((value + stack) % 2) == 0;
                QorTubePreamp preamp (rate);
                preamp.setParameter (QorTubePreamp::Schematic, (float) value);
                preamp.setParameter (QorTubePreamp::ToneStack, (float) stack);
                for (int p : { (int) QorTubePreamp::StageGain, (int) QorTubePreamp::Volume, (int) QorTubePreamp::OutputGain })
                    preamp.setParameter (p, high ? 40.0f : 0.0f);
                for (int p : { (int) QorTubePreamp::Drive, (int) QorTubePreamp::Bass, (int) QorTubePreamp::Middle,
                               (int) QorTubePreamp::Treble, (int) QorTubePreamp::Mix })
                    preamp.setParameter (p, high ? 100.0f : 0.0f);
                preamp.prepare (4096, rate);

                const auto input = noise (12000, (unsigned) (value * 100 + stack));
                std::vector<float> output (input.size());
                // Seeding from the pairing gives different block sizes to different pairings but
                // the same ones on every run, so a failure can be repeated.
                std::mt19937 rng ((unsigned) (value * 31 + stack));
                std::uniform_int_distribution<int> sizes (1, 4096);
                long long allocations = 0;
                for (size_t start = 0; start < input.size();)
                {
                    const int n = (int) std::min ((size_t) sizes (rng), input.size() - start);
                    const float* in[] = { input.data() + start, input.data() + start, nullptr };
                    float* out[] = { output.data() + start, nullptr };
                    // The counter is made just before process and read straight after it, so the
                    // vectors and the test's own messages are not counted.
                    qor::test::AllocationCounter counter;
                    preamp.process (nullptr, in, out, n);
                    allocations += counter.count();
                    start += (size_t) n;
                }
                EXPECT_EQ (allocations, 0) << value << " " << stack;
                for (size_t i = 0; i < output.size(); ++i)
                    ASSERT_TRUE (std::isfinite (output[i])) << rate << " " << value << " " << stack << " " << i;
            }
}
} // namespace
