#include "transport/recorder/QorRecordingHistory.h"

#include "common/core/GuardedXmlReader.h"

namespace qor
{
namespace
{
const juce::String historyFileTag ("file");
const juce::Identifier historyPathAttribute ("path");
} // namespace

QorRecordingHistory::QorRecordingHistory (juce::PropertiesFile* propertiesToUse) : properties (propertiesToUse)
{
}

QorRecordingHistory::~QorRecordingHistory()
{
    if (isModified())
        save();
}

bool QorRecordingHistory::load()
{
    if (properties == nullptr || ! properties->containsKey (historyKey))
        return false;
    auto error = juce::Result::ok();
    const auto root = cmn::GuardedXmlReader::parse (properties->getValue (historyKey), {}, error);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (historyKey))
        return false;

    juce::StringArray paths;
    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (historyFileTag))
            paths.add (child->getStringAttribute (historyPathAttribute));
    setPaths (paths);
    return true;
}

bool QorRecordingHistory::save()
{
    setModified (false);
    if (properties == nullptr)
        return true;
    juce::XmlElement root (historyKey);
    for (const auto& item : getItems())
        root.createNewChildElement (historyFileTag)->setAttribute (historyPathAttribute, item->path);
    properties->setValue (historyKey, &root);
    properties->saveIfNeeded();
    return true;
}
} // namespace qor
