/*
 * Stores XML elements as values of a properties file and reads them back, treating whatever can't
 * be used as absent.
 */
#include "transport/recorder/RecorderXmlValue.h"

#include "common/core/GuardedXmlReader.h"

namespace cmn
{
std::unique_ptr<juce::XmlElement> readRecorderXmlValue (juce::PropertiesFile* properties, const juce::String& key)
{
    if (properties == nullptr || ! properties->containsKey (key))
        return nullptr;
    auto error = juce::Result::ok();
    auto root = GuardedXmlReader::parse (properties->getValue (key), {}, error);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (key))
        return nullptr;
    return root;
}

// The root tag of value must match key, apart from case, or readRecorderXmlValue will turn the
// stored value down.
void storeRecorderXmlValue (juce::PropertiesFile* properties, const juce::String& key, const juce::XmlElement& value)
{
    if (properties == nullptr)
        return;
    properties->setValue (key, &value);
    properties->saveIfNeeded();
}
} // namespace cmn
