#include "effects/preamp/PushPullSchematic.h"

namespace qor
{
namespace
{
using PushPullRow = QorTubePreamp::PushPullSchematic::Row;
} // namespace

// Vk0 and offset per stage pair, divider, input gain, loop gain, supply. The loops run at 0.6 where
// their small-signal gain (loop gain x divider x the curve's slope at rest) stays below 1; where
// it would pass 1 the member sings a loud high tone with nothing plugged in. Driven hard (stage
// gain and drive at maximum) the working point moves up the curve, where it is steeper: there a
// loop that settles on silence can still break into a tone of its own beside the note. So those
// members run at 90 % of the largest loop gain that neither sings on silence nor beside a sine
// of any level with stage gain and drive at maximum (measured at 44.1, 48 and 96 kHz).
const std::array<PushPullRow, 4> QorTubePreamp::PushPullSchematic::rows { {
    // 12AX7
    { { 1.581656, 1.204285, 0.840703 }, { 191.42014814814814, 169.71433333333334, 147.47524390243905 }, 0.025, 1.0, 0.6, 250.0 },
    // 12AU7: its first stage hears twice the stage gain; the loops settle on silence up to 0.2953
    // and stay clear of a tone of their own, driven hard, up to 0.2.
    { { 1.25724, 0.776162, 0.445487 }, { 83.43555555555557, 78.25586666666666, 75.67231707317073 }, 0.1, 2.0, 0.18, 130.0 },
    // 12AT7
    { { 2.617753, 1.887333, 1.256962 }, { 153.04618518518518, 124.17779999999999, 96.7119512195122 }, 0.025, 1.0, 0.6, 250.0 },
    // 6DJ8: the loops settle on silence up to 0.5906 and stay clear of a tone of their own, driven
    // hard, up to 0.40 (from 0.41 a 3 kHz note at a third of full scale brings a line of its own
    // as loud as the note).
    { { 1.863946, 1.271609, 0.797043 }, { 60.96496296296296, 45.22606666666667, 32.799634146341475 }, 0.05, 1.0, 0.36, 130.0 },
} };

QorTubePreamp::PushPullSchematic::PushPullSchematic (QorTubePreamp& owningPreamp, const Row& constants)
    : PreampSchematic (owningPreamp), row (constants)
{
}

preamp::TriodeStage::Constants QorTubePreamp::PushPullSchematic::stageConstants (int stage) const noexcept
{
    return preamp::triodeConstants (row, stage <= 1 ? 0 : (stage <= 3 ? 1 : 2));
}

void QorTubePreamp::PushPullSchematic::reset()
{
    controls.reset();
    inputHighPassA.reset();
    inputHighPassB.reset();
    inputLowPass.reset();
    firstStageLowPass.reset();
    fifthStageLowPass.reset();
    powerLowPass.reset();
    first.reset();
    third.reset();
    fifth.reset();
    firstLoop.reset();
    secondLoop.reset();
    interstage.reset();
    clipper.reset();
    drive.reset();
    masterLowPass.reset();
    power.reset();
    allPass.reset();
    resetOutput();
}

void QorTubePreamp::PushPullSchematic::prepare (int, double sampleRate)
{
    rate = preamp::clampSchematicRate (sampleRate);
    inputHighPassA.prepare (rate);
    inputHighPassB.prepare (rate);
    inputLowPass.prepare (rate);
    first.prepare (stageConstants (1), rate);
    firstLoop.prepare (stageConstants (2), row.loopGain, rate);
    third.prepare (stageConstants (3), rate);
    secondLoop.prepare (stageConstants (4), row.loopGain, rate);
    fifth.prepare (stageConstants (5), rate);
    interstage.prepare (rate, 1.0);
    clipper.prepare (rate);
    drive.prepare (rate);
    masterLowPass.prepare (preamp::BandSoftClipper::cornerHz, rate);
    power.prepare (rate);
    prepareOutput (rate);
    reset();
}

void QorTubePreamp::PushPullSchematic::process (void*, const float* in, float* out, int numSamples) noexcept
{
    using namespace preamp;
    drive.glideDrive (takeDrive (numSamples), numSamples);
    const QorVacuumTube& t68 = holder68k();
    const QorVacuumTube& t250 = holder250k();
    const QorVacuumTube& powerA = powerHolder68k();
    const QorVacuumTube& powerB = powerHolder250k();
    const double inputGain = row.inputGain;
    for (int i = 0; i < numSamples; ++i)
    {
        drive.stepDrive();
        const double s = in[i];
        const auto [m, v, g] = controls.next (*preamp);

        const double filtered = inputLowPass.process (inputHighPassB.process (inputHighPassA.process (s)));
        const double p1 = first.process (firstStageLowPass.process (filtered * (inputGain * g) + DenormalGuard::offset), t68);
        const double n1 = firstLoop.process (p1, t250);
        const double p3 = third.process (interstage.process (n1), t250);
        const double n2 = secondLoop.process (p3, t250);
        const double x = fifth.process (fifthStageLowPass.process (n2 + DenormalGuard::offset), t250);

        // The clipped wet share drives the band path; the dry share takes the clean path.
        const double wet = clipper.process (m * x);
        const double dry = (1.0 - m) * x;
        const double clip = drive.clipPath (wet);
        const double blended = blendWithoutGuard (drive.blend, wet, clip, dry);

        const double p = powerLowPass.process (masterLowPass.process (blended) * v + DenormalGuard::offset);
        out[i] = outputSample (allPass.process (power.process (p, powerA, powerB)) * gain);
    }
}
} // namespace qor
