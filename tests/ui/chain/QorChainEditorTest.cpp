// The application chain editor and its effect components: metrics, hooks, the conversions between
// the items and a preset chain, the rebuild on the splitter bypass setting, the corner picture,
// the effect box as painted, the item buttons, and the clicks inside a real editor screen.
#include "common/ui/UiServices.h"
#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainSegment.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorGroupInfo.h"
#include "engine/device/QorPresetData.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainItemComp.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEffectsListEditor.h"
#include "ui/main/QorUndoManager.h"

#include <cmath>

namespace qor::test
{
namespace
{
// The tests build effects through the real catalogue and hand them to editors that the fixture
// owns. Whatever a test makes has to be gone before the base fixture takes the device down, so
// TearDown clears it first.
class ChainEditorTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        // The base set-up has to run first, because the factory is taken from the device.
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        // Plain visible effects of distinct types, the stereo one and the mono one remembered.
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != QorEffectFactory::impulseProcessorTypeId)
            {
                // Types keep the order in which the catalogue is walked, and plain (k) indexes
                // into that order. The conditional below picks which of the two members is
                // assigned, so the last stereo and the last mono type seen are the ones that
                // remain.
                plainTypes.push_back (id);
                (entry->stereo ? stereoType : monoType) = id;
            }
        // The largest shape uses plain (0) to plain (4). With fewer than five types the helper
        // would index past the end of the vector.
        ASSERT_GE (plainTypes.size(), 5u);
    }

    void TearDown() override
    {
        // Components go before the device they were built on. Messages are flushed after that, so
        // whatever they left in the queue is handled while the base fixture still stands.
        editors.clear();
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    // The reference stays valid until TearDown. The vector holds unique_ptrs, so a second call may
    // move the pointers but not the editors, and a test can keep an editable and a read-only one
    // side by side.
    QorChainEditor& makeEditor (bool readOnly, int width = 1000, int height = 300)
    {
        editors.push_back (std::make_unique<QorChainEditor> (device, readOnly));
        auto& e = *editors.back();
        e.initialize();
        e.setSize (width, height);
        return e;
    }

    // Precondition: k is from 0 to plainTypes.size() - 1, since nothing checks it here. Different
    // k give different types, which lets a test tell the effects of a chain apart.
    std::shared_ptr<QorEffectInfo> plain (int k) const { return factory->createEffectFromMenuItem ((std::int32_t) plainTypes[(size_t) k]); }

    // Either branch may be empty, and a branch may hold another splitter, which is how the nested
    // shape is built.
    std::shared_ptr<QorEffectInfo> splitter (juce::Array<std::shared_ptr<QorEffectInfo>> a, juce::Array<std::shared_ptr<QorEffectInfo>> b) const
    {
        auto s = factory->createEffectFromMenuItem (QorEffectFactory::splitterTypeId);
        s->branches[0] = std::move (a);
        s->branches[1] = std::move (b);
        return s;
    }

    // The selection is a flat index that counts a splitter and then the contents of its branches.
    // It is stored as given, so a test can pair any index with any chain, such as 0 with an empty
    // one.
    std::shared_ptr<QorPresetData> preset (juce::Array<std::shared_ptr<QorEffectInfo>> chain, int selection) const
    {
        auto p = device->createPresetData ({});
        p->chain.items = std::move (chain);
        p->chainSelection = selection;
        return p;
    }

    QorEditorManager& makeScreen()
    {
        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1400, 800);
        const int cell = manager->getCurrentCell();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == cell; }));
        return *screen;
    }

    std::shared_ptr<QorEffectFactory> factory;
    std::vector<QorEffectTypeId> plainTypes;
    QorEffectTypeId stereoType = 0, monoType = 0;
    std::vector<std::unique_ptr<QorChainEditor>> editors;
    std::shared_ptr<QorEditorManager> screen;
};

