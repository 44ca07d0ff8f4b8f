/*
 * Sets up the HD cabinet with its four-microphone impulse table and parameter rows.
 */
#include "effects/amps/QorIrCabGuitarMonoEx.h"

namespace qor
{
QorIrCabGuitarMonoEx::QorIrCabGuitarMonoEx (double sampleRate)
    : QorIrCabExBase (sampleRate, kIrTable)
{
    setParameterTable (kParams.data(), (int) kParams.size());
}
} // namespace qor
