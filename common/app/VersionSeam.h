#pragma once

#include <juce_core/juce_core.h>

// Stand-in for the product's version record while it is not yet available in common/core;
// every reader of names and version numbers in this area goes through here so that the switch
// to the record touches this file only.
namespace cmn::versionseam
{
inline juce::String productName() { return "Vantrel Dravo"; }
inline juce::String applicationName() { return "Vantrel Dravo"; }
inline juce::String versionText() { return "1.4.0"; }
inline int majorVersion() { return 1; }
} // namespace cmn::versionseam