//==============================================================================
TEST_F (ChainEditorTest, MetricsFollowTheUnitAndTheCatalogueGroups)
{
    auto& e = makeEditor (false);
    // The widest group name in the bold font decides the width when it is wider than 1.5 heights.
    int widest = 0;
    for (const auto& group : factory->getGroups())
        widest = std::max (widest, (int) std::ceil (lookAndFeel->boldFont.getStringWidthFloat (group->name)));
    EXPECT_EQ (e.getItemHeight(), 85);
    // 1.5 times the height of 85 is 127.5, which gives the 128. Beside the name 13 + 54 = 67
    // pixels are needed, so a name of 61 pixels still fits in 128 and one of 62 makes every item
    // 129 wide.
    EXPECT_EQ (e.getItemWidth(), std::max (128, widest + 13 + 54));
    EXPECT_EQ (e.getSelectionMargin(), 7);
    EXPECT_EQ (e.contentMargins.top, 0);
    EXPECT_EQ (e.contentMargins.bottom, 0);
    EXPECT_EQ (e.contentMargins.left, 4);
    EXPECT_EQ (e.contentMargins.right, 4);
    int across = 0, along = 0;
    // The flag swaps the two results: with false the chain advances by the item's width, with true
    // by its height.
    e.getItemSize (false, across, along);
    EXPECT_EQ (across, 85);
    EXPECT_EQ (along, e.getItemWidth());
    e.getItemSize (true, across, along);
    EXPECT_EQ (across, e.getItemWidth());
    EXPECT_EQ (along, 85);

    // The branch buttons grow as the zoom shrinks, up to half an item.
    for (const auto& [zoom, side] : std::vector<std::pair<float, int>> { { 1.0f, 29 }, { 0.8f, 36 }, { 0.5f, 42 }, { 0.2f, 42 }, { 1.0f, 29 } })
    {
        // The side of 29 is divided by the zoom: 29 / 0.8 is 36.25, giving 36, while 29 / 0.5 is
        // 58 and stops at 42, half of 85 rounded down. Returning to 1.0 at the end shows that the
        // size comes from the current zoom and does not build up over the calls.
        e.setZoomScale (zoom, juce::dontSendNotification);
        EXPECT_EQ (e.getBranchButtonSize (nullptr), juce::Point<int> (side, side)) << "zoom " << zoom;
    }
}

