#pragma once

namespace qor
{
/** Installs the drive, dynamics and stomp models of this folder in the effect factory. Called
    once at start-up. */
void registerStompModels();
} // namespace qor
