/*
 * Binds the shared amp engine to the voicing and parameter table of this type id, and follows each
 * base parameter update with the tone mapping.
 */
#include "effects/amps/QorAmpPantera.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpPantera::kParams = AmpParamTables::make (kTypeId);

QorAmpPantera::QorAmpPantera (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpPantera::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
