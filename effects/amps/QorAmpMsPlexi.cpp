/*
 * Sets up the voice that head model number 10 selects; the type id must have a voicing entry,
 * because the constructor dereferences the lookup result.
 */
#include "effects/amps/QorAmpMsPlexi.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpMsPlexi::kParams = AmpParamTables::make (kTypeId);

QorAmpMsPlexi::QorAmpMsPlexi (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpMsPlexi::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
