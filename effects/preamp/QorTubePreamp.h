#pragma once

#include "common/core/Ramp.h"
#include "common/dsp/DcBlocker.h"
#include "effects/model/QorEffectDspChain.h"

#include <array>
#include <atomic>
#include <memory>

namespace qor
{
/**
    The tube preamp: a mono chain effect that runs one preamp schematic (a circuit model of
    triode stages) followed by one tone stack, both in double precision per sample.

    Parameter 0 selects the schematic (1..18, 0 none), parameter 1 the tone stack (1..11, 0 none);
    selectors round to nearest, ties to even, and a value outside those ranges adds no block.
    Both selectors and bass, middle and treble rebuild the block list on every change (even to
    the same value); stage gain, drive, volume, mix and output gain only move ramps.

    Controls reach the blocks through ramps that the blocks step on the audio thread:
    `stageGainRamp`, `driveRamp` and `mixRamp` (this class's own) and the chain's ramps 0..3
    (`volumeRamp`, `bassRamp`, `middleRamp`, `trebleRamp`). Every target crosses threads as an
    atomic; process takes all targets over before any block runs. Stage gain, volume and mix are
    scaled by 0.001: each schematic integrates them with y = x + 0.999 y, whose gain is 1000.

    Before the first prepare nothing is built and every ramp jumps to its target; prepare builds
    the list synchronously, later changes build it on the caller's thread and the chain prepares
    it on its worker and crossfades to it over 50 ms.
*/
class QorTubePreamp : public QorEffectDspChain
{
public:
    static constexpr std::int32_t kTypeId = 0x00100000;
    enum Param { Schematic, ToneStack, StageGain, Drive, Volume, Bass, Middle, Treble, Mix, OutputGain, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int numSchematics = 18;
    static constexpr int numToneStacks = 11;
    /** The two tube transfer tables: a 68 kOhm and a 250 kOhm grid source resistance. */
    static constexpr int tubeTable68k = 1523;
    static constexpr int tubeTable250k = 1524;

    // Block interfaces, below in this header.
    class PreampSchematic;
    class PreampToneStack;

    // The single-tube schematics, selector values 1..6 (SingleTubeSchematic.h).
    class SingleTubeSchematic;
    class Pre_12ax7;
    class Pre_12AU7;
    class Pre_12AT7;
    class Pre_6DJ8;
    class Pre_6C16;
    class Pre_6V6;

    // The master-volume schematics, selector values 11..14 (MasterVolumeSchematic.h).
    class MasterVolumeSchematic;
    class Pre_pre_12ax7_master_6V6;
    class Pre_pre_12AU7_master_6V6;
    class Pre_pre_12AT7_master_6V6;
    class Pre_pre_6DJ8_master_6V6;

    // The feedback schematics, selector values 7..10 (FeedbackSchematic.h).
    class FeedbackSchematic;
    class Pre_12ax7_feedback;
    class Pre_12AU7_feedback;
    class Pre_12AT7_feedback;
    class Pre_6DJ8_feedback;

    // The push-pull schematics, selector values 15..18 (PushPullSchematic.h).
    class PushPullSchematic;
    class Pre_pre_12ax7_push_pull_6V6;
    class Pre_pre_12AU7_push_pull_6V6;
    class Pre_pre_12AT7_push_pull_6V6;
    class Pre_pre_6DJ8_push_pull_6V6;

    // The tone stacks, one per selector value 1..11 (ToneDefault.h, ThreeKnobToneStack.h).
    class Tone_Default;
    class ThreeKnobToneStack;
    class Tone_Fender;
    class Tone_Ampeg;
    class Tone_Roland;
    class Tone_AC30;
    class Tone_Bogner;
    class Tone_Ibanez;
    class Tone_Jcm800;
    class Tone_Jcm2000;
    class Tone_Mesa;
    class Tone_Soldano;

    explicit QorTubePreamp (double sampleRate);
    ~QorTubePreamp() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }

    /** Applies a parameter's law; see the class comment for what rebuilds. Not [audio]. */
    void setParameter (int index, float value) override;

    /** Prepares the chain, gives the own ramps 50 ms and builds the list synchronously. */
    void prepare (int blockSize, double sampleRate) override;

    /** [audio] Takes every ramp target over, then runs the chain. */
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;

    /** Builds the list for the current selectors and submits it. Nothing before prepare. */
    void rebuildDspChain (bool async);

    /** A selector value as a block number: rounded to nearest, ties to even; -1 when it is not
        finite or rounds outside 0..highest. */
    static int selectorValue (float value, int highest) noexcept;

