/*
 * Looks up rows and voice by type id, hands them to the shared model, and follows each base
 * parameter change with the tone mapping that the voice asks for.
 */
#include "effects/amps/QorAmpMegaBlackface.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
const std::array<ParamDesc, QorAmpModelBase::kNumParams> QorAmpMegaBlackface::kParams = AmpParamTables::make (kTypeId);

QorAmpMegaBlackface::QorAmpMegaBlackface (double sampleRate) : QorAmpModelBase (sampleRate)
{
    buildModel (*AmpVoicing::findModelVoice (kTypeId), kParams.data());
}

void QorAmpMegaBlackface::setParameter (int index, float value)
{
    QorAmpModelBase::setParameter (index, value);
    applyToneMapping (index, value);
}
} // namespace qor
