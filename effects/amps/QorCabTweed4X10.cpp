/*
 * Hands the shared cabinet base image resource 1450, entry 2 of kImageResource.
 */
#include "effects/amps/QorCabTweed4X10.h"

namespace qor
{
QorCabTweed4X10::QorCabTweed4X10 (double sampleRate)
    : QorCabModelBase (sampleRate, 1450, paramtables::cabTweed4X10)
{
}
} // namespace qor