    /** The tone stack of a selector value 1..11, built with its output constant; null otherwise. */
    static std::shared_ptr<Dsp> makeToneStack (QorTubePreamp& preamp, int value);

    /** The level trim the builder gives schematic 1..18 (1 otherwise): each plays at about one
        level at the effect's defaults. */
    static double schematicOutputTrim (int value) noexcept;

    /** The output constant of tone stack 1..11 (0 otherwise). */
    static double toneStackGain (int value) noexcept;

    /** The schematic of a selector value 1..18 with its tube tables loaded; null for 0, for a
        value outside the range, for a schematic not available in this build and when a tube
        table failed to load. */
    static std::shared_ptr<Dsp> makeSchematic (QorTubePreamp& preamp, int value);

    /** [any] The model values: 0 and 1 the selectors as set, 9 the linear output gain. */
    float getModelValue (int index) const noexcept;

    /** [any] How many lists have been submitted to the chain since construction. */
    int getListsSubmitted() const noexcept { return listsSubmitted.load(); }

    // [any] targets, [audio] steps. The blocks read them through their owner.
    cmn::AtomicTargetRamp stageGainRamp;
    cmn::AtomicTargetRamp driveRamp;
    cmn::AtomicTargetRamp mixRamp;

    cmn::AtomicTargetRamp& volumeRamp() noexcept { return getRamp (0); }
    cmn::AtomicTargetRamp& bassRamp() noexcept { return getRamp (1); }
    cmn::AtomicTargetRamp& middleRamp() noexcept { return getRamp (2); }
    cmn::AtomicTargetRamp& trebleRamp() noexcept { return getRamp (3); }
    cmn::AtomicTargetRamp& outputGain() noexcept { return getRamp (outputGainRamp); }

private:
    std::array<std::atomic<float>, NumParams> modelValues {};  // [any]
    std::atomic<int> listsSubmitted { 0 };                      // [any]
    juce::CriticalSection setterLock;  // [message / chain-update] never taken by the audio thread
};

/** A preamp schematic: reads the effect's input and writes the output buffer. Built with gain 1,
    and `owner` and `preamp` both the effect. A schematic keeps its tube holders as members.

    Every schematic ends in its output coupling, a 10 Hz DC blocker as a real preamp's coupling
    capacitor (the asymmetric triode curves leave an offset that would shift the bias of whatever
    follows), and its output trim, which the builder sets so that the schematics play at about
    one level at their defaults. */
class QorTubePreamp::PreampSchematic : public QorEffectDspChain::Dsp
{
public:
    explicit PreampSchematic (QorTubePreamp& owningPreamp) noexcept;

    /** True when every tube table of the schematic loaded; the builder drops one that did not. */
    virtual bool tubesLoaded() const noexcept { return true; }

    /** The linear level trim of the output (1 as built).  // [message] before the list goes live */
    void setOutputTrim (double trim) noexcept { outputTrim = trim; }
    double getOutputTrim() const noexcept { return outputTrim; }

    QorTubePreamp* preamp;

protected:
    /** The output coupling's corner for a rate already limited to 1..192000; clears it. */
    void prepareOutput (double sampleRate) noexcept { outputCoupling.prepare (sampleRate); }
    void resetOutput() noexcept { outputCoupling.reset(); }

    /** [audio] A sample's last value through the output coupling and the trim. */
    float outputSample (double y) noexcept { return static_cast<float> (outputCoupling.process (y) * outputTrim); }

    /** [audio] The drive for a call of numSamples samples: the drive ramp advances by the call's
        samples (none for an empty call), so a drive change settles in 50 ms at every block size;
        the drive section glides to it over the call (preamp::DriveSection::glideDrive). */
    float takeDrive (int numSamples) noexcept { return preamp->driveRamp.skip (numSamples); }

private:
    cmn::DcBlocker outputCoupling;  // [audio] after prepare
    double outputTrim = 1.0;
};

/** A tone stack: filters the output buffer in place with the effect's bass, middle and treble
    ramps; built with `gain` set to its output constant. */
class QorTubePreamp::PreampToneStack : public QorEffectDspChain::Dsp
{
public:
    PreampToneStack (QorTubePreamp& owningPreamp, double outputConstant) noexcept;

    /** The bass taper: exp ((bass - 1) * 3.4), 0.0333733 at 0 to 1 at 1. */
    static double bassLaw (double bass) noexcept;

protected:
    QorTubePreamp& preampOwner() const noexcept { return *static_cast<QorTubePreamp*> (owner); }
};
} // namespace qor
