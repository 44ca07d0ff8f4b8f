// The Splitter's segment in the chain: which rows count as bypassed, where its bypass switches
// sit and when they show, the veil over the items of a bypassed row, the letters of its rows, the
// switch's picture, and the switch clicks and double clicks as undoable changes of the current
// cell inside a real editor screen. Most cases use a chain with an outer Splitter holding an inner
// Splitter in its row A.
#include "common/ui/UiServices.h"
#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainSegment.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorPresetData.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainItemComp.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorImageHolder.h"
#include "ui/main/QorUndoManager.h"

namespace qor::test
{
namespace
{
/** Flat indexes of the nested chain P, S1 (X, S2 (Y | Z) | W), Q. */
enum Nested
{
    // Numbers run depth first: a Splitter comes before the items of its rows, and row A before row
    // B. So S1 is 1, its row A gives X 2 and S2 3, S2's rows give Y 4 and Z 5, and only then comes
    // W 6 from S1's row B. The same numbers index the editor's selectable items, the collected
    // effect records and the effects stored in a cell.
    p = 0,
    outer = 1,
    x = 2,
    inner = 3,
    y = 4,
    z = 5,
    w = 6,
    q = 7,
    nestedCount = 8
};

// Shared ground for the cases below: builders for effects and presets, bare chain editors for the
// drawing and layout checks, and a whole editor screen on cell 20 for the checks that need stored
// data and undo.
class SplitterSegmentTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        // The base comes first because the device it sets up hands out the effect factory on the
        // next line. A failed ASSERT in here skips the test body, but TearDown still runs, so
        // TearDown has to cope with members that were never filled.
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        // Keeps the ids that can serve as ordinary chain items: visible, grouped, without rows of
        // their own and not always on. The row filter matters most, since an effect with rows
        // would become a segment and shift every flat index the cases rely on.
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != QorEffectFactory::impulseProcessorTypeId
                && entry->group != nullptr && ! entry->alwaysOn)
                plainTypes.push_back (id);
        // nestedPreset() asks for plain (0) to plain (5). With six or more types these are six
        // different effects; with fewer, the wrap in plain() would repeat some.
        ASSERT_GE (plainTypes.size(), 6u);
        // Has to happen before a case makes its editor: with the setting off a Splitter gets no
        // switch objects and getBypassButton returns null.
        setSwitchesShown (true);
    }

    void TearDown() override
    {
        // The window shows an editor it does not own, so it leaves the desktop and goes first,
        // then the editors, then the screen. The setting is turned off only after that, when none
        // of these components is left to react to it. The base is torn down last because the
        // editors and the screen were built on its device and manager.
        if (window != nullptr)
            window->removeFromDesktop();
        window.reset();
        editors.clear();
        screen.reset();
        setSwitchesShown (false);
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    static void setSwitchesShown (bool shown)
    {
        // Without a settings object the call changes nothing and just flushes.
        if (auto* settings = cmn::getUiSettings())
            settings->setValue (QorChainEditor::splitterBypassSwitchKey, shown);
        // Editors that already exist follow the setting through messages. Flushing here lets a
        // case look at the new switches straight after the call.
        flushMessages();
    }

    std::shared_ptr<QorEffectInfo> plain (int k) const
    {
        // The index wraps, so any count of effects can be asked for: with six types plain (7) is
        // of the same type as plain (1). Each call makes a new record, so changing one item never
        // changes another of the same type.
        auto fx = factory->createEffectFromMenuItem ((std::int32_t) plainTypes[(size_t) k % plainTypes.size()]);
        fx->on = 1.0f;
        return fx;
    }

    // Row A is branches[0] and row B is branches[1]. The rows hold shared pointers, so an inner
    // Splitter passed in here stays the same object the caller has.
    std::shared_ptr<QorEffectInfo> splitter (juce::Array<std::shared_ptr<QorEffectInfo>> a, juce::Array<std::shared_ptr<QorEffectInfo>> b) const
    {
        // The catalogue's entry holds both rows bypassed; a Splitter a player adds starts from
        // its defaults.
        auto s = factory->createEffectFromMenuItem (QorEffectFactory::splitterTypeId);
        s->resetToDefaults();
        s->branches[0] = std::move (a);
        s->branches[1] = std::move (b);
        return s;
    }

    /** P, S1 (X, S2 (Y | Z) | W), Q with the selection on P. */
    std::shared_ptr<QorPresetData> nestedPreset() const
    {
        // Everything is built anew on each call, so two nested presets share no effect and one can
        // be bypassed while the other serves as the untouched reference.
        auto preset = device->createPresetData ({});
        preset->name = "Nested";
        auto s2 = splitter ({ plain (2) }, { plain (3) });
        auto s1 = splitter ({ plain (1), s2 }, { plain (4) });
        preset->chain.items = { plain (0), s1, plain (5) };
        preset->chainSelection = 0;
        return preset;
    }

    // Writes straight into the record, past the manager and the undo list. For a Splitter index 0
    // is row A's bypass and index 3 is row B's. The ASSERT leaves only this helper when the
    // parameter is missing; the calling case goes on with its failure recorded.
    static void setParam (const std::shared_ptr<QorEffectInfo>& fx, int index, double value)
    {
        ASSERT_NE (fx->getParameter (index), nullptr);
        fx->getParameter (index)->value = value;
    }

    QorChainEditor& makeEditor (bool readOnly = false)
    {
        // The editors are held by pointer, so a reference returned earlier stays valid when a case
        // makes a second editor and the vector grows.
        editors.push_back (std::make_unique<QorChainEditor> (device, readOnly));
        auto& e = *editors.back();
        e.initialize();
        e.setSize (1400, 600);
        return e;
    }

    template <typename Comp>
    static Comp* itemAt (QorChainEditor& e, int index)
    {
        // Gives null both for an index out of range and for an item of another kind, for example a
        // plain item asked for as a segment. The cases fetch the pointer again after the chain was
        // updated, because an update may replace the components.
        const auto items = e.getSelectableItems();
        return juce::isPositiveAndBelow (index, items.size()) ? dynamic_cast<Comp*> (items[index].get()) : nullptr;
    }

    /** The editor screen on cell 20, which holds the preset. */
    QorEditorManager& makeScreen (const std::shared_ptr<QorPresetData>& preset)
    {
        // The cell is filled and made current before the screen exists, so the screen comes up on
        // it.
        device->setCellData (20, preset, nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();
        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1400, 800);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 20; }));
        return *screen;
    }

    // Looked up on every call and not kept. It needs makeScreen() to have run first.
    QorChainEditor& screenChain() const { return *screen->getCentreEditor()->getChainEditor(); }
    int storedParam (int effect, int param) const
    {
        // Reads what the manager has stored for cell 20, not what the chain shows. The two can
        // differ until messages have run, so cases wait for each on its own. A missing parameter
        // gives -1, which no bypass state equals, so it cannot pass for "processing".
        const auto info = manager->getCellEffectParam (20, effect, param);
        return info != nullptr ? info->getRoundedValue() : -1;
    }

    static juce::MouseEvent doubleClickAt (juce::Component& c, juce::Point<int> at)
    {
        // The click count of 2 marks the event as a double click. Cases hand it directly to the
        // component's handler, so the position is in that component's own coordinates and no
        // window is needed.
        return makeMouseEvent (c, at.toFloat(), juce::ModifierKeys::leftButtonModifier, at.toFloat(), 2);
    }

    std::shared_ptr<QorEffectFactory> factory;
    std::vector<QorEffectTypeId> plainTypes;
    // These own the bare editors until TearDown; the hover case's window only borrows one.
    std::vector<std::unique_ptr<QorChainEditor>> editors;
    std::shared_ptr<QorEditorManager> screen;
    // Set by the hover case alone. It is a member and not a local so that TearDown takes it off
    // the desktop even when an ASSERT ends the case early.
    std::unique_ptr<juce::Component> window;
};

