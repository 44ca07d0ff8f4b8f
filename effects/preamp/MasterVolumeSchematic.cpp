/*
 * Runs each sample through three triodes, the drive section and a power pair, with a low-pass
 * ahead of each tube stage. prepare turns the clamped rate into filter coefficients and must run
 * before process; reset clears the signal memories and keeps those coefficients. process takes the
 * drive target once per call, then advances the drive glide and the control smoothers once per
 * sample.
 */
#include "effects/preamp/MasterVolumeSchematic.h"

namespace qor
{
namespace
{
using MasterVolumeRow = QorTubePreamp::MasterVolumeSchematic::Row;
} // namespace

// Vk0 and offset per preamp stage, divider, supply.
const std::array<MasterVolumeRow, 4> QorTubePreamp::MasterVolumeSchematic::rows { {
    // 12AX7
    { { 1.581656, 1.204285, 0.840703 }, { 191.42014814814814, 169.71433333333334, 147.47524390243905 }, 0.025, 250.0 },
    // 12AU7
    { { 1.25724, 0.776162, 0.445487 }, { 83.43555555555557, 78.25586666666666, 75.67231707317073 }, 0.1, 130.0 },
    // 12AT7
    { { 2.617753, 1.887332, 1.256962 }, { 153.04618518518518, 124.17786666666666, 96.7119512195122 }, 0.025, 250.0 },
    // 6DJ8
    { { 1.863946, 1.271609, 0.797043 }, { 60.96496296296296, 45.22606666666667, 32.799634146341475 }, 0.05, 130.0 },
} };

QorTubePreamp::MasterVolumeSchematic::MasterVolumeSchematic (QorTubePreamp& owningPreamp, const Row& constants) noexcept
    : PreampSchematic (owningPreamp), row (constants)
{
}

void QorTubePreamp::MasterVolumeSchematic::reset()
{
    controls.reset();
    inputLowPass.reset();
    thirdStageLowPass.reset();
    powerLowPass.reset();
    for (auto& t : triodes)
        t.reset();
    interstage.reset();
    drive.reset();
    masterLowPass.reset();
    power.reset();
    resetOutput();
}

void QorTubePreamp::MasterVolumeSchematic::prepare (int, double sampleRate)
{
    rate = preamp::clampSchematicRate (sampleRate);
    // The index picks the cathode ratio and corner as well as the row's bias and offset: stage 0
    // gets 0.027 and 86 Hz.
    for (size_t i = 0; i < triodes.size(); ++i)
        triodes[i].prepare (preamp::triodeConstants (row, i), rate);
    interstage.prepare (rate, 1.0);
    drive.prepare (rate);
    masterLowPass.prepare (preamp::BandSoftClipper::cornerHz, rate);
    power.prepare (rate);
    prepareOutput (rate);
    // Also drops the drive glide, so the next process call takes its drive at once.
    reset();
}

void QorTubePreamp::MasterVolumeSchematic::process (void*, const float* in, float* out, int numSamples) noexcept
{
    using namespace preamp;
    drive.glideDrive (takeDrive (numSamples), numSamples);
    const QorVacuumTube& t68 = holder68k();
    const QorVacuumTube& t250 = holder250k();
    const QorVacuumTube& powerA = powerHolder68k();
    const QorVacuumTube& powerB = powerHolder250k();
    for (int i = 0; i < numSamples; ++i)
    {
        drive.stepDrive();
        const double s = in[i];
        const auto [m, v, g] = controls.next (*preamp);

        double x = triodes[0].process (inputLowPass.process (s * g + DenormalGuard::offset), t68);
        // interstage adds the guard offset itself, so none is added here.
        x = triodes[1].process (interstage.process (x), t250);
        x = triodes[2].process (thirdStageLowPass.process (x + DenormalGuard::offset), t250);

        const double blended = drive.process (x, m);
        // The second offset comes after the volume, so it still reaches the power low-pass when v
        // is 0.
        const double p = powerLowPass.process (masterLowPass.process (blended + DenormalGuard::offset) * v + DenormalGuard::offset);
        out[i] = outputSample (power.process (p, powerA, powerB) * gain);
    }
}
} // namespace qor
