// The chain in the editor screen (editable, following the current cell), the clicks of the lamp
// and the star inside a real editor screen and effects page, and the effect box as painted.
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
#include "ui/chain/QorDspMeter.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEffectsListEditor.h"
#include "ui/main/QorEffectsPalette.h"
#include "ui/main/QorUndoManager.h"
#include "ui/params/QorEffectEditorRegistry.h"

namespace qor::test
{
namespace
{
class ChainScreenTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != QorEffectFactory::impulseProcessorTypeId
                && entry->group != nullptr && ! entry->alwaysOn)
                plainTypes.push_back (id);
        ASSERT_GE (plainTypes.size(), 4u);
    }

    void TearDown() override
    {
        editable.reset();
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    std::shared_ptr<QorEffectInfo> plain (int k) const { return factory->createEffectFromMenuItem ((std::int32_t) plainTypes[(size_t) k]); }

    /** Cell 20 holds A, S(B | C), D with the selection at the splitter, and is the current cell. */
    QorEditorManager& makeScreen()
    {
        auto preset = device->createPresetData ({});
        preset->name = "Twenty";
        auto s = factory->createEffectFromMenuItem (QorEffectFactory::splitterTypeId);
        s->resetToDefaults(); // both rows processing, as a Splitter a player adds
        s->branches[0] = { plain (1) };
        s->branches[1] = { plain (2) };
        preset->chain.items = { plain (0), s, plain (3) };
        for (const auto& fx : QorEffectInfoSet::collectEffects (preset->chain, true))
            fx->on = 1.0f;
        preset->chainSelection = 1;
        device->setCellData (20, preset, nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();

        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1400, 800);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 20; }));
        return *screen;
    }

    std::shared_ptr<QorEffectFactory> factory;
    std::vector<QorEffectTypeId> plainTypes;
    std::shared_ptr<QorEditorManager> screen;
    std::unique_ptr<QorChainEditor> editable;
};

TEST_F (ChainScreenTest, TheCentreShowsTheCellsChainForEditingAndFollowsCellSwitches)
{
    auto& s = makeScreen();
    auto* centre = s.getCentreEditor();
    auto* chain = centre->getChainEditor();
    ASSERT_NE (chain, nullptr);
    EXPECT_FALSE (chain->isReadOnly());
    EXPECT_TRUE (chain->editMode);
    // The chain takes the top 1 / 2.5 of the centre (u = 16: gap 5) but for the columns at its
    // sides, 43 + 2 x 4 wide: the input route button and meter at the left, the load meter and
    // the output meter at the right.
    const int chainHeight = juce::roundToInt (centre->getHeight() / 2.5);
    EXPECT_EQ (chain->getBounds(), juce::Rectangle<int> (10 + 51, 4, centre->getWidth() - 20 - 102, chainHeight - 20 + 12));
    ASSERT_NE (centre->getDspMeter(), nullptr);
    EXPECT_EQ (centre->getDspMeter()->getBounds(), juce::Rectangle<int> (chain->getRight() + 4 + 4, 10, 43, 29));

    const auto check = [&] (int cell) {
        SCOPED_TRACE (cell);
        const auto stored = device->getCell (cell);
        ASSERT_NE (stored, nullptr);
        const auto flat = QorEffectInfoSet::collectEffects (stored->chain, true);
        const auto items = centre->getChainItems();
        ASSERT_EQ (items.size(), flat.size());
        for (int i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i]->getType(), flat[i]->typeId) << i;
            EXPECT_EQ (items[i]->getDragOverlayState(), cmn::ChainItemComp::chainItemOverlay) << "draggable";
            if (auto* item = dynamic_cast<QorChainItemComp*> (items[i]))
            {
                EXPECT_NE (item->getMenuButton(), nullptr);
                EXPECT_TRUE (item->getOnOffButton()->isEnabled());
                EXPECT_TRUE (item->getOnOffButton()->onClick != nullptr);
            }
        }
        if (! flat.isEmpty())
        {
            EXPECT_EQ (centre->getSelectedItemIndex(), juce::jlimit (0, flat.size() - 1, stored->chainSelection));
        }
    };
    check (20);
    EXPECT_EQ (centre->getSelectedItemIndex(), 1);

    for (const int cell : { 21, 108, 20 })
    {
        device->setCurrentCell (cell, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getShownCell() == cell; }));
        check (cell);
    }

    // The edited preset carries the chain shown, as copies, with its selection.
    const auto edited = centre->getEditedPresetData();
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (edited->chainSelection, 1);
    ASSERT_EQ (edited->chain.items.size(), 3);
    EXPECT_TRUE (edited->chain.items[1]->isSameAs (device->getEditedPreset()->chain.items[1]));
}

