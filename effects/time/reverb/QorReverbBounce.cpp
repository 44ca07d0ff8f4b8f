/*
 * Supplies a constant voicing record and six defaults to QorReverbBase, which does the processing;
 * makeTable receives the defaults by position, so their order matters.
 */
#include "effects/time/reverb/QorReverbBounce.h"

namespace qor
{
const ReverbVoicing QorReverbBounce::kVoicing { kTypeId, 0.59289986f, 0.31060794f, 0.28030398f, 0.34848025f, 0.4090882f,
                                      { 589, 745, 1032, 2730, 1464, 3103, 3692, 3878 }, 0.5f, 0.25f, 160.0f };

const QorReverbBase::Table QorReverbBounce::kParams = makeTable ({ 50.0f, 16.0f, 26.0f, 0.0f, 42.0f, 100.0f });

QorReverbBounce::QorReverbBounce (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
