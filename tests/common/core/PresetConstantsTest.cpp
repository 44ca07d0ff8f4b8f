/*
 * Pins the literal text of preset file names, extensions and tags, and checks that the default
 * preset names stay English while a translation is active. A changed constant fails here before it
 * can stop matching names and keys already written to disk.
 */
#include "common/core/PresetConstants.h"

#include <gtest/gtest.h>

namespace
{
TEST (PresetConstants, FileNamesKeysAndTags)
{
    const auto cellFile = [] (int cell) {
        return "patch_" + juce::String (cell).paddedLeft ('0', 3) + "." + qor::presetFileExtension;
    };
    EXPECT_EQ ("presets_dravo_" + qor::deviceVersionString, "presets_dravo_4.0");
    EXPECT_EQ (cellFile (7), "patch_007.vndvo");
    EXPECT_EQ (cellFile (127), "patch_127.vndvo");
    EXPECT_EQ (qor::presetFileExtension + "_cat", "vndvo_cat");

    const auto backup = qor::presetFileExtension + qor::backupExtensionSuffix;
    EXPECT_EQ (backup, "vndvo_Backup");
    // The extension check ignores case and looks only at the path, so neither file has to exist.
    EXPECT_TRUE (juce::File ("/tmp/Device.VNDVO_backup").hasFileExtension (backup));
    EXPECT_TRUE (juce::File ("/tmp/patch_007.vndvo").hasFileExtension (qor::presetFileExtension));

    EXPECT_EQ (qor::effectUsageRootTag, "known_values");
    EXPECT_EQ (qor::effectRankTag, "rank");
    EXPECT_EQ (qor::recentEffectTag, "recent");
    EXPECT_EQ (qor::effectUsageIdAttribute, "uid");
    EXPECT_EQ (qor::effectUsageValueAttribute, "value");
}

TEST (PresetConstants, PresetNamesKeepTheirEnglishTextInEveryLanguage)
{
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: German\n\"Empty preset\" = \"Leeres Preset\"\n\"Untitled\" = \"Unbenannt\"\n", false));
    // Proves that the translation is in force; otherwise the two checks below would pass without
    // showing anything.
    ASSERT_EQ (juce::translate ("Untitled"), "Unbenannt");

    EXPECT_EQ (qor::defaultPresetName, "Empty preset");
    EXPECT_EQ (qor::untitledPresetName, "Untitled");

    // The mapping is shared by the whole process, so it is removed for later tests.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
} // namespace
