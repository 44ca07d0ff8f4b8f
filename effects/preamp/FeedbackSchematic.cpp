#include "effects/preamp/FeedbackSchematic.h"

namespace qor
{
namespace
{
using FeedbackRow = QorTubePreamp::FeedbackSchematic::Row;
} // namespace

// Vk0 and offset per stage pair, divider, loop gain, supply. Where a loop's small-signal gain
// (loop gain x divider x the curve's slope at rest) passes 1 the member sings a loud high tone
// with nothing plugged in. Driven hard (stage gain and drive at maximum) the working point moves
// up the curve, where it is steeper, and a loop that settles on silence can still break into a
// tone of its own beside the note. So those members run at 90 % of the largest loop gain that
// neither sings on silence nor beside a sine of any level with stage gain and drive at maximum
// (measured at 44.1, 48 and 96 kHz).
const std::array<FeedbackRow, 4> QorTubePreamp::FeedbackSchematic::rows { {
    // 12AX7
    { { 1.581656, 1.204285, 0.840702 }, { 191.42014814814814, 169.71433333333334, 147.47536585365856 }, 0.025, 0.6, 250.0 },
    // 12AU7: the loops were voiced at gain 1; they settle on silence up to 0.2949 and stay clear
    // of a tone of their own, driven hard, up to 0.2.
    { { 1.25724, 0.776162, 0.445487 }, { 83.43555555555557, 78.25586666666666, 75.67231707317073 }, 0.1, 0.18, 130.0 },
    // 12AT7
    { { 2.617753, 1.887332, 1.256962 }, { 153.04618518518518, 124.17786666666666, 96.7119512195122 }, 0.025, 0.6, 250.0 },
    // 6DJ8: the loops were voiced at gain 0.6; they settle on silence up to 0.5906 and stay clear
    // of a tone of their own, driven hard, up to 0.35.
    { { 1.863946, 1.271609, 0.797043 }, { 60.96496296296296, 45.22606666666667, 32.799634146341475 }, 0.05, 0.31, 130.0 },
} };

QorTubePreamp::FeedbackSchematic::FeedbackSchematic (QorTubePreamp& owningPreamp, const Row& constants)
    : PreampSchematic (owningPreamp), row (constants)
{
}

preamp::TriodeStage::Constants QorTubePreamp::FeedbackSchematic::stageConstants (int stage) const noexcept
{
    return preamp::triodeConstants (row, stage <= 1 ? 0 : (stage <= 3 ? 1 : 2));
}

void QorTubePreamp::FeedbackSchematic::reset()
{
    controls.reset();
    clipper.reset();
    drive.reset();
    firstStageLowPass.reset();
    first.reset();
    third.reset();
    fifth.reset();
    firstLoop.reset();
    secondLoop.reset();
    thirdStageInput.reset();
    fifthStageInput.reset();
    resetOutput();
}

void QorTubePreamp::FeedbackSchematic::prepare (int, double sampleRate)
{
    rate = preamp::clampSchematicRate (sampleRate);
    clipper.prepare (rate);
    drive.prepare (rate);
    first.prepare (stageConstants (1), rate);
    firstLoop.prepare (stageConstants (2), row.loopGain, rate);
    third.prepare (stageConstants (3), rate);
    secondLoop.prepare (stageConstants (4), row.loopGain, rate);
    fifth.prepare (stageConstants (5), rate);
    thirdStageInput.prepare (rate, 1.0);
    fifthStageInput.prepare (rate, 1.0);
    prepareOutput (rate);
    reset();
}

void QorTubePreamp::FeedbackSchematic::process (void*, const float* in, float* out, int numSamples) noexcept
{
    using namespace preamp;
    drive.glideDrive (takeDrive (numSamples), numSamples);
    const QorVacuumTube& t68 = holder68k();
    const QorVacuumTube& t250 = holder250k();
    const DriveBlend& blend = drive.blend;
    for (int i = 0; i < numSamples; ++i)
    {
        drive.stepDrive();
        const double lowMidGain = drive.clipper.driveGains[FourBandSplitter::LowMid];
        const double x = in[i];
        const auto [m, v, g] = controls.next (*preamp);

        const double s = clipper.process (x);
        const double wet = m * s;
        const double dry = (1.0 - m) * s;
        const double clip = drive.clipPath (wet);
        const double blended = WetClipper::process (wet, lowMidGain) + clip * blend.clipWeight + wet * blend.wetWeight + dry
                             + 1.25 * blend.drive * ((4.0 - 4.0 * std::abs (dry)) * dry - dry);

        const double p1 = first.process (firstStageLowPass.process (blended + DenormalGuard::offset), t68);
        const double n1 = firstLoop.process (-p1, t250);
        const double p3 = third.process (thirdStageInput.process (InterstageGain::process (n1, g)), t250);
        const double n2 = secondLoop.process (p3, t250);
        const double p5 = fifth.process (fifthStageInput.process (n2), t250);
        out[i] = outputSample (v * (gain * p5));
    }
}
} // namespace qor
