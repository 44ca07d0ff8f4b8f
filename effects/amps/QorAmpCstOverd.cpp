/*
 * Configures the shared amp model for one type id, which must have a voice because the constructor
 * dereferences the lookup; knob changes run base first, mapping second.
 */
#include "effects/amps/QorAmpCstOverd.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpCstOverd::kParams = AmpParamTables::make (kTypeId);

QorAmpCstOverd::QorAmpCstOverd (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpCstOverd::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
