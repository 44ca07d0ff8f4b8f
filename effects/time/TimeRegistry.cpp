/*
 * Fills the effect factory with the delay, reverb and modulation models by one registration call
 * per class. Each call hands over the class as a template argument and that class's own kTypeId as
 * the key, so the factory can tie a stored id to a model. The includes are needed because both the
 * template and the constant require the full class definition. No call uses the result of an
 * earlier one; the grouping only helps the reader.
 */
#include "effects/time/TimeRegistry.h"

#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/delay/QorAnalogDelay.h"
#include "effects/time/delay/QorEchoPlus.h"
#include "effects/time/delay/QorModDelay.h"
#include "effects/time/delay/QorSweepDelay.h"
#include "effects/time/reverb/QorReverbSpring.h"
#include "effects/time/reverb/QorReverbBounce.h"
#include "effects/time/reverb/QorReverbCanyon.h"
#include "effects/time/reverb/QorReverbChamber.h"
#include "effects/time/reverb/QorReverbGarage.h"
#include "effects/time/reverb/QorReverbHall.h"
#include "effects/time/reverb/QorReverbPlate.h"
#include "effects/time/reverb/QorReverbRoom.h"
#include "effects/time/reverb/QorReverbSlap.h"
#include "effects/time/reverb/QorReverbStudio.h"
#include "effects/time/reverb/QorReverbArena.h"
// Extended reverb and gated reverb
#include "effects/time/reverb/QorReverbChamberEx.h"
#include "effects/time/reverb/QorReverbGate.h"
#include "effects/time/reverb/QorReverbHallEx.h"
#include "effects/time/reverb/QorReverbRoomEx.h"
#include "effects/time/modulation/QorBiChorus.h"
#include "effects/time/modulation/QorPhaserBlkOrg.h"
#include "effects/time/modulation/QorPhaserUVibe.h"
// Stereo, hold and reverse, and multi-head delays
#include "effects/time/delay/QorCrossDelay.h"
#include "effects/time/delay/QorHoldDelay.h"
#include "effects/time/delay/QorMultiHeadDelay.h"
#include "effects/time/delay/QorReverseDelay.h"
#include "effects/time/delay/QorRhythmDelay.h"
#include "effects/time/delay/QorStereoDelay.h"
#include "effects/time/delay/QorTwoTapDelay.h"
// Octave divider, pitch shifter, ring modulator, tremolo and rotary
#include "effects/time/modulation/QorOctaver.h"
#include "effects/time/modulation/QorPitchShifter.h"
#include "effects/time/modulation/QorRingModulator.h"
#include "effects/time/modulation/QorRotary.h"
#include "effects/time/modulation/QorTremolo.h"
// Chorus family, multi-tap chorus and dual phaser
#include "effects/time/modulation/QorChorusClassic.h"
#include "effects/time/modulation/QorChorusDelay.h"
#include "effects/time/modulation/QorChorusFlanger.h"
#include "effects/time/modulation/QorChorusStereo.h"
#include "effects/time/modulation/QorDuoPhase.h"
#include "effects/time/modulation/QorMultiTapChorus.h"
// Wahs and talk filters
#include "effects/time/modulation/QorFiltron.h"
#include "effects/time/modulation/QorTalkMod.h"
#include "effects/time/modulation/QorWahAuto.h"
#include "effects/time/modulation/QorWahPedal.h"

