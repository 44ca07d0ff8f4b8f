// The effects menu and categories, on the generated built-in catalogue.
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorImpulseSlots.h"
#include "effects/model/QorParamInfo.h"
#include "effects/model/QorTranslation.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace qor;

// These type ids lie far above the small menu ids used below for impulse slots (1 to 128) and for
// the manage item (257), so one integer id can tell an effect from a slot.
constexpr QorEffectTypeId dualChorus = 0x001B0000;
constexpr QorEffectTypeId noiseReducer = 0x00020000;
constexpr QorEffectTypeId booster = 0x00030000;

// A slot is filled when its number is a key of names: it then reports that name and 64 bytes,
// otherwise "Empty" and 0 bytes. A slot in unreadable still reports its name and size and fails
// only when its impulse is fetched.
struct FakeSlots : QorImpulseSlots
{
    int getNumImpulseSlots() const override { return 100; }
    juce::String getImpulseSlotName (int slot) const override { return names.count (slot) ? names.at (slot) : "Empty"; }
    std::int64_t getImpulseSlotSize (int slot) const override { return names.count (slot) ? 64 : 0; }
    std::shared_ptr<QorNamedMemBlock> getImpulse (int slot) override
    {
        // The presence check has to come before names[slot], because operator[] on a map inserts a
        // missing key and the empty slot would then count as filled. For unreadable the key alone
        // decides, whatever bool is stored with it.
        if (unreadable.count (slot) || ! names.count (slot))
            return nullptr;
        return std::make_shared<QorNamedMemBlock> (names[slot], juce::MemoryBlock (64, true));
    }
    std::map<int, juce::String> names;
    std::map<int, bool> unreadable;
};

// Stands in for the host of the catalogue. With slots left null there is no impulse store; tests
// may attach one after the factory has been built, so the factory has to ask for it when it needs
// it.
struct FakeOwner : QorCatalogueOwner
{
    double getSampleRate() const override { return 48000.0; }
    int getBlockSize() const override { return 256; }
    QorImpulseSlots* getImpulseSlots() const override { return slots; }
    QorImpulseSlots* slots = nullptr;
};

class EffectMenusTest : public ::testing::Test
{
protected:
    QorEffectTypeId firstVisibleOf (int groupId) const
    {
        juce::Array<std::int32_t> ids;
        factory.getCategoryEffectIds (groupId, ids);
        return ids.isEmpty() ? 0 : ids[0];
    }

    // Looks at the top level only and skips plain items with the same text. The result points into
    // menu.items, so it is valid only until that menu is refilled or assigned.
    static const QorMenuModel::Item* findSubMenu (const QorMenuModel& menu, const juce::String& name)
    {
        for (const auto& item : menu.items)
            if (item.subMenu != nullptr && item.text == name)
                return &item;
        return nullptr;
    }

    // Searches nested menus too. An item that opens a submenu does not match by its own id, only
    // through what it contains, and separators are ignored.
    static bool containsId (const QorMenuModel& menu, int id)
    {
        for (const auto& item : menu.items)
            if ((! item.separator && item.subMenu == nullptr && item.id == id)
                || (item.subMenu != nullptr && containsId (*item.subMenu, id)))
                return true;
        return false;
    }

    FakeSlots slots;
    FakeOwner owner;
    // Declared after owner because it is built from owner's address; members are destroyed in
    // reverse order, so the factory goes first. gtest builds a new fixture for each test.
    QorEffectFactory factory { &owner };
};

TEST_F (EffectMenusTest, CategoryIdsAndNames)
{
    juce::Array<std::int32_t> ids;
    factory.getCategoryIds (ids);
    EXPECT_EQ (ids, juce::Array<std::int32_t> ({ 1, 2, 3, 4 }));

    // Each list becomes a category once it has an entry. The recently used list (1025) comes
    // before the favourites (1024) here, although the effects menu shows them the other way round.
    factory.getFavourites().add (dualChorus);
    factory.getRecentlyUsed().add (booster);
    ids.clear();
    factory.getCategoryIds (ids);
    EXPECT_EQ (ids, juce::Array<std::int32_t> ({ 1025, 1024, 1, 2, 3, 4 }));

    EXPECT_EQ (factory.getCategoryName (1024), "Favorites");
    EXPECT_EQ (factory.getCategoryName (1025), "Recently used");
    EXPECT_EQ (factory.getCategoryName (2), "Amp");
    EXPECT_EQ (factory.getCategoryName (5), "");
    EXPECT_EQ (factory.getCategoryName (0), "");
}

// Text it does not know is returned unchanged, so the other labels keep their wording while this
// translator is installed.
juce::String toGerman (const juce::String& text)
{
    if (text == "Favorites")
        return "Favoriten";
    if (text == "Recently used")
        return "Zuletzt verwendet";
    return text;
}

juce::String toFrench (const juce::String& text)
{
    if (text == "Favorites")
        return "Favoris";
    // The accented letters need fromUTF8, since juce::String expects plain ASCII from an ordinary
    // char literal.
    if (text == "Recently used")
        return juce::String::fromUTF8 ("Récemment utilisés");
    return text;
}

