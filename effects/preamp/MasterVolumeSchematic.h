#pragma once

#include "effects/preamp/PreampStages.h"
#include "effects/preamp/QorTubeHolders.h"
#include "effects/preamp/QorTubePreamp.h"
#include "effects/preamp/SchematicWith.h"

#include <array>

namespace qor
{
/**
    The master-volume schematics (selector values 11..14): three triode stages of one small-signal
    tube, the drive section, the master volume and a parallel pair of 6V6 power triodes.

    Per process call the drive is taken once; the band gains and blend weights glide to it over
    the call's samples. Per sample mix, volume and stage gain are stepped in
    that order and smoothed. The stage gain scales the input ahead of the first triode; the volume
    scales only the power stage's input, so the preamp and the drive section distort the same way
    at every volume and only the power pair hears the level change.
*/
class QorTubePreamp::MasterVolumeSchematic : public QorTubePreamp::PreampSchematic
{
public:
    /** The constants of one member: Vk0 and plate offset of the three preamp stages (each offset
        within rounding of supply - vk0 / ratio) and the divider of their 31 Hz high-passes. */
    struct Row
    {
        std::array<double, 3> vk0;
        std::array<double, 3> offset;
        double divider, supply;
    };

    /** The rows of selector values 11..14 (index 0 is value 11). */
    static const std::array<Row, 4> rows;
    static constexpr int firstSelectorValue = 11;

    MasterVolumeSchematic (QorTubePreamp& owningPreamp, const Row& constants) noexcept;

    void reset() override;
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* in, float* out, int numSamples) noexcept override;

    const Row& getRow() const noexcept { return row; }
    double getSampleRate() const noexcept { return rate; }

protected:
    virtual const QorVacuumTube& holder68k() const noexcept = 0;
    virtual const QorVacuumTube& holder250k() const noexcept = 0;
    virtual const QorVacuumTube& powerHolder68k() const noexcept = 0;
    virtual const QorVacuumTube& powerHolder250k() const noexcept = 0;

private:
    const Row row;
    double rate = 44100.0;

    preamp::ControlSmoothers controls;
    preamp::FixedLowPass3 inputLowPass, thirdStageLowPass, powerLowPass;
    std::array<preamp::TriodeStage, 3> triodes;
    preamp::InterstageLowPass interstage;
    preamp::DriveSection drive;
    preamp::FirstOrderLowPass masterLowPass;
    preamp::ParallelPowerStage power;
};

class QorTubePreamp::Pre_pre_12ax7_master_6V6 final : public SchematicWithPowerPair<QorTubePreamp::MasterVolumeSchematic, QorTube_12AX7_68k, QorTube_12AX7_250k>
{
public:
    explicit Pre_pre_12ax7_master_6V6 (QorTubePreamp& p) : SchematicWithPowerPair (p, 11) {}
};

class QorTubePreamp::Pre_pre_12AU7_master_6V6 final : public SchematicWithPowerPair<QorTubePreamp::MasterVolumeSchematic, QorTube_12AU7_68k, QorTube_12AU7_250k>
{
public:
    explicit Pre_pre_12AU7_master_6V6 (QorTubePreamp& p) : SchematicWithPowerPair (p, 12) {}
};

class QorTubePreamp::Pre_pre_12AT7_master_6V6 final : public SchematicWithPowerPair<QorTubePreamp::MasterVolumeSchematic, QorTube_12AT7_68k, QorTube_12AT7_250k>
{
public:
    explicit Pre_pre_12AT7_master_6V6 (QorTubePreamp& p) : SchematicWithPowerPair (p, 13) {}
};

class QorTubePreamp::Pre_pre_6DJ8_master_6V6 final : public SchematicWithPowerPair<QorTubePreamp::MasterVolumeSchematic, QorTube_6DJ8_68k, QorTube_6DJ8_250k>
{
public:
    explicit Pre_pre_6DJ8_master_6V6 (QorTubePreamp& p) : SchematicWithPowerPair (p, 14) {}
};
} // namespace qor
