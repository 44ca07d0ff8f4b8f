/*
 * Hands the shared cabinet base image resource 1462, entry 8 of kImageResource.
 */
#include "effects/amps/QorCabVoxAd412.h"

namespace qor
{
QorCabVoxAd412::QorCabVoxAd412 (double sampleRate)
    : QorCabModelBase (sampleRate, 1462, paramtables::cabVoxAd412)
{
}
} // namespace qor
