/*
 * Registers the tube preamp with the effect registry under its type id.
 */
#include "effects/preamp/PreampRegistry.h"

#include "effects/model/QorEffectDspRegistry.h"
#include "effects/preamp/QorTubePreamp.h"

namespace qor
{
void registerPreampModels()
{
    QorEffectDspRegistry::add<QorTubePreamp> (QorTubePreamp::kTypeId);
}
} // namespace qor
