#pragma once

namespace qor
{
/** Installs the amp models of this folder in the effect factory. Called once at start-up. */
void registerAmpModels();
} // namespace qor
