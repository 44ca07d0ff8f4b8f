/*
 * Connects one type id's voice and parameter rows to the base model, whose setParameter has to run
 * before the tone mapping on each knob change.
 */
#include "effects/amps/QorAmpFdTwin.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpFdTwin::kParams = AmpParamTables::make (kTypeId);

QorAmpFdTwin::QorAmpFdTwin (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpFdTwin::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