//==============================================================================
struct BypassCase
{
    // Becomes the end of the generated test's name, so it must be unique within the list and made
    // of letters, digits and underscores only.
    const char* name;
    int param;    // -1: none set
    double value;
    bool a, b;    // rows bypassed
};

class BypassStateTest : public SplitterSegmentTest, public ::testing::WithParamInterface<BypassCase>
{
};

TEST_P (BypassStateTest, TheBypassParametersRoundToTheRowsState)
{
    // The state is asked in three ways that must agree: from the segment, from the row's button,
    // and from the button's toggle state, which is the reverse of bypassed.
    const auto& c = GetParam();
    auto& e = makeEditor();
    auto fx = splitter ({ plain (0) }, { plain (1) });
    if (c.param >= 0)
        setParam (fx, c.param, c.value);
    auto segment = std::dynamic_pointer_cast<QorChainSegmentComp> (e.createEffectComponent (fx, false));
    ASSERT_NE (segment, nullptr);
    EXPECT_EQ (segment->isBranchBypassed (0), c.a);
    EXPECT_EQ (segment->isBranchBypassed (1), c.b);
    segment->setBounds (0, 0, 400, 200);
    for (int row = 0; row < 2; ++row)
    {
        auto* button = segment->getBypassButton (row);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getBranch(), row);
        EXPECT_EQ (button->isBranchBypassed(), row == 0 ? c.a : c.b);
        EXPECT_EQ (button->getToggleState(), ! (row == 0 ? c.a : c.b)) << "on while the row processes";
    }

    // The same parameters on an effect with rows that is not the Splitter bypass nothing.
    auto other = QorEffectInfo::clone (*fx);
    // Only the type changes, on a clone, so the parameter values stay those of the case. In a_1
    // the clone still holds 1.0 at index 0; if the value alone decided, its row A would count as
    // bypassed.
    other->typeId = 0x00500700;
    EXPECT_FALSE (QorChainSegmentComp::isBranchBypassed (other.get(), 0));
    EXPECT_FALSE (QorChainSegmentComp::isBranchBypassed (other.get(), 1));
}

