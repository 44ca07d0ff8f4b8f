/*
 * Sets up the shared amp model from the rows and voice of one type id; the tone mapping runs
 * second because it skips values the base found repeated.
 */
#include "effects/amps/QorAmpFdDeluxe.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpFdDeluxe::kParams = AmpParamTables::make (kTypeId);

QorAmpFdDeluxe::QorAmpFdDeluxe (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpFdDeluxe::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
