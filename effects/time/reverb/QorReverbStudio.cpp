/*
 * Hands the shared reverb base its voicing and its six table values; the constructor body stays
 * empty because all variation lies in those constants.
 */
#include "effects/time/reverb/QorReverbStudio.h"

namespace qor
{
const ReverbVoicing QorReverbStudio::kVoicing { kTypeId, 0.59289986f, 0.4242249f, 0.3863526f, 0.5f, 0.5f,
                                      { 589, 745, 1032, 2606, 1464, 2761, 3164, 3878 }, 0.375f, 0.125f, 1.0f };

const QorReverbBase::Table QorReverbStudio::kParams = makeTable ({ 64.0f, 0.0f, 12.0f, 32.0f, 58.0f, 100.0f });

QorReverbStudio::QorReverbStudio (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
