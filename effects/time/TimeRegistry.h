#pragma once

namespace qor
{
/** Installs the delay, reverb and modulation models of this folder in the effect factory.
    Called once at start-up. */
void registerTimeModels();
} // namespace qor
