// The right side bar on the editor screen: its two pages and fixed width, the impulses page's
// seam and tab, the items its pages drag into the chain, and the floating bars collapsing when
// a drag leaves the palette.
#include "common/ui/panels/TabbedPagesBar.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "tests/common/ui/DockingPanelFixture.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/chain/QorEffectComp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEffectsListEditor.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorRightSideBar.h"

namespace qor::test
{
namespace
{
/** An impulses page that notes how many tabs the bar had when its components were made. */
class RecordingImpulsesPage : public QorBaseEditor
{
public:
    RecordingImpulsesPage (QorDeviceManager& m, QorEditorManager& s) : QorBaseEditor (m), screen (s) {}
    juce::String getEditorTitle() const override { return "Impulses"; }
    void createComponents() override
    {
        ++created;
        auto* bar = screen.getRightSideBar();
        // Three outcomes can be told apart: -2 means the components were never made, -1 that the
        // screen had no right side bar yet, and any other value is the tab count at that moment.
        tabsWhenCreated = bar != nullptr ? bar->getPages().getNumTabs() : -1;
    }

    QorEditorManager& screen;
    int created = 0;
    int tabsWhenCreated = -2;
};

class RightSideBarTest : public EditorScreenFixture
{
public:
    void TearDown() override
    {
        // The screen goes first and the messages its destruction posts are run, while the manager
        // and the other objects of the base fixture still exist.
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    // Builds a screen 800 high and runs what its creation posted. The reference is valid until the
    // screen is reset or made again; the transport in the given services is always replaced by the
    // fixture's.
    QorEditorManager& make (int width, QorEditorManager::Services services = {})
    {
        services.transport = transport;
        // The new screen is built before the assignment lets go of the old one, so a test that
        // makes several resets the member first to avoid having two alive.
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (width, 800);
        flushMessages();
        return *screen;
    }

    std::shared_ptr<QorEditorManager> screen;
};

TEST_F (RightSideBarTest, EffectsThenImpulsesAtAFixedWidthWhateverIsStored)
{
    // One value above and one below the computed 243, so a stored width would show whether it
    // widened or narrowed the bar.
    for (const int stored : { 400, 50 })
    {
        // Stored before the screen is made, so that the bar could pick it up while being built.
        app->getSettings()->setValue ("right.sidebar.thickness", stored);
        auto& s = make (1800);
        auto* bar = s.getRightSideBar();
        ASSERT_NE (bar, nullptr);
        auto& tabs = bar->getPages().getTabbedButtonBar();
        ASSERT_EQ (tabs.getNumTabs(), 2);
        EXPECT_EQ (tabs.getTabName (0), "Effects");
        EXPECT_EQ (tabs.getTabName (1), "Impulses");
        EXPECT_EQ (bar->getPages().getTabContentComponent (0), s.getEffectsListEditor());
        EXPECT_EQ (bar->getSide(), cmn::BaseDockingPanel::right);

        EXPECT_EQ (QorRightSideBar::computeThickness(), 243); // round (18.67 * 13)
        bar->setPanelState (cmn::BaseDockingPanel::expanded, false, true);
        flushMessages();
        EXPECT_EQ (bar->thickness, 243);
        EXPECT_FALSE (bar->isOverlapMode());
        EXPECT_EQ (bar->getBounds().getRight(), 1800);
        EXPECT_EQ (bar->getWidth(), 243) << stored;
        // The docked bar takes its width from the centre, which ends where the bar begins: 1800 -
        // 243 = 1557.
        EXPECT_EQ (s.getCentreEditor()->getRight(), 1800 - 243);
        screen.reset();
        flushMessages();
    }
}

TEST_F (RightSideBarTest, TheWidthFollowsTheUnitWidth)
{
    auto other = makeLookAndFeel (LookAndFeelKind::Base);
    other->unitWidth = 10;
    // Declared after the look and feel it refers to, so the default is restored before that object
    // is destroyed.
    ScopedDefaultLookAndFeel scope (*other);
    EXPECT_EQ (QorRightSideBar::computeThickness(), 187); // round (186.7)
    // Changing the unit while it is in use must show in the next call: the thickness is computed
    // anew and not remembered.
    other->unitWidth = 15;
    EXPECT_EQ (QorRightSideBar::computeThickness(), 280); // round (280.05)
}

TEST_F (RightSideBarTest, TheImpulsesPageComesFromTheSeamAndIsBuiltBeforeItsTab)
{
    std::shared_ptr<RecordingImpulsesPage> page;
    QorEditorManager::Services services;
    // The page is captured by reference and stays null until the screen calls the function, so the
    // null check below also proves that the call took place.
    services.createImpulsesPage = [this, &page] (QorEditorManager& s) {
        page = std::make_shared<RecordingImpulsesPage> (*manager, s);
        return page;
    };
    auto& s = make (1800, services);
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->created, 1);
    // The count was taken inside createComponents, so 1 fixes the order: effects tab, then the
    // impulses page's components, then its tab.
    EXPECT_EQ (page->tabsWhenCreated, 1) << "the effects tab exists, the impulses tab not yet";
    EXPECT_EQ (s.getRightSideBar()->getImpulsesPage(), page);
    EXPECT_EQ (s.getRightSideBar()->getPages().getTabContentComponent (1), page.get());
    EXPECT_NE (s.getEffectsListEditor()->getToolbar(), nullptr) << "the effects page's components exist";
}

TEST_F (RightSideBarTest, WithoutASeamTheImpulsesTabShowsAnEmptyPage)
{
    QorEditorManager::Services services;
    // The function is set but returns null; the bar must then put in its own empty page, so that
    // the second tab still has content.
    services.createImpulsesPage = [] (QorEditorManager&) { return std::shared_ptr<QorBaseEditor>(); };
    auto& s = make (1800, services);
    auto* empty = dynamic_cast<QorRightSideBar::EmptyImpulsesPage*> (s.getRightSideBar()->getImpulsesPage().get());
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getNumChildComponents(), 0);
    EXPECT_EQ (s.getRightSideBar()->getPages().getTabbedButtonBar().getTabName (1), "Impulses");
}

TEST_F (RightSideBarTest, ShowingTheImpulsesPageSelectsItsTabOnce)
{
    auto& s = make (1800);
    auto* bar = s.getRightSideBar();
    // Starting from the effects tab makes the first call below a real change of tab.
    bar->getPages().setCurrentTabIndex (QorRightSideBar::effectsTab, false);
    flushMessages(); // what docking posted
    PanelEvents events;
    // Added only after the flush, so the events counted come from the calls under test alone.
    bar->addListener (&events);

    s.showImpulsesPage();
    flushMessages();
    EXPECT_EQ (bar->getPages().getCurrentTabIndex(), QorRightSideBar::impulsesTab);
    EXPECT_EQ (events.tabs, (std::vector<int> { 1 }));
    // The choice is also stored, as the tab index; the default of -1 tells a missing entry from
    // tab 0.
    EXPECT_EQ (app->getSettings()->getIntValue ("right.sidebar.tab", -1), 1);

    s.showImpulsesPage(); // already current: no second notification
    flushMessages();
    EXPECT_EQ (events.tabs, (std::vector<int> { 1 }));
    // The listener is a local that dies before the bar does, so it must be removed here.
    bar->removeListener (&events);
}

TEST_F (RightSideBarTest, ChainItemsAreMadeForCatalogueEffectsOnly)
{
    auto& s = make (1800);
    const auto factory = device->getEffectFactory();
    // The references point into the factory's own map. The search result is used directly, so the
    // catalogue needs at least one visible effect.
    const auto& [typeId, entry] = *std::find_if (factory->getEffects().begin(), factory->getEffects().end(),
                                                 [] (const auto& e) { return e.second->visible; });
    const auto item = s.createChainItem (typeId);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getType(), typeId);
    EXPECT_EQ (item->getButtonText(), entry->name);
    EXPECT_EQ (item->getDragOverlayState(), cmn::ChainItemComp::paletteEntryOverlay);
    EXPECT_EQ (&item->getEditor(), s.getCentreEditor()->getChainEditor()) << "made by the centre's chain editor";
    auto* effectComp = dynamic_cast<QorEffectComp*> (item.get());
    ASSERT_NE (effectComp, nullptr);
    ASSERT_NE (effectComp->effect, nullptr);
    EXPECT_EQ (effectComp->effect->typeId, typeId);
    // With a shared object, editing an item in the chain would alter the catalogue for every later
    // item.
    EXPECT_NE (effectComp->effect.get(), entry.get()) << "a new effect, not the catalogue's entry";

