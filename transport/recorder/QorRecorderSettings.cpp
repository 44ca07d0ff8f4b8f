#include "transport/recorder/QorRecorderSettings.h"

#include "common/core/GuardedXmlReader.h"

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
    if (isModified())
        save();
}

bool QorRecorderSettings::load()
{
    if (properties == nullptr || ! properties->containsKey (settingsKey))
        return false;
    auto error = juce::Result::ok();
    const auto root = cmn::GuardedXmlReader::parse (properties->getValue (settingsKey), {}, error);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (settingsKey))
        return false;
    readFromXml (*root);
    return true;
}

bool QorRecorderSettings::save()
{
    setModified (false);
    if (properties == nullptr)
        return true;
    const auto root = writeToXml();
    properties->setValue (settingsKey, root.get());
    properties->saveIfNeeded();
    return true;
}
} // namespace qor
