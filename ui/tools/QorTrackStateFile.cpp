#include "ui/tools/QorTrackStateFile.h"

#include "common/app/AppBase.h"
#include "common/core/GuardedXmlReader.h"
#include "common/core/WriteDataToFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

namespace qor
{
namespace
{
/** A stored number, or nothing when the text is not one or is not finite ("nan", "inf",
    "1e999"): a position, a zoom or a gain never becomes NaN or infinite. */
std::optional<double> parseStoredStateNumber (const juce::String& stored)
{
    const auto text = stored.trim();
    if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE") || ! text.containsAnyOf ("0123456789"))
        return {};
    const auto value = text.getDoubleValue();
    if (! std::isfinite (value))
        return {};
    return value;
}

double readStateDouble (const juce::PropertySet& props, const char* key, double fallback)
{
    if (! props.containsKey (key))
        return fallback;
    return parseStoredStateNumber (props.getValue (key)).value_or (fallback);
}

int readStateInt (const juce::PropertySet& props, const char* key, int fallback)
{
    if (! props.containsKey (key))
        return fallback;
    const auto value = parseStoredStateNumber (props.getValue (key));
    if (! value)
        return fallback;
    // Truncated like the toolkit's own integer reading; far values are limited first.
    return (int) std::trunc (juce::jlimit (-1.0e9, 1.0e9, *value));
}

/** The stored keys of a state file, as the toolkit's properties file would load them, read
    through the guarded reader (the document and every value that holds markup). A file that
    fails it is kept as a ".bad" sibling, never written over, and the player is told once; false
    then, and for a missing file. */
bool readStoredKeys (const juce::File& file, juce::PropertySet& props)
{
    if (! file.existsAsFile())
        return false;
    auto error = juce::Result::ok();
    const auto root = cmn::GuardedXmlReader::parsePropertiesFile (file, error);
    if (root == nullptr)
    {
        const auto movedTo = cmn::GuardedXmlReader::moveAside (file);
        if (auto* app = cmn::AppBase::getInstance())
            app->showErrorMessage (juce::Result::fail (cmn::GuardedXmlReader::setAsideMessage (file, movedTo, error)));
        return false;
    }
    for (auto* entry : root->getChildWithTagNameIterator ("VALUE"))
    {
        const auto key = entry->getStringAttribute ("name");
        if (key.isEmpty())
            continue;
        const auto* child = entry->getFirstChildElement();
        props.setValue (key, child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                              : entry->getStringAttribute ("val"));
    }
    return true;
}
} // namespace

juce::File QorTrackStateFile::fileFor (const juce::String& trackHash)
{
    auto* app = cmn::AppBase::getInstance();
    if (trackHash.isEmpty() || app == nullptr)
        return {};
    return app->getAppDataFile (trackHash, suffix, false);
}

std::optional<QorTrackStateFile::Values> QorTrackStateFile::read (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PropertySet props;
    if (file == juce::File() || ! readStoredKeys (file, props))
        return {};

    Values values;
    values.name = props.getValue (nameKey);
    values.lengthSeconds = readStateDouble (props, lengthKey, 0.0);
    values.positionSeconds = readStateDouble (props, positionKey, 0.0);
    values.viewStartSeconds = readStateDouble (props, viewStartKey, 0.0);
    values.looping = props.getBoolValue (loopingKey, false);
    values.loopStartSeconds = readStateDouble (props, loopStartKey, 0.0);
    values.loopEndSeconds = readStateDouble (props, loopEndKey, 0.0);
    values.zoomPercent = readStateInt (props, zoomKey, defaultZoomPercent);
    values.catchPlayhead = props.getBoolValue (catchPlayheadKey, true);
    values.gainDb = readStateDouble (props, gainKey, 0.0);
    values.pan = readStateDouble (props, panKey, 0.0);
    if (props.containsKey (equalizerKey))
    {
        auto error = juce::Result::ok();
        values.equalizer = cmn::GuardedXmlReader::parse (props.getValue (equalizerKey), {}, error);
    }
    return values;
}

void QorTrackStateFile::write (const juce::File& file, const Values& values)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (file == juce::File() || file.isDirectory())
        return;

    // The file's present keys; a file that fails the guarded reader is set aside first.
    juce::PropertySet props;
    if (file.existsAsFile())
        readStoredKeys (file, props);

    props.setValue (nameKey, values.name);
    props.setValue (lengthKey, values.lengthSeconds);
    props.setValue (positionKey, values.positionSeconds);
    props.setValue (viewStartKey, values.viewStartSeconds);
    props.setValue (loopingKey, values.looping);
    props.setValue (loopStartKey, values.loopStartSeconds);
    props.setValue (loopEndKey, values.loopEndSeconds);
    props.setValue (zoomKey, values.zoomPercent);
    props.setValue (catchPlayheadKey, values.catchPlayhead);
    props.setValue (gainKey, values.gainDb);
    props.setValue (panKey, values.pan);
    props.setValue (rateKey, values.ratePercent);
    if (values.equalizer != nullptr)
        props.setValue (equalizerKey, values.equalizer.get());
    else
        props.removeValue (equalizerKey);

    // The toolkit's XML properties document: a value that holds markup is stored as an element.
    juce::XmlElement document ("PROPERTIES");
    const auto& all = props.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", all.getAllKeys()[i]);
        const auto& value = all.getAllValues()[i];
        auto error = juce::Result::ok();
        if (auto element = value.trimStart().startsWithChar ('<') ? cmn::GuardedXmlReader::parse (value, {}, error) : nullptr)
            entry->addChildElement (element.release());
        else
            entry->setAttribute ("val", value);
    }
    const auto text = document.toString();
    cmn::writeDataToFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace qor
