/*
 * Hands the shared cabinet base image resource 1446, entry 0 of kImageResource.
 */
#include "effects/amps/QorCabTweed1X8.h"

namespace qor
{
QorCabTweed1X8::QorCabTweed1X8 (double sampleRate)
    : QorCabModelBase (sampleRate, 1446, paramtables::cabTweed1X8)
{
}
} // namespace qor
