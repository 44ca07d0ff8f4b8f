/*
 * Sets up the guitar cabinet with its impulse table and parameter rows.
 */
#include "effects/amps/QorIrCabGuitarMono.h"

namespace qor
{
QorIrCabGuitarMono::QorIrCabGuitarMono (double sampleRate)
    : QorIrCabBase (sampleRate, kIrTable)
{
    setParameterTable (kParams.data(), (int) kParams.size());
}
} // namespace qor
