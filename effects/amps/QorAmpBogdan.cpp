/*
 * Supplies one type id's parameter rows and voice to the shared model; each knob change is stored
 * by the base class before the tone mapping runs.
 */
#include "effects/amps/QorAmpBogdan.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpBogdan::kParams = AmpParamTables::make (kTypeId);

QorAmpBogdan::QorAmpBogdan (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpBogdan::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
