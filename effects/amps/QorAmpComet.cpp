/*
 * Builds a complete model from the voice found under its type id, and sends each knob change
 * through the base class, then through the tone mapping.
 */
#include "effects/amps/QorAmpComet.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpComet::kParams = AmpParamTables::make (kTypeId);

QorAmpComet::QorAmpComet (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpComet::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