TEST_F (ChainScreenTest, AnEditableLampClickRecordsOneUndoableOnOffChange)
{
    auto& s = makeScreen();
    // An editable chain inside the screen, showing the current cell.
    editable = std::make_unique<QorChainEditor> (device, false);
    editable->initialize();
    s.addAndMakeVisible (*editable);
    editable->setBounds (0, 0, 1000, 300);
    editable->updateChainFromPreset (s.getCentreEditor()->getEditedPresetData());

    // Effect 3 (C, in branch B of the splitter): its index is its flat position.
    auto item = std::dynamic_pointer_cast<QorChainItemComp> (editable->getSelectableItems()[3]);
    ASSERT_NE (item, nullptr);
    ASSERT_EQ (manager->getCellEffectState (20, 3), 1);
    ASSERT_FALSE (s.getUndoManager()->canUndo());
    item->getOnOffButton()->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCellEffectState (20, 3) == 0; }));
    EXPECT_EQ (manager->getCellEffectState (20, 2), 1) << "only that effect";
    EXPECT_TRUE (s.getUndoManager()->canUndo());
    s.getUndoManager()->undo();
    EXPECT_EQ (manager->getCellEffectState (20, 3), 1);
    EXPECT_FALSE (s.getUndoManager()->canUndo());

    // A double click toggles the effect too.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  item.get(), item.get(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false);
    item->itemDoubleClicked (click);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCellEffectState (20, 3) == 0; }));

    // Outside an editor screen a click changes nothing.
    auto loose = std::dynamic_pointer_cast<QorChainItemComp> (editable->createEffectComponent (plain (0), false));
    loose->toggleOnOff();
    flushMessages();
}

TEST_F (ChainScreenTest, AStarClickOnTheEffectsPageTogglesTheFavouriteOnceItRuns)
{
    auto& s = makeScreen();
    auto* page = s.getEffectsListEditor();
    ASSERT_NE (page, nullptr);
    editable = std::make_unique<QorChainEditor> (device, false);
    editable->initialize();

    const auto type = plainTypes[2];
    ASSERT_EQ (factory->getEffect (type)->rank, 0);
    auto entry = std::dynamic_pointer_cast<QorChainItemComp> (editable->createEffectComponent (factory->createEffectFromMenuItem ((std::int32_t) type), true));
    ASSERT_NE (entry, nullptr);
    page->addAndMakeVisible (*entry);
    entry->setBounds (0, 0, 256, 170);

    entry->getFavoriteButton()->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return factory->getEffect (type)->rank == 1; }));

    // A favourite goes back to rank 0.
    entry->effect->rank = 1;
    entry->getFavoriteButton()->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return factory->getEffect (type)->rank == 0; }));

    // Deleted before the posted call runs: nothing changes.
    entry->effect->rank = 0;
    entry->toggleFavorite();
    page->removeChildComponent (entry.get());
    entry.reset();
    flushMessages();
    EXPECT_EQ (factory->getEffect (type)->rank, 0);

    // Outside the effects page the star does nothing.
    auto loose = std::dynamic_pointer_cast<QorChainItemComp> (editable->createEffectComponent (factory->createEffectFromMenuItem ((std::int32_t) type), true));
    loose->toggleFavorite();
    flushMessages();
    EXPECT_EQ (factory->getEffect (type)->rank, 0);
}

