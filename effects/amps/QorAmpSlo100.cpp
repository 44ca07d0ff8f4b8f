/*
 * Sets up the voice that head model number 16 selects; setParameter gives the same index and value
 * to the base class and then the tone mapping.
 */
#include "effects/amps/QorAmpSlo100.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpSlo100::kParams = AmpParamTables::make (kTypeId);

QorAmpSlo100::QorAmpSlo100 (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpSlo100::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
