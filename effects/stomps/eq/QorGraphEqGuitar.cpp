/*
 * Hands the guitar band table to the shared equaliser, adding no processing.
 */
#include "effects/stomps/eq/QorGraphEqGuitar.h"

namespace qor
{
QorGraphEqGuitar::QorGraphEqGuitar (double sampleRate)
    : QorGraphEqBase (sampleRate, kBands)
{
}

QorGraphEqGuitar::~QorGraphEqGuitar() = default;
} // namespace qor
