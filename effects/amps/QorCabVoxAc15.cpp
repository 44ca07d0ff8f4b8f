/*
 * Hands the shared cabinet base image resource 1458, entry 5 of kImageResource.
 */
#include "effects/amps/QorCabVoxAc15.h"

namespace qor
{
QorCabVoxAc15::QorCabVoxAc15 (double sampleRate)
    : QorCabModelBase (sampleRate, 1458, paramtables::cabVoxAc15)
{
}
} // namespace qor
