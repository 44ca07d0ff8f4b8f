/*
 * Hands the bass band table to the shared equaliser.
 */
#include "effects/stomps/eq/QorGraphEqBass.h"

namespace qor
{
QorGraphEqBass::QorGraphEqBass (double sampleRate)
    : QorGraphEqBase (sampleRate, kBands)
{
}

QorGraphEqBass::~QorGraphEqBass() = default;
} // namespace qor
