#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace cmn
{
/** The XML value key of the recorder's properties file, checked before it is parsed; null when
    there is no file, no such value, or the value is not XML whose root is named key (in any
    case). [message] */
std::unique_ptr<juce::XmlElement> readRecorderXmlValue (juce::PropertiesFile* properties, const juce::String& key);

/** Stores the element as the value key and writes the file when it has unsaved changes; nothing
    without a file. [message] */
void storeRecorderXmlValue (juce::PropertiesFile* properties, const juce::String& key, const juce::XmlElement& value);
} // namespace cmn
