/*
 * Hands the shared cabinet base image resource 1460, entry 6 of kImageResource.
 */
#include "effects/amps/QorCabVoxAc30.h"

namespace qor
{
QorCabVoxAc30::QorCabVoxAc30 (double sampleRate)
    : QorCabModelBase (sampleRate, 1460, paramtables::cabVoxAc30)
{
}
} // namespace qor