TEST_F (EffectMenusTest, ListNamesFollowAChangeOfLanguage)
{
    factory.getFavourites().add (dualChorus);
    factory.getRecentlyUsed().add (booster);
    // The translator is installed through a static call and outlives the fixture, so the
    // destructor removes it however the test body is left. Otherwise later tests would see
    // translated names.
    struct Restore
    {
        ~Restore() { QorTranslation::install (nullptr); }
    } restore;

    // German comes round a second time so that a name kept from an earlier language would show up,
    // whether it was stored at the first lookup or at the first change.
    for (const auto& [translate, favourites, recent] :
         { std::tuple { &toGerman, "Favoriten", "Zuletzt verwendet" }, std::tuple { &toFrench, "Favoris", "Récemment utilisés" },
           std::tuple { &toGerman, "Favoriten", "Zuletzt verwendet" } })
    {
        QorTranslation::install (translate);
        EXPECT_EQ (factory.getCategoryName (1024), juce::String::fromUTF8 (favourites));
        EXPECT_EQ (factory.getCategoryName (1025), juce::String::fromUTF8 (recent));

        QorMenuModel menu;
        factory.fillEffectsMenu (menu, -1);
        EXPECT_NE (findSubMenu (menu, juce::String::fromUTF8 (favourites)), nullptr) << favourites;
        EXPECT_NE (findSubMenu (menu, juce::String::fromUTF8 (recent)), nullptr) << recent;
    }
}

TEST_F (EffectMenusTest, GroupListIsOrderedByRankAndHidesHiddenEffects)
{
    const auto& stomp = *factory.getGroups()[0];
    std::vector<QorEffectInfo*> visible;
    for (const auto& fx : stomp.effects.items)
        if (fx->visible)
            visible.push_back (fx.get());
    // Indices up to 3 are written below, so the group needs at least four visible effects.
    ASSERT_GE (visible.size(), 4u);

    // A higher rank comes first: 9 moves the fourth visible effect to ids[0] and 3 moves the
    // second to ids[1].
    visible[3]->rank = 9;
    visible[1]->rank = 3;

    juce::Array<std::int32_t> ids;
    factory.getCategoryEffectIds (1, ids);
    ASSERT_EQ (ids.size(), (int) visible.size());
    EXPECT_EQ (ids[0], visible[3]->typeId);
    EXPECT_EQ (ids[1], visible[1]->typeId);
    for (const auto& fx : stomp.effects.items)
    {
        if (! fx->visible)
        {
            EXPECT_FALSE (ids.contains (fx->typeId));
        }
    }

    ids.clear();
    // A group id that does not exist gives an empty list rather than an error.
    factory.getCategoryEffectIds (77, ids);
    EXPECT_TRUE (ids.isEmpty());
}

TEST_F (EffectMenusTest, ListsShowGroupShortNamesAndSkipTheSplitter)
{
    factory.getFavourites().addArray ({ dualChorus, QorEffectFactory::splitterTypeId, 0x7777 });

    // Starts as true so that the second call, made with no current effect (-1), shows that the
    // flag is also written as false and not merely set on a match.
    bool containsCurrent = true;
    const auto favourites = factory.buildCategoryMenu (1024, dualChorus, &containsCurrent);
    ASSERT_EQ (favourites.getNumItems(), 1); // splitter and unknown id have no item
    // In a list that mixes groups the text carries the group's short name in front; in the group's
    // own menu, checked below, the same effect is plain "Dual Chorus".
    EXPECT_EQ (favourites.items[0].text, "Mod :  Dual Chorus");
    EXPECT_TRUE (favourites.items[0].ticked);
    EXPECT_TRUE (containsCurrent);

    const auto group = factory.buildCategoryMenu (factory.getEffect (dualChorus)->group->id, -1, &containsCurrent);
    EXPECT_FALSE (containsCurrent);
    EXPECT_TRUE (containsId (group, dualChorus));
    for (const auto& item : group.items)
    {
        EXPECT_FALSE (item.ticked);
        if (item.id == dualChorus)
        {
            EXPECT_EQ (item.text, "Dual Chorus");
        }
    }
}

TEST_F (EffectMenusTest, EmptyListsStartTheMenuWithTheSplitter)
{
    QorMenuModel menu;
    factory.fillEffectsMenu (menu, -1);
    ASSERT_GE (menu.items.size(), 3u);
    // With both lists empty there is no separator in front of the splitter: the order is splitter,
    // separator, first group.
    EXPECT_EQ (menu.items[0].id, QorEffectFactory::splitterTypeId);
    EXPECT_TRUE (menu.items[1].separator);
    EXPECT_EQ (menu.items[2].text, "Stomp");
    EXPECT_EQ (findSubMenu (menu, "Impulses"), nullptr); // no impulse store
}

