// The effects page of the right side bar: its palette's layout and taken items, the category
// list and buttons as the favourites and recent effects change, and the remembered category.
#include "common/core/PresetConstants.h"
#include "common/ui/panels/AppToolbar.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "effects/model/QorEffectFactory.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainItemComp.h"
#include "ui/main/QorEffectsListEditor.h"
#include "ui/main/QorEffectsPalette.h"

namespace qor::test
{
namespace
{
constexpr int favourites = QorEffectFactory::favouritesCategory;
constexpr int recent = QorEffectFactory::recentlyUsedCategory;

/** Plain chain items of a generic editor for every type id but the refused one; counts what it
    made. */
struct TileMaker
{
    // An empty pointer for the refused id plays a type that has no item, which the palette must
    // leave out. Refused ids don't count in made, nor do items made directly through make().
    std::shared_ptr<cmn::ChainItemComp> operator() (int typeId)
    {
        if (typeId == refused)
            return {};
        ++made;
        return make (typeId);
    }
    std::shared_ptr<cmn::ChainItemComp> make (int typeId)
    {
        // Raising lastId before use gives each item an id of its own, starting at 3, even when two
        // items share a type id, as happens when a taken item is replaced.
        return std::make_shared<cmn::ChainItemComp> (editor, typeId, ++lastId, "Effect " + juce::String (typeId), true);
    }
    // The items are constructed with this editor, so it has to outlive them; the fixtures reset
    // their palette or page in TearDown, while the maker is still there.
    cmn::ChainEditor editor;
    juce::int64 lastId = 2;
    int refused = -1;
    int made = 0;
};

class EffectsPaletteTest : public EditorScreenFixture
{
public:
    void TearDown() override
    {
        // Reset here rather than by the fixture's destructor, so that the palette and its items
        // are gone before the base fixture takes down what it set up.
        palette.reset();
        EditorScreenFixture::TearDown();
    }

    /** An empty palette (no catalogue) of a width whose viewport leaves W for the items. */
    QorEffectsPalette& make (int W)
    {
        // The lambda calls the fixture's own maker. Passing the maker itself would copy it, and a
        // later change of refused or a look at made would then miss the palette's copy.
        palette = std::make_unique<QorEffectsPalette> ([this] (int id) { return maker (id); }, nullptr, 1);
        palette->fill();
        const int scrollBar = palette->getViewport().getScrollBarThickness();
        // The scroll bar's thickness and one pixel of border on either side are added to W. For W
        // = 208 the viewport is 208 plus the bar wide, which leaves 208 beside the bar.
        palette->setSize (W + scrollBar + 2, 500);
        return *palette;
    }

