/*
 * Supplies image 1444, taps 1445 and a table; the base filters.
 */
#include "effects/amps/QorCabBlack2X12.h"

namespace qor
{
QorCabBlack2X12::QorCabBlack2X12 (double sampleRate)
    : QorCabModelBase (sampleRate, 1444, paramtables::cabBlack2X12)
{
}
} // namespace qor
