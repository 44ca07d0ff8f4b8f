/*
 * An amp model that finds its voice by type id in the shared list and passes each parameter change
 * to the base before its tone mapping.
 */
#include "effects/amps/QorAmpBgEcstasy.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpBgEcstasy::kParams = AmpParamTables::make (kTypeId);

QorAmpBgEcstasy::QorAmpBgEcstasy (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpBgEcstasy::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