TEST_F (ChainEditorTest, HooksGiveTheApplicationsRules)
{
    auto& e = makeEditor (false);
    EXPECT_FALSE (e.hasAddItemButton());
    EXPECT_FALSE (e.hasResetChainButton());
    EXPECT_FALSE (e.hasZoomControls());
    EXPECT_FALSE (e.hasBranchOptionsButtons());
    EXPECT_TRUE (e.canSelectSegments());
    EXPECT_TRUE (e.centreAlongChainAxis());
    // The hooks that refuse a button also mean that none is created, so code using these two
    // members has to expect null.
    EXPECT_EQ (e.addItemButton, nullptr);
    EXPECT_EQ (e.resetChainButton, nullptr);
    EXPECT_EQ (e.getAddItemTooltip (nullptr), "Add new effect");
    EXPECT_EQ (e.getBranchOptionsTooltip (nullptr), "Branch volume & pan");
    EXPECT_TRUE (e.editMode);
    EXPECT_FALSE (makeEditor (true).editMode);

    // The zoom is clamped to the range 0.01 to 1.0 instead of being refused: 1.5 ends at 1.0 and
    // 0.001 at 0.01.
    e.setZoomScale (1.5f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (e.zoomScale, 1.0f);
    e.setZoomScale (0.001f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (e.zoomScale, 0.01f);

    // Only effect drags are taken.
    juce::Component source;
    // A drag is told apart by its description string, so one marked "_chainItem_" is turned away
    // even though its source component is valid.
    EXPECT_FALSE (e.isInterestedInDragSource ({ juce::var ("_chainItem_"), &source, {} }));
    EXPECT_EQ (e.dragDescription, "_EffectItem_");

    // Items come from the catalogue's menu ids; an unknown id makes none.
    EXPECT_EQ (e.createItem (0x7777, false), nullptr);
    // Id 0 cannot be had from the menu either, although the effect inside the root segment below
    // has exactly that type.
    EXPECT_EQ (e.createItem (0, false), nullptr);
    const auto item = e.createItem (plainTypes[0], false);
    ASSERT_NE (dynamic_cast<QorChainItemComp*> (item.get()), nullptr);
    EXPECT_EQ (item->getType(), plainTypes[0]);
    EXPECT_NE (dynamic_cast<QorChainSegmentComp*> (e.createItem (QorEffectFactory::splitterTypeId, false).get()), nullptr);

    // The root: a segment of type 1 and id 1 named "root" around an empty effect, without buttons.
    auto* root = dynamic_cast<QorChainSegmentComp*> (e.rootSegment.get());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getType(), 1);
    EXPECT_EQ (root->getId(), 1);
    EXPECT_EQ (root->getButtonText(), "root");
    EXPECT_TRUE (root->isRoot());
    // One branch in the component matches the branchCount of 1 in its effect. The top-level items
    // of the chain live in that branch.
    EXPECT_EQ (root->getBranches().size(), 1);
    ASSERT_NE (root->effect, nullptr);
    EXPECT_EQ (root->effect->typeId, 0);
    EXPECT_EQ (root->effect->branchCount, 1);
    EXPECT_EQ (root->getFavoriteButton(), nullptr);
    EXPECT_EQ (root->getMenuButton(), nullptr);

    // Only the horizontal scroll bar.
    ASSERT_NE (e.viewport, nullptr);
    EXPECT_FALSE (e.viewport->isVerticalScrollBarShown());
    EXPECT_TRUE (e.viewport->isHorizontalScrollBarShown());
}

TEST_F (ChainEditorTest, EffectComponentIdsKeepGrowingAcrossEditors)
{
    auto& a = makeEditor (false);
    auto& b = makeEditor (true);
    // Both editors draw on one counter, so making the components alternately in a and b must still
    // give consecutive ids. The splitter is left empty so that no child component is involved.
    const auto first = a.createEffectComponent (plain (0), false);
    const auto second = b.createEffectComponent (plain (1), false);
    const auto third = a.createEffectComponent (splitter ({}, {}), false);
    ASSERT_TRUE (first && second && third);
    // Only a lower bound is checked, because the counter is shared and its value depends on the
    // components made earlier in the same process.
    EXPECT_GE (first->getId(), 3);
    EXPECT_EQ (second->getId(), first->getId() + 1);
    EXPECT_EQ (third->getId(), second->getId() + 1);
    EXPECT_EQ (a.createEffectComponent (nullptr, false), nullptr);
}

//==============================================================================
struct ShapeCase
{
    // Picks the chain in ChainShapeTest::shape, so it has to match a name there. A name that is
    // not listed falls through to the splitter chain.
    const char* name;
    // Flat index put into the preset before reading. In the splitter chain 1 is the splitter
    // itself, 3 the first effect of its second branch and 5 the effect after it.
    int selection;
    // -1 stands for no selection, which only the empty chain gives.
    int expectedSelection; // the chain's, after reading
    // Differs from the selection after reading only for the empty chain, where -1 is written as 0.
    int writtenSelection;
};

class ChainShapeTest : public ChainEditorTest, public ::testing::WithParamInterface<ShapeCase>
{
public:
    /** A, S(B | C, D), E ... by name. */
    juce::Array<std::shared_ptr<QorEffectInfo>> shape (const juce::String& name)
    {
        if (name == "empty")
            return {};
        if (name == "one")
            return { plain (0) };
        // Flat order: the outer splitter is 0, the inner one 1, its two effects 2 and 3, the outer
        // second branch 4 and the last effect 5. Selection 2 therefore lies two levels deep, and 5
        // lies behind everything nested.
        if (name == "nested")
            return { splitter ({ splitter ({ plain (0) }, { plain (1) }) }, { plain (2) }), plain (3) };
        if (name == "empty branches")
            return { plain (0), splitter ({}, {}) };
        // Reached by the name "splitter". Flat order: 0 is the first effect, 1 the splitter, 2 its
        // first branch, 3 and 4 its second branch, 5 the last effect.
        return { plain (0), splitter ({ plain (1) }, { plain (2), plain (3) }), plain (4) };
    }
};

TEST_P (ChainShapeTest, ReadAndWrittenBackTheChainIsTheSame)
{
    const auto& c = GetParam();
    auto& e = makeEditor (false);
    const auto source = preset (shape (c.name), c.selection);
    // The flat list serves as the reference for the items on screen, compared position by
    // position.
    const auto flat = QorEffectInfoSet::collectEffects (source->chain, true);

    e.updateChainFromPreset (source);
    const auto items = e.getSelectableItems();
    // This has to stop the test, since the loop below uses the item index on the flat list as
    // well.
    ASSERT_EQ (items.size(), flat.size());
    EXPECT_EQ (e.selectedItemIndex, c.expectedSelection);
    for (int i = 0; i < items.size(); ++i)
    {
        auto* effectComp = dynamic_cast<QorEffectComp*> (items[i].get());
        ASSERT_NE (effectComp, nullptr);
        EXPECT_EQ (effectComp->effect, flat[i]) << "shared with the preset, not copied";
        EXPECT_EQ (flat[i]->externalIndex, i) << "the flat index, segments included";
        EXPECT_EQ (items[i]->getType(), flat[i]->typeId);
        EXPECT_EQ (items[i]->getDragOverlayState(), cmn::ChainItemComp::chainItemOverlay);
    }

    // Reading shares the effects with the preset, but writing has to copy them. Otherwise later
    // edits in the editor would change a preset that was already handed out.
    auto written = device->createPresetData ({});
    e.updatePresetFromChain (written);
    ASSERT_EQ (written->chain.items.size(), source->chain.items.size());
    for (int i = 0; i < written->chain.items.size(); ++i)
    {
        // The content has to match while the pointer on the next line has to differ. Either check
        // alone would let through a lost value or a shared effect.
        EXPECT_TRUE (written->chain.items[i]->isSameAs (source->chain.items[i])) << i;
        EXPECT_NE (written->chain.items[i], source->chain.items[i]) << "the written chain holds copies";
    }
    // The loop above sees only the top level. The flat lists also show that effects inside the
    // branches were copied and not shared.
    const auto writtenFlat = QorEffectInfoSet::collectEffects (written->chain, true);
    for (int i = 0; i < writtenFlat.size(); ++i)
        EXPECT_FALSE (flat.contains (writtenFlat[i])) << i;
    EXPECT_EQ (written->chainSelection, c.writtenSelection);

    // Read back again, the chain and its selection are those of the first reading.
    e.updateChainFromPreset (written);
    EXPECT_EQ (e.getSelectableItems().size(), flat.size());
    EXPECT_EQ (e.selectedItemIndex, c.expectedSelection);
}

INSTANTIATE_TEST_SUITE_P (Shapes, ChainShapeTest,
                          ::testing::Values (ShapeCase { "empty", 0, -1, 0 }, ShapeCase { "one", 0, 0, 0 },
                                             ShapeCase { "splitter", 3, 3, 3 }, ShapeCase { "splitter", 5, 5, 5 },
                                             ShapeCase { "splitter", 1, 1, 1 }, ShapeCase { "nested", 2, 2, 2 },
                                             ShapeCase { "nested", 5, 5, 5 }, ShapeCase { "empty branches", 1, 1, 1 }),
                          [] (const auto& info) {
                              // GoogleTest allows only letters, digits and underscores in these
                              // names, and they must be unique. "empty branches" with selection 1
                              // becomes "empty_branches_1", and the selection keeps the three
                              // "splitter" cases apart.
                              auto n = juce::String (info.param.name).replaceCharacter (' ', '_');
                              return (n + "_" + juce::String (info.param.selection)).toStdString();
                          });

TEST_F (ChainEditorTest, TheIndexesCountSplittersBeforeTheirBranches)
{
    auto& e = makeEditor (false);
    // The pointers are kept because reading shares the effects: the indexes given to the chain can
    // be read from these same objects afterwards.
    auto a = plain (0), b = plain (1), c = plain (2), d = plain (3), x = plain (4);
    auto s = splitter ({ b }, { c, d });
    e.updateChainFromPreset (preset ({ a, s, x }, 0));
    EXPECT_EQ (a->externalIndex, 0);
    EXPECT_EQ (s->externalIndex, 1);
    EXPECT_EQ (b->externalIndex, 2);
    EXPECT_EQ (c->externalIndex, 3);
    EXPECT_EQ (d->externalIndex, 4);
    EXPECT_EQ (x->externalIndex, 5);

    juce::Array<QorEffectComp*> comps;
    // Walking the component tree has to give the same order as the flat indexes, with each
    // splitter ahead of its branches. The root is where the walk starts and is not in the result,
    // hence six entries.
    e.collectEffectComps (comps, *dynamic_cast<QorChainSegmentComp*> (e.rootSegment.get()));
    ASSERT_EQ (comps.size(), 6);
    const std::shared_ptr<QorEffectInfo> order[] { a, s, b, c, d, x };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (comps[i]->effect, order[i]) << i;
}

TEST_F (ChainEditorTest, ASelectionPastTheEndIsWrittenAsTheEffectCount)
{
    auto& e = makeEditor (false);
    e.updateChainFromPreset (preset ({ plain (0), plain (1) }, 0));
    // The member is set directly, past the usual selection calls, to get an index that two items
    // cannot have. Writing limits 9 to 2, the count, which is one past the last item.
    e.selectedItemIndex = 9; // as left by an item that has just gone
    auto written = device->createPresetData ({});
    e.updatePresetFromChain (written);
    EXPECT_EQ (written->chainSelection, 2);

    // Without a preset the items stay and the selection goes.
    e.updateChainFromPreset (nullptr);
    EXPECT_EQ (e.getSelectableItems().size(), 2);
    // The stale 9 ends at 1, the last of the two items, so the index points at an existing item
    // again.
    EXPECT_EQ (e.selectedItemIndex, 1) << "a non-empty chain keeps a selection";
}

//==============================================================================
TEST_F (ChainEditorTest, TheSplitterBypassSettingRebuildsEveryItemAndNothingElseDoes)
{
    auto* settings = cmn::getUiSettings();
    ASSERT_NE (settings, nullptr);
    // The switch must start at off, so that setting it to true later is a real change. The flush
    // delivers this first change before the editor exists.
    settings->setValue (QorChainEditor::splitterBypassSwitchKey, false);
    flushMessages();
    auto& e = makeEditor (false);
    const auto source = preset ({ plain (0), splitter ({ plain (1) }, { plain (2), plain (3) }), plain (4) }, 3);
    e.updateChainFromPreset (source);
    const auto before = e.getSelectableItems();

    // An unrelated key shows that the editor looks at which setting changed and does not rebuild
    // on every notification.
    settings->setValue ("some.other.setting", 17);
    flushMessages();
    EXPECT_EQ (e.getSelectableItems(), before) << "other settings rebuild nothing";

    settings->setValue (QorChainEditor::splitterBypassSwitchKey, true);
    flushMessages();
    EXPECT_TRUE (e.isShowingSplitterBypassSwitch());
    const auto after = e.getSelectableItems();
    ASSERT_EQ (after.size(), before.size());
    // The preset's own effects are the reference. Until the rebuild the items shared them; from
    // here on the items hold equal copies, so the editor is no longer tied to the preset it read.
    const auto flat = QorEffectInfoSet::collectEffects (source->chain, true);
    for (int i = 0; i < after.size(); ++i)
    {
        EXPECT_NE (after[i], before[i]) << "a new component";
        auto* effectComp = dynamic_cast<QorEffectComp*> (after[i].get());
        ASSERT_NE (effectComp, nullptr);
        EXPECT_NE (effectComp->effect, flat[i]) << "a copy";
        EXPECT_TRUE (effectComp->effect->isSameAs (flat[i]));
    }
    // Index 3 is the first effect in the splitter's second branch. The selection is kept by
    // position, since the component that carried it has been replaced.
    EXPECT_EQ (e.selectedItemIndex, 3);
    // The settings are reached through a global function and outlive the editor, so the switch is
    // put back for the tests that follow.
    settings->setValue (QorChainEditor::splitterBypassSwitchKey, false);
    flushMessages();
}

//==============================================================================
struct SeasonCase
{
    // The month counts from 1 as in a written date. The picture is a resource index, with 0 for a
    // day that has none.
    int year, month, day, picture;
};

class SeasonalPictureTest : public ChainEditorTest, public ::testing::WithParamInterface<SeasonCase>
{
public:
    void TearDown() override
    {
        // The clock is a static member shared by every editor. Left replaced, it would give later
        // tests the fixed date.
        QorChainEditor::currentTime = [] { return juce::Time::getCurrentTime(); };
        ChainEditorTest::TearDown();
    }
};

TEST_P (SeasonalPictureTest, TheCornerPictureFollowsTheDate)
{
    const auto& c = GetParam();
    // juce::Time counts months from 0, so December is passed as 11.
    const juce::Time date (c.year, c.month - 1, c.day, 12, 0);
    // The date is captured by value because the static function outlives this test body. It is set
    // before the editor is made, so the editor never sees the real date.
    QorChainEditor::currentTime = [date] { return date; };
    auto& e = makeEditor (false, 200, 120);
    EXPECT_EQ (e.getSeasonalPictureResource(), c.picture);
    EXPECT_EQ (e.getSeasonalPicture() != nullptr, c.picture != 0);

    // Drawn unrecoloured into (2, 2, 30, 30), over the items.
    juce::Image image (juce::Image::ARGB, 200, 120, true);
    {
        // The inner scope ends the drawing context before the pixels are read.
        juce::Graphics g (image);
        // Painting the entire component includes its children and what is drawn over them, which
        // is where the picture belongs.
        e.paintEntireComponent (g, false);
    }
    // The sample lies well to the right of the corner, so it gives the plain background even on a
    // day with a picture.
    const auto background = image.getPixelAt (100, 10);
    int differing = 0;
    for (int y = 2; y < 32; ++y)
        for (int x = 2; x < 32; ++x)
            differing += image.getPixelAt (x, y) != background ? 1 : 0;
    // The area has 30 x 30 = 900 pixels. More than 60 changed ones are enough to prove a drawing
    // without fixing the shape of the picture.
    if (c.picture != 0)
        EXPECT_GT (differing, 60);
    else
        EXPECT_EQ (differing, 0);
    // The strip starts two pixels past the edge at 32, so any change in it would mean that the
    // picture spills out of its square.
    int outside = 0;
    for (int y = 34; y < 40; ++y)
        for (int x = 34; x < 60; ++x)
            outside += image.getPixelAt (x, y) != background ? 1 : 0;
    EXPECT_EQ (outside, 0);
}

// The dates stand on both sides of the limits: the 21st and 31st of December and October have a
// picture, the 20th of each and 1 January have none. Two different years for October show that the
// year does not matter.
INSTANTIATE_TEST_SUITE_P (Dates, SeasonalPictureTest,
                          ::testing::Values (SeasonCase { 2026, 12, 21, 58 }, SeasonCase { 2026, 12, 31, 58 },
                                             SeasonCase { 2026, 12, 20, 0 }, SeasonCase { 2026, 10, 21, 147 },
                                             SeasonCase { 2027, 10, 31, 147 }, SeasonCase { 2026, 10, 20, 0 },
                                             SeasonCase { 2026, 11, 25, 0 }, SeasonCase { 2027, 1, 1, 0 }));

//==============================================================================
TEST_F (ChainEditorTest, TheButtonsSitInTheCornersOfTheContent)
{
    // The rectangle is the content of a 128 x 85 item less the margin of 7 on each side: 128 - 14
    // = 114 and 85 - 14 = 71. The lamp starts 6 right of and 4 below its origin; the menu button
    // ends at 114, 7 short of the content's right edge at 121.
    const auto places = QorChainItemComp::placeButtons ({ 7, 7, 114, 71 });
    EXPECT_EQ (places.led, juce::Rectangle<int> (13, 11, 18, 18));
    EXPECT_EQ (places.menu, juce::Rectangle<int> (96, 11, 18, 18));

    // A laid-out chain item has them there; the star of an entry sits where the lamp would.
    auto& e = makeEditor (false);
    auto item = std::dynamic_pointer_cast<QorChainItemComp> (e.createEffectComponent (plain (0), false));
    ASSERT_NE (item, nullptr);
    item->setBounds (0, 0, 128, 85);
    EXPECT_EQ (item->getContentArea(), juce::Rectangle<int> (7, 7, 114, 71));
    EXPECT_EQ (item->getOnOffButton()->getBounds(), places.led);
    // Lamp and star can share one place because an item shows only one of them: the lamp in a
    // chain, the star in a palette entry.
    EXPECT_EQ (item->getFavoriteButton()->getBounds(), places.led);
    ASSERT_NE (item->getMenuButton(), nullptr);
    EXPECT_EQ (item->getMenuButton()->getBounds(), places.menu);
}

struct LedCase
{
    const char* name;
    // Lights the lamp whatever the on value is; the always_on case has on at 0.
    bool alwaysOn;
    bool emptyType;
    // A float, not a flag: 1.0 is lit, while 0.5 counts as off.
    float on;
    bool lit;
};

class LedStateTest : public ChainEditorTest, public ::testing::WithParamInterface<LedCase>
{
};

TEST_P (LedStateTest, TheLampShowsTheEffectsState)
{
    const auto& c = GetParam();
    auto& editable = makeEditor (false);
    auto& readOnly = makeEditor (true);
    for (auto* e : { &editable, &readOnly })
    {
        auto fx = plain (0);
        fx->alwaysOn = c.alwaysOn;
        // The type is cleared on a finished effect, since the factory does not give an effect for
        // id 0.
        if (c.emptyType)
            fx->typeId = 0;
        fx->on = c.on;
        auto item = std::dynamic_pointer_cast<QorChainItemComp> (e->createEffectComponent (fx, false));
        ASSERT_NE (item, nullptr);
        item->setBounds (0, 0, 128, 85);
        auto& led = *item->getOnOffButton();
        EXPECT_EQ (led.isEffectOn(), c.lit);
        EXPECT_EQ (led.isEnabled(), ! e->isReadOnly());
        // The text names what a click would do, the opposite of nothing but the current state: a
        // lit lamp offers "Turn Off". A read-only lamp takes no clicks and so has no text.
        EXPECT_EQ (led.getTooltip(), e->isReadOnly() ? juce::String() : juce::String (c.lit ? "Turn Off" : "Turn On"));
        EXPECT_EQ (led.getMouseCursor() == juce::MouseCursor::PointingHandCursor, ! e->isReadOnly());

        // The lit and the dark pictures differ where the lamp is drawn.
        juce::Image image (juce::Image::ARGB, led.getWidth(), led.getHeight(), true);
        {
            juce::Graphics g (image);
            led.paintButton (g, false, false);
        }
        juce::Image other (juce::Image::ARGB, led.getWidth(), led.getHeight(), true);
        {
            // The item shares fx, so the same button can be painted again in the opposite state.
            // The first two fields are reset because either could keep the lamp lit with on at 0,
            // and the always_on case would then draw the same picture twice.
            fx->alwaysOn = false;
            fx->typeId = (QorEffectTypeId) plainTypes[0];
            fx->on = c.lit ? 0.0f : 1.0f;
            juce::Graphics g (other);
            led.paintButton (g, false, false);
        }
        int differing = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                differing += image.getPixelAt (x, y) != other.getPixelAt (x, y) ? 1 : 0;
        // The lamp is 18 x 18, or 324 pixels, so a few stray differing pixels are not accepted as
        // a different picture.
        EXPECT_GT (differing, 10);
    }
}

INSTANTIATE_TEST_SUITE_P (States, LedStateTest,
                          ::testing::Values (LedCase { "on", false, false, 1.0f, true }, LedCase { "off", false, false, 0.0f, false },
                                             LedCase { "half", false, false, 0.5f, false },
                                             LedCase { "always_on", true, false, 0.0f, true },
                                             LedCase { "empty_effect", false, true, 0.0f, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ChainEditorTest, ItemsChainEntriesAndReadOnlyItemsShowTheirButtons)
{
    auto& editable = makeEditor (false);
    auto& readOnly = makeEditor (true);

    // A chain item: lamp and menu button; read-only: no menu button and no drag.
    auto chainItem = std::dynamic_pointer_cast<QorChainItemComp> (editable.createEffectComponent (plain (0), false));
    chainItem->setBounds (0, 0, 128, 85);
    EXPECT_TRUE (chainItem->getOnOffButton()->isVisible());
    EXPECT_FALSE (chainItem->getFavoriteButton()->isVisible());
    EXPECT_TRUE (chainItem->getMenuButton()->isVisible());
    EXPECT_EQ (chainItem->getDragOverlayState(), cmn::ChainItemComp::chainItemOverlay);
    EXPECT_EQ (chainItem->getTooltip(), chainItem->effect->name);

    auto shown = std::dynamic_pointer_cast<QorChainItemComp> (readOnly.createEffectComponent (plain (0), false));
    // The button is missing altogether here and not just hidden, so callers have to check for null
    // on read-only items.
    EXPECT_EQ (shown->getMenuButton(), nullptr);
    EXPECT_EQ (shown->getDragOverlayState(), cmn::ChainItemComp::noOverlay);
    EXPECT_FALSE (shown->getOnOffButton()->isEnabled());

    // A palette entry: the star instead of the lamp, the effect reset, the description as tooltip.
    auto fx = plain (1);
    // The effect is put out of its default state before the entry is made, so that the reset can
    // be seen at all.
    fx->on = 0.0f;
    // Each value is moved off its default: a default step of 0 becomes 1, any other becomes 0.
    // Slots may be null, and parameters of type 12 are left out here and in the check below.
    for (auto& p : fx->parameters)
        if (p != nullptr && p->type != 12)
            p->value = p->defaultStep == 0 ? 1 : 0;
    auto entry = std::dynamic_pointer_cast<QorChainItemComp> (editable.createEffectComponent (fx, true));
    entry->setBounds (0, 0, 256, 170);
    EXPECT_FALSE (entry->getOnOffButton()->isVisible());
    EXPECT_TRUE (entry->getFavoriteButton()->isVisible());
    EXPECT_EQ (entry->getDragOverlayState(), cmn::ChainItemComp::paletteEntryOverlay);
    EXPECT_EQ (entry->getTooltip(), fx->description);
    // The entry works on the object passed in, so the reset is visible through fx itself. Anyone
    // making an entry from an effect in use would lose its settings.
    EXPECT_EQ (fx->on, 1.0f);
    for (auto& p : fx->parameters)
        if (p != nullptr && p->type != 12)
        {
            EXPECT_EQ (p->value, (double) p->defaultStep) << p->name;
        }

    // While dragged every button hides.
    entry->setBeingDragged (true);
    EXPECT_FALSE (entry->getFavoriteButton()->isVisible());
    EXPECT_FALSE (entry->getMenuButton()->isVisible());
    entry->setBeingDragged (false);
    EXPECT_TRUE (entry->getFavoriteButton()->isVisible());
    flushMessages();

    // The star follows the rank; its tooltip says what a click does.
    fx->rank = 2;
    // Setting the rank notifies nobody, so the test calls resized by hand to have the star and its
    // tooltip brought up to date.
    entry->resized();
    EXPECT_TRUE (entry->getFavoriteButton()->getToggleState());
    EXPECT_EQ (entry->getFavoriteButton()->getTooltip(), "Remove from favorites");
    fx->rank = 0;
    entry->resized();
    EXPECT_EQ (entry->getFavoriteButton()->getTooltip(), "Add to favorites");

    // A Splitter's entry has the star and the menu button; as a chain item neither shows.
    auto splitterEntry = std::dynamic_pointer_cast<QorChainSegmentComp> (editable.createEffectComponent (splitter ({}, {}), true));
    ASSERT_NE (splitterEntry, nullptr);
    splitterEntry->setBounds (0, 0, 256, 170);
    EXPECT_TRUE (splitterEntry->getFavoriteButton()->isVisible());
    auto splitterItem = std::dynamic_pointer_cast<QorChainSegmentComp> (editable.createEffectComponent (splitter ({ plain (0) }, {}), false));
    EXPECT_FALSE (splitterItem->getFavoriteButton()->isVisible());
    // Making the component for a splitter also makes the items in its branches, without a preset
    // being read.
    EXPECT_EQ (splitterItem->getBranches()[0]->getItems().size(), 1);

    // Tooltips off: none.
    editable.showEffectTooltips = false;
    auto quiet = std::dynamic_pointer_cast<QorChainItemComp> (editable.createEffectComponent (plain (0), false));
    EXPECT_EQ (quiet->getTooltip(), juce::String());
}
TEST_F (ChainEditorTest, TheStarFillsAsItsStateSaysAndTheMenuButtonIsTheDimmedDots)
{
    auto& e = makeEditor (false);
    auto entry = std::dynamic_pointer_cast<QorChainItemComp> (e.createEffectComponent (plain (0), true));
    entry->setBounds (0, 0, 256, 170);
    auto& star = *entry->getFavoriteButton();
    ASSERT_GT (star.getWidth(), 10);
    // Paints the star on a cleared image and returns its centre pixel, which lies inside the
    // outline and so tells a filled star from an empty one. The toggle is set without a
    // notification, so no click handling runs, and the pressed state is passed straight to the
    // painting.
    const auto centreOf = [&] (bool toggled, bool down) {
        star.setToggleState (toggled, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, star.getWidth(), star.getHeight(), true);
        juce::Graphics g (image);
        star.paintButton (g, false, down);
        return image.getPixelAt (star.getWidth() / 2, star.getHeight() / 2);
    };
    EXPECT_EQ (centreOf (true, false), juce::Colour (0xffffd264u));
    // The pressed colour wins over the toggle state, as the same value is expected below for a
    // star that is not toggled.
    EXPECT_EQ (centreOf (true, true), juce::Colour (0xffb69647u));
    EXPECT_EQ (centreOf (false, false).getAlpha(), 0) << "an outline only";
    EXPECT_EQ (centreOf (false, true), juce::Colour (0xffb69647u)) << "filled only while pressed";

    ASSERT_NE (entry->getMenuButton(), nullptr);
    EXPECT_EQ (entry->getMenuButton()->resourceIndex, 107);
    EXPECT_FLOAT_EQ (entry->getMenuButton()->imageOpacity, 0.65f);
    EXPECT_FLOAT_EQ (entry->getMenuButton()->imageMargin, 0.15f);
}

} // namespace
} // namespace qor::test
