#include "effects/stomps/StompRegistry.h"

#include "effects/model/QorEffectDspRegistry.h"
#include "effects/stomps/dynamics/QorNoiseGate.h"
#include "effects/stomps/dynamics/QorNoiseReduction.h"

namespace qor
{
void registerStompModels()
{
    QorEffectDspRegistry::add<QorNoiseReduction> (QorNoiseReduction::kTypeId);
    QorEffectDspRegistry::add<QorNoiseGate> (QorNoiseGate::kTypeId);
}
} // namespace qor
