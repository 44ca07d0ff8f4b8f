#include "common/core/PresetConstants.h"

namespace qor
{
const juce::String presetFileExtension ("vndvo");
const juce::String backupExtensionSuffix ("_Backup");
const juce::String deviceVersionString ("4.0");
// No translation is installed yet during static initialisation: both keep their English text.
const juce::String defaultPresetName (juce::translate ("Empty preset"));
const juce::String untitledPresetName (juce::translate ("Untitled"));
const juce::String effectUsageRootTag ("known_values");
const juce::String effectRankTag ("rank");
const juce::String recentEffectTag ("recent");
const juce::String effectUsageIdAttribute ("uid");
const juce::String effectUsageValueAttribute ("value");
} // namespace qor
