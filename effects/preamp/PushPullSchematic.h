#pragma once

#include "effects/preamp/QorTubeHolders.h"
#include "effects/preamp/QorTubePreamp.h"
#include "effects/preamp/SchematicWith.h"
#include "effects/preamp/RegenerativeStages.h"

#include <array>

namespace qor
{
/**
    The push-pull schematics (selector values 15..18): two 310 Hz high-passes and a 12 kHz
    low-pass ahead of five triode stages of one small-signal tube, the second and the fourth inside
    regenerative loops; then the bias-shift clipper on the wet share, the drive section, the master
    volume and a push-pull pair of 6V6 triodes summed through a fourth-order all-pass.

    Per process call the drive is taken once; the band gains and blend weights glide to it over
    the call's samples. Per sample mix, volume and stage gain are stepped in
    that order and smoothed. The bias-shift clipper's output is the drive section's wet signal; the
    dry share (1 - mix) of the preamp signal takes the clean path. The volume scales only the power
    pair's input.
*/
class QorTubePreamp::PushPullSchematic : public QorTubePreamp::PreampSchematic
{
public:
    /** The constants of one member: Vk0 and plate offset of stage 1, of stages 2 and 3, of stages
        4 and 5 (each offset within rounding of supply - vk0 / ratio), the divider of the preamp
        stages' 31 Hz high-passes, the factor on the stage gain at the input and the gain around
        both regenerative loops. */
    struct Row
    {
        std::array<double, 3> vk0;
        std::array<double, 3> offset;
        double divider, inputGain, loopGain, supply;
    };

    /** The rows of selector values 15..18 (index 0 is value 15). */
    static const std::array<Row, 4> rows;
    static constexpr int firstSelectorValue = 15;

    PushPullSchematic (QorTubePreamp& owningPreamp, const Row& constants);

    void reset() override;
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* in, float* out, int numSamples) noexcept override;

    const Row& getRow() const noexcept { return row; }
    double getSampleRate() const noexcept { return rate; }
    const preamp::BiasShiftClipper& getClipper() const noexcept { return clipper; }

protected:
    virtual const QorVacuumTube& holder68k() const noexcept = 0;
    virtual const QorVacuumTube& holder250k() const noexcept = 0;
    virtual const QorVacuumTube& powerHolder68k() const noexcept = 0;
    virtual const QorVacuumTube& powerHolder250k() const noexcept = 0;

private:
    /** The constants of preamp stage 1..5 (stages 2 and 3, 4 and 5 share theirs). */
    preamp::TriodeStage::Constants stageConstants (int stage) const noexcept;

    const Row row;
    double rate = 44100.0;

    preamp::ControlSmoothers controls;
    preamp::UnwarpedHighPass inputHighPassA, inputHighPassB;
    preamp::ButterworthLowPass4 inputLowPass;
    preamp::FixedLowPass3 firstStageLowPass, fifthStageLowPass, powerLowPass;
    preamp::TriodeStage first, third, fifth;
    preamp::RegenerativeLoop firstLoop, secondLoop;
    preamp::InterstageLowPass interstage;
    preamp::BiasShiftClipper clipper;
    preamp::DriveSection drive;
    preamp::FirstOrderLowPass masterLowPass;
    preamp::PushPullPowerStage power;
    preamp::LatticeAllPass4 allPass;
};

class QorTubePreamp::Pre_pre_12ax7_push_pull_6V6 final : public SchematicWithPowerPair<QorTubePreamp::PushPullSchematic, QorTube_12AX7_68k, QorTube_12AX7_250k>
{
public:
    explicit Pre_pre_12ax7_push_pull_6V6 (QorTubePreamp& p) : SchematicWithPowerPair (p, 15) {}
};

class QorTubePreamp::Pre_pre_12AU7_push_pull_6V6 final : public SchematicWithPowerPair<QorTubePreamp::PushPullSchematic, QorTube_12AU7_68k, QorTube_12AU7_250k>
{
public:
    explicit Pre_pre_12AU7_push_pull_6V6 (QorTubePreamp& p) : SchematicWithPowerPair (p, 16) {}
};

class QorTubePreamp::Pre_pre_12AT7_push_pull_6V6 final : public SchematicWithPowerPair<QorTubePreamp::PushPullSchematic, QorTube_12AT7_68k, QorTube_12AT7_250k>
{
public:
    explicit Pre_pre_12AT7_push_pull_6V6 (QorTubePreamp& p) : SchematicWithPowerPair (p, 17) {}
};

class QorTubePreamp::Pre_pre_6DJ8_push_pull_6V6 final : public SchematicWithPowerPair<QorTubePreamp::PushPullSchematic, QorTube_6DJ8_68k, QorTube_6DJ8_250k>
{
public:
    explicit Pre_pre_6DJ8_push_pull_6V6 (QorTubePreamp& p) : SchematicWithPowerPair (p, 18) {}
};
} // namespace qor
