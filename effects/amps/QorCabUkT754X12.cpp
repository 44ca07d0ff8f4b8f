/*
 * Hands the shared cabinet base image resource 1454, entry 10 of kImageResource.
 */
#include "effects/amps/QorCabUkT754X12.h"

namespace qor
{
QorCabUkT754X12::QorCabUkT754X12 (double sampleRate)
    : QorCabModelBase (sampleRate, 1454, paramtables::cabUkT754X12)
{
}
} // namespace qor
