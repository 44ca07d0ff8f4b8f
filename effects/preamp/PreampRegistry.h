#pragma once

namespace qor
{
/** Installs the tube preamp in the effect factory. Called once at start-up. */
void registerPreampModels();
} // namespace qor
