/*
 * Configures the shared reverb base through two constant sets and adds no processing of its own;
 * the type id is the first voicing entry.
 */
#include "effects/time/reverb/QorReverbSlap.h"

namespace qor
{
const ReverbVoicing QorReverbSlap::kVoicing { kTypeId, 0.6399999f, 0.33331302f, 0.36361697f, 0.40148932f, 0.24243167f,
                                      { 248, 496, 1086, 341, 900, 504, 86, 72 }, 0.625f, 0.0f, 1.0f };

const QorReverbBase::Table QorReverbSlap::kParams = makeTable ({ 53.0f, 37.0f, 54.0f, 0.0f, 46.0f, 100.0f });

QorReverbSlap::QorReverbSlap (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
