/*
 * Collects the facts about one effect type into a plain record and opens the properties bubble on
 * it. QorEffectProperties::buildFor takes the catalogue, the cell numbering and a cell reader from
 * the open device and passes them to build, which does the collecting and needs no device itself.
 * showEffectProperties then gives the record to a new QorEffectPropertiesComp inside a call-out.
 * The record is a snapshot: ranks or cells that change later do not alter it.
 */
#include "ui/main/QorEffectProperties.h"

#include "common/app/QorTestEvents.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorEffectInfoSet.h"
#include "effects/model/QorGroupInfo.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEffectPropertiesComp.h"

namespace qor
{
namespace
{
// Matches on the type id, so another instance of the same effect counts. The first match ends the
// search, and a chain holding the type twice still gives its cell one entry.
bool effectPropertiesChainUsesType (const QorPresetData& preset, QorEffectTypeId typeId)
{
    for (const auto& effect : QorEffectInfoSet::collectEffects (preset.chain, true))
        if (effect != nullptr && effect->typeId == typeId)
            return true;
    return false;
}
} // namespace

std::shared_ptr<QorEffectProperties> QorEffectProperties::build (const QorEffectInfo& effect,
                                                                 const QorEffectFactory* catalogue,
                                                                 const CellReader& cells, int numberFormat)
{
    auto record = std::make_shared<QorEffectProperties>();
    record->typeId = (int) effect.typeId;
    record->name = effect.name;
    record->description = effect.description.removeCharacters ("\n\r\t");

    // Without a group the category stays empty, and the bubble then leaves out its "Category:"
    // row.
    const auto* group = effect.getCatalogueEntry().group;
    // Group names are kept translated by the catalogue.
    record->category = group != nullptr ? group->name : juce::String();
    record->processing = effect.stereo ? TRANS ("Stereo") : TRANS ("Mono");

    bool isFavourite = false;
    if (catalogue != nullptr)
    {
        // No catalogue, an unknown type, a null entry and a rank of 0 or less all end as "no". The
        // bubble compares the text with "yes", so neither word may be translated.
        const auto& entries = catalogue->getEffects();
        const auto entry = entries.find (effect.typeId);
        isFavourite = entry != entries.end() && entry->second != nullptr && entry->second->rank > 0;
    }
    record->favourite = isFavourite ? "yes" : "no";

    // Calling an empty std::function would throw, so without a reader the preset list just stays
    // empty.
    if (cells)
    {
        for (int cell = 0; cell < numCells; ++cell)
        {
            const auto preset = cells (cell);
            // The cell index is kept beside its display text because the "Go To Preset" action
            // needs the index, not the text.
            if (preset != nullptr && effectPropertiesChainUsesType (*preset, effect.typeId))
                record->presets.push_back ({ cell, QorPresetManager::formatPresetNumber (cell, numberFormat), preset->name });
        }
    }
    return record;
}

std::shared_ptr<QorEffectProperties> QorEffectProperties::buildFor (const std::shared_ptr<QorEffectInfo>& effect,
                                                                    const QorDeviceManager* manager)
{
    if (effect == nullptr || manager == nullptr || ! manager->isDeviceOpen())
        return {};
    const auto device = manager->getDevice();
    if (device == nullptr)
        return {};

    const auto* presetManager = device->getPresetManager();
    const int format = presetManager != nullptr ? presetManager->getBankLetterNumbering() : 1;
    const auto catalogue = device->getEffectFactory();
    // The lambda may capture device by reference because build calls it only before returning; the
    // local catalogue likewise outlives the raw pointer passed here.
    return build (*effect, catalogue.get(), [&device] (int cell) { return device->getCell (cell); }, format);
}

juce::String QorEffectProperties::titleFor (const juce::String& effectName)
{
    // The name goes in after the translation lookup, so one translated text serves all effects.
    return TRANS ("\"_ENAME_\" properties").replace ("_ENAME_", effectName);
}

//==============================================================================
// The editor screen's side of the properties bubble.

bool QorEditorManager::showEffectProperties (const std::shared_ptr<QorEffectInfo>& effect, juce::Rectangle<int> targetArea)
{
    auto record = QorEffectProperties::buildFor (effect, deviceManager.get());
    if (record == nullptr)
        return false;
    auto* content = new QorEffectPropertiesComp (this, record);
    // The call-out owns the content and deletes it with itself.
    new cmn::CallOutDialog::Callback (QorEffectProperties::titleFor (record->name), content, targetArea, nullptr);

    if (QorTestEvents::isEnabled())
    {
        // Once the call-out has placed and shown it: where its list and button are, then that it
        // opened.
        juce::MessageManager::callAsync ([shown = juce::Component::SafePointer<juce::Component> (content), record] {
            // The bubble may have closed before this message runs; the SafePointer is then null
            // and nothing is reported. Type 17 used in three cells reports "properties 17 3".
            if (auto* c = shown.getComponent())
            {
                QorTestEvents::reportNamedControls (*c);
                QorTestEvents::report ("properties " + juce::String (record->typeId) + " "
                                       + juce::String ((int) record->presets.size()));
            }
        });
    }
    return true;
}
} // namespace qor
