/*
 * Sets up the voice that head model number 6 selects; it is a class of its own with its own type
 * id, not a switch inside QorAmpVxAC15.
 */
#include "effects/amps/QorAmpVxAC15Tb.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpVxAC15Tb::kParams = AmpParamTables::make (kTypeId);

QorAmpVxAC15Tb::QorAmpVxAC15Tb (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpVxAC15Tb::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
