/*
 * Ties a type id to its parameter rows and voice; applyToneMapping must follow the base
 * setParameter, because it reads the repeat flag that call leaves behind.
 */
#include "effects/amps/QorAmpCstClean.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpCstClean::kParams = AmpParamTables::make (kTypeId);

QorAmpCstClean::QorAmpCstClean (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpCstClean::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