INSTANTIATE_TEST_SUITE_P (Values, BypassStateTest,
                          ::testing::Values (BypassCase { "defaults", -1, 0.0, false, false },
                                             BypassCase { "a_0", 0, 0.0, false, false },
                                             BypassCase { "a_1", 0, 1.0, true, false },
                                             BypassCase { "a_0_4", 0, 0.4, false, false },
                                             BypassCase { "a_0_6", 0, 0.6, true, false },
                                             BypassCase { "a_0_5_ties_to_even", 0, 0.5, false, false },
                                             BypassCase { "a_1_5_ties_to_even", 0, 1.5, true, false },
                                             BypassCase { "b_0", 3, 0.0, false, false },
                                             BypassCase { "b_1", 3, 1.0, false, true },
                                             BypassCase { "b_0_4", 3, 0.4, false, false },
                                             BypassCase { "b_0_6", 3, 0.6, false, true },
                                             BypassCase { "pan_is_no_bypass", 1, 1.0, false, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SplitterSegmentTest, AMissingBypassParameterCountsAsProcessing)
{
    auto& e = makeEditor();
    auto fx = splitter ({ plain (0) }, { plain (1) });
    // An effect without parameters, no effect at all and a row past B all have to answer "not
    // bypassed" without reading anything that is not there. What toggling does with such a record
    // is covered near the end.
    fx->parameters.clear();
    auto segment = std::dynamic_pointer_cast<QorChainSegmentComp> (e.createEffectComponent (fx, false));
    EXPECT_FALSE (segment->isBranchBypassed (0));
    EXPECT_FALSE (segment->isBranchBypassed (1));
    EXPECT_FALSE (QorChainSegmentComp::isBranchBypassed (nullptr, 0));
    EXPECT_FALSE (segment->isBranchBypassed (2)) << "only rows A and B have a bypass";
}

//==============================================================================
struct VisibilityCase
{
    const char* name;
    // Written into the records as 1.0 or 0.0, at index 0 for an A row and index 3 for a B row.
    bool outerA, outerB, innerA, innerB;       // rows bypassed
    bool shown[4];                             // switches outer A, outer B, inner A, inner B
    bool veiled[4];                            // X, Y, Z, W
};

class SwitchVisibilityTest : public SplitterSegmentTest, public ::testing::WithParamInterface<VisibilityCase>
{
};

TEST_P (SwitchVisibilityTest, SwitchesShowAndItemsVeilAsTheEnclosingRowsSay)
{
    const auto& c = GetParam();
    auto preset = nestedPreset();
    // The flat list holds the preset's own records, nested ones included, so setting a parameter
    // through it changes the preset. This has to be done before the editor is given the preset.
    const auto flat = QorEffectInfoSet::collectEffects (preset->chain, true);
    setParam (flat[outer], 0, c.outerA ? 1.0 : 0.0);
    setParam (flat[outer], 3, c.outerB ? 1.0 : 0.0);
    setParam (flat[inner], 0, c.innerA ? 1.0 : 0.0);
    setParam (flat[inner], 3, c.innerB ? 1.0 : 0.0);

    auto& e = makeEditor();
    e.updateChainFromPreset (preset);
    auto* s1 = itemAt<QorChainSegmentComp> (e, outer);
    auto* s2 = itemAt<QorChainSegmentComp> (e, inner);
    ASSERT_TRUE (s1 != nullptr && s2 != nullptr);
    // The order must match the shown array of the cases: outer A, outer B, inner A, inner B.
    const std::pair<QorChainSegmentComp*, int> switches[] = { { s1, 0 }, { s1, 1 }, { s2, 0 }, { s2, 1 } };
    for (int k = 0; k < 4; ++k)
    {
        auto* button = switches[k].first->getBypassButton (switches[k].second);
        ASSERT_NE (button, nullptr);
        // The button's real visibility, the segment's decision and the place on top have to move
        // together: a switch that shows lies above the rows, and a hidden one gives that place up.
        EXPECT_EQ (button->isVisible(), c.shown[k]) << "switch " << k;
        EXPECT_EQ (switches[k].first->shouldShowBypassButton (switches[k].second), c.shown[k]) << "switch " << k;
        EXPECT_EQ (button->isAlwaysOnTop(), c.shown[k]) << "switch " << k;
    }
    // The toggle state follows the row's own parameter alone. In outer_a the inner switches are
    // hidden, yet they still read as on because the inner rows themselves are not bypassed.
    EXPECT_EQ (s1->getBypassButton (0)->getToggleState(), ! c.outerA);
    EXPECT_EQ (s1->getBypassButton (1)->getToggleState(), ! c.outerB);
    EXPECT_EQ (s2->getBypassButton (0)->getToggleState(), ! c.innerA);
    EXPECT_EQ (s2->getBypassButton (1)->getToggleState(), ! c.innerB);

    // The order must match the veiled array of the cases.
    const int items[] = { x, y, z, w };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (itemAt<QorChainItemComp> (e, items[k])->isVeiled(), c.veiled[k]) << "item " << items[k];
    EXPECT_FALSE (itemAt<QorChainItemComp> (e, p)->isVeiled());
    EXPECT_FALSE (itemAt<QorChainItemComp> (e, q)->isVeiled());
    EXPECT_FALSE (s1->liesInBypassedBranch()) << "a row's own state does not count";
    // S2 sits in S1's row A, so outer A is the only flag that can put it in a bypassed row. Its
    // own rows and outer B make no difference.
    EXPECT_EQ (s2->liesInBypassedBranch(), c.outerA);
}

// A bypassed row veils everything in it at any depth and hides the switches of the Splitters
// inside it. In outer_a that takes X, Y and Z and both inner switches, while W in row B stays
// clear. In outer_b only W is veiled, since S2 is in the other row. In every_row the outer
// switches still show, because S1 itself lies in no row.
INSTANTIATE_TEST_SUITE_P (
    Nesting, SwitchVisibilityTest,
    ::testing::Values (VisibilityCase { "all_processing", false, false, false, false, { true, true, true, true }, { false, false, false, false } },
                       VisibilityCase { "outer_a", true, false, false, false, { true, true, false, false }, { true, true, true, false } },
                       VisibilityCase { "outer_b", false, true, false, false, { true, true, true, true }, { false, false, false, true } },
                       VisibilityCase { "inner_a", false, false, true, false, { true, true, true, true }, { false, true, false, false } },
                       VisibilityCase { "inner_b", false, false, false, true, { true, true, true, true }, { false, false, true, false } },
                       VisibilityCase { "outer_a_and_inner_b", true, false, false, true, { true, true, false, false }, { true, true, true, false } },
                       VisibilityCase { "every_row", true, true, true, true, { true, true, false, false }, { true, true, true, true } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SplitterSegmentTest, AnEmptyRowHasNoSwitchUntilAnEffectLandsInIt)
{
    auto& e = makeEditor();
    auto preset = device->createPresetData ({});
    // Row A starts with no items and row B with one, so one segment shows both answers side by
    // side.
    preset->chain.items = { splitter ({}, { plain (0) }) };
    e.updateChainFromPreset (preset);
    auto* segment = itemAt<QorChainSegmentComp> (e, 0);
    ASSERT_NE (segment, nullptr);
    EXPECT_FALSE (segment->getBypassButton (0)->isVisible());
    EXPECT_TRUE (segment->getBypassButton (1)->isVisible());

    // An effect dropped into row A: its switch shows at the next paint.
    auto* rowA = segment->getBranches()[0];
    // The item goes directly into the row, past the preset, so nothing but the next paint can make
    // the segment look at its rows again.
    rowA->insertItem (e.createEffectComponent (plain (1), false), -1);
    rowA->updateLayout (false);
    renderComponent (e);
    EXPECT_TRUE (segment->getBypassButton (0)->isVisible());

    // An item being dragged out of its row does not count; neither does a dragged segment.
    auto onlyB = segment->getBranches()[1]->getItems().getFirst();
    // This is row B's only item, so while it is being dragged the row counts as empty and loses
    // its switch.
    onlyB->setBeingDragged (true);
    renderComponent (e);
    EXPECT_FALSE (segment->getBypassButton (1)->isVisible());
    onlyB->setBeingDragged (false);
    flushMessages();
    renderComponent (e);
    EXPECT_TRUE (segment->getBypassButton (1)->isVisible());
    segment->setBeingDragged (true);
    // No render in between here, unlike for the dragged item: dragging the segment itself has to
    // hide its switches at once.
    EXPECT_FALSE (segment->getBypassButton (0)->isVisible());
    EXPECT_FALSE (segment->getBypassButton (1)->isVisible());
    segment->setBeingDragged (false);
    flushMessages();
}

TEST_F (SplitterSegmentTest, WithTheSettingOffASplitterHasNoSwitchesAndSwitchingItOnBringsThem)
{
    setSwitchesShown (false);
    auto& e = makeEditor();
    e.updateChainFromPreset (nestedPreset());
    // With the setting off the buttons are not merely hidden, they do not exist. Code that asks
    // for one has to expect null.
    EXPECT_EQ (itemAt<QorChainSegmentComp> (e, outer)->getBypassButton (0), nullptr);
    EXPECT_EQ (itemAt<QorChainSegmentComp> (e, inner)->getBypassButton (1), nullptr);

    setSwitchesShown (true);
    // Fetched anew, since the pointers from before the change may be stale. The editor itself is
    // the same one, so it has to bring the switches into a chain it already shows.
    auto* s1 = itemAt<QorChainSegmentComp> (e, outer);
    ASSERT_NE (s1->getBypassButton (0), nullptr);
    EXPECT_TRUE (s1->getBypassButton (0)->isVisible());
    EXPECT_TRUE (itemAt<QorChainSegmentComp> (e, inner)->getBypassButton (1)->isVisible());
    EXPECT_EQ (e.getSelectableItems().size(), (int) nestedCount);
}

TEST_F (SplitterSegmentTest, ThePaletteEntryShowsItsBoxStarAndMenuButtonButNoSwitchOrLetters)
{
    auto& e = makeEditor();
    // The second argument makes a palette entry; everywhere else in these cases it is false for an
    // item of the chain.
    auto entry = std::dynamic_pointer_cast<QorChainSegmentComp> (e.createEffectComponent (splitter ({ plain (0) }, { plain (1) }), true));
    ASSERT_NE (entry, nullptr);
    entry->setBounds (0, 0, 256, 170);
    EXPECT_TRUE (entry->getFavoriteButton()->isVisible());
    ASSERT_NE (entry->getMenuButton(), nullptr);
    EXPECT_TRUE (entry->getMenuButton()->isVisible());
    // Unlike with the setting off, the entry does have its switch objects; they just stay hidden
    // although both rows hold an effect.
    ASSERT_NE (entry->getBypassButton (0), nullptr);
    EXPECT_FALSE (entry->getBypassButton (0)->isVisible());
    EXPECT_FALSE (entry->getBypassButton (1)->isVisible());
    // Being selected is what brings out the letters of a two-row segment in the chain, so the
    // entry is put in that state to show that it still has none.
    e.selectedItemId = entry->getId();
    EXPECT_FALSE (entry->showsBranchLetters());

    // No background: the corner outside the content stays clear; the box inside is drawn lit.
    const auto image = renderComponent (*entry, "splitter_palette_entry");
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    const auto content = entry->getContentArea();
    // Probed 12 pixels above the bottom of the content, in the middle across. Together with the
    // clear corner this tells a drawn box from an entry that painted nothing.
    EXPECT_GT (image.getPixelAt (content.getCentreX(), content.getBottom() - 12).getBrightness(), 0.3f) << "the lit plate";

    // Dragged: the star and the menu button hide.
    entry->setBeingDragged (true);
    EXPECT_FALSE (entry->getFavoriteButton()->isVisible());
    EXPECT_FALSE (entry->getMenuButton()->isVisible());
    entry->setBeingDragged (false);
    flushMessages();
}

//==============================================================================
TEST_F (SplitterSegmentTest, TheSwitchesSitInTheLeadInBetweenTheTwoRowsLines)
{
    auto& e = makeEditor();
    e.updateChainFromPreset (nestedPreset());
    for (const int index : { (int) outer, (int) inner })
    {
        SCOPED_TRACE (index);
        auto* segment = itemAt<QorChainSegmentComp> (e, index);
        // Rows and switches are both children of the segment, so their bounds share its
        // coordinates and can be compared directly.
        const auto rowA = segment->getBranches()[0]->getBounds();
        const auto rowB = segment->getBranches()[1]->getBounds();
        // The lead-in p = 2 unit widths (26) left of the rows; rows far taller than p: k = h / 2
        // + p / 2 and s = p, so each switch is p - 4 wide and 2 p - 4 high, A's from one pixel
        // above its row's middle down, B's up to one pixel below its row's middle.
        ASSERT_EQ (rowA.getX(), 26);
        ASSERT_GT (rowA.getHeight(), 2 * 26);
        const auto a = segment->getBypassButton (0)->getBounds();
        const auto b = segment->getBypassButton (1)->getBounds();
        // From x 7 the 22 pixels reach 29, three pixels into the row that starts at 26. A's
        // halving is rounded from the top: in a row 101 high the middle is at 50 and the switch
        // starts at 49.
        EXPECT_EQ (a, juce::Rectangle<int> (7, rowA.getY() + rowA.getHeight() / 2 - 1, 22, 48));
        // B's halving is rounded from the bottom. In a row 101 high the middle is at 101 - 50 =
        // 51, so the switch runs from 4 to 52, one pixel past the middle.
        EXPECT_EQ (b, juce::Rectangle<int> (7, rowB.getY() + rowB.getHeight() - rowB.getHeight() / 2 - 47, 22, 48));
        EXPECT_LT (a.getY(), b.getY()) << "A's switch above B's";
    }

    // A palette entry lays out no switch.
    auto entry = std::dynamic_pointer_cast<QorChainSegmentComp> (e.createEffectComponent (splitter ({ plain (0) }, { plain (1) }), true));
    entry->setBounds (0, 0, 256, 170);
    EXPECT_TRUE (entry->getBypassButton (0)->getBounds().isEmpty());
}

//==============================================================================
// The switch's picture.

struct FrameCase
{
    // The button's size first, then the size of one frame of the picture.
    int w, h, fw, fh;
    juce::Rectangle<int> expected;
};

TEST_F (SplitterSegmentTest, AFrameIsScaledIntoTheSwitchWithItsProportionsKeptAndCentred)
{
    // The smaller of the two ratios scales both sides. For 40 x 48 these are 0.91 and 0.5, so the
    // frame becomes 22 x 48 and starts at (40 - 22) / 2 = 9. For 11 x 48 they are 0.25 and 0.5,
    // giving 11 x 24 with 12 pixels above and below. A zero side of button or frame has to end in
    // an empty rectangle before anything is divided by it.
    const FrameCase cases[] = {
        { 22, 48, 44, 96, { 0, 0, 22, 48 } },   // the chain's switch: exactly half size
        { 40, 48, 44, 96, { 9, 0, 22, 48 } },   // wider: centred across
        { 22, 100, 44, 96, { 0, 26, 22, 48 } }, // taller: centred along
        { 11, 48, 44, 96, { 0, 12, 11, 24 } },  // narrow: the width decides
        { 0, 48, 44, 96, {} },                  // no button
        { 22, 48, 44, 0, {} },                  // no frame
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorBypassBranchButton::placeFrame (c.w, c.h, c.fw, c.fh), c.expected) << c.w << " x " << c.h;
}

TEST_F (SplitterSegmentTest, TheSwitchPaintsTheUpperHalfWhileBypassedAndTheLowerWhileProcessing)
{
    // Starts with an empty holder, so that finding the picture there later proves that the paint
    // put it there.
    releaseSharedImages();
    auto& e = makeEditor();
    auto fx = splitter ({ plain (0) }, { plain (1) });
    auto segment = std::dynamic_pointer_cast<QorChainSegmentComp> (e.createEffectComponent (fx, false));
    segment->setBounds (0, 0, 400, 220);
    auto& button = *segment->getBypassButton (0);
    ASSERT_EQ (button.getWidth(), 22);
    ASSERT_EQ (button.getHeight(), 48);

    // Calls the paint method directly on a clear image, as neither highlighted nor pressed, so the
    // result depends on the row's state alone.
    const auto paint = [&button] {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintButton (g, false, false);
        return image;
    };
    const auto halfOfPicture = [] (bool upper) {
        // The picture holds two frames one above the other. The expected image scales one half to
        // the button's size, in the same way the button should, so the two can be compared pixel
        // by pixel.
        const auto picture = cmn::loadResourceImage (QorBypassBranchButton::picture);
        const int fh = picture.getHeight() / 2;
        return renderDrawing (22, 48, [&] (juce::Graphics& g) {
            g.drawImage (picture, 0, 0, 22, 48, 0, upper ? 0 : fh, picture.getWidth(), fh);
        });
    };
    const auto processing = paint();
    EXPECT_FALSE (getSharedImageHolder (QorSharedImage::BypassBranchOff).isEmpty()) << "kept once decoded";
    EXPECT_TRUE (sameImages (processing, halfOfPicture (false)));
    // Only the record changes; neither the segment nor the button is told. The button therefore
    // has to read the state from the effect whenever it paints.
    setParam (fx, 0, 1.0);
    const auto bypassed = paint();
    EXPECT_TRUE (sameImages (bypassed, halfOfPicture (true)));
    // Guards against a picture whose halves look the same, which would let both comparisons above
    // pass with the wrong half.
    EXPECT_FALSE (sameImages (bypassed, processing));

    // Shut-down empties the holder; the next paint decodes the picture again.
    releaseSharedImages();
    EXPECT_TRUE (getSharedImageHolder (QorSharedImage::BypassBranchOff).isEmpty());
    EXPECT_TRUE (sameImages (paint(), bypassed));

    // A switch of no size draws nothing.
    button.setSize (0, 48);
    juce::Image none (juce::Image::ARGB, 4, 48, true);
    {
        juce::Graphics g (none);
        button.paintButton (g, false, false);
    }
    EXPECT_EQ (countPixels (none, [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
}

TEST_F (SplitterSegmentTest, InAReadOnlyChainTheSwitchesAreDisabledWithoutTooltipOrHand)
{
    for (const bool readOnly : { false, true })
    {
        SCOPED_TRACE (readOnly);
        auto& e = makeEditor (readOnly);
        auto segment = std::dynamic_pointer_cast<QorChainSegmentComp> (e.createEffectComponent (splitter ({ plain (0) }, { plain (1) }), false));
        for (int row = 0; row < 2; ++row)
        {
            auto& button = *segment->getBypassButton (row);
            EXPECT_EQ (button.isEnabled(), ! readOnly);
            EXPECT_EQ (button.getTooltip(), readOnly ? juce::String() : juce::String ("Processing / Bypass"));
            EXPECT_EQ (button.getMouseCursor() == juce::MouseCursor::PointingHandCursor, ! readOnly);
            // In a read-only chain the button has no click handler at all, so it does not depend
            // on being disabled to change nothing.
            EXPECT_EQ (button.onClick != nullptr, ! readOnly);
            EXPECT_FALSE (button.getWantsKeyboardFocus());
        }
        // A disabled parent takes the tooltip away too.
        segment->setEnabled (false);
        EXPECT_EQ (segment->getBypassButton (0)->getTooltip(), juce::String());
    }
}

//==============================================================================
// The veil and the letters as painted.

TEST_F (SplitterSegmentTest, AnItemInABypassedRowIsVeiledWithABarAcrossItsMiddle)
{
    auto preset = nestedPreset();
    auto& e = makeEditor();
    e.updateChainFromPreset (preset);
    // Rendered before the editor gets the second preset, as the reference for every pixel compared
    // below.
    const auto clear = renderComponent (*itemAt<QorChainItemComp> (e, y), "item_unveiled");

    auto veiledPreset = nestedPreset();
    // Bypasses the outer row A. Y sits one level deeper, in the inner Splitter's row A, so its
    // veil has to come from a row further out than its own.
    setParam (QorEffectInfoSet::collectEffects (veiledPreset->chain, true)[outer], 0, 1.0);
    e.updateChainFromPreset (veiledPreset);
    auto* item = itemAt<QorChainItemComp> (e, y);
    ASSERT_TRUE (item->isVeiled());
    const auto veiled = renderComponent (*item, "item_veiled");
    ASSERT_EQ (veiled.getBounds(), clear.getBounds());

    const auto content = item->getContentArea();
    // The bar lies at this height. The three points probed next keep clear of it: near two
    // opposite corners of the content, and 12 pixels below its centre. Black at alpha 0x80 covers
    // 128 / 255, so a channel of 200 should come out near 100, with 2 allowed for rounding.
    const int middle = content.getY() + content.getHeight() / 2;
    // Away from the bar: what was there under black at half alpha.
    for (const auto& at : { juce::Point<int> (content.getX() + 3, content.getY() + 3), content.getCentre().translated (0, 12),
                            juce::Point<int> (content.getRight() - 4, content.getBottom() - 4) })
        EXPECT_TRUE (pixelIs (veiled, at.x, at.y, clear.getPixelAt (at.x, at.y).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x80)), 2))
            << at.toString();
    // The bar: the brightened frame colour, one frame thickness across the whole content width.
    const auto bar = brightenedFrameColour (e.getItemFrameColour (false));
    // Probed one pixel inside the left and the right end, so a bar that stops short of either side
    // fails.
    EXPECT_TRUE (pixelIs (veiled, content.getX() + 1, middle, bar, 2));
    EXPECT_TRUE (pixelIs (veiled, content.getRight() - 2, middle, bar, 2));
    // Outside the content nothing changes.
    EXPECT_EQ (veiled.getPixelAt (1, 1), clear.getPixelAt (1, 1));

    // Row B's item of the same Splitter stays clear.
    EXPECT_TRUE (sameImages (renderComponent (*itemAt<QorChainItemComp> (e, w)), renderComponent (*itemAt<QorChainItemComp> (e, w))));
    EXPECT_FALSE (itemAt<QorChainItemComp> (e, w)->isVeiled());
}

/** The pixels inside the letter boxes of both rows that differ between the two renders. */
int differingInLetterBoxes (const QorChainSegmentComp& segment, const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int row = 0; row < 2; ++row)
    {
        // The boxes are in the segment's coordinates, so both images have to be renders of the
        // whole segment at the same size. Pixels are compared exactly, and empty boxes add nothing
        // to the count.
        const auto boxes = segment.getLetterBoxes (row);
        for (const auto& box : { boxes.right, boxes.left })
            for (int yy = box.getY(); yy < box.getBottom(); ++yy)
                for (int xx = box.getX(); xx < box.getRight(); ++xx)
                    n += a.getPixelAt (xx, yy) != b.getPixelAt (xx, yy) ? 1 : 0;
    }
    return n;
}

TEST_F (SplitterSegmentTest, TheLettersShowBesideTheRowsOfASelectedSplitterOnly)
{
    auto& e = makeEditor();
    auto preset = device->createPresetData ({});
    preset->chain.items = { plain (0), splitter ({ plain (1) }, { plain (2) }) };
    e.updateChainFromPreset (preset);
    auto* segment = itemAt<QorChainSegmentComp> (e, 1);
    ASSERT_NE (segment, nullptr);
    // The id is set directly on the editor. With 0 the Splitter is not the selected item, which
    // gives the render without letters that all later ones are held against.
    e.selectedItemId = 0;
    ASSERT_FALSE (segment->showsBranchLetters());
    const auto plainRender = renderComponent (*segment, "splitter_unselected");

    e.selectedItemId = segment->getId();
    ASSERT_TRUE (segment->showsBranchLetters());
    const auto selected = renderComponent (*segment, "splitter_selected");
    EXPECT_GT (differingInLetterBoxes (*segment, plainRender, selected), 20);

    // Each letter in the base font's text colour at alpha 0xa6: the most covered pixel of a box
    // is that colour over what was there.
    const auto palette = cmn::getChainPalette();
    // Most pixels of a letter's edge are only partly covered, so a single fully covered pixel per
    // box is enough and the search stops there. Alpha 0xa6 is 166 / 255: a text channel of 255
    // over 50 gives about 183. The reference colour is taken at the same pixel of the unselected
    // render, so the background may vary.
    for (int row = 0; row < 2; ++row)
        for (const auto& box : { segment->getLetterBoxes (row).right, segment->getLetterBoxes (row).left })
        {
            ASSERT_FALSE (box.isEmpty());
            bool found = false;
            for (int yy = box.getY(); yy < box.getBottom() && ! found; ++yy)
                for (int xx = box.getX(); xx < box.getRight() && ! found; ++xx)
                    found = coloursMatch (selected.getPixelAt (xx, yy),
                                          plainRender.getPixelAt (xx, yy).overlaidWith (palette.textColour.withAlpha ((juce::uint8) 0xa6)), 3);
            EXPECT_TRUE (found) << "row " << row << " box " << box.toString();
        }
    // A's boxes end at the middle of its row, B's start at the middle of its row.
    const auto rowA = segment->getBranches()[0]->getBounds();
    const auto rowB = segment->getBranches()[1]->getBounds();
    // The letters keep 8 pixels from the row's top and bottom. For a row 116 high the inner height
    // is 100, so A's box ends at 8 + 50 = 58, the row's middle.
    EXPECT_EQ (segment->getLetterBoxes (0).right.getBottom(), rowA.getY() + 8 + (rowA.getHeight() - 16) / 2);
    // Half of the inner height is taken off from below, so an odd pixel goes above the box. For a
    // row 117 high, with 101 inside, B's box starts at 8 + 101 - 50 = 59, where A's would end at
    // 58.
    EXPECT_EQ (segment->getLetterBoxes (1).right.getY(), rowB.getY() + 8 + (rowB.getHeight() - 16) - (rowB.getHeight() - 16) / 2);
    EXPECT_EQ (segment->getLetterBoxes (0).left.getX(), 16);
    EXPECT_EQ (segment->getLetterBoxes (0).right.getRight(), segment->getWidth() - 16);

    // Not while dragged, nor in the drag image.
    segment->setBeingDragged (true);
    EXPECT_FALSE (segment->showsBranchLetters());
    segment->setBeingDragged (false);
    flushMessages();
    // The segment is still selected here and no longer marked as dragged, so the letters would
    // show in a normal paint. paintForDragImage has to leave them out by itself.
    juce::Image dragImage (juce::Image::ARGB, segment->getWidth(), segment->getHeight(), true);
    {
        juce::Graphics g (dragImage);
        segment->paintForDragImage (g);
    }
    EXPECT_EQ (differingInLetterBoxes (*segment, dragImage, plainRender), 0) << "the drag image carries no letters";
}

TEST_F (SplitterSegmentTest, ASegmentOfThreeOrFourRowsHasNoLetters)
{
    auto& e = makeEditor();
    for (const int rows : { 3, 4 })
    {
        auto fx = splitter ({ plain (0) }, { plain (1) });
        // Still of the Splitter's type, but with more rows. The count and the contents of the
        // added rows are set together, so that the segment builds one branch for each.
        fx->branchCount = rows;
        for (int r = 2; r < rows; ++r)
            fx->branches[(size_t) r] = { plain (r) };
        auto segment = std::dynamic_pointer_cast<QorChainSegmentComp> (e.createEffectComponent (fx, false));
        ASSERT_EQ (segment->getBranches().size(), rows);
        segment->setBounds (0, 0, 500, 120 * rows);
        // Selected, so that the number of rows is the only reason left for the letters to stay
        // away.
        e.selectedItemId = segment->getId();
        EXPECT_FALSE (segment->showsBranchLetters()) << rows;
    }
}

TEST_F (SplitterSegmentTest, HoveringASplitterShowsItsLetters)
{
    auto& e = makeEditor();
    auto preset = device->createPresetData ({});
    preset->chain.items = { plain (0), splitter ({ plain (1) }, { plain (2) }) };
    e.updateChainFromPreset (preset);
    window = std::make_unique<juce::Component>();
    window->setBounds (40, 40, 1400, 600);
    // Hovering needs a window on the desktop: the move events go in through its peer, and screen
    // positions mean nothing for an editor without one.
    window->addAndMakeVisible (e);
    e.setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window->isShowing() && window->getPeer() != nullptr; }));
    auto* segment = itemAt<QorChainSegmentComp> (e, 1);
    // Nothing but the pointer may bring out the letters in this case.
    e.selectedItemId = 0;
    const auto plainRender = renderComponent (*segment);

    // The pointer's moves, as the window's peer gets them from the display.
    auto* peer = window->getPeer();
    juce::int64 time = juce::Time::currentTimeMillis();
    // Sends the pointer to a screen position and then tells the peer, in the peer's own
    // coordinates. Each event carries a later time than the one before. A failed ASSERT in here
    // leaves only the lambda, so the case checks isMouseOver itself after every move.
    const auto moveTo = [&] (juce::Point<int> screen) {
        // The display's pointer goes there first: the hover test reads where it is.
        juce::Desktop::setMousePosition (screen);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return juce::Desktop::getMousePosition() == screen; }));
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, ++time);
    };
    moveTo (segment->getScreenBounds().getCentre());
    ASSERT_TRUE (segment->isMouseOver (true)) << "the pointer never reached the splitter";
    EXPECT_TRUE (segment->showsBranchLetters());
    EXPECT_GT (differingInLetterBoxes (*segment, renderComponent (*segment), plainRender), 20);

    // The hover frame goes round the Splitter, one selection thickness outside the selection
    // frame's place, and the window does not paint it again and again while the pointer rests.
    const auto hovered = renderComponent (*segment, "splitter_hovered");
    // Works out the x of the hover frame's left side. With a margin of 10 and a thickness of 2 it
    // would be 10 - 2 * 2 = 6. The pixel is taken at half the segment's height.
    const int frameInset = e.getSelectionMargin() - 2 * juce::roundToInt (e.getSelectionThickness());
    EXPECT_NE (hovered.getPixelAt (frameInset, segment->getHeight() / 2), plainRender.getPixelAt (frameInset, segment->getHeight() / 2));
    // Covers the segment as a child, so it is painted along with every paint of the area below it
    // and counts those paints without touching the segment's own code.
    struct PaintCounter : public juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    } counter;
    // Keeps the counter out of the hit test, so the pointer goes on resting on the segment.
    counter.setInterceptsMouseClicks (false, false);
    segment->addAndMakeVisible (counter);
    counter.setBounds (segment->getLocalBounds());
    // One paint is forced and awaited first; otherwise a count of 0 at the end could just mean
    // that the counter never worked.
    segment->repaint();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.paints > 0; })) << "the window never painted";
    // Lets paints still under way from the repaint finish before the count starts again from 0.
    pumpMessagesFor (200);
    counter.paints = 0;
    pumpMessagesFor (300);
    EXPECT_EQ (counter.paints, 0) << "painted again without a change";
    segment->removeChildComponent (&counter);

    // P lies outside the Splitter, so the pointer leaves the segment and all its children.
    moveTo (itemAt<QorChainItemComp> (e, 0)->getScreenBounds().getCentre());
    ASSERT_FALSE (segment->isMouseOver (true));
    EXPECT_FALSE (segment->showsBranchLetters());
}

