// The controllers tree off the desktop: its rows and their names, openness across rebuilds, the
// controller names map, assignments made through the rows' selectors, preselection, the
// controller texts of the MIDI mapping set and the selectors' display lines.
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/ui/params/EffectsTreeFixture.h"

namespace qor::test
{
namespace
{
using Tree = QorEffectsTree;

juce::StringArray rowNames (juce::TreeViewItem& item)
{
    juce::StringArray names;
    for (int i = 0; i < item.getNumSubItems(); ++i)
        names.add (item.getSubItem (i)->getUniqueName());
    return names;
}

class EffectsTreeTest : public EffectsTreeFixture
{
};

TEST_F (EffectsTreeTest, EveryEffectInChainOrderWithItsBindableRows)
{
    auto& tree = makeTree();
    auto* root = tree.getRoot();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getUniqueName(), "root_item");
    EXPECT_EQ (rowNames (*root), juce::StringArray ({ "0--2", "1--2", "2--2", "3--2", "4--2" }));

    // Alpha: its switch, then every parameter but the invisible one (1) and the one that may not
    // be bound (2).
    juce::StringArray expectedA { "0--1" };
    for (int k = 0; k < (int) effectAt (plainA)->parameters.size(); ++k)
        if (k != 1 && k != 2)
            expectedA.add ("0-" + juce::String (k));
    EXPECT_EQ (rowNames (*effectRow (plainA)), expectedA);

    // The always-on effect has no switch row; its first row is its first parameter.
    auto always = rowNames (*effectRow (alwaysOn));
    EXPECT_FALSE (always.contains ("2--1"));
    ASSERT_FALSE (always.isEmpty());
    EXPECT_EQ (always[0], "2-0");

    // The impulse processor's impulse (a memory block) has no row; its switch has.
    auto ir = effectAt (impulse);
    int memoryBlocks = 0;
    for (int k = 0; k < (int) ir->parameters.size(); ++k)
    {
        if (ir->parameters[(size_t) k]->type == QorParamInfo::typeMemoryBlock)
        {
            ++memoryBlocks;
            EXPECT_FALSE (rowNames (*effectRow (impulse)).contains ("3-" + juce::String (k)));
        }
    }
    EXPECT_GT (memoryBlocks, 0) << "the impulse processor holds its impulse as a memory block";
    EXPECT_EQ (rowNames (*effectRow (impulse))[0], "3--1");