    // A Splitter gives a segment.
    const auto splitter = s.createChainItem (QorEffectFactory::splitterTypeId);
    EXPECT_NE (dynamic_cast<QorChainSegmentComp*> (splitter.get()), nullptr);

    EXPECT_EQ (s.createChainItem (0x7777), nullptr);
    // 0 and 129 are the nearest values on either side of the menu ids 1 to 128, where an
    // off-by-one would show.
    EXPECT_EQ (s.createChainItem (0), nullptr);
    EXPECT_EQ (s.createChainItem (129), nullptr);

    // Menu ids 1 to 128 are impulse slots (id s + 1 for slot s): a filled slot gives an impulse
    // processor item, an empty one none.
    auto* slots = device->getImpulseSlots();
    ASSERT_NE (slots, nullptr);
    int filled = -1, empty = -1;
    for (int slot = 0; slot < std::min (100, slots->getNumImpulseSlots()); ++slot)
    {
        // The reference picks which of the two variables this slot may fill, and the check for a
        // negative value keeps the first slot of each kind. Sizes 0, 0, 64 give empty = 0 and
        // filled = 2.
        auto& first = slots->getImpulseSlotSize (slot) > 0 ? filled : empty;
        if (first < 0)
            first = slot;
    }
    // The slots may be all filled or all empty, so each half runs only if its kind was found.
    if (filled >= 0)
    {
        const auto impulse = s.createChainItem (filled + 1);
        ASSERT_NE (impulse, nullptr);
        EXPECT_EQ (impulse->getType(), QorEffectFactory::impulseProcessorTypeId);
    }
    if (empty >= 0)
    {
        EXPECT_EQ (s.createChainItem (empty + 1), nullptr) << "slot " << empty << " is empty";
    }
    // At least one of the two halves must have run, or the slot part would have passed without
    // checking anything.
    EXPECT_TRUE (filled >= 0 || empty >= 0);

