/*
 * Supplies the voicing constants and six table values that set this reverb apart; the type id
 * travels to the base constructor inside kVoicing.
 */
#include "effects/time/reverb/QorReverbHall.h"

namespace qor
{
const ReverbVoicing QorReverbHall::kVoicing { kTypeId, 0.59289986f, 0.18939212f, 0.17422487f, 0.41665655f, 0.39392096f,
                                      { 1675, 1985, 993, 1799, 1954, 776, 3816, 4002 }, 0.5f, 0.25f, 1.0f };

const QorReverbBase::Table QorReverbHall::kParams = makeTable ({ 59.0f, 0.0f, 17.0f, 0.0f, 44.0f, 100.0f });

QorReverbHall::QorReverbHall (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
