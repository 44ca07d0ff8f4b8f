#pragma once

namespace qor
{
/** Registers the cabinet filter models, the cabinet simulator, the impulse-response cabinets,
    the user impulse response and the mono IR loader with the effect factory. Call once at start-up. */
void registerCabinetModels();
} // namespace qor