    // The palette on show holds the screen's items of its category.
    auto* palette = s.getEffectsListEditor()->getPalette();
    ASSERT_NE (palette, nullptr);
    juce::Array<std::int32_t> ids;
    factory->getCategoryEffectIds (palette->getCategoryId(), ids);
    // Compared before the loop, which indexes the entries by the number of ids. The order has to
    // match too, not just the set.
    ASSERT_EQ (palette->getEntries().size(), (size_t) ids.size());
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ (palette->getEntries()[(size_t) i]->getType(), ids[i]);
}

struct DragCase
{
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits or underscores.
    const char* name;
    int width;
    bool collapseLeftFirst;
    // The expected result, which also tells the test whether the bars should float at this width.
    bool leftCollapses, rightCollapses;
};

class PaletteDragTest : public RightSideBarTest, public ::testing::WithParamInterface<DragCase>
{
};

// A drag leaving the palette collapses each side bar that floats over the chain and is not yet
// collapsed; docked bars stay as they are.
TEST_P (PaletteDragTest, ADragFromThePaletteCollapsesTheFloatingBars)
{
    const auto& c = GetParam();
    auto& s = make (1800); // docked, with the palette made
    auto* left = s.getLeftSideBar();
    auto* right = s.getRightSideBar();
    for (auto* bar : { static_cast<cmn::BaseDockingPanel*> (left), static_cast<cmn::BaseDockingPanel*> (right) })
    {
        // 600000 ms is ten minutes.
        bar->autoCollapseCheckMs = 600000; // no collapse by focus while the test runs
        // Both bars are expanded while docked, so only the change of width below decides whether
        // they float.
        bar->setPanelState (cmn::BaseDockingPanel::expanded, false, false);
    }
    s.setSize (c.width, 800);
    // Both bars float or neither does, so one expected collapse is enough to expect overlap mode
    // on both.
    const bool floating = c.leftCollapses || c.rightCollapses;
    ASSERT_EQ (left->isOverlapMode(), floating);
    ASSERT_EQ (right->isOverlapMode(), floating);
    // Comes after the overlap checks, so the drag meets one floating bar that is already a strip
    // and must remain one.
    if (c.collapseLeftFirst)
        left->setPanelState (cmn::BaseDockingPanel::collapsed, false, false);

    auto* palette = s.getEffectsListEditor()->getPalette();
    ASSERT_NE (palette, nullptr);
    ASSERT_FALSE (palette->getEntries().empty());
    auto* item = palette->getEntries().front().get();
    // Calls the handler directly with the details JUCE would pass: the description, the source
    // component and the position in it. No mouse is involved.
    palette->dragOperationStarted ({ juce::var (QorChainEditor::effectDragDescription), item, { 4, 4 } });

    const int expanded = cmn::BaseDockingPanel::expanded, collapsed = cmn::BaseDockingPanel::collapsed;
    // The left bar may be collapsed by the drag or by the step before it; both must end in the
    // same state.
    EXPECT_EQ (left->getPanelState(), c.leftCollapses || c.collapseLeftFirst ? collapsed : expanded);
    EXPECT_EQ (right->getPanelState(), c.rightCollapses ? collapsed : expanded);
    // Work posted by the collapse runs while the screen still exists.
    flushMessages();
}

// The bars take 325 + 243 = 568, which leaves the chain 432 at a width of 1000 and 832 at 1400.
// The first is under the 720 that docking needs, so the bars float there and stay docked in the
// wide case.
INSTANTIATE_TEST_SUITE_P (Screens, PaletteDragTest,
                          ::testing::Values (DragCase { "Narrow", 1000, false, true, true },     // 1000 - 325 - 243 < 720
                                             DragCase { "Wide", 1400, false, false, false },     // 1400 - 325 - 243 >= 720
                                             DragCase { "LeftAlreadyStrip", 1000, true, true, true }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
} // namespace qor::test