    TileMaker maker;
    std::unique_ptr<QorEffectsPalette> palette;
};

TEST_F (EffectsPaletteTest, FiveItemsFormOneColumnWithGapsOfEight)
{
    auto& p = make (208);
    for (int id = 100; id < 105; ++id)
        p.addItem (id, -1);
    p.resized();

    ASSERT_EQ (p.getEntries().size(), 5u);
    EXPECT_EQ (p.getViewport().getBounds(), p.getLocalBounds().reduced (1));
    // Content and items derive from W = 208: the content is 208 - 8 = 200 wide, an item 200 - 16 =
    // 184, and its height is 200 * 4 / 5 = 160. Each step down is 160 + 8 = 168, and the content
    // ends one gap below the last item, at 680 + 160 + 8 = 848.
    const int ys[] = { 8, 176, 344, 512, 680 };
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ (p.getEntries()[k]->getBounds(), juce::Rectangle<int> (16, ys[k], 184, 160)) << k;
        EXPECT_EQ (p.getEntries()[k]->getType(), 100 + (int) k);
        EXPECT_EQ (p.getEntries()[k]->getDragOverlayState(), 2);
        EXPECT_EQ (p.getEntries()[k]->getDisplayMode(), cmn::ChainItemComp::contentAndName);
        EXPECT_EQ (p.getEntries()[k]->getParentComponent(), &p.getContent());
    }
    EXPECT_EQ (p.getContent().getWidth(), 200);
    EXPECT_EQ (p.getContent().getHeight(), 848);
}

// A wheel turned upwards over an item at the top of the column pushes the column down a little
// (the bouncing viewport's rubber band); turned downwards it scrolls without a push.
TEST_F (EffectsPaletteTest, TheColumnBouncesAtItsTopUnderTheWheel)
{
    auto& p = make (208);
    for (int id = 100; id < 105; ++id)
        p.addItem (id, -1);
    p.resized();
    p.addToDesktop (0);
    p.setVisible (true);
    auto* peer = p.getPeer();
    ASSERT_NE (peer, nullptr);
    // The viewport's first child holds the content. The push is a transform on this holder and not
    // a change of the view position, which is why the two are checked separately.
    auto* holder = p.getViewport().getChildComponent (0);
    // Item bounds are relative to the content, so the viewport's position is added to get the
    // palette's coordinates, which are the peer's as the palette is the window itself. This holds
    // while the view position is 0.
    const auto overItem = p.getEntries()[0]->getBounds().getCentre().toFloat() + p.getViewport().getPosition().toFloat();

    juce::MouseWheelDetails wheel {};
    // JUCE's viewport scales a wheel delta by 14 and its step size, so 1/14 amounts to a single
    // step and keeps the push small.
    wheel.deltaY = 1.0f / 14.0f;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, overItem, juce::Time::currentTimeMillis(), wheel);
    EXPECT_EQ (p.getViewport().getViewPositionY(), 0);
    EXPECT_NEAR (holder->getTransform().getTranslationY(), 1.6f, 1.0e-4f);

    // Back at rest once the spring-back has run, then a turn downwards scrolls with no push.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return holder->getTransform().isIdentity(); }));
    wheel.deltaY = -1.0f / 14.0f;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, overItem, juce::Time::currentTimeMillis() + 1, wheel);
    EXPECT_GT (p.getViewport().getViewPositionY(), 0);
    EXPECT_TRUE (holder->getTransform().isIdentity());
    p.removeFromDesktop();
}

TEST_F (EffectsPaletteTest, AnEmptyPaletteKeepsRoomForOneItem)
{
    auto& p = make (113); // H = (113 - 8) * 4 / 5 = 84
    p.resized();
    // Without items the height still comes from the width: the content is 113 - 8 = 105 wide, and
    // 105 * 4 / 5 = 84 for one item plus a gap of 8 above and below gives 100.
    EXPECT_EQ (p.getContent().getWidth(), 105);
    EXPECT_EQ (p.getContent().getHeight(), 84 + 16);
}

TEST_F (EffectsPaletteTest, InsertedItemsTakeTheirIndexAndRefusedTypesAreLeftOut)
{
    auto& p = make (208);
    maker.refused = 7;
    p.addItem (1, -1);
    p.addItem (2, -1);
    p.addItem (7, 0);   // no item for this type
    p.addItem (3, 1);   // between 1 and 2
    p.addItem (4, 99);  // beyond the end: appended
    std::vector<int> types;
    for (const auto& e : p.getEntries())
        types.push_back (e->getType());
    EXPECT_EQ (types, (std::vector<int> { 1, 3, 2, 4 }));
    // The content's child order has to match the entries too, so an insertion at an index must
    // reach both: type 3 is expected as child 1 and type 2 as child 2.
    for (size_t k = 0; k < types.size(); ++k)
        EXPECT_EQ (p.getContent().getIndexOfChildComponent (p.getEntries()[k].get()), (int) k);
}

