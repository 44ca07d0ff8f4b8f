/*
 * Hands the shared cabinet base image resource 1452, entry 9 of kImageResource.
 */
#include "effects/amps/QorCabUkH304X12.h"

namespace qor
{
QorCabUkH304X12::QorCabUkH304X12 (double sampleRate)
    : QorCabModelBase (sampleRate, 1452, paramtables::cabUkH304X12)
{
}
} // namespace qor
