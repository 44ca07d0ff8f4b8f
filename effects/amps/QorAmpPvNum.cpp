/*
 * Binds the shared amp engine to a voice that the models head does not offer; its type id selects
 * both the voicing and the parameter table.
 */
#include "effects/amps/QorAmpPvNum.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpPvNum::kParams = AmpParamTables::make (kTypeId);

QorAmpPvNum::QorAmpPvNum (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpPvNum::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