TEST_F (EffectsPaletteTest, ATakenItemLeavesAFreshItemOfTheSameTypeAtItsPlace)
{
    auto& p = make (208);
    for (int id = 10; id < 14; ++id)
        p.addItem (id, -1);
    p.resized();
    // A copy of the list, whose shared pointers keep the old items alive. A new item can then not
    // turn up at a freed address and be mistaken for the old one.
    const auto before = p.getEntries();
    const auto taken = before[2];
    const auto takenBounds = taken->getBounds();

    p.itemTaken (taken);
    const auto& after = p.getEntries();
    ASSERT_EQ (after.size(), 4u);
    EXPECT_NE (after[2], taken);
    EXPECT_EQ (after[2]->getType(), 12);
    // No resized() comes between the taking and this check, so itemTaken itself has to give the
    // new item its bounds.
    EXPECT_EQ (after[2]->getBounds(), takenBounds);
    EXPECT_EQ (after[2]->getParentComponent(), &p.getContent());
    EXPECT_EQ (taken->getParentComponent(), nullptr) << "the chain owns the taken item now";
    EXPECT_EQ (after[0], before[0]);
    EXPECT_EQ (after[3], before[3]);

    // Items the palette does not hold, and no item, change nothing.
    p.itemTaken (maker.make (11));
    p.itemTaken (nullptr);
    EXPECT_EQ (p.getEntries().size(), 4u);
    // Four items were added and one replaced, which makes 5. The stray item above was made through
    // make(), which doesn't count, and though its type 11 is in the palette it is a different
    // object, so nothing was replaced.
    EXPECT_EQ (maker.made, 5);
}

//==============================================================================
class EffectsPageTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        // Hidden effects and the splitter are skipped. The tests index up to visible[2], hence the
        // check for three ids below.
        for (const auto& [id, fx] : factory->getEffects())
            if (fx->visible && id != QorEffectFactory::splitterTypeId)
                visible.push_back (id);
        ASSERT_GE (visible.size(), 3u);
    }

    void TearDown() override
    {
        page.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    QorEffectsListEditor& make()
    {
        page = std::make_unique<QorEffectsListEditor> (*manager, [this] (int id) { return maker (id); });
        page->createComponents();
        page->setSize (260, 700);
        flushMessages(); // the category list selects asynchronously
        return *page;
    }

    // A combo box counts and indexes entries with an id, so separators are absent here and
    // separators() walks the menu instead.
    std::vector<int> listedIds() const
    {
        std::vector<int> ids;
        for (int i = 0; i < page->getCategoryList().getNumItems(); ++i)
            ids.push_back (page->getCategoryList().getItemId (i));
        return ids;
    }

    int separators() const
    {
        int n = 0;
        for (juce::PopupMenu::MenuItemIterator it (*page->getCategoryList().getRootMenu()); it.next();)
            n += it.getItem().isSeparator ? 1 : 0;
        return n;
    }

    bool hidden (QorEffectsListEditor::Button b) const
    {
        return page->getToolbar()->isItemHidden (page->getButton (b));
    }

    juce::PropertiesFile& settings() { return *app->getSettings(); }

    std::shared_ptr<QorEffectFactory> factory;
    std::vector<QorEffectTypeId> visible;
    TileMaker maker;
    std::unique_ptr<QorEffectsListEditor> page;
};

TEST_F (EffectsPageTest, WithoutFavouritesOrRecentOnlyTheGroupsAreListedAndCategoryOneShows)
{
    auto& p = make();
    juce::Array<std::int32_t> groups;
    factory->getCategoryIds (groups);
    ASSERT_FALSE (groups.contains (favourites));
    std::vector<int> expected (groups.begin(), groups.end());
    EXPECT_EQ (listedIds(), expected);
    EXPECT_EQ (separators(), 0) << "no separator without the lists";
    EXPECT_TRUE (hidden (QorEffectsListEditor::favouritesButton));
    EXPECT_TRUE (hidden (QorEffectsListEditor::recentButton));
    EXPECT_FALSE (hidden (QorEffectsListEditor::stompsButton));

    EXPECT_EQ (p.getEditorTitle(), "Effects");
    EXPECT_EQ (p.getCategoryList().getSelectedId(), 1);
    ASSERT_NE (p.getPalette(), nullptr);
    EXPECT_EQ (p.getPalette()->getCategoryId(), 1);
    EXPECT_EQ (p.getPalette()->getParentComponent(), &p);
    EXPECT_EQ (p.getCategoryList().getParentComponent(), nullptr) << "the category list is never shown";

    juce::Array<std::int32_t> stomps;
    factory->getCategoryEffectIds (1, stomps);
    ASSERT_EQ (p.getPalette()->getEntries().size(), (size_t) stomps.size());
    for (int i = 0; i < stomps.size(); ++i)
        EXPECT_EQ (p.getPalette()->getEntries()[(size_t) i]->getType(), stomps[i]);

    EXPECT_TRUE (p.getButton (QorEffectsListEditor::stompsButton)->getToggleState());
    // Showing the fallback category already stores it, though nothing was selected by hand.
    EXPECT_EQ (settings().getIntValue (QorEffectsListEditor::getCategoryKey()), 1);
    EXPECT_EQ (QorEffectsListEditor::getCategoryKey(), "vndvo_cat");
}