TEST_F (ChainScreenTest, TheEffectsPageEntriesAreChainItemsWithTheirStars)
{
    auto& s = makeScreen();
    auto* palette = s.getEffectsListEditor()->getPalette();
    ASSERT_NE (palette, nullptr);
    juce::Array<std::int32_t> ids;
    factory->getCategoryEffectIds (palette->getCategoryId(), ids);
    ASSERT_EQ (palette->getEntries().size(), (size_t) ids.size());
    for (size_t k = 0; k < palette->getEntries().size(); ++k)
    {
        const auto& entry = palette->getEntries()[k];
        EXPECT_EQ (entry->getType(), ids[(int) k]);
        EXPECT_EQ (entry->getDragOverlayState(), cmn::ChainItemComp::paletteEntryOverlay);
        EXPECT_NE (dynamic_cast<QorEffectComp*> (entry.get()), nullptr);
    }

    // A taken entry still leaves a fresh one of its type.
    const auto taken = palette->getEntries().front();
    taken->dragItemTaken (taken);
    EXPECT_NE (palette->getEntries().front(), taken);
    EXPECT_EQ (palette->getEntries().front()->getType(), ids[0]);
}

//==============================================================================
// The effect box as painted.

juce::Image paintItem (cmn::ChainItemComp& item)
{
    juce::Image image (juce::Image::ARGB, item.getWidth(), item.getHeight(), true);
    juce::Graphics g (image);
    item.paintEntireComponent (g, false);
    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 4)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

TEST_F (ChainScreenTest, ThePlateIsLitOrDarkUnderItsGroupColour)
{
    editable = std::make_unique<QorChainEditor> (device, false);
    editable->initialize();
    auto fx = plain (0);
    ASSERT_NE (fx->group, nullptr);
    const auto group = juce::Colour (fx->group->colour);
    auto item = std::dynamic_pointer_cast<QorChainItemComp> (editable->createEffectComponent (fx, false));
    item->setBounds (0, 0, 128, 85);
    const auto content = item->getContentArea();
    const int r = 27, hh = std::min (content.getHeight() / 2, r);
    // A point on the plate left of the picture, a little below its top edge; the gradient runs
    // from the content's top to the plate's height.
    const int px = content.getX() + hh / 5 + 3;
    const int py = content.getY() + juce::roundToInt (0.85 * hh) + 4;
    const float plateHeight = (float) (content.getHeight() - 1) - 0.85f * (float) hh - 4.5f;
    const float t = (float) (py - content.getY()) / plateHeight;

    fx->on = 1.0f;
    const auto lit = paintItem (*item).getPixelAt (px, py);
    const auto gradient = juce::Colour (0xff989898u).interpolatedWith (juce::Colour (0xff767676u), juce::jlimit (0.0f, 1.0f, t));
    EXPECT_TRUE (near (lit, gradient.overlaidWith (group.withAlpha ((juce::uint8) 0x33)))) << lit.toDisplayString (true);

    fx->on = 0.0f;
    const auto dark = paintItem (*item).getPixelAt (px, py);
    EXPECT_TRUE (near (dark, juce::Colour (0xff202020u).overlaidWith (group.withAlpha ((juce::uint8) 0x33)))) << dark.toDisplayString (true);

    // A palette entry is always lit, and its plate is inset by a quarter of hh on every side.
    auto entry = std::dynamic_pointer_cast<QorChainItemComp> (editable->createEffectComponent (plain (0), true));
    entry->effect->on = 0.0f;
    entry->setBounds (0, 0, 256, 170);
    const auto entryImage = paintItem (*entry);
    const auto area = entry->getContentArea();
    const int eh = std::min (area.getHeight() / 2, r);
    const int plateTop = area.getY() + juce::roundToInt (1.2 * eh + eh / 4.0);
    const int plateLeft = area.getX() + juce::roundToInt (eh / 5.0 + eh / 4.0);
    const auto panel = entryImage.getPixelAt (area.getX() + 3, area.getBottom() - 4);
    EXPECT_GT (entryImage.getPixelAt (plateLeft + 3, plateTop + 3).getBrightness(), 0.3f) << "lit while off";
    EXPECT_TRUE (near (entryImage.getPixelAt (area.getX() + eh / 5 + 2, plateTop + 3), panel)) << "inset";
    EXPECT_FALSE (near (entryImage.getPixelAt (plateLeft + 3, plateTop + 3), panel));
}

