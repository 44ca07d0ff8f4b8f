/*
 * Makes the model behind channel 1 of the two-channel amp, with its own rows and voice; the base
 * stores a knob value before the mapping uses it.
 */
#include "effects/amps/QorAmpFourteenRed.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpFourteenRed::kParams = AmpParamTables::make (kTypeId);

QorAmpFourteenRed::QorAmpFourteenRed (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpFourteenRed::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