TEST_F (EffectsPageTest, TheToolbarRowAndThePaletteFillThePage)
{
    auto& p = make();
    const int gap = QorBaseEditor::getPanelGap();
    EXPECT_EQ (gap, 5);
    EXPECT_EQ (QorEffectsListEditor::getToolbarRowHeight(), 32); // round (round (27.2) + 0.533) + 4
    EXPECT_EQ (p.getToolbar()->getBounds(), juce::Rectangle<int> (0, gap, 260, 32));
    // The palette starts 2 px below the toolbar row, at 5 + 32 + 2 = 39, and is 700 - 5 - 34 = 661
    // high, so it ends at the page's bottom edge, 700.
    EXPECT_EQ (p.getPalette()->getBounds(), juce::Rectangle<int> (0, gap + 32 + 2, 260, 700 - gap - 34));
    EXPECT_EQ (p.getButton (QorEffectsListEditor::ampsButton)->getWidth(), 31);
    EXPECT_EQ (p.getButton (QorEffectsListEditor::ampsButton)->getTooltip(), "Amps");
    EXPECT_EQ (p.getCategoryList().getTooltip(), "Effect categories");
}

TEST_F (EffectsPageTest, RankingAFirstFavouriteListsFavoritesFirstAndRebuildsThePalette)
{
    auto& p = make();
    // The safe pointer turns null when the palette is deleted, which proves a rebuild. Comparing
    // plain addresses would not, as a new palette can be given the old one's memory.
    const juce::Component::SafePointer<QorEffectsPalette> shown (p.getPalette());
    factory->setEffectRank (visible[1], 5);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shown == nullptr; })) << "the palette is made anew";
    flushMessages();

    const auto ids = listedIds();
    ASSERT_FALSE (ids.empty());
    EXPECT_EQ (ids.front(), favourites);
    EXPECT_EQ (p.getCategoryList().getItemText (0), "Favorites");
    EXPECT_EQ (separators(), 1) << "a separator after the lists";
    EXPECT_FALSE (hidden (QorEffectsListEditor::favouritesButton));
    EXPECT_TRUE (hidden (QorEffectsListEditor::recentButton));
    EXPECT_EQ (p.getCategoryList().getSelectedId(), 1) << "the category on show stays";
    EXPECT_EQ (p.getPalette()->getCategoryId(), 1);

    // A second favourite, with the favourites on show: their palette follows the list.
    p.getButton (QorEffectsListEditor::favouritesButton)->triggerClick();
    // triggerClick() posts the click instead of running it, so messages have to be pumped until
    // the palette has switched.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getPalette()->getCategoryId() == favourites; }));
    factory->setEffectRank (visible[2], 9);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getPalette()->getEntries().size() == 2; }));
    // Higher ranks come first: visible[2] with 9 stands before visible[1] with 5, although it was
    // ranked later.
    EXPECT_EQ (p.getPalette()->getEntries()[0]->getType(), visible[2]);
    EXPECT_EQ (p.getPalette()->getEntries()[1]->getType(), visible[1]);
}