//==============================================================================
// Clicks inside a real editor screen.

TEST_F (SplitterSegmentTest, TheSwitchBypassesItsRowAsOneUndoableChangeOfTheCurrentCell)
{
    auto& s = makeScreen (nestedPreset());
    ASSERT_EQ (screenChain().getSelectableItems().size(), (int) nestedCount);
    ASSERT_EQ (storedParam (outer, 3), 0);
    auto* undo = s.getUndoManager();
    // Setting up the screen may already have left steps, so only the difference counts.
    const int before = undo->getUndoDescriptions().size();

    // triggerClick delivers the click through a message, so the change can be seen only after
    // pumping.
    itemAt<QorChainSegmentComp> (screenChain(), outer)->getBypassButton (1)->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return storedParam (outer, 3) == 1; }));
    EXPECT_EQ (storedParam (outer, 0), 0) << "only row B";
    EXPECT_EQ (undo->getUndoDescriptions().size(), before + 1);
    // The chain follows: the switch shows the row bypassed and W is veiled.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return itemAt<QorChainItemComp> (screenChain(), w)->isVeiled(); }));
    EXPECT_FALSE (itemAt<QorChainSegmentComp> (screenChain(), outer)->getBypassButton (1)->getToggleState());

    undo->undo();
    // The stored value is back as soon as undo() returns. The chain on screen follows by messages,
    // which is why the veil is waited for and this is not.
    EXPECT_EQ (storedParam (outer, 3), 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! itemAt<QorChainItemComp> (screenChain(), w)->isVeiled(); }));
    EXPECT_TRUE (itemAt<QorChainSegmentComp> (screenChain(), outer)->getBypassButton (1)->getToggleState());
}

