/*
 * Keeps the list of recorded paths as one XML value: save writes a child element per item in list
 * order, and load gathers them back in that order for setPaths.
 */
#include "transport/recorder/QorRecordingHistory.h"

#include "transport/recorder/RecorderXmlValue.h"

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
    // A virtual call made in the base destructor would no longer reach this class's save, so the
    // last changes are written here.
    if (isModified())
        save();
}

bool QorRecordingHistory::load()
{
    const auto root = cmn::readRecorderXmlValue (properties, historyKey);
    if (root == nullptr)
        return false;

    juce::StringArray paths;
    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (historyFileTag))
            paths.add (child->getStringAttribute (historyPathAttribute));
    // Reached with an empty list too, when the value holds no matching children; that still counts
    // as loaded.
    setPaths (paths);
    return true;
}

bool QorRecordingHistory::save()
{
    setModified (false);
    juce::XmlElement root (historyKey);
    for (const auto& item : getItems())
        root.createNewChildElement (historyFileTag)->setAttribute (historyPathAttribute, item->path);
    cmn::storeRecorderXmlValue (properties, historyKey, root);
    return true;
}
} // namespace qor