TEST_F (EffectsPageTest, EmptyingTheShownFavouritesShowsTheFirstCategoryLeft)
{
    // Favourite, recent effect and stored category are set before the page is made, so it opens on
    // the favourites. The recent effect matters later, when it provides the category to fall back
    // on.
    factory->setEffectRank (visible[0], 4);
    factory->addRecentlyUsedEffect (visible[1]);
    flushMessages();
    settings().setValue (QorEffectsListEditor::getCategoryKey(), favourites);
    auto& p = make();
    ASSERT_EQ (p.getCategoryList().getSelectedId(), favourites);

    // Rank 0 takes the effect out of the favourites. It was the sole one, so the category itself
    // is no longer offered and the page can't stay on it.
    factory->setEffectRank (visible[0], 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getPalette()->getCategoryId() != favourites; }));
    flushMessages();
    const auto ids = listedIds();
    EXPECT_EQ (std::count (ids.begin(), ids.end(), favourites), 0);
    juce::Array<std::int32_t> offered;
    factory->getCategoryIds (offered);
    EXPECT_EQ (p.getCategoryList().getSelectedId(), offered.getFirst());
    // The fallback is the first category offered and not a fixed 1. With one recent effect that is
    // the recent list, since it stands before the groups.
    EXPECT_EQ (offered.getFirst(), recent);
    EXPECT_EQ (p.getPalette()->getCategoryId(), recent);
    EXPECT_TRUE (hidden (QorEffectsListEditor::favouritesButton));
    EXPECT_TRUE (p.getButton (QorEffectsListEditor::recentButton)->getToggleState());
    EXPECT_EQ (settings().getIntValue (QorEffectsListEditor::getCategoryKey()), recent);
}

TEST_F (EffectsPageTest, ARecentChangeRebuildsThePaletteOnlyWhileRecentShows)
{
    // With one recent effect already there, the category is listed from the start; the next one
    // changes what it holds and not which categories are offered.
    factory->addRecentlyUsedEffect (visible[0]);
    flushMessages();
    auto& p = make();
    ASSERT_EQ (p.getCategoryList().getSelectedId(), 1);
    const juce::Component::SafePointer<QorEffectsPalette> stomps (p.getPalette());
    factory->addRecentlyUsedEffect (visible[1]);
    flushMessages();
    EXPECT_NE (stomps, nullptr) << "not made anew";
    EXPECT_EQ (p.getPalette(), stomps.getComponent());

    p.getButton (QorEffectsListEditor::recentButton)->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getPalette()->getCategoryId() == recent; }));
    const juce::Component::SafePointer<QorEffectsPalette> shown (p.getPalette());
    factory->addRecentlyUsedEffect (visible[2]);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shown == nullptr; }));
    // The three effects were added in the order visible[0], visible[1], visible[2], and the newest
    // is shown first.
    ASSERT_EQ (p.getPalette()->getEntries().size(), 3u);
    EXPECT_EQ (p.getPalette()->getEntries()[0]->getType(), visible[2]);
}

// Describes one start of the page: what the settings hold, whether a favourite exists, and the
// category that must show. The name becomes part of the test's name.
struct StoredCategoryCase
{
    const char* name;
    int stored; // 0: nothing stored
    bool withFavourites;
    int expected; // -1: the first category offered
};

class RememberedCategoryTest : public EffectsPageTest, public ::testing::WithParamInterface<StoredCategoryCase>
{
};

TEST_P (RememberedCategoryTest, TheStoredCategoryIsShownWhenOffered)
{
    const auto& c = GetParam();
    if (c.withFavourites)
    {
        factory->setEffectRank (visible[0], 2);
        flushMessages();
    }
    if (c.stored != 0)
        settings().setValue (QorEffectsListEditor::getCategoryKey(), c.stored);

    auto& p = make();
    juce::Array<std::int32_t> offered;
    factory->getCategoryIds (offered);
    const int expected = c.expected < 0 ? offered.getFirst() : c.expected;
    EXPECT_EQ (p.getCategoryList().getSelectedId(), expected);
    EXPECT_EQ (p.getPalette()->getCategoryId(), expected);
    EXPECT_EQ (settings().getIntValue (QorEffectsListEditor::getCategoryKey()), expected);
    EXPECT_FALSE (settings().needsToBeSaved()) << "saved at once";
}

