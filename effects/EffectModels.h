#pragma once

namespace qor
{
/** Registers every effect model of every model folder with the effect DSP factory. The program
    calls it once at start-up, before the first chain is built; calling it again changes nothing. */
void registerEffectModels();
} // namespace qor
