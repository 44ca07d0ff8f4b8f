/*
 * Moves the recorder's settings between memory and one XML value of a properties file, while the
 * inherited readFromXml and writeToXml do the conversion.
 */
#include "transport/recorder/QorRecorderSettings.h"

#include "transport/recorder/RecorderXmlValue.h"

namespace qor
{
QorRecorderSettings::QorRecorderSettings (juce::PropertiesFile* propertiesToUse, juce::AudioFormatManager& formats,
                                          const juce::String& folderName, const juce::String& fileTemplate,
                                          int defaultRec, bool defaultNaming, int defaultPost)
    : cmn::BaseRecorderSettings (formats, folderName, fileTemplate, defaultRec, defaultNaming, defaultPost),
      properties (propertiesToUse)
{
}

QorRecorderSettings::~QorRecorderSettings()
{
    // This has to happen here: once the base destructor runs, this class's save and its properties
    // pointer are already gone.
    if (isModified())
        save();
}

bool QorRecorderSettings::load()
{
    const auto root = cmn::readRecorderXmlValue (properties, settingsKey);
    if (root == nullptr)
        return false;
    readFromXml (*root);
    return true;
}

bool QorRecorderSettings::save()
{
    setModified (false);
    cmn::storeRecorderXmlValue (properties, settingsKey, *writeToXml());
    return true;
}
} // namespace qor
