/*
 * Makes the model behind channel 0 of the two-channel amp from its own type id's rows and voice;
 * knob changes go to the base, then the mapping.
 */
#include "effects/amps/QorAmpFourteenBlue.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpFourteenBlue::kParams = AmpParamTables::make (kTypeId);

QorAmpFourteenBlue::QorAmpFourteenBlue (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpFourteenBlue::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