    // An effect of type 0 has no switch row either.
    auto empty = device->createPresetData ({});
    auto typeless = make (plainTypes[0]);
    typeless->typeId = 0;
    empty->chain.items.add (typeless);
    makeTree (0, Tree::effectRow, empty);
    EXPECT_EQ (rowNames (*effectRow (0))[0], "0-0");
}

TEST_F (EffectsTreeTest, RowHeightsFollowTheUnitAndTheIconIsTheCataloguePictureWhileTheDeviceIsOpen)
{
    auto& tree = makeTree();
    ASSERT_EQ (cmn::getLookAndFeelUnitHeight(), 16);
    EXPECT_EQ (effectRow (plainA)->getItemHeight(), 27);
    EXPECT_EQ (paramRow (plainA, Tree::onOffRow)->getItemHeight(), 34);

    const auto strip = catalogue->getIconStrip (effectAt (plainA)->typeId);
    const auto& icon = effectRow (plainA)->getIcon();
    ASSERT_TRUE (icon.isValid());
    if (strip.isValid())
        EXPECT_EQ (icon.getPixelData(), strip.getPixelData());
    else
        EXPECT_EQ (icon.getPixelData(), catalogue->getBlankIcon().getPixelData());

    // With no device open, no icon.
    manager->closeDevice();
    ASSERT_FALSE (manager->isDeviceOpen());
    tree.getRoot()->rebuildItems();
    EXPECT_FALSE (effectRow (plainA)->getIcon().isValid());
}

TEST_F (EffectsTreeTest, AnEffectRowDrawsTheLeftFrameOfItsPictureInASquareThenItsName)
{
    auto& tree = makeTree();
    // A two-frame picture: the lit frame red, the dark one blue.
    juce::Image icon (juce::Image::ARGB, 32, 12, true);
    icon.clear ({ 0, 0, 16, 12 }, juce::Colours::red);
    icon.clear ({ 16, 0, 16, 12 }, juce::Colours::blue);
    Tree::EffectTreeItem row (tree, effectAt (plainA), icon, plainA);

    juce::Image canvas (juce::Image::ARGB, 400, 27, true, juce::SoftwareImageType());
    {
        juce::Graphics g (canvas);
        row.paintItem (g, 400, 27);
    }
    // Margin 13 / 2 = 6, then a 27-pixel square: the 16 x 12 frame fitted is 27 x 20, centred.
    const int margin = 6, side = 27;
    int red = 0, blue = 0, leftOfText = 0;
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 400; ++x)
        {
            const auto p = canvas.getPixelAt (x, y);
            red += (p.getRed() > 200 && p.getBlue() < 50) ? 1 : 0;
            blue += (p.getBlue() > 200 && p.getRed() < 50) ? 1 : 0;
            if (x < margin || (x >= margin + side && x < margin + side + 9))
                leftOfText += p.getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_GT (red, 27 * 19);
    EXPECT_LE (red, 27 * 21);
    EXPECT_EQ (blue, 0) << "only the lit frame shows";
    EXPECT_EQ (canvas.getPixelAt (margin + side / 2, 1).getAlpha(), 0) << "fitted, not stretched";
    EXPECT_EQ (leftOfText, 0) << "the margin and the gap of height / 3 stay clear";

    // The name follows the gap, in the text colour.
    int text = 0;
    for (int y = 0; y < 27; ++y)
        for (int x = margin + side + 9; x < 400; ++x)
            text += canvas.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (text, 0);
}

TEST_F (EffectsTreeTest, CollapsingDropsTheRowsAndReopeningRebuildsThemFromTheEffect)
{
    makeTree();
    auto* row = effectRow (plainA);
    const int before = row->getNumSubItems();
    ASSERT_GT (before, 2);
    row->setOpen (false);
    EXPECT_EQ (row->getNumSubItems(), 0);

    effectAt (plainA)->parameters[0]->invisible = true;
    row->setOpen (true);
    EXPECT_EQ (row->getNumSubItems(), before - 1);
    EXPECT_FALSE (rowNames (*row).contains ("0-0"));
}

TEST_F (EffectsTreeTest, RebuildingKeepsTheOpennessOfRowsWhoseNamesSurvive)
{
    auto& tree = makeTree();
    effectRow (splitter)->setOpen (false);
    effectRow (plainD)->setOpen (false);

    // D leaves the chain: the row at index 4 no longer exists, the others keep their state.
    preset->chain.items.remove (2);
    tree.getRoot()->rebuildItems();
    EXPECT_EQ (rowNames (*tree.getRoot()), juce::StringArray ({ "0--2", "1--2", "2--2", "3--2" }));
    EXPECT_TRUE (effectRow (plainA)->isOpen());
    EXPECT_FALSE (effectRow (splitter)->isOpen());
    EXPECT_EQ (effectRow (splitter)->getNumSubItems(), 0);
    EXPECT_TRUE (effectRow (alwaysOn)->isOpen());
    EXPECT_GT (effectRow (alwaysOn)->getNumSubItems(), 0);

    // A new effect at the end opens by default.
    preset->chain.items.add (make (plainTypes[1]));
    tree.getRoot()->rebuildItems();
    EXPECT_TRUE (effectRow (plainD)->isOpen());
    EXPECT_FALSE (effectRow (splitter)->isOpen());
}

TEST_F (EffectsTreeTest, TheNamesMapShowsTheTargetFoundLastInChainOrder)
{
    auto& tree = makeTree();
    const auto a = effectAt (plainA)->name, d = effectAt (plainD)->name;
    const auto p0 = effectAt (plainA)->parameters[0]->name;
    EXPECT_EQ (tree.getControllerNames(), (std::map<int, juce::String> { { 0, a + " / On/Off" },
                                                                         { 1, a + " / " + p0 },
                                                                         { 2, d + " / On/Off" } }));

    // Slot 1 given to D's parameter 3 too (a preset made elsewhere): D comes later in the chain.
    // Only the first binding of a target counts: a later one for A's switch changes nothing.
    bind (*effectAt (plainD), 1, 4);
    bind (*effectAt (plainA), 6, 0);
    tree.updateControllerNames();
    EXPECT_EQ (tree.getControllerNames().at (1), d + " / " + effectAt (plainD)->parameters[3]->name);
    EXPECT_EQ (tree.getControllerNames().count (6), 0u);
}

struct AssignCase
{
    const char* name;
    int effect, rowCode;
    int chosenId;                // the selector's item
    std::vector<QorCtrlBinding> a, d; // A's and D's bindings afterwards
    bool aSwitchMark, aParam0Mark, aParam3Mark, dSwitchMark;
};

class EffectsTreeAssignTest : public EffectsTreeFixture, public testing::WithParamInterface<AssignCase>
{
};

TEST_P (EffectsTreeAssignTest, ChoosingAnItemMovesTheSlotAndEverySelectorFollows)
{
    const auto& c = GetParam();
    auto& tree = makeTree();
    auto* selector = selectorOf (c.effect, c.rowCode);
    ASSERT_NE (selector, nullptr);

    selector->setSelectedId (c.chosenId, juce::sendNotificationSync);

    auto a = effectAt (plainA), d = effectAt (plainD);
    EXPECT_EQ (bindingsOf (*a), c.a);
    EXPECT_EQ (bindingsOf (*d), c.d);
    EXPECT_EQ (a->onOffBoundByList2, c.aSwitchMark);
    EXPECT_EQ (a->parameters[0]->boundByList2, c.aParam0Mark);
    EXPECT_EQ (a->parameters[3]->boundByList2, c.aParam3Mark);
    EXPECT_EQ (d->onOffBoundByList2, c.dSwitchMark);
    EXPECT_EQ (otherBindingsOf (*a), (std::vector<QorCtrlBinding> { { 2, 1, 0.0, 1.0 } })) << "the other list is never touched";
    EXPECT_TRUE (a->parameters[0]->boundByList1);

    // Every selector shows its row's binding and the slots' new names.
    const std::pair<int, int> rows[] { { plainA, -1 }, { plainA, 0 }, { plainA, 3 }, { plainD, -1 } };
    for (const auto& [index, rowCode] : rows)
    {
        auto* s = selectorOf (index, rowCode);
        ASSERT_NE (s, nullptr);
        int slot = -1;
        for (const auto& b : bindingsOf (*effectAt (index)))
            if (b.target == rowCode + 1)
            {
                slot = b.slot;
                break;
            }
        EXPECT_EQ (s->getSelectedId(), slot + 1) << index << " " << rowCode;
        EXPECT_EQ (s->getMainText(), slot >= 0 ? "Control " + juce::String (slot + 1) : juce::String());
        for (int i = 0; i < 8; ++i)
        {
            const auto it = tree.getControllerNames().find (i);
            const auto expected = "Control " + juce::String (i + 1)
                                  + (it != tree.getControllerNames().end() ? " - " + it->second : juce::String());
            EXPECT_EQ (s->getItemText (i + 1).upToFirstOccurrenceOf ("\r\n", false, false), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Moves, EffectsTreeAssignTest,
    testing::Values (
        // Slot 2 (Control 3) on A's parameter 0 while D's switch holds it: D loses binding and mark.
        AssignCase { "slot taken from another effect", EffectsTreeFixture::plainA, 0, 3,
                     { { 0, 0, 0.0, 1.0 }, { 2, 1, 0.0, 1.0 } }, {}, true, true, false, false },
        // "(none)" on A's switch.
        AssignCase { "none removes", EffectsTreeFixture::plainA, -1, 10000, { { 1, 1, 0.0, 1.0 } },
                     { { 2, 0, 0.0, 1.0 } }, false, true, false, true },
        // The item already selected: nothing changes.
        AssignCase { "same item", EffectsTreeFixture::plainA, 0, 2, { { 0, 0, 0.0, 1.0 }, { 1, 1, 0.0, 1.0 } },
                     { { 2, 0, 0.0, 1.0 } }, true, true, false, true },
        // A free slot on an unbound row.
        AssignCase { "free slot", EffectsTreeFixture::plainA, 3, 8,
                     { { 0, 0, 0.0, 1.0 }, { 1, 1, 0.0, 1.0 }, { 7, 4, 0.0, 1.0 } }, { { 2, 0, 0.0, 1.0 } }, true, true,
                     true, true },
        // D's switch takes A's switch's slot: A's switch is unbound, D's old slot 2 is free.
        AssignCase { "swap within the preset", EffectsTreeFixture::plainD, -1, 1, { { 1, 1, 0.0, 1.0 } },
                     { { 0, 0, 0.0, 1.0 } }, false, true, false, true }),
    [] (const testing::TestParamInfo<AssignCase>& info) {
        return juce::String (info.param.name).replaceCharacter (' ', '_').removeCharacters ("\"()").toStdString();
    });

TEST_F (EffectsTreeTest, ARowScrolledIntoViewLaterShowsTheStateOfTheMomentItIsMade)
{
    auto& tree = makeTree();
    tree.setBounds (0, 0, 600, 120);
    settle();
    auto* dSwitch = paramRow (plainD, Tree::onOffRow);
    ASSERT_NE (dSwitch, nullptr);
    ASSERT_EQ (dSwitch->getComponent(), nullptr) << "D's rows are out of view";

    // A's switch takes slot 2 from D's switch, whose row has no component to refresh.
    auto* aSwitch = selectorOf (plainA, Tree::onOffRow);
    ASSERT_NE (aSwitch, nullptr);
    aSwitch->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (aSwitch->getMainText(), "Control 3");

    tree.scrollToKeepItemVisible (dSwitch);
    settle();
    auto* shown = selectorOf (plainD, Tree::onOffRow);
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getSelectedId(), 0);
    EXPECT_EQ (shown->getMainText(), "");
    EXPECT_EQ (shown->getItemText (3).upToFirstOccurrenceOf ("\r\n", false, false),
               "Control 3 - " + effectAt (plainA)->name + " / On/Off");
}

TEST_F (EffectsTreeTest, ASlotOutsideTheCommandsIsRewrittenNotDoubled)
{
    auto preset0 = makePreset();
    auto a = QorEffectInfoSet::collectEffects (preset0->chain, true)[plainA];
    bind (*a, 9, 4, 0.25, 0.75); // parameter 3 on slot 9, a range of its own
    auto& tree = makeTree (plainA, Tree::effectRow, preset0);
    auto* selector = selectorOf (plainA, 3);
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getSelectedId(), 0) << "no item stands for slot 9";
    EXPECT_EQ (selector->getMainText(), "Control 10");

    selector->setSelectedId (5, juce::sendNotificationSync);
    const std::vector<QorCtrlBinding> expected { { 0, 0, 0.0, 1.0 }, { 1, 1, 0.0, 1.0 }, { 4, 4, 0.0, 1.0 } };
    EXPECT_EQ (bindingsOf (*a), expected);
    EXPECT_TRUE (a->parameters[3]->boundByList2);
    EXPECT_EQ (tree.getControllerNames().at (4), a->name + " / " + a->parameters[3]->name);
}

TEST_F (EffectsTreeTest, ChangingARowsSlotTakesItFromTheOtherTargetsOfTheSameEffect)
{
    auto preset0 = makePreset();
    auto a = QorEffectInfoSet::collectEffects (preset0->chain, true)[plainA];
    bind (*a, 1, 4); // slot 1 drives parameter 0 and parameter 3
    makeTree (plainA, Tree::effectRow, preset0);
    selectorOf (plainA, 0)->setSelectedId (6, juce::sendNotificationSync);

    const std::vector<QorCtrlBinding> expected { { 0, 0, 0.0, 1.0 }, { 5, 1, 0.0, 1.0 } };
    EXPECT_EQ (bindingsOf (*a), expected);
    EXPECT_FALSE (a->parameters[3]->boundByList2);
    EXPECT_EQ (selectorOf (plainA, 3)->getSelectedId(), 0);
}

TEST_F (EffectsTreeTest, PreselectionSelectsTheNamedRowWithoutTellingTheChain)
{
    struct Case
    {
        int effect, row;
        const char* selected; // empty: nothing
    };
    for (const auto& c : { Case { plainD, Tree::effectRow, "4--2" }, Case { plainA, 3, "0-3" },
                           Case { plainA, Tree::onOffRow, "0--1" }, Case { alwaysOn, Tree::onOffRow, "" },
                           Case { 9, Tree::effectRow, "" } })
    {
        SCOPED_TRACE (juce::String (c.effect) + " " + juce::String (c.row));
        auto& tree = makeTree (c.effect, c.row);
        const int chainSelection = preset->chainSelection;
        auto* selected = tree.getSelectedItem (0);
        EXPECT_EQ (selected != nullptr ? selected->getUniqueName() : juce::String(), juce::String (c.selected));
        EXPECT_EQ (tree.getNumSelectedItems(), juce::String (c.selected).isEmpty() ? 0 : 1);
        if (selected != nullptr && dynamic_cast<Tree::EffectTreeItem*> (selected) != nullptr)
        {
            EXPECT_TRUE (selected->isOpen());
        }
        settle();
        EXPECT_EQ (preset->chainSelection, chainSelection);
    }
}

TEST_F (EffectsTreeTest, RowsOpenedOnlyToSearchAreClosedAgain)
{
    auto& tree = makeTree (plainD, 0);
    effectRow (plainA)->setOpen (false);
    effectRow (alwaysOn)->setOpen (false);

    // A row that does not exist: every closed row is searched and closed again.
    EXPECT_EQ (Tree::findItemById (tree.getRoot(), "2-99"), nullptr);
    EXPECT_FALSE (effectRow (plainA)->isOpen());
    EXPECT_FALSE (effectRow (alwaysOn)->isOpen());
    EXPECT_EQ (effectRow (alwaysOn)->getNumSubItems(), 0);

    // Found below a closed row: that row stays open, the others searched before close again.
    auto* found = Tree::findItemById (tree.getRoot(), "2-0");
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->getParentItem(), effectRow (alwaysOn));
    EXPECT_TRUE (effectRow (alwaysOn)->isOpen());
    EXPECT_FALSE (effectRow (plainA)->isOpen());
}

TEST_F (EffectsTreeTest, ControllerTextsDescribeTheMappedControllers)
{
    auto* set = midi.getMappingSet();
    ASSERT_NE (set, nullptr) << "the device was opened";
    set->clear();
    set->addCtrl (31, QorMidiCtrl (1, 7, QorMidiCtrl::knob));
    set->addCtrl (32, QorMidiCtrl (2, 10, QorMidiCtrl::button));
    set->addCtrl (32, QorMidiCtrl (16, 64, QorMidiCtrl::switchMode));
    set->addCtrl (33, QorMidiCtrl (3, 1, 0x30));
    set->addCtrl (34, QorMidiCtrl (4, 2, 0x1f));
    set->addCtrl (35, QorMidiCtrl (5, 3, 0x2f));

    struct Case
    {
        int command;
        const char* text;
    };
    for (const auto& c : { Case { 31, "ch 1, # 7, Kb" }, Case { 32, "ch 2, # 10, Bt; ch 16, # 64, Sw" },
                           Case { 33, "ch 3, # 1, " }, Case { 34, "ch 4, # 2, Bt" }, Case { 35, "ch 5, # 3, Sw" },
                           Case { 36, "" } })
        EXPECT_EQ (Tree::getControllersText (set, c.command), juce::String (c.text)) << c.command;

    // A system message has no channel.
    EXPECT_EQ (Tree::describeCtrl (QorMidiCtrl (juce::MidiMessage (0xf2, 5, 6), QorMidiCtrl::knob)), "ch 0, # 5, Kb");
    // Without a mapping set, nothing.
    EXPECT_EQ (Tree::getControllersText (nullptr, 31), "");

    // The selectors' items carry the texts on their second line; a bound row shows its own.
    makeTree();
    auto* selector = selectorOf (plainA, Tree::onOffRow);
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getItemText (1), "Control 1 - " + effectAt (plainA)->name + " / On/Off\r\nch 1, # 7, Kb");
    EXPECT_EQ (selector->getItemText (0), "(none)");
    EXPECT_EQ (selector->getSelectedId(), 1);
    EXPECT_EQ (selector->getMainText(), "Control 1");
    EXPECT_EQ (selector->getSecondText(), "ch 1, # 7, Kb");

