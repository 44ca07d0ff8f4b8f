/*
 * Sets up the amp voice registered under this class's type id, which head model number 13 selects;
 * parameter changes reach the base class before the tone mapping.
 */
#include "effects/amps/QorAmpMsJCM2000.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpMsJCM2000::kParams = AmpParamTables::make (kTypeId);

QorAmpMsJCM2000::QorAmpMsJCM2000 (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpMsJCM2000::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
