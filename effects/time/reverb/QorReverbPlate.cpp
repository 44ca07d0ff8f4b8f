/*
 * Defines this reverb purely as data: a voicing that carries the type id, and a six-value table,
 * both handed to the shared base constructor.
 */
#include "effects/time/reverb/QorReverbPlate.h"

namespace qor
{
const ReverbVoicing QorReverbPlate::kVoicing { kTypeId, 0.7224999f, 0.5f, 0.5f, 0.5f, 0.5f,
                                      { 621, 496, 541, 622, 680, 806, 1738, 1862 }, 0.625f, 0.125f, 160.0f };

const QorReverbBase::Table QorReverbPlate::kParams = makeTable ({ 33.0f, 17.0f, 25.0f, 30.0f, 42.0f, 100.0f });

QorReverbPlate::QorReverbPlate (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
