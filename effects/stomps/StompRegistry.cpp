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
#include "effects/stomps/dynamics/QorNoiseGate.h"
#include "effects/stomps/dynamics/QorNoiseReduction.h"

namespace qor
{
void registerStompModels()
{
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
}
} // namespace qor