TEST_F (ChainScreenTest, StereoEffectsShowTwoRingsMonoOneAndShortPlatesNone)
{
    editable = std::make_unique<QorChainEditor> (device, false);
    editable->initialize();
    const auto image = [&] (bool stereo, int height) {
        auto fx = plain (0);
        fx->stereo = stereo;
        fx->on = 1.0f;
        auto item = std::dynamic_pointer_cast<QorChainItemComp> (editable->createEffectComponent (fx, false));
        item->setBounds (0, 0, 128, height);
        return paintItem (*item);
    };
    const auto differing = [] (const juce::Image& a, const juce::Image& b) {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT (differing (image (true, 85), image (false, 85)), 5) << "two rings against one";
    // 40 pixels high: the plate is not taller than 2.25 u, so neither has rings.
    EXPECT_EQ (differing (image (true, 40), image (false, 40)), 0);
}
} // namespace

// The switch beside the chain shows the selected effect (none for the splitter, which is always
// on) and switches it through the editor screen's undo history, the chain following.
TEST_F (ChainScreenTest, TheSwitchBesideTheChainSwitchesTheSelectedEffectUndoably)
{
    auto& s = makeScreen();
    auto* centre = s.getCentreEditor();
    auto* onOff = centre->getEffectOnOffButton();
    ASSERT_NE (onOff, nullptr);
    auto* chain = centre->getChainEditor();
    ASSERT_EQ (centre->getSelectedItemIndex(), 1);
    EXPECT_FALSE (onOff->isVisible()) << "the splitter has no switch";

    // The header keeps its big switch while no picture panel is shown (a panel draws its own).
    static const QorEffectEditorRegistry noPanels;
    centre->setEffectEditorRegistry (&noPanels);

    // The stored selection moves to effect 3 (C): the switch shows it.
    s.chainSelectionChanged (3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return centre->getSelectedItemIndex() == 3 && onOff->isVisible(); }));
    ASSERT_NE (onOff->effect, nullptr);
    EXPECT_EQ (onOff->effect, std::dynamic_pointer_cast<QorChainItemComp> (chain->getSelectableItems()[3])->effect);
    EXPECT_TRUE (onOff->isOn());
    // In the parameters panel's header, after the picture's place: 4 u wide, 1.5 x the header's
    // round (1.7 u x 1.2) = 32 high.
    EXPECT_EQ (onOff->getParentComponent(), centre->getParamsPanel());
    const auto* panel = centre->getParamsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (onOff->getBounds(), juce::Rectangle<int> (84, 5, 64, 48));
    EXPECT_FALSE (panel->getPictureArea().isEmpty()) << "the effect's picture has its place";
    EXPECT_GT (onOff->getX(), panel->getPictureArea().getRight());

    ASSERT_FALSE (s.getUndoManager()->hasChanges());
    onOff->getSwitch().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCellEffectState (20, 3) == 0; }));
    EXPECT_EQ (manager->getCellEffectState (20, 2), 1) << "only that effect";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! onOff->isOn(); }));
    EXPECT_EQ (centre->getSelectedItemIndex(), 3);
    EXPECT_TRUE (s.getUndoManager()->hasChanges());

    s.getUndoManager()->undo();
    EXPECT_EQ (manager->getCellEffectState (20, 3), 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return onOff->isOn(); }));
    EXPECT_EQ (onOff->effect->on, 1.0f);
}
} // namespace qor::test
