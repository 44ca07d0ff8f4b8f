/*
 * Sets up the voice that head model number 5 selects, with parameter table and voicing both found
 * by type id and processing left to the base class.
 */
#include "effects/amps/QorAmpVxAC15.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpVxAC15::kParams = AmpParamTables::make (kTypeId);

QorAmpVxAC15::QorAmpVxAC15 (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpVxAC15::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
