/*
 * Supplies constants to QorReverbBase, which does the processing; here the second and third
 * voicing values are equal, and so are the fourth and fifth.
 */
#include "effects/time/reverb/QorReverbGarage.h"

namespace qor
{
const ReverbVoicing QorReverbGarage::kVoicing { kTypeId, 0.59289986f, 0.6287537f, 0.6287537f, 0.5f, 0.5f,
                                      { 589, 745, 1032, 2730, 1464, 3103, 3692, 3878 }, 0.625f, 0.125f, 160.0f };

const QorReverbBase::Table QorReverbGarage::kParams = makeTable ({ 42.0f, 0.0f, 30.0f, 46.0f, 43.0f, 100.0f });

QorReverbGarage::QorReverbGarage (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