namespace qor
{
// A new model needs two edits here: its header among the includes and an add line in the body. The
// function returns nothing, so a caller learns nothing from it about a single registration. A
// class left out still compiles, but this function then does not make it known to the factory.
void registerTimeModels()
{
    // The class name stands twice in a line and nothing here compares the two. A copied line with
    // only one of them changed would still compile, yet tie one model's id to another model's
    // class. Here the pair is QorAnalogDelay and 0x00250000.
    QorEffectDspRegistry::add<QorAnalogDelay> (QorAnalogDelay::kTypeId);
    QorEffectDspRegistry::add<QorEchoPlus> (QorEchoPlus::kTypeId);
    QorEffectDspRegistry::add<QorModDelay> (QorModDelay::kTypeId);
    QorEffectDspRegistry::add<QorSweepDelay> (QorSweepDelay::kTypeId);
    // The ids are taken from the classes and not written as numbers here, so a changed kTypeId
    // reaches the registration without an edit in this function.
    QorEffectDspRegistry::add<QorReverbSpring> (QorReverbSpring::kTypeId);
    QorEffectDspRegistry::add<QorReverbBounce> (QorReverbBounce::kTypeId);
    QorEffectDspRegistry::add<QorReverbCanyon> (QorReverbCanyon::kTypeId);
    QorEffectDspRegistry::add<QorReverbChamber> (QorReverbChamber::kTypeId);
    QorEffectDspRegistry::add<QorReverbGarage> (QorReverbGarage::kTypeId);
    QorEffectDspRegistry::add<QorReverbHall> (QorReverbHall::kTypeId);
    QorEffectDspRegistry::add<QorReverbPlate> (QorReverbPlate::kTypeId);
    QorEffectDspRegistry::add<QorReverbRoom> (QorReverbRoom::kTypeId);
    QorEffectDspRegistry::add<QorReverbSlap> (QorReverbSlap::kTypeId);
    QorEffectDspRegistry::add<QorReverbStudio> (QorReverbStudio::kTypeId);
    QorEffectDspRegistry::add<QorReverbArena> (QorReverbArena::kTypeId);
    // Extended reverb and gated reverb
    QorEffectDspRegistry::add<QorReverbRoomEx> (QorReverbRoomEx::kTypeId);
    // The Ex reverbs are classes of their own beside QorReverbChamber, QorReverbHall and
    // QorReverbRoom, so registering the plain class does not cover them and each needs its own
    // line.
    QorEffectDspRegistry::add<QorReverbChamberEx> (QorReverbChamberEx::kTypeId);
    QorEffectDspRegistry::add<QorReverbHallEx> (QorReverbHallEx::kTypeId);
    QorEffectDspRegistry::add<QorReverbGate> (QorReverbGate::kTypeId);

    // Modulation: dual chorus and phasers.
    QorEffectDspRegistry::add<QorBiChorus> (QorBiChorus::kTypeId);
    QorEffectDspRegistry::add<QorPhaserBlkOrg> (QorPhaserBlkOrg::kTypeId);
    QorEffectDspRegistry::add<QorPhaserUVibe> (QorPhaserUVibe::kTypeId);

    // Stereo, hold and reverse, and multi-head delays.
    QorEffectDspRegistry::add<QorStereoDelay> (QorStereoDelay::kTypeId);
    // QorCrossDelay goes in under 0x002B0000. Its shared engine, QorDelayBase, is not registered:
    // it has a protected constructor and no type id of its own, so only the concrete model can be
    // made.
    QorEffectDspRegistry::add<QorCrossDelay> (QorCrossDelay::kTypeId);
    QorEffectDspRegistry::add<QorRhythmDelay> (QorRhythmDelay::kTypeId);
    QorEffectDspRegistry::add<QorTwoTapDelay> (QorTwoTapDelay::kTypeId);
    QorEffectDspRegistry::add<QorHoldDelay> (QorHoldDelay::kTypeId);
    QorEffectDspRegistry::add<QorReverseDelay> (QorReverseDelay::kTypeId);
    QorEffectDspRegistry::add<QorMultiHeadDelay> (QorMultiHeadDelay::kTypeId);

    // Octave divider, pitch shifter, ring modulator, tremolo and rotary.
    QorEffectDspRegistry::add<QorOctaver> (QorOctaver::kTypeId);
    QorEffectDspRegistry::add<QorPitchShifter> (QorPitchShifter::kTypeId);
    QorEffectDspRegistry::add<QorRingModulator> (QorRingModulator::kTypeId);
    QorEffectDspRegistry::add<QorTremolo> (QorTremolo::kTypeId);
    QorEffectDspRegistry::add<QorRotary> (QorRotary::kTypeId);
    // Chorus family, multi-tap chorus and dual phaser.
    QorEffectDspRegistry::add<QorChorusClassic> (QorChorusClassic::kTypeId);
    // The order inside a group need not follow the order of the includes, as here, where the
    // stereo chorus comes before the delay and flanger variants. When checking that a model is
    // present, compare names and not positions.
    QorEffectDspRegistry::add<QorChorusStereo> (QorChorusStereo::kTypeId);
    QorEffectDspRegistry::add<QorChorusDelay> (QorChorusDelay::kTypeId);
    QorEffectDspRegistry::add<QorChorusFlanger> (QorChorusFlanger::kTypeId);
    QorEffectDspRegistry::add<QorMultiTapChorus> (QorMultiTapChorus::kTypeId);
    QorEffectDspRegistry::add<QorDuoPhase> (QorDuoPhase::kTypeId);
    // Wahs and talk filters.
    QorEffectDspRegistry::add<QorWahPedal> (QorWahPedal::kTypeId);
    QorEffectDspRegistry::add<QorWahAuto> (QorWahAuto::kTypeId);
    QorEffectDspRegistry::add<QorFiltron> (QorFiltron::kTypeId);
    QorEffectDspRegistry::add<QorTalkMod> (QorTalkMod::kTypeId);
}
} // namespace qor