TEST_F (SplitterSegmentTest, ADoubleClickOnARowSwitchesItsBypassBothWays)
{
    auto& s = makeScreen (nestedPreset());
    auto* undo = s.getUndoManager();
    // Fetches the segment and the row's bounds on each call, since the change before may have
    // replaced or moved them.
    const auto doubleClickRow = [&] (int index, int row) {
        auto* segment = itemAt<QorChainSegmentComp> (screenChain(), index);
        const auto r = segment->getBranches()[row]->getBounds();
        // On the row, left of its first item.
        const juce::Point<int> at (r.getX() + 2, r.getCentreY());
        segment->mouseDoubleClick (doubleClickAt (*segment, at));
    };

    // The Splitter is selected already, so that its selection by the double click is no step.
    screenChain().setSelectedItemIdx (outer, juce::sendNotificationSync);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCellChainSelection (20) == outer; }));
    flushMessages();

    // Row B of the outer Splitter holds W: 0 becomes 1, then 1 becomes 0, each one undoable step.
    const int before = undo->getUndoDescriptions().size();
    doubleClickRow (outer, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return storedParam (outer, 3) == 1; }));
    // The second reads the state from the chain once it shows the change.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return itemAt<QorChainSegmentComp> (screenChain(), outer)->isBranchBypassed (1); }));
    // Without the wait above, this could still read "processing" from the chain and write 1 again
    // instead of 0.
    doubleClickRow (outer, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return storedParam (outer, 3) == 0; }));
    flushMessages();
    EXPECT_EQ (undo->getUndoDescriptions().size(), before + 2);
    // Steps back one at a time, 0 to 1 and then 1 to 0, which shows that each double click was a
    // step of its own.
    undo->undo();
    EXPECT_EQ (storedParam (outer, 3), 1);
    undo->undo();
    EXPECT_EQ (storedParam (outer, 3), 0);

    // Row A of the inner Splitter, then the outer row A: the inner rows lie in a bypassed row now,
    // and a double click on them does nothing.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! itemAt<QorChainSegmentComp> (screenChain(), outer)->isBranchBypassed (1); }));
    // The wait before this lets the chain catch up with the two undos, so the next double click
    // starts from a chain that shows the stored state.
    doubleClickRow (outer, 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return storedParam (outer, 0) == 1; }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return itemAt<QorChainItemComp> (screenChain(), y)->isVeiled(); }));
    // Nothing is expected to change, so there is nothing to wait for; the messages are flushed and
    // the value is read. Outer row A stays at 1 too, as checked further down: a double click on an
    // inner row does not reach the row around it.
    doubleClickRow (inner, 0);
    flushMessages();
    EXPECT_EQ (storedParam (inner, 0), 0);

    // Above every row: only the selection.
    screenChain().setSelectedItemIdx (p, juce::sendNotificationSync);
    // P is selected first, so that the selection moving to the Splitter at the end can only come
    // from the double click.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCellChainSelection (20) == p; }));
    flushMessages();
    ASSERT_EQ (screenChain().selectedItemIndex, p);
    auto* segment = itemAt<QorChainSegmentComp> (screenChain(), outer);
    // At y 0 the point is on the segment but above both rows, so neither bypass value may change.
    segment->mouseDoubleClick (doubleClickAt (*segment, { segment->getWidth() / 2, 0 }));
    flushMessages();
    EXPECT_EQ (storedParam (outer, 0), 1);
    EXPECT_EQ (storedParam (outer, 3), 0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return screenChain().selectedItemIndex == outer; }));
}