TEST_F (EffectMenusTest, FavouritesShowBeforeRecentlyUsedAndTicksFollowTheCurrentEffect)
{
    factory.getFavourites().add (dualChorus);
    factory.getRecentlyUsed().addArray ({ dualChorus, QorEffectFactory::splitterTypeId });

    QorMenuModel menu;
    factory.fillEffectsMenu (menu, dualChorus);
    ASSERT_GE (menu.items.size(), 5u);
    EXPECT_EQ (menu.items[0].text, "Favorites");
    EXPECT_EQ (menu.items[1].text, "Recently used");
    // The separator at index 2 closes the two lists, which pushes the splitter to index 3.
    EXPECT_TRUE (menu.items[2].separator);
    EXPECT_EQ (menu.items[3].id, QorEffectFactory::splitterTypeId);
    EXPECT_FALSE (menu.items[3].ticked);

    // The two list entries stay unticked even though the effect inside is ticked; the entry of the
    // effect's own group, checked below, is ticked as well.
    EXPECT_FALSE (menu.items[0].ticked);
    EXPECT_FALSE (menu.items[1].ticked);
    EXPECT_TRUE (menu.items[0].subMenu->items[0].ticked);

    const auto& groupName = factory.getEffect (dualChorus)->group->name;
    const auto* group = findSubMenu (menu, groupName);
    ASSERT_NE (group, nullptr);
    EXPECT_TRUE (group->ticked);

    // The splitter was put into the recently used list above, yet it may appear only at the top
    // level, not inside a submenu.
    for (const auto& item : menu.items)
    {
        if (item.subMenu != nullptr)
        {
            EXPECT_FALSE (containsId (*item.subMenu, QorEffectFactory::splitterTypeId)) << item.text;
        }
    }
}

TEST_F (EffectMenusTest, ImpulseSubmenuListsFilledSlotsAndTheManageItem)
{
    owner.slots = &slots;
    QorMenuModel menu;
    factory.fillEffectsMenu (menu, -1);
    const auto* impulses = findSubMenu (menu, "Impulses");
    ASSERT_NE (impulses, nullptr);
    // The store is attached but has no filled slot, so the manage item stands alone, without a
    // separator above it.
    ASSERT_EQ (impulses->subMenu->items.size(), 1u);
    EXPECT_EQ (impulses->subMenu->items[0].id, 257);
    EXPECT_EQ (impulses->subMenu->items[0].text, "Manage impulses...");
    EXPECT_TRUE (menu.items[menu.items.size() - 2].separator);

    slots.names = { { 2, "Room" }, { 7, "Hall" } };
    // This assignment destroys the items that impulses points into, so the submenu is looked up
    // again below.
    menu = {};
    factory.fillEffectsMenu (menu, -1);
    const auto& sub = findSubMenu (menu, "Impulses")->subMenu->items;
    ASSERT_EQ (sub.size(), 4u);
    // A slot's menu id is its number plus one: slot 2 gives 3 and slot 7 gives 8. Two slots, a
    // separator and the manage item make four entries.
    EXPECT_EQ (sub[0].id, 3);
    EXPECT_EQ (sub[0].text, "Room");
    EXPECT_EQ (sub[1].id, 8);
    EXPECT_TRUE (sub[2].separator);
    EXPECT_EQ (sub[3].id, 257);
}

TEST_F (EffectMenusTest, EffectsFromMenuItems)
{
    const auto chorus = factory.createEffectFromMenuItem (dualChorus);
    ASSERT_NE (chorus, nullptr);
    EXPECT_EQ (chorus->typeId, dualChorus);
    // The caller gets an object of its own, so changing it leaves the catalogue entry as it was.
    EXPECT_NE (chorus.get(), factory.getEffect (dualChorus).get());

    EXPECT_EQ (factory.createEffectFromMenuItem (0x7777), nullptr);
    EXPECT_EQ (factory.createEffectFromMenuItem (257), nullptr);
    EXPECT_EQ (factory.createEffectFromMenuItem (3), nullptr); // no impulse store

    owner.slots = &slots;
    slots.names = { { 2, "Room" }, { 7, "Hall" } };
    // Ids 101 to 128 mean slots 100 to 127, past the last of the 100 slots (0 to 99), and have to
    // be refused.
    for (int id = 101; id <= 128; ++id)
        EXPECT_EQ (factory.createEffectFromMenuItem (id), nullptr) << id;
    EXPECT_EQ (factory.createEffectFromMenuItem (1), nullptr); // empty slot

    slots.unreadable[7] = true; // the file vanished after the menu was filled
    EXPECT_EQ (factory.createEffectFromMenuItem (8), nullptr);

    const auto fx = factory.createEffectFromMenuItem (3);
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->typeId, QorEffectFactory::impulseProcessorTypeId);
    EXPECT_TRUE (fx->isOn());
    const QorParamInfo* blockParam = nullptr;
    for (const auto& p : fx->parameters)
        if (p->type == QorParamInfo::typeMemoryBlock && blockParam == nullptr)
            blockParam = p.get();
    ASSERT_NE (blockParam, nullptr);
    ASSERT_NE (blockParam->memoryBlock, nullptr);
    EXPECT_EQ (blockParam->memoryBlock->getName(), "Room");
    // The parameter's number is the hash of its block, so the two have to be set together.
    EXPECT_EQ (blockParam->value, (double) blockParam->memoryBlock->getHash());
}
} // namespace
