/*
 * Sets up the voice that head model number 7 selects; the base class stores a parameter change
 * before the tone mapping sees the same raw value.
 */
#include "effects/amps/QorAmpVxAc30.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpVxAc30::kParams = AmpParamTables::make (kTypeId);

QorAmpVxAc30::QorAmpVxAc30 (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpVxAc30::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