TEST_F (SplitterSegmentTest, ADoubleClickOnAVeiledItemBringsItsRowBackAndLeavesTheEffectAlone)
{
    auto preset = nestedPreset();
    // Y's own row, the inner row A, is processing; the bypassed one is the outer row A. That is
    // the row the double click has to bring back.
    setParam (QorEffectInfoSet::collectEffects (preset->chain, true)[outer], 0, 1.0);
    makeScreen (preset);
    ASSERT_EQ (storedParam (outer, 0), 1);
    // Kept from before the double click, so that both "unchanged" and, later, "switched" are
    // measured against it.
    const int state = manager->getCellEffectState (20, y);
    auto* item = itemAt<QorChainItemComp> (screenChain(), y);
    ASSERT_TRUE (item->isVeiled());
    item->mouseDoubleClick (doubleClickAt (*item, item->getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return storedParam (outer, 0) == 0; }));
    EXPECT_EQ (manager->getCellEffectState (20, y), state);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! itemAt<QorChainItemComp> (screenChain(), y)->isVeiled(); }));

    // Outside a bypassed row the double click switches the effect itself.
    item = itemAt<QorChainItemComp> (screenChain(), y);
    // The same gesture on the same item now has the other meaning, because the row is no longer
    // bypassed. The item is fetched again since the chain has been updated in between.
    item->mouseDoubleClick (doubleClickAt (*item, item->getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCellEffectState (20, y) == 1 - state; }));
    EXPECT_EQ (storedParam (outer, 0), 0);
}

