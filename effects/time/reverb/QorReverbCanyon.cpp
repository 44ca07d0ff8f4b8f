/*
 * Supplies constants to QorReverbBase; the voicing differs from QorReverbChamber's only in its
 * type id, first value and eight integers, the defaults in the first three.
 */
#include "effects/time/reverb/QorReverbCanyon.h"

namespace qor
{
const ReverbVoicing QorReverbCanyon::kVoicing { kTypeId, 0.7224999f, 0.54544073f, 0.5075684f, 0.5151368f, 0.49240118f,
                                      { 341, 620, 1303, 1799, 1086, 1551, 3754, 4095 }, 0.5f, 0.125f, 1.0f };

const QorReverbBase::Table QorReverbCanyon::kParams = makeTable ({ 51.0f, 0.0f, 32.0f, 42.0f, 39.0f, 100.0f });

QorReverbCanyon::QorReverbCanyon (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
