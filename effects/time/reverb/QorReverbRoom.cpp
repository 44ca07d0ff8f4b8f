/*
 * Supplies the constants that tune the shared reverb base; both statics must be initialised before
 * an object is built, since the constructor passes them on.
 */
#include "effects/time/reverb/QorReverbRoom.h"

namespace qor
{
const ReverbVoicing QorReverbRoom::kVoicing { kTypeId, 0.7224999f, 0.08334351f, 0.113647476f, 0.4090882f, 0.43939215f,
                                      { 379, 277, 672, 1489, 908, 2079, 2885, 2544 }, 0.375f, 0.125f, 1.0f };

const QorReverbBase::Table QorReverbRoom::kParams = makeTable ({ 35.0f, 46.0f, 25.0f, 0.0f, 59.0f, 100.0f });

QorReverbRoom::QorReverbRoom (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
