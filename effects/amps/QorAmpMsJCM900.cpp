/*
 * Sets up the voice that head model number 12 selects; a parameter change is handled by the base
 * class first and then passed, unmodified, to the tone mapping.
 */
#include "effects/amps/QorAmpMsJCM900.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpMsJCM900::kParams = AmpParamTables::make (kTypeId);

QorAmpMsJCM900::QorAmpMsJCM900 (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpMsJCM900::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
