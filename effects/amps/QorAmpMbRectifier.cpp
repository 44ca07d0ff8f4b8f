/*
 * Builds the shared model with the rows and voice of one type id; the base setParameter comes
 * first so that the tone mapping can skip a repeated value.
 */
#include "effects/amps/QorAmpMbRectifier.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpMbRectifier::kParams = AmpParamTables::make (kTypeId);

QorAmpMbRectifier::QorAmpMbRectifier (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpMbRectifier::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
