/*
 * Gives the shared model its rows and voice by type id; setParameter passes the same raw value to
 * the base class and then to the tone mapping.
 */
#include "effects/amps/QorAmpFdBassman.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpFdBassman::kParams = AmpParamTables::make (kTypeId);

QorAmpFdBassman::QorAmpFdBassman (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpFdBassman::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
