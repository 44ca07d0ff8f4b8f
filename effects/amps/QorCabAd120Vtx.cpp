/*
 * Binds resources 1440 and 1441 and their parameter table to the shared engine.
 */
#include "effects/amps/QorCabAd120Vtx.h"

namespace qor
{
QorCabAd120Vtx::QorCabAd120Vtx (double sampleRate)
    : QorCabModelBase (sampleRate, 1440, paramtables::cabAd120Vtx)
{
}
} // namespace qor
