#pragma once

#include "effects/preamp/QorTubeHolders.h"
#include "effects/preamp/QorTubePreamp.h"
#include "effects/preamp/SchematicWith.h"
#include "effects/preamp/RegenerativeStages.h"

#include <array>

namespace qor
{
/**
    The feedback schematics (selector values 7..10): the raw input passes the bias-shift clipper,
    whose output the mix splits into the drive section's wet signal and a dry signal; a soft clip
    of the wet signal joins the blend; then five triode stages of one small-signal tube, the second
    and the fourth inside regenerative loops (the first loop subtracts its incoming signal), and the
    output level.

    Per process call the drive is taken once; the band gains and blend weights glide to it over
    the call's samples. Per sample mix, volume and stage gain are stepped in
    that order and smoothed. The stage gain acts once, between the first loop and stage 3.
*/
class QorTubePreamp::FeedbackSchematic : public QorTubePreamp::PreampSchematic
{
public:
    /** The constants of one member: Vk0 and plate offset of stage 1, of stages 2 and 3, of stages
        4 and 5 (each offset within rounding of supply - vk0 / ratio), the divider of all five
        stages' 31 Hz high-passes and the gain around both loops. */
    struct Row
    {
        std::array<double, 3> vk0;
        std::array<double, 3> offset;
        double divider, loopGain, supply;
    };

    /** The rows of selector values 7..10 (index 0 is value 7). */
    static const std::array<Row, 4> rows;
    static constexpr int firstSelectorValue = 7;

    FeedbackSchematic (QorTubePreamp& owningPreamp, const Row& constants);

    void reset() override;
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* in, float* out, int numSamples) noexcept override;

    const Row& getRow() const noexcept { return row; }
    double getSampleRate() const noexcept { return rate; }
    const preamp::BiasShiftClipper& getClipper() const noexcept { return clipper; }

protected:
    virtual const QorVacuumTube& holder68k() const noexcept = 0;
    virtual const QorVacuumTube& holder250k() const noexcept = 0;

private:
    preamp::TriodeStage::Constants stageConstants (int stage) const noexcept;

    const Row row;
    double rate = 44100.0;

    preamp::ControlSmoothers controls;
    preamp::BiasShiftClipper clipper;
    preamp::DriveSection drive;
    preamp::FixedLowPass3 firstStageLowPass;
    preamp::TriodeStage first, third, fifth;
    preamp::RegenerativeLoop firstLoop, secondLoop;
    preamp::InterstageLowPass thirdStageInput, fifthStageInput;
};

class QorTubePreamp::Pre_12ax7_feedback final : public SchematicWith<QorTubePreamp::FeedbackSchematic, QorTube_12AX7_68k, QorTube_12AX7_250k>
{
public:
    explicit Pre_12ax7_feedback (QorTubePreamp& p) : SchematicWith (p, 7) {}
};

class QorTubePreamp::Pre_12AU7_feedback final : public SchematicWith<QorTubePreamp::FeedbackSchematic, QorTube_12AU7_68k, QorTube_12AU7_250k>
{
public:
    explicit Pre_12AU7_feedback (QorTubePreamp& p) : SchematicWith (p, 8) {}
};

class QorTubePreamp::Pre_12AT7_feedback final : public SchematicWith<QorTubePreamp::FeedbackSchematic, QorTube_12AT7_68k, QorTube_12AT7_250k>
{
public:
    explicit Pre_12AT7_feedback (QorTubePreamp& p) : SchematicWith (p, 9) {}
};

class QorTubePreamp::Pre_6DJ8_feedback final : public SchematicWith<QorTubePreamp::FeedbackSchematic, QorTube_6DJ8_68k, QorTube_6DJ8_250k>
{
public:
    explicit Pre_6DJ8_feedback (QorTubePreamp& p) : SchematicWith (p, 10) {}
};
} // namespace qor
