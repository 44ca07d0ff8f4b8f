#pragma once

#include "transport/recorder/BaseRecorderSettings.h"

#include <juce_data_structures/juce_data_structures.h>

namespace qor
{
/** The ideas recorder's settings, kept as the XML value "rec_settings" of the recorder's
    properties file (owned by the recorder, which outlives these settings). Settings still
    modified when they go are saved first. [message] */
class QorRecorderSettings : public cmn::BaseRecorderSettings
{
public:
    static constexpr const char* settingsKey = "rec_settings";

    QorRecorderSettings (juce::PropertiesFile* properties, juce::AudioFormatManager& formats,
                         const juce::String& folderName, const juce::String& fileTemplate, int defaultRec,
                         bool defaultNaming, int defaultPost);
    ~QorRecorderSettings() override;

    /** False, with the defaults kept, when the value is absent or not readable XML. */
    bool load() override;
    bool save() override;

private:
    juce::PropertiesFile* properties;
};
} // namespace qor
