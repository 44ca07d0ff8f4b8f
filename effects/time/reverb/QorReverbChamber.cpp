/*
 * Supplies constants to QorReverbBase; the eight integers and the value before the others equal
 * those of Bounce and Garage, so the remaining values distinguish it.
 */
#include "effects/time/reverb/QorReverbChamber.h"

namespace qor
{
const ReverbVoicing QorReverbChamber::kVoicing { kTypeId, 0.59289986f, 0.54544073f, 0.5075684f, 0.5151368f, 0.49240118f,
                                      { 589, 745, 1032, 2730, 1464, 3103, 3692, 3878 }, 0.5f, 0.125f, 1.0f };

const QorReverbBase::Table QorReverbChamber::kParams = makeTable ({ 44.0f, 18.0f, 13.0f, 42.0f, 39.0f, 100.0f });

QorReverbChamber::QorReverbChamber (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
