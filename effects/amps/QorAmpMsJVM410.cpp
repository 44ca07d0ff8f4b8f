/*
 * Sets up the voice that head model number 14 selects; its constructor hands voicing and parameter
 * table to the shared engine, and setParameter adds the tone mapping step.
 */
#include "effects/amps/QorAmpMsJVM410.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpMsJVM410::kParams = AmpParamTables::make (kTypeId);

QorAmpMsJVM410::QorAmpMsJVM410 (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpMsJVM410::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
