/*
 * Joins the bass recordings to the parameter rows shared by built-in cabinets.
 */
#include "effects/amps/QorIrCabBassMono.h"

namespace qor
{
QorIrCabBassMono::QorIrCabBassMono (double sampleRate)
    : QorIrCabBase (sampleRate, kIrTable)
{
    setParameterTable (kParams.data(), (int) kParams.size());
}
} // namespace qor
