/*
 * Sets up the voice that head model number 8 selects; what sets it apart from QorAmpVxAc30 comes
 * through the type id, as the code is the same.
 */
#include "effects/amps/QorAmpVxAc30Tb.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpVxAc30Tb::kParams = AmpParamTables::make (kTypeId);

QorAmpVxAc30Tb::QorAmpVxAc30Tb (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpVxAc30Tb::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
