/*
 * Gathers the registration functions of the model groups into one call; a new group has to be
 * added here to be included.
 */
#include "effects/EffectModels.h"

#include "effects/amps/AmpRegistry.h"
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/preamp/PreampRegistry.h"
#include "effects/stomps/StompRegistry.h"
#include "effects/time/TimeRegistry.h"

namespace qor
{
void registerEffectModels()
{
    registerAmpModels();
    registerCabinetModels();
    registerStompModels();
    registerTimeModels();
    registerPreampModels();
}
} // namespace qor
