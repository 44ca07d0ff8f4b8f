// The user's side of the catalogue: categories, the effects menu and new effects from its items.
#include "effects/model/QorEffectFactory.h"

#include "effects/model/QorImpulseSlots.h"
#include "effects/model/QorParamInfo.h"
#include "effects/model/QorTranslation.h"

#include <algorithm>

namespace qor
{
namespace
{
// Item ids from 1 to 128 are read as impulse slots, the slot being the id minus 1; other ids are
// looked up as effect type ids. A catalogue entry with a type id inside that range could not be
// created from the menu.
constexpr int maxImpulseItemId = 128;
} // namespace

// Appends to out without clearing it. A group with id 0 is left out, since the menu code treats 0
// as no category.
void QorEffectFactory::getCategoryIds (juce::Array<std::int32_t>& out) const
{
    if (! recentlyUsed.isEmpty())
        out.add (recentlyUsedCategory);
    if (! favourites.isEmpty())
        out.add (favouritesCategory);

    for (const auto& group : groups)
        if (group->id != 0)
            out.add (group->id);
}

juce::String QorEffectFactory::getCategoryName (std::int32_t categoryId) const
{
    if (categoryId == recentlyUsedCategory)
        return QorTranslation::translate ("Recently used");
    if (categoryId == favouritesCategory)
        return QorTranslation::translate ("Favorites");

    for (const auto& group : groups)
        if (group->id == categoryId)
            return group->name;

    return {};
}

// Appends to out; an unknown category adds nothing. The two stored lists are passed on unfiltered
// and in their own order, so a caller must cope with ids it cannot use, as buildCategoryMenu does.
void QorEffectFactory::getCategoryEffectIds (std::int32_t categoryId, juce::Array<std::int32_t>& out) const
{
    if (categoryId == recentlyUsedCategory)
    {
        out.addArray (recentlyUsed);
        return;
    }
    if (categoryId == favouritesCategory)
    {
        out.addArray (favourites);
        return;
    }

    const auto group = std::find_if (groups.begin(), groups.end(), [categoryId] (const auto& g) { return g->id == categoryId; });
    if (group == groups.end())
        return;

    std::vector<QorEffectInfo*> shown;
    for (const auto& fx : (*group)->effects.items)
        if (fx != nullptr && fx->visible)
            shown.push_back (fx.get());

    // Descending rank, favourites of the group first; equal ranks keep catalogue order.
    std::stable_sort (shown.begin(), shown.end(), [] (const QorEffectInfo* a, const QorEffectInfo* b) {
        // Subtracting from 9 turns ascending text order into descending rank: rank 9 gives "0" and
        // sorts first, rank 0 gives "9" and sorts last. Text order equals number order here
        // because ranks 0 to 9 give a single digit.
        return juce::String (9 - a->rank).compareIgnoreCase (juce::String (9 - b->rank)) < 0;
    });

    for (const auto* fx : shown)
        out.add (fx->typeId);
}

// The item ids are the type ids themselves, so createEffectFromMenuItem can look up the chosen
// item directly. An unknown or empty category gives a menu without items, which fillEffectsMenu
// leaves out.
QorMenuModel QorEffectFactory::buildCategoryMenu (std::int32_t categoryId, std::int32_t currentTypeId,
                                                  bool* containsCurrent) const
{
    if (containsCurrent != nullptr)
        *containsCurrent = false;

    QorMenuModel menu;
    juce::Array<std::int32_t> ids;
    getCategoryEffectIds (categoryId, ids);

    const bool isList = categoryId == favouritesCategory || categoryId == recentlyUsedCategory;

    for (const auto id : ids)
    {
        // The splitter has its own top-level item in fillEffectsMenu, so it is kept out of the
        // category menus.
        if (id == 0 || id == splitterTypeId)
            continue;

        const auto entry = effects.find (id);
        if (entry == effects.end() || entry->second == nullptr)
            continue;

        const auto& fx = *entry->second;
        const bool ticked = currentTypeId != -1 && currentTypeId == id;
        if (ticked && containsCurrent != nullptr)
            *containsCurrent = true;

        // The favourites and recently used lists mix effects of different groups, so the group's
        // short name goes in front there. In a group's own menu it would only repeat the title.
        auto text = fx.name;
        if (isList && fx.group != nullptr && fx.group->shortName.isNotEmpty())
            text = fx.group->shortName + " :  " + fx.name;

        menu.addItem (id, text, true, ticked);
    }

    return menu;
}

void QorEffectFactory::fillEffectsMenu (QorMenuModel& menu, std::int32_t currentTypeId) const
{
    bool addedList = false;
    for (const auto category : { favouritesCategory, recentlyUsedCategory })
    {
        // No flag is requested, so these submenus are not marked as holding the current effect,
        // although its item inside them is still ticked.
        auto sub = buildCategoryMenu (category, currentTypeId, nullptr);
        if (sub.getNumItems() > 0)
        {
            menu.addSubMenu (getCategoryName (category), std::move (sub));
            addedList = true;
        }
    }
    if (addedList)
        menu.addSeparator();

    if (const auto splitter = effects.find (splitterTypeId); splitter != effects.end() && splitter->second != nullptr)
    {
        menu.addItem (splitterTypeId, splitter->second->name, true, currentTypeId == splitterTypeId);
        menu.addSeparator();
    }

    juce::Array<std::int32_t> categories;
    getCategoryIds (categories);
    for (const auto category : categories)
    {
        // getCategoryIds also returns the two lists, which were added above; without this test
        // they would appear twice.
        if (category == 0 || category == favouritesCategory || category == recentlyUsedCategory)
            continue;

        bool containsCurrent = false;
        auto sub = buildCategoryMenu (category, currentTypeId, &containsCurrent);
        if (sub.getNumItems() > 0)
            menu.addSubMenu (getCategoryName (category), std::move (sub), true, containsCurrent);
    }

    auto* impulses = owner != nullptr ? owner->getImpulseSlots() : nullptr;
    if (impulses == nullptr)
        return;

    QorMenuModel slotsMenu;
    // Slot 0 becomes item 1, and createEffectFromMenuItem takes the 1 off again. Empty slots are
    // skipped without renumbering: with slots 0 and 2 filled, the items are 1 and 3.
    for (int slot = 0; slot < juce::jmin (100, impulses->getNumImpulseSlots()); ++slot)
        if (impulses->getImpulseSlotSize (slot) != 0)
            slotsMenu.addItem (slot + 1, impulses->getImpulseSlotName (slot));

    slotsMenu.addSeparator();
    slotsMenu.addItem (manageImpulsesItemId, QorTranslation::translate ("Manage impulses") + "...");

    menu.addSeparator();
    menu.addSubMenu (QorTranslation::translate ("Impulses"), std::move (slotsMenu));
}

std::shared_ptr<QorEffectInfo> QorEffectFactory::createEffectFromMenuItem (std::int32_t itemId) const
{
    if (itemId < 1 || itemId > maxImpulseItemId)
    {
        const auto entry = effects.find (itemId);
        if (entry == effects.end() || entry->second == nullptr)
            return {};
        return QorEffectInfo::clone (*entry->second);
    }

    auto* impulses = owner != nullptr ? owner->getImpulseSlots() : nullptr;
    if (impulses == nullptr)
        return {};

    const auto processor = effects.find (impulseProcessorTypeId);
    const int slot = itemId - 1;
    // The slot is tested again because its contents may have changed since the menu was built. The
    // range tests stand before the size query so that a bad slot number never reaches it; items
    // 101 to 128 end here too.
    if (processor == effects.end() || processor->second == nullptr || slot >= impulses->getNumImpulseSlots()
        || slot >= 100 || impulses->getImpulseSlotSize (slot) == 0)
        return {};

    const auto block = impulses->getImpulse (slot);
    if (block == nullptr)
        return {};

    auto fx = QorEffectInfo::clone (*processor->second);
    // Resetting comes before the impulse is attached; it leaves memory block parameters alone, so
    // their content is set below.
    fx->resetToDefaults();

    for (auto& parameter : fx->parameters)
    {
        if (parameter != nullptr && parameter->type == QorParamInfo::typeMemoryBlock)
        {
            parameter->memoryBlock = block;
            // isSameAs compares parameter values and not the blocks, so the hash stands for the
            // impulse's content there.
            parameter->value = block->getHash();
            return fx;
        }
    }

    // Without a memory block parameter the clone could not carry the impulse, so it is dropped and
    // the caller gets an empty pointer.
    return {};
}

} // namespace qor
