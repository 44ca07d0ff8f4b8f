#pragma once

#include <juce_core/juce_core.h>

// Texts shared by the preset store, the effects device, the chain and list editors and the
// online preset browser, so that every user forms the same file names, keys and XML tags.
// Created during static initialisation and never changed; any thread may read them.
namespace qor
{
/** Extension (without the dot) of preset and cell files: "patch_007.vndvo". */
extern const juce::String presetFileExtension;
/** Appended to presetFileExtension, without a dot, for device backup files. */
extern const juce::String backupExtensionSuffix;
/** The effects device's version; its presets folder is "presets_dravo_" + this. */
extern const juce::String deviceVersionString;
/** Name of a preset given no name (translated once, at start-up). */
extern const juce::String defaultPresetName;
/** Name of the device's scratch preset (translated once, at start-up). */
extern const juce::String untitledPresetName;
/** Root element of the effect-rank and recently-used-effects files. */
extern const juce::String effectUsageRootTag;
/** Child element of the effect-rank file. */
extern const juce::String effectRankTag;
/** Child element of the recently-used-effects file. */
extern const juce::String recentEffectTag;
/** Attribute of both child elements: the effect type id as "0x" + hexadecimal. */
extern const juce::String effectUsageIdAttribute;
/** Attribute of effectRankTag: the rank, 1 to 9. */
extern const juce::String effectUsageValueAttribute;
} // namespace qor
