/*
 * Hands the shared cabinet base image resource 1448, entry 1 of kImageResource.
 */
#include "effects/amps/QorCabTweed1X12.h"

namespace qor
{
QorCabTweed1X12::QorCabTweed1X12 (double sampleRate)
    : QorCabModelBase (sampleRate, 1448, paramtables::cabTweed1X12)
{
}
} // namespace qor
