/*
 * Fills the effect registry with the stomp, equaliser, dynamics and helper effects by handing it
 * one class and one type id per call. The class goes in as a template argument, which is why each
 * effect's full header is included here. The calls run in a straight line, and none uses the
 * result of another. An effect's id has to be registered here before anything can create the
 * effect through the registry.
 */
#include "effects/stomps/StompRegistry.h"

#include "effects/model/QorEffectDspRegistry.h"
#include "effects/stomps/drive/QorDriveTrebleBoost.h"
#include "effects/stomps/drive/QorDriveTubeOd.h"
#include "effects/stomps/drive/QorEdgeDrive.h"
#include "effects/stomps/drive/QorZadavuz.h"
#include "effects/stomps/drive/QorDriveSuperOd.h"
#include "effects/stomps/drive/QorDriveBoutique.h"
#include "effects/stomps/drive/QorDriveFatDist.h"
#include "effects/stomps/drive/QorDriveOrangeDist.h"
#include "effects/stomps/drive/QorDriveFuzz.h"
#include "effects/stomps/drive/QorDriveOctaFuzz.h"
#include "effects/stomps/drive/QorMetalDist.h"
#include "effects/stomps/drive/QorZulusDrive.h"
#include "effects/stomps/drive/QorWickedRat.h"
#include "effects/stomps/dynamics/QorCompressor.h"
#include "effects/stomps/dynamics/QorCompressorRack.h"
#include "effects/stomps/dynamics/QorGain.h"
#include "effects/stomps/dynamics/QorNoiseGate.h"
#include "effects/stomps/dynamics/QorNoiseReduction.h"
#include "effects/stomps/drive/QorScreamer.h"
#include "effects/stomps/dynamics/QorVolumePedal.h"
#include "effects/stomps/eq/QorGraphEqBass.h"
#include "effects/stomps/eq/QorGraphEqGuitar.h"
#include "effects/stomps/eq/QorGraphEqRack.h"
#include "effects/stomps/sim/QorAcoustic.h"
#include "effects/stomps/sim/QorPickup.h"
// hidden pre and post stages, and the stereo wideners
#include "effects/stomps/eq/QorHpf.h"
#include "effects/stomps/eq/QorLoudness.h"
#include "effects/stomps/eq/QorShelvingHighEqDeEmphasis.h"
#include "effects/stomps/eq/QorShelvingHighEqEmphasis.h"
#include "effects/stomps/sim/QorDblTrack.h"
#include "effects/stomps/sim/QorPhaseShifter.h"
// bass drive, and the overdrive and stomp models around the drive cores
#include "effects/stomps/drive/QorBassDrive.h"
#include "effects/stomps/drive/QorOverdrive.h"
#include "effects/stomps/drive/QorStomp.h"

namespace qor
{
// A new effect needs its header above and a line here. Forgetting the header stops the build, but
// forgetting the line does not: the effect is then simply absent from the registry at run time.
void registerStompModels()
{
    // The class and the id are two separate arguments, and nothing in the call ties them together.
    // A copied line in which only one of them was changed can still compile and would file a class
    // under another effect's id.
    QorEffectDspRegistry::add<QorNoiseReduction> (QorNoiseReduction::kTypeId);
    QorEffectDspRegistry::add<QorNoiseGate> (QorNoiseGate::kTypeId);
    QorEffectDspRegistry::add<QorDriveTrebleBoost> (QorDriveTrebleBoost::kTypeId);
    QorEffectDspRegistry::add<QorDriveTubeOd> (QorDriveTubeOd::kTypeId);
    QorEffectDspRegistry::add<QorDriveSuperOd> (QorDriveSuperOd::kTypeId);
    QorEffectDspRegistry::add<QorDriveBoutique> (QorDriveBoutique::kTypeId);
    QorEffectDspRegistry::add<QorDriveFatDist> (QorDriveFatDist::kTypeId);
    QorEffectDspRegistry::add<QorDriveOrangeDist> (QorDriveOrangeDist::kTypeId);
    QorEffectDspRegistry::add<QorDriveFuzz> (QorDriveFuzz::kTypeId);
    QorEffectDspRegistry::add<QorDriveOctaFuzz> (QorDriveOctaFuzz::kTypeId);
    QorEffectDspRegistry::add<QorEdgeDrive> (QorEdgeDrive::kTypeId);
    QorEffectDspRegistry::add<QorZadavuz> (QorZadavuz::kTypeId);
    QorEffectDspRegistry::add<QorZulusDrive> (QorZulusDrive::kTypeId);
    QorEffectDspRegistry::add<QorMetalDist> (QorMetalDist::kTypeId);
    QorEffectDspRegistry::add<QorWickedRat> (QorWickedRat::kTypeId);
    QorEffectDspRegistry::add<QorCompressor> (QorCompressor::kTypeId);
    QorEffectDspRegistry::add<QorCompressorRack> (QorCompressorRack::kTypeId);
    QorEffectDspRegistry::add<QorGain> (QorGain::kTypeId);
    QorEffectDspRegistry::add<QorVolumePedal> (QorVolumePedal::kTypeId);
    // The calls are not strictly sorted by folder: this drive class stands between the volume
    // pedal and the equalisers. Search for the class name before adding a line, rather than
    // relying on its group.
    QorEffectDspRegistry::add<QorScreamer> (QorScreamer::kTypeId);
    // The guitar, bass and rack equalisers are three classes with an entry each, so a change to
    // one line leaves the other two registered as they were.
    QorEffectDspRegistry::add<QorGraphEqGuitar> (QorGraphEqGuitar::kTypeId);
    QorEffectDspRegistry::add<QorGraphEqBass> (QorGraphEqBass::kTypeId);
    QorEffectDspRegistry::add<QorGraphEqRack> (QorGraphEqRack::kTypeId);
    QorEffectDspRegistry::add<QorAcoustic> (QorAcoustic::kTypeId);
    QorEffectDspRegistry::add<QorPickup> (QorPickup::kTypeId);
    // Hidden pre and post stages, and the stereo wideners.
    QorEffectDspRegistry::add<QorHpf> (QorHpf::kTypeId);
    // Emphasis and de-emphasis are separate entries, so each is found by its own id. Their names
    // differ by two letters, so check both places on the line when editing.
    QorEffectDspRegistry::add<QorShelvingHighEqEmphasis> (QorShelvingHighEqEmphasis::kTypeId);
    QorEffectDspRegistry::add<QorShelvingHighEqDeEmphasis> (QorShelvingHighEqDeEmphasis::kTypeId);
    QorEffectDspRegistry::add<QorLoudness> (QorLoudness::kTypeId);
    QorEffectDspRegistry::add<QorDblTrack> (QorDblTrack::kTypeId);
    QorEffectDspRegistry::add<QorPhaseShifter> (QorPhaseShifter::kTypeId);
    // bass drive, and the overdrive and stomp models around the drive cores
    QorEffectDspRegistry::add<QorBassDrive> (QorBassDrive::kTypeId);
    QorEffectDspRegistry::add<QorOverdrive> (QorOverdrive::kTypeId);
    QorEffectDspRegistry::add<QorStomp> (QorStomp::kTypeId);
}
} // namespace qor
