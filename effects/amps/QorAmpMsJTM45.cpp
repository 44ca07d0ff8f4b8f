/*
 * Sets up the voice that head model number 9 selects, using one type id for both parameter table
 * and voicing, so the two stay matched.
 */
#include "effects/amps/QorAmpMsJTM45.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpMsJTM45::kParams = AmpParamTables::make (kTypeId);

QorAmpMsJTM45::QorAmpMsJTM45 (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpMsJTM45::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
