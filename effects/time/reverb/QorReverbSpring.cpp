/*
 * Configures the shared reverb base through constants alone; unlike a table built from values
 * only, this one also passes the text "ms" to makeTable.
 */
#include "effects/time/reverb/QorReverbSpring.h"

namespace qor
{
const ReverbVoicing QorReverbSpring::kVoicing { kTypeId, 0.59289986f, 0.27270508f, 0.32574463f, 0.28030396f, 0.30300903f,
                                      { 621, 496, 541, 622, 680, 806, 2079, 2110 }, 0.375f, 0.5f, 160.0f };

const QorReverbBase::Table QorReverbSpring::kParams = makeTable ({ 60.0f, 16.0f, 26.0f, 0.0f, 42.0f, 100.0f }, "ms");

QorReverbSpring::QorReverbSpring (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
