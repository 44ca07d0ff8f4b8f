/*
 * Feeds the shared engine resource 1442, speaker taps 1443 and their table.
 */
#include "effects/amps/QorCabBlack2X10.h"

namespace qor
{
QorCabBlack2X10::QorCabBlack2X10 (double sampleRate)
    : QorCabModelBase (sampleRate, 1442, paramtables::cabBlack2X10)
{
}
} // namespace qor