// A missing value and -7 both lead to category 1, while 4711 and favourites that aren't offered
// lead to the first category offered. GoogleTest takes the names from the lambda; they must be
// unique and use letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Settings, RememberedCategoryTest,
                          ::testing::Values (StoredCategoryCase { "Missing", 0, false, 1 },
                                             StoredCategoryCase { "Zero", -7, false, 1 },
                                             StoredCategoryCase { "One", 1, false, 1 },
                                             StoredCategoryCase { "Cabinets", 3, false, 3 },
                                             StoredCategoryCase { "FavouritesOffered", favourites, true, favourites },
                                             StoredCategoryCase { "FavouritesGone", favourites, false, -1 },
                                             StoredCategoryCase { "Unknown", 4711, false, -1 }),
                          [] (const auto& info) { return std::string (info.param.name); });

struct ToggleCase
{
    int category;
    bool stomps, amps, cabinets, racks, favorits, recents;
};

// Starting from the amps, selecting a category sets the six buttons' toggles; any other id
// leaves them as they were.
TEST_F (EffectsPageTest, SelectingACategorySetsTheButtonToggles)
{
    factory->setEffectRank (visible[0], 2);
    factory->addRecentlyUsedEffect (visible[1]);
    flushMessages();
    auto& p = make();

    const ToggleCase table[] = { { 1, true, false, false, false, false, false },
                                 { 2, false, true, false, false, false, false },
                                 { 3, false, false, true, false, false, false },
                                 { 4, false, false, false, true, false, false },
                                 { favourites, false, false, false, false, true, false },
                                 { recent, false, false, false, false, false, true },
                                 { 5, false, true, false, false, false, false },
                                 { 0, false, true, false, false, false, false } };
    using B = QorEffectsListEditor;
    for (const auto& c : table)
    {
        // Going back to the amps before every row makes the rows independent and gives 5 and 0 a
        // known state to leave alone: amps on, the other five off.
        p.selectCategory (2);
        p.selectCategory (c.category);
        const std::pair<B::Button, bool> expected[] = { { B::stompsButton, c.stomps },     { B::ampsButton, c.amps },
                                                        { B::cabinetsButton, c.cabinets }, { B::racksButton, c.racks },
                                                        { B::favouritesButton, c.favorits }, { B::recentButton, c.recents } };
        for (const auto& [button, on] : expected)
            EXPECT_EQ (p.getButton (button)->getToggleState(), on) << "category " << c.category << ", button " << button;
        // The palette follows even for 5 and 0, which have no button: the toggles stay on amps
        // while the palette already shows the new category.
        EXPECT_EQ (p.getPalette()->getCategoryId(), c.category);
    }
}

TEST_F (EffectsPageTest, AButtonSelectsItsCategoryThroughTheListAndItIsSavedAtOnce)
{
    auto& p = make();
    // The order makes every click a real change: the page opens on 1, then goes to 4, 2, 3 and
    // back to 1. A click on the category already on show would satisfy the wait at once and prove
    // nothing.
    const std::pair<QorEffectsListEditor::Button, int> clicks[] = { { QorEffectsListEditor::racksButton, 4 },
                                                                    { QorEffectsListEditor::ampsButton, 2 },
                                                                    { QorEffectsListEditor::cabinetsButton, 3 },
                                                                    { QorEffectsListEditor::stompsButton, 1 } };
    for (const auto& click : clicks)
    {
        const auto button = click.first; // plain variables: the wait's lambda captures them
        const int category = click.second;
        EXPECT_EQ (QorEffectsListEditor::getButtonCategory (button), category);
        p.getButton (button)->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getPalette()->getCategoryId() == category; })) << category;
        EXPECT_EQ (p.getCategoryList().getSelectedId(), category);
        EXPECT_TRUE (p.getButton (button)->getToggleState());
        EXPECT_EQ (settings().getIntValue (QorEffectsListEditor::getCategoryKey()), category);
        EXPECT_FALSE (settings().needsToBeSaved());
    }
}
} // namespace
} // namespace qor::test
