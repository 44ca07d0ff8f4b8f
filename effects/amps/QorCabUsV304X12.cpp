/*
 * Hands the shared cabinet base image resource 1456, entry 11 of kImageResource.
 */
#include "effects/amps/QorCabUsV304X12.h"

namespace qor
{
QorCabUsV304X12::QorCabUsV304X12 (double sampleRate)
    : QorCabModelBase (sampleRate, 1456, paramtables::cabUsV304X12)
{
}
} // namespace qor