TEST_F (SplitterSegmentTest, AMissingBypassParameterIsWrittenAsBypassed)
{
    makeScreen (nestedPreset());
    // The record the chain shows lost its parameters; the stored one still has them.
    auto* segment = itemAt<QorChainSegmentComp> (screenChain(), outer);
    segment->effect->parameters.clear();
    // A missing parameter counts as processing, so the toggle means "bypass" and writes 1 to index
    // 3 of the stored effect. It must not depend on finding the parameter in the record the chain
    // shows.
    segment->toggleBranchBypass (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return storedParam (outer, 3) == 1; }));
}

TEST_F (SplitterSegmentTest, WithoutAnEditorScreenOrForAnotherEffectNothingChanges)
{
    // A chain outside any editor screen: the click changes nothing and the switch keeps the state.
    auto& e = makeEditor();
    e.updateChainFromPreset (nestedPreset());
    auto* segment = itemAt<QorChainSegmentComp> (e, outer);
    segment->getBypassButton (0)->triggerClick();
    segment->mouseDoubleClick (doubleClickAt (*segment, segment->getBranches()[1]->getBounds().getCentre()));
    // Lets the posted click arrive. Without the flush the checks below would look at the segment
    // before anything had happened.
    flushMessages();
    EXPECT_FALSE (segment->isBranchBypassed (0));
    EXPECT_FALSE (segment->isBranchBypassed (1));
    // The click must not flip the button's own toggle state: that shows the row's state, and the
    // row did not change.
    EXPECT_TRUE (segment->getBypassButton (0)->getToggleState());

    // Inside the screen, a segment of an effect with rows other than the Splitter: its rows are
    // never bypassed, so a double click on them writes nothing.
    auto preset = device->createPresetData ({});
    auto other = splitter ({ plain (0) }, { plain (1) });
    // A Splitter in everything but its type, so only the type can stop the changes below.
    other->typeId = 0x00500700;
    preset->chain.items = { plain (2), other };
    auto& s = makeScreen (preset);
    auto* undo = s.getUndoManager();
    auto* otherSegment = itemAt<QorChainSegmentComp> (screenChain(), 1);
    ASSERT_NE (otherSegment, nullptr);
    // Selected without notification and before the steps are counted, so that neither this nor a
    // selection by the double click is taken for a bypass change.
    screenChain().setSelectedItemIdx (1, juce::dontSendNotification);
    const int steps = undo->getUndoDescriptions().size();
    // Both ways in are tried, the toggle itself and the double click on a row. Neither may add an
    // undo step or touch the stored value at index 0.
    otherSegment->toggleBranchBypass (0);
    otherSegment->itemDoubleClicked (doubleClickAt (*otherSegment, otherSegment->getBranches()[0]->getBounds().getCentre()));
    flushMessages();
    EXPECT_EQ (undo->getUndoDescriptions().size(), steps);
    EXPECT_EQ (storedParam (1, 0), 0);
}
} // namespace
} // namespace qor::test
