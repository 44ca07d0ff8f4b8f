#pragma once

#include "effects/preamp/PreampStages.h"
#include "effects/preamp/QorTubeHolders.h"
#include "effects/preamp/QorTubePreamp.h"
#include "effects/preamp/SchematicWith.h"

#include <array>

namespace qor
{
/**
    The single-tube schematics (selector values 1..6): the drive section, then three triode
    stages with fixed and 6531 Hz low-passes between them, and the output level.

    Per process call the drive is taken once (the drive ramp advances by the call's samples) and
    sets the band gains and blend weights, which glide to it over the call's samples. Per sample mix, volume and stage gain are stepped in
    that order and smoothed; stage 1 runs on the 68k holder, stages 2 and 3 on the 250k holder
    (sharing its table, each with its own memories).

    The reference flow (12AX7, 12AU7, 12AT7, 6C16) differs between tubes only by the row of
    constants; the 6DJ8 runs its third stage as a parallel pair (one on each holder) and outputs
    their sum; the 6V6 applies the volume ahead of the third triode through a resonator and
    outputs 0.77 times the last stage whatever the volume.
*/
class QorTubePreamp::SingleTubeSchematic : public QorTubePreamp::PreampSchematic
{
public:
    enum class Flow { Reference, ParallelPair, Resonator };

    /** The constants of one schematic. The offsets are the tuned literals (each within rounding
        of supply - vk0 / ratio). interstageGain is the k of both 6531 Hz interstage low-passes;
        the output is outputFactor times the last stage (times the volume, except in the
        resonator flow). parallelVk0 / parallelOffset belong to the second triode of the pair. */
    struct Row
    {
        Flow flow;
        std::array<double, 3> vk0;
        std::array<double, 3> offset;
        double parallelVk0, parallelOffset;
        double divider, supply, interstageGain, outputFactor;
    };

    /** The rows of selector values 1..6 (index 0 is value 1). */
    static const std::array<Row, 6> rows;
    static constexpr int firstSelectorValue = 1;

    SingleTubeSchematic (QorTubePreamp& owningPreamp, const Row& constants) noexcept;

    void reset() override;
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* in, float* out, int numSamples) noexcept override;

    const Row& getRow() const noexcept { return row; }
    double getSampleRate() const noexcept { return rate; }

protected:
    virtual const QorVacuumTube& holder68k() const noexcept = 0;
    virtual const QorVacuumTube& holder250k() const noexcept = 0;

private:
    void runReference (const float* in, float* out, int numSamples) noexcept;
    void runParallelPair (const float* in, float* out, int numSamples) noexcept;
    void runResonator (const float* in, float* out, int numSamples) noexcept;

    const Row row;
    double rate = 44100.0;

    preamp::ControlSmoothers controls;
    preamp::DriveSection drive;
    preamp::FixedLowPass3 inputLowPass;
    std::array<preamp::TriodeStage, 3> triodes;
    preamp::TriodeStage parallelTriode;
    std::array<preamp::InterstageLowPass, 2> interstage;
    preamp::ResonatorStage resonator;
};

class QorTubePreamp::Pre_12ax7 final : public SchematicWith<QorTubePreamp::SingleTubeSchematic, QorTube_12AX7_68k, QorTube_12AX7_250k>
{
public:
    explicit Pre_12ax7 (QorTubePreamp& p) : SchematicWith (p, 1) {}
};

class QorTubePreamp::Pre_12AU7 final : public SchematicWith<QorTubePreamp::SingleTubeSchematic, QorTube_12AU7_68k, QorTube_12AU7_250k>
{
public:
    explicit Pre_12AU7 (QorTubePreamp& p) : SchematicWith (p, 2) {}
};

class QorTubePreamp::Pre_12AT7 final : public SchematicWith<QorTubePreamp::SingleTubeSchematic, QorTube_12AT7_68k, QorTube_12AT7_250k>
{
public:
    explicit Pre_12AT7 (QorTubePreamp& p) : SchematicWith (p, 3) {}
};

class QorTubePreamp::Pre_6DJ8 final : public SchematicWith<QorTubePreamp::SingleTubeSchematic, QorTube_6DJ8_68k, QorTube_6DJ8_250k>
{
public:
    explicit Pre_6DJ8 (QorTubePreamp& p) : SchematicWith (p, 4) {}
};

class QorTubePreamp::Pre_6C16 final : public SchematicWith<QorTubePreamp::SingleTubeSchematic, QorTube_6C16_68k, QorTube_6C16_250k>
{
public:
    explicit Pre_6C16 (QorTubePreamp& p) : SchematicWith (p, 5) {}
};

class QorTubePreamp::Pre_6V6 final : public SchematicWith<QorTubePreamp::SingleTubeSchematic, QorTube_6V6_68k, QorTube_6V6_250k>
{
public:
    explicit Pre_6V6 (QorTubePreamp& p) : SchematicWith (p, 6) {}
};
} // namespace qor
