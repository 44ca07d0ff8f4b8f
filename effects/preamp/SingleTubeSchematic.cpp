/*
 * Runs the six single-tube preamp schematics: a drive section and input low-pass, then three
 * triode stages in series with an interstage network between them, ending in the output coupling
 * and trim. A table row holds the numbers that set one schematic apart, and its flow picks one of
 * three sample loops. `SchematicWith` finds the row by selector value, so the order of the table
 * is part of the selector mapping. `prepare` must run before `process`, and the filter and triode
 * state carries over from one block to the next.
 */
#include "effects/preamp/SingleTubeSchematic.h"

namespace qor
{
namespace
{
using SingleTubeRow = QorTubePreamp::SingleTubeSchematic::Row;
using SingleTubeFlow = QorTubePreamp::SingleTubeSchematic::Flow;
} // namespace

// Vk0 and offset per stage, the pair's second triode, divider, supply, interstage gain, output factor.
const std::array<SingleTubeRow, 6> QorTubePreamp::SingleTubeSchematic::rows { {
    // 12AX7
    { SingleTubeFlow::Reference, { 1.581656, 1.204285, 0.840703 }, { 191.42014814814814, 169.71433333333334, 147.47524390243905 },
      0.0, 0.0, 0.025, 250.0, 1.0, 1.0 },
    // 12AU7
    { SingleTubeFlow::Reference, { 3.718962, 2.314844, 1.356567 }, { 112.26066666666668, 95.67706666666666, 84.565 },
      0.0, 0.0, 0.025, 250.0, 2.0, 2.0 },
    // 12AT7
    { SingleTubeFlow::Reference, { 2.617753, 1.887332, 1.256962 }, { 153.04618518518518, 124.17786666666666, 96.7119512195122 },
      0.0, 0.0, 0.025, 250.0, 1.0, 1.0 },
    // 6DJ8: the third stage is a pair, (0.797043, 32.799634146341475) on the 250k holder and
    // (0.799031, 32.55719512195121) on the 68k holder.
    { SingleTubeFlow::ParallelPair, { 1.863946, 1.271609, 0.797043 }, { 60.96496296296296, 45.22606666666667, 32.799634146341475 },
      0.799031, 32.55719512195121, 0.05, 130.0, 1.0, 1.0 },
    // 6C16
    { SingleTubeFlow::Reference, { 2.921806, 2.097743, 1.378742 }, { 141.78496296296294, 110.15046666666666, 81.86073170731709 },
      0.0, 0.0, 0.025, 250.0, 1.0, 1.0 },
    // 6V6
    { SingleTubeFlow::Resonator, { 2.29615, 1.675587, 1.130462 }, { 164.9574074074074, 138.2942, 112.13878048780487 },
      0.0, 0.0, 0.025, 250.0, 0.77, 0.77 },
} };

QorTubePreamp::SingleTubeSchematic::SingleTubeSchematic (QorTubePreamp& owningPreamp, const Row& constants) noexcept
    : PreampSchematic (owningPreamp), row (constants)
{
}

// Clears the blocks of all three flows whichever one the row uses, so no stage starts from old
// signal.
void QorTubePreamp::SingleTubeSchematic::reset()
{
    controls.reset();
    drive.reset();
    inputLowPass.reset();
    for (auto& t : triodes)
        t.reset();
    parallelTriode.reset();
    for (auto& s : interstage)
        s.reset();
    resonator.reset();
    resetOutput();
}

void QorTubePreamp::SingleTubeSchematic::prepare (int, double sampleRate)
{
    // The rate is limited first because everything below derives from it, and `prepareOutput`
    // expects one already within 1..192000.
    rate = preamp::clampSchematicRate (sampleRate);
    drive.prepare (rate);
    for (size_t i = 0; i < triodes.size(); ++i)
        triodes[i].prepare (preamp::triodeConstants (row, i), rate);
    // The pair's second triode shares the third stage's ratio and cathode corner but takes its own
    // bias and offset from the row. It is prepared for every row, though only `runParallelPair`
    // runs it; the other rows carry 0.0 in both fields.
    parallelTriode.prepare ({ preamp::triodeRatios[2], preamp::triodeCathodeCornersHz[2], row.parallelVk0, row.parallelOffset, row.divider }, rate);
    for (auto& s : interstage)
        s.prepare (rate, row.interstageGain);
    resonator.prepare (rate);
    prepareOutput (rate);
    // Comes last, so a repeated prepare also starts from cleared state.
    reset();
}

void QorTubePreamp::SingleTubeSchematic::process (void*, const float* in, float* out, int numSamples) noexcept
{
    // Call `takeDrive` just once per block: it advances the shared drive ramp by `numSamples`, so
    // a second call would make drive changes settle too early. The loops then follow the glide
    // with one `stepDrive` per sample.
    drive.glideDrive (takeDrive (numSamples), numSamples);
    // The flow is chosen once per block, which keeps the branch out of the sample loops.
    switch (row.flow)
    {
        case Flow::Reference:    runReference (in, out, numSamples); break;
        case Flow::ParallelPair: runParallelPair (in, out, numSamples); break;
        case Flow::Resonator:    runResonator (in, out, numSamples); break;
    }
}

void QorTubePreamp::SingleTubeSchematic::runReference (const float* in, float* out, int numSamples) noexcept
{
    using namespace preamp;
    const QorVacuumTube& t68 = holder68k();
    const QorVacuumTube& t250 = holder250k();
    // Constant over the block. With the built gain of 1, the 12AU7 row gives 2.0 and the 12AX7 row
    // 1.0.
    const double outputGain = row.outputFactor * gain;
    for (int i = 0; i < numSamples; ++i)
    {
        drive.stepDrive();
        const double s = in[i];
        const auto c = controls.next (*preamp);
        double x = inputLowPass.process (drive.process (s, c.mix) + DenormalGuard::doubleOffset);
        // The first triode reads the 68k table and the later two the 250k one. The same stage gain
        // acts after the first and the second triode, so raising it drives both following stages
        // harder.
        x = interstage[0].process (InterstageGain::process (triodes[0].process (x, t68), c.stageGain));
        x = interstage[1].process (InterstageGain::process (triodes[1].process (x, t250), c.stageGain));
        // Volume comes after the last triode here, so it sets level without changing the
        // distortion.
        out[i] = outputSample (OutputLevel::process (c.volume, triodes[2].process (x, t250), outputGain));
    }
}

void QorTubePreamp::SingleTubeSchematic::runParallelPair (const float* in, float* out, int numSamples) noexcept
{
    using namespace preamp;
    const QorVacuumTube& t68 = holder68k();
    const QorVacuumTube& t250 = holder250k();
    const double outputGain = row.outputFactor * gain;
    for (int i = 0; i < numSamples; ++i)
    {
        drive.stepDrive();
        const double s = in[i];
        const auto c = controls.next (*preamp);
        double x = inputLowPass.process (drive.process (s, c.mix) + DenormalGuard::doubleOffset);
        x = interstage[0].process (InterstageGain::process (triodes[0].process (x, t68), c.stageGain));
        x = interstage[1].process (InterstageGain::process (triodes[1].process (x, t250), c.stageGain));
        // Both triodes get the same input and their outputs add. Each keeps its own state and
        // table, so each must run exactly once per sample.
        const double pair = triodes[2].process (x, t250) + parallelTriode.process (x, t68);
        out[i] = outputSample (OutputLevel::process (c.volume, pair, outputGain));
    }
}

void QorTubePreamp::SingleTubeSchematic::runResonator (const float* in, float* out, int numSamples) noexcept
{
    using namespace preamp;
    const QorVacuumTube& t68 = holder68k();
    const QorVacuumTube& t250 = holder250k();
    const double outputGain = row.outputFactor * gain;
    for (int i = 0; i < numSamples; ++i)
    {
        drive.stepDrive();
        const double s = in[i];
        const auto c = controls.next (*preamp);
        const double blended = drive.process (s, c.mix) + DenormalGuard::offset;
        // Stage gain acts ahead of the first triode in this flow. At a gain of 0 it cancels the
        // guard already in `blended`, so the second offset is the one that still reaches the
        // low-pass.
        double x = inputLowPass.process (blended * c.stageGain + DenormalGuard::offset);
        double y = triodes[0].process (x, t68);
        // The interstage's two filters are called separately so that the gain can sit between
        // them.
        x = interstage[0].fixed.process (interstage[0].lowPass.process (y) * c.stageGain + DenormalGuard::offset);
        y = triodes[1].process (x, t250);
        // The volume acts here, ahead of the last triode, so it changes that stage's distortion.
        const double ahead = resonator.process (interstage[1].lowPass.process (y) * c.volume);
        x = interstage[1].fixed.process (ahead + DenormalGuard::offset);
        // No `OutputLevel` here, since volume was already applied ahead of this triode and would
        // otherwise count twice.
        out[i] = outputSample (outputGain * triodes[2].process (x, t250));
    }
}
} // namespace qor