    // The row is moved to slot 4 (Control 5), which has a controller but drives nothing else.
    selector->setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (selector->getSelectedId(), 5);
    EXPECT_EQ (selector->getMainText(), "Control 5");
    EXPECT_EQ (selector->getSecondText(), "ch 5, # 3, Sw");

    // Control 8 has no controller: one line, and no second line left over from before.
    selector->setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (selector->getMainText(), "Control 8");
    EXPECT_EQ (selector->getSecondText(), "");

    // An unbound row shows nothing and has no selected item.
    auto* unbound = selectorOf (plainA, 3);
    EXPECT_EQ (unbound->getSelectedId(), 0);
    EXPECT_EQ (unbound->getMainText(), "");
}

TEST (EffectsTreeSplit, TwoLinesDropBlankPiecesAndKeepTheSecondWithOnlyOne)
{
    struct Case
    {
        const char* text;
        const char* first;
        const char* second;
    };
    for (const auto& c : { Case { "Control 1\r\nch 1, # 7, Kb", "Control 1", "ch 1, # 7, Kb" },
                           Case { "one\n \r\ntwo\nthree", "one", "two" }, Case { "\r\n  \nonly", "only", "old" },
                           Case { "single", "single", "old" }, Case { " \r\n\t", "old", "old" },
                           Case { "", "old", "old" } })
    {
        juce::String first = "old", second = "old";
        Tree::splitTwoLines (c.text, first, second);
        EXPECT_EQ (first, juce::String (c.first)) << c.text;
        EXPECT_EQ (second, juce::String (c.second)) << c.text;
    }
}

TEST_F (EffectsTreeTest, PopupRowsAreTallerWithASecondLine)
{
    makeTree();
    auto* selector = selectorOf (plainA, 0);
    ASSERT_NE (selector, nullptr);
    Tree::ControllerSelector::MidiMenuComponent twoLines (*selector, "Control 1", "ch 1, # 7, Kb", true);
    Tree::ControllerSelector::MidiMenuComponent oneLine (*selector, "Control 1", "", false);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    twoLines.getIdealSize (w2, h2);
    oneLine.getIdealSize (w1, h1);
    EXPECT_EQ (h2, 34);
    EXPECT_EQ (h1, 27);
    EXPECT_GT (w1, 0);
}
} // namespace
} // namespace qor::test
