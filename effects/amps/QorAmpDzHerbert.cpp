/*
 * Selects rows and voice by type id and leaves the signal path to the base class; a knob value is
 * applied there first, then mapped to tone.
 */
#include "effects/amps/QorAmpDzHerbert.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpDzHerbert::kParams = AmpParamTables::make (kTypeId);

QorAmpDzHerbert::QorAmpDzHerbert (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpDzHerbert::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
