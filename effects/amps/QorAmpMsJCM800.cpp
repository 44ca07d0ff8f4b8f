/*
 * Sets up the voice that head model number 11 selects, taking both voicing and parameter table
 * from the type id; the voice lookup must succeed, as its result is dereferenced.
 */
#include "effects/amps/QorAmpMsJCM800.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpMsJCM800::kParams = AmpParamTables::make (kTypeId);

QorAmpMsJCM800::QorAmpMsJCM800 (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpMsJCM800::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
