/*
 * Keeps a list of named equaliser settings in memory and moves them between the equaliser and the
 * application settings. The stored XML fills the list once; after that, saving, loading and
 * deleting consult only the list, and savePresetList() is what makes changes last. Each entry owns
 * a deep copy of its XML element, so it does not depend on the document it was read from.
 */
#include "common/ui/eq/MultiBandEQPresets.h"

#include "common/ui/UiServices.h"
#include "common/ui/dialogs/CallOutDialog.h"

#include <algorithm>

namespace cmn
{
MultiBandEQPresets::MultiBandEQPresets (std::shared_ptr<MultiBandEQ> equaliser)
    : PresetsDialog (TRANS ("EQ")), eq (std::move (equaliser))
{
    // Runs in this body because virtual calls made during a base constructor would not reach the
    // overrides below.
    completeDialog (NameMatch::ignoringCase);
}

MultiBandEQPresets::~MultiBandEQPresets()
{
    presets.clear();
    eq.reset();
}

void MultiBandEQPresets::showCallOut (std::shared_ptr<MultiBandEQ> equaliser, juce::Component& presetsButton)
{
    auto* dialog = new MultiBandEQPresets (std::move (equaliser));
    new CallOutDialog::Callback (dialog->getName(), dialog, presetsButton.getScreenBounds(), nullptr);
}

std::shared_ptr<MultiBandEQPresets::EQPreset> MultiBandEQPresets::findPreset (const juce::String& name) const
{
    // The match is exact, so "Warm" and "warm" are two presets. The returned pointer shares the
    // list's entry, so changing it changes the list.
    const auto found = std::find_if (presets.begin(), presets.end(), [&] (const auto& p) { return p->name == name; });
    return found != presets.end() ? *found : nullptr;
}

void MultiBandEQPresets::loadPresetList()
{
    presets.clear();
    auto* settings = getUiSettings();
    if (settings == nullptr)
        return;
    const auto root = settings->getXmlValue (settingsKey);
    if (root == nullptr)
        return;

    for (auto* child : root->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (presetTag))
            continue;
        const auto name = child->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // The child belongs to root, which is destroyed on return, so the entry takes its own
        // copy.
        presets.push_back (std::make_shared<EQPreset> (EQPreset { name, std::make_unique<juce::XmlElement> (*child) }));
        presetNames.add (name);
    }
}

void MultiBandEQPresets::savePresetList()
{
    auto* settings = getUiSettings();
    if (settings == nullptr)
        return;

    juce::XmlElement root (rootTag);
    for (const auto& preset : presets)
    {
        if (preset->name.isEmpty() || preset->xml == nullptr)
            continue;
        // root deletes its children, so it gets a fresh copy to own and the list keeps its
        // elements.
        auto* copy = new juce::XmlElement (*preset->xml);
        copy->setAttribute (nameAttribute, preset->name);
        root.addChildElement (copy);
    }
    settings->setValue (settingsKey, &root);
    settings->saveIfNeeded();
}

bool MultiBandEQPresets::savePreset (const juce::String& name)
{
    if (name.isEmpty() || eq == nullptr)
        return false;

    juce::XmlElement element (presetTag);
    element.setAttribute (nameAttribute, name);
    eq->writeToXml (element);

    // Replacing the XML in place keeps the preset's position; a new name goes to the end.
    if (auto existing = findPreset (name))
        existing->xml = std::make_unique<juce::XmlElement> (element);
    else
        presets.push_back (std::make_shared<EQPreset> (EQPreset { name, std::make_unique<juce::XmlElement> (element) }));
    return true;
}

bool MultiBandEQPresets::loadPreset (const juce::String& name)
{
    const auto preset = findPreset (name);
    if (preset == nullptr || preset->xml == nullptr || eq == nullptr)
        return false;
    eq->readFromXml (*preset->xml);
    return true;
}

bool MultiBandEQPresets::deletePreset (const juce::String& name)
{
    // Searches here rather than through findPreset() because erase() needs the iterator.
    const auto found = std::find_if (presets.begin(), presets.end(), [&] (const auto& p) { return p->name == name; });
    if (found == presets.end())
        return false;
    presets.erase (found);
    return true;
}
} // namespace cmn
