// The chain tree off the desktop: units, the item factory's ids, gap sizes, branch and segment
// layouts, tree walks, change messages and the drag overlay's states.
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "common/ui/widgets/IChainItemsPalette.h"
#include "tests/support/PostedMessages.h"

#include <algorithm>
#include <vector>

namespace qor::test
{
namespace
{
/** Counts the change messages a branch delivers. */
struct ChangeCounter : public juce::ChangeListener
{
    // Registration happens at once, so a message that was posted earlier but is still undelivered
    // is counted too. Callers that need a clean start drain the queue with deliverPosted() first.
    explicit ChangeCounter (cmn::ChainBranchComp& b) : branch (b) { branch.addChangeListener (this); }
    // Unregisters through the held reference, so the branch must outlive the counter. Without this
    // call the branch would keep a pointer to a destroyed listener and call it on its next
    // message.
    ~ChangeCounter() override { branch.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    cmn::ChainBranchComp& branch;
    int count = 0;
};

/** An item that answers the given layout result, to show that such items are hidden. */
class SizedChainItem : public cmn::ChainItemComp
{
public:
    // A longest value below length is lifted to length. With the default 0, a length of 50 gives a
    // maximum of 50 and the item cannot grow; 50 with 200 gives a maximum of 200. The id is fixed
    // at 77, so this item takes no number from the editor's counter.
    SizedChainItem (cmn::ChainEditor& e, bool answers, int length, int longest = 0)
        : cmn::ChainItemComp (e, 1, 77, "sized", true), answer (answers), preferredLength (length),
          maximumLength (std::max (length, longest))
    {
    }

    // The sizes are filled in even when the answer is false. In the case { false, 50 } the layout
    // therefore sees a usable length of 50 and has to hide the item because of the return value
    // alone.
    bool getLayoutSizes (bool, int& across, int& preferred, int& minimum, int& maximum) override
    {
        across = 10;
        // Minimum equals preferred, so a layout has no room to shrink this item.
        preferred = minimum = preferredLength;
        maximum = maximumLength;
        return answer;
    }

    // Counts the hook calls, which lets a test tell a real state change from a repeated request
    // that is ignored.
    void dragOverlayStateChanged() override { ++stateChanges; }

    bool answer;
    int preferredLength;
    int maximumLength;
    int stateChanges = 0;
};

juce::int64 idOf (const std::shared_ptr<cmn::ChainItemComp>& item)
{
    return item->getId();
}
} // namespace

// Compares the fixture's own arithmetic with the editor's answers and then with literal pixels, so
// an error made in both formulas alike still shows up in the literals.
TEST_F (ChainTreeTest, TheUnitsFollowTheLookAndFeel)
{
    // These two stop the test on failure because the literals below, such as 84, 56 and 28, hold
    // only for a unit of 16 by 13.
    ASSERT_EQ (units.u, 16);
    ASSERT_EQ (units.w, 13);
    EXPECT_EQ (cmn::ChainItemComp::getTileUnit(), units.tile);
    // 1.7 * 16 = 27.2 rounds to 27; adding 0.03333 * 16 = 0.53 gives 27.53, which rounds to 28.
    // The inner rounding comes first, and the gap unit is twice the result.
    EXPECT_EQ (units.tile, 28);
    EXPECT_EQ (root->getGapUnit(), units.gapUnit);
    EXPECT_EQ (units.gapUnit, 56);

    int across = 0, along = 0;
    // The flag is the chain's direction, not the tile's. A tile is 84 wide and 56 high either way:
    // in a horizontal chain the width runs along the chain, in a vertical one it lies across, so
    // the two outputs swap.
    editor.getItemSize (false, across, along);
    EXPECT_EQ (across, units.itemAcross);
    EXPECT_EQ (along, units.itemAlong);
    EXPECT_EQ (across, 56);
    EXPECT_EQ (along, 84);
    editor.getItemSize (true, across, along);
    EXPECT_EQ (across, 84);
    EXPECT_EQ (along, 56);
    // The point is width then height, which for a horizontal chain means along before across.
    EXPECT_EQ (editor.getItemSizePoint (false), juce::Point<int> (84, 56));

    EXPECT_EQ (editor.getSelectionMargin(), units.margin);
    // 8% of 56 is 4.48 and 8% of 84 is 6.72, so the smaller rounded share is 4. The lower bound is
    // 2 * 2 + 0.5 = 4.5, which juce::roundToInt also turns into 4.
    EXPECT_EQ (units.margin, 4);
    // Three quarters of the rounded 27 is 20.25, so the button is a square of 20 pixels.
    EXPECT_EQ (editor.getBranchButtonSize (&rootBranch()),
               juce::Point<int> (juce::roundToInt (0.75 * juce::roundToInt (1.7 * units.u)),
                                 juce::roundToInt (0.75 * juce::roundToInt (1.7 * units.u))));
    // A null branch is accepted and gets the same 20 pixel square.
    EXPECT_EQ (editor.getBranchButtonSize (nullptr), juce::Point<int> (20, 20));
}

// Between zoom 0 and 1 the thickness is 2 / zoom, so a quarter-size view draws 2 / 0.25 = 8 units
// that shrink back to 2 pixels. From 1 upwards it stays at 2, and zero or negative zooms give 2 as
// well instead of dividing.
TEST_F (ChainTreeTest, TheSelectionThicknessStaysTwoPixelsOnScreen)
{
    const std::vector<std::pair<float, float>> cases { { 1.0f, 2.0f }, { 0.5f, 4.0f }, { 0.25f, 8.0f },
                                                        { 2.0f, 2.0f }, { 0.0f, 2.0f }, { -1.0f, 2.0f } };
    for (const auto& [zoom, thickness] : cases)
    {
        editor.zoomScale = zoom;
        EXPECT_FLOAT_EQ (editor.getSelectionThickness(), thickness) << "zoom " << zoom;
    }
}

// Ids depend on the order of creation, so the cases below form one sequence: inserting or moving a
// row shifts the ids expected after it.
TEST_F (ChainTreeTest, TheFactoryNumbersItemsAfterTheRoot)
{
    // The fixture has already made this root. It carries the fixed id 1, and the first counted
    // item below gets 3.
    EXPECT_EQ (root->getId(), 1);
    EXPECT_EQ (root->getButtonText(), "root item: 1");
    EXPECT_TRUE (root->isRoot());
    ASSERT_EQ (root->getBranches().size(), 1);
    EXPECT_EQ (rootBranch().getName(), "Root chain");
    EXPECT_EQ (root->getLeadIn(), units.rootLead);
    // Three width units of 13.
    EXPECT_EQ (root->getLeadIn(), 39);

    struct Case
    {
        juce::int64 type;
        juce::int64 id;
        juce::String name;
        int branches; // -1: not a segment
    };
    // Segments, gaps and plain items draw from the same counter. The types 0, -8 and 4242 show
    // that a number without a special meaning still yields a plain item named after its id.
    const std::vector<Case> cases { { 1, 3, "Item 3", -1 },
                                    { cmn::ChainItemComp::twoWaySplitter, 4, "2-way splitter: 4", 2 },
                                    { cmn::ChainItemComp::separatorGap, 5, "", -1 },
                                    { cmn::ChainItemComp::threeWaySplitter, 6, "3-way splitter: 6", 3 },
                                    { cmn::ChainItemComp::fixedGap, 7, "", -1 },
                                    { cmn::ChainItemComp::fourWaySplitter, 8, "4-way splitter: 8", 4 },
                                    { cmn::ChainItemComp::stretchableGap, 9, "", -1 },
                                    { 0, 10, "Item 10", -1 },
                                    { -8, 11, "Item 11", -1 },
                                    { 4242, 12, "Item 12", -1 } };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.type);
        auto item = editor.createItem (expected.type, false);
        // Must stop here on null, since the lines below dereference the item.
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->getType(), expected.type);
        EXPECT_EQ (item->getId(), expected.id);
        EXPECT_EQ (item->getButtonText(), expected.name);
        EXPECT_FALSE (item->isRoot());
        auto* segment = dynamic_cast<cmn::ChainSegment*> (item.get());
        EXPECT_EQ (segment == nullptr, expected.branches < 0);
        if (segment != nullptr)
        {
            ASSERT_EQ (segment->getBranches().size(), expected.branches);
            for (auto* branch : segment->getBranches())
                EXPECT_EQ (branch->getName(), "Splitter chain");
            EXPECT_EQ (segment->getLeadIn(), units.splitterLead);
            // Two width units of 13, the same as the lead-in, so a splitter is 52 longer than its
            // branches.
            EXPECT_EQ (segment->getLeadOut(), 26);
        }
        const auto isGap = dynamic_cast<cmn::ChainItemSpacer*> (item.get()) != nullptr;
        // The gap types are exactly -1, -2 and -3. The neighbouring 0 and -8 in the table check
        // that the range does not spill over on either side.
        EXPECT_EQ (isGap, expected.type <= -1 && expected.type >= -3);
        if (isGap)
        {
            EXPECT_FALSE (item->getWantsKeyboardFocus());
        }
    }

    // The root takes no number from the counter.
    auto again = editor.createItem (cmn::ChainItemComp::rootSegment, false);
    // A second root repeats id 1, so ids are unique only within one tree that has a single root.
    EXPECT_EQ (again->getId(), 1);
    // The ten cases used 3 to 12. Getting 13 here proves that the root made just before did not
    // advance the counter.
    EXPECT_EQ (editor.createItem (1, false)->getId(), 13);
}

// The editor's fields are set directly and before the items are made, because an item picks up
// mode, direction and overlay while the factory prepares it. Items that already exist are not what
// this test looks at.
TEST_F (ChainTreeTest, PreparingAnItemFollowsTheEditor)
{
    editor.itemDisplayMode = 3;
    editor.editMode = true;
    editor.vertical = true;
    auto chainItem = editor.createItem (1, false);
    EXPECT_EQ (chainItem->getDisplayMode(), 3);
    EXPECT_EQ (chainItem->getDragOverlayState(), cmn::ChainItemComp::chainItemOverlay);
    auto splitter = editor.createItem (cmn::ChainItemComp::twoWaySplitter, false);
    EXPECT_TRUE (asSegment (splitter).isVertical());
    for (auto* branch : asSegment (splitter).getBranches())
        EXPECT_TRUE (branch->isEditable() && branch->isVertical());

    // The same type made for a palette ignores the editor's display mode of 3 and its edit mode:
    // it takes the palette's display mode and the palette overlay.
    auto entry = editor.createItem (cmn::ChainItemComp::twoWaySplitter, true);
    EXPECT_EQ (entry->getDisplayMode(), editor.getPaletteDisplayMode());
    EXPECT_EQ (entry->getDragOverlayState(), cmn::ChainItemComp::paletteEntryOverlay);
}

//==============================================================================
struct GapCase
{
    // Type of the gap to create: -1 for the separator, -2 for the fixed gap, -3 for the
    // stretchable one.
    juce::int64 type;
    // Lengths along the chain in pixels for a gap unit of 56. The last one is the preferred length
    // once the gap is shown as a palette entry.
    int preferred, minimum, maximum, inPalette;
};

// Takes the tree fixture along, so every parameter runs with a fresh editor and root.
class GapSizes : public ChainTreeTest, public ::testing::WithParamInterface<GapCase>
{
};

// The three limits say how a gap may be resized. The separator is rigid at 6, the fixed gap can
// shrink from 28 to 4 but not grow, and the stretchable gap can go from 4 up to 32768.
TEST_P (GapSizes, FollowTheGapUnit)
{
    const auto expected = GetParam();
    auto gap = editor.createItem (expected.type, false);
    int across = 0, preferred = 0, minimum = 0, maximum = 0;
    ASSERT_TRUE (gap->getLayoutSizes (false, across, preferred, minimum, maximum));
    EXPECT_EQ (across, units.gapUnit);
    EXPECT_EQ (preferred, expected.preferred);
    EXPECT_EQ (minimum, expected.minimum);
    EXPECT_EQ (maximum, expected.maximum);

    // Changing the overlay state alone switches the lengths; the same object then reports its
    // palette size. For the separator 56 / 3 gives 18 in place of 6, while the other two keep
    // their chain length.
    gap->setDragOverlayState (cmn::ChainItemComp::paletteEntryOverlay);
    ASSERT_TRUE (gap->getLayoutSizes (false, across, preferred, minimum, maximum));
    EXPECT_EQ (preferred, expected.inPalette);
}

// With u = 56: round(0.1 u) and round(0.5 u) for the fixed gaps, 2u for the stretchable one; in a
// palette u / 3 for the separator and u / 2 for the fixed gap.
INSTANTIATE_TEST_SUITE_P (Types, GapSizes,
                          ::testing::Values (GapCase { -1, 6, 6, 6, 18 }, GapCase { -2, 28, 4, 28, 28 },
                                             GapCase { -3, 112, 4, 32768, 112 }));

// Repeats the preferred lengths as formulas of the current gap unit and asks for a vertical chain,
// which shows that a gap's length along the chain does not depend on the direction.
TEST_F (ChainTreeTest, GapSizesComeFromTheLiveGapUnit)
{
    const auto u = units.gapUnit;
    // For a unit of 56 these are 5.6 rounded to 6, then 28, then 112.
    const std::vector<std::pair<juce::int64, int>> preferredByType { { -1, juce::roundToInt (0.1 * u) },
                                                                     { -2, juce::roundToInt (0.5 * u) },
                                                                     { -3, 2 * u } };
    for (const auto& [type, expected] : preferredByType)
    {
        int across = 0, preferred = 0, minimum = 0, maximum = 0;
        editor.createItem (type, false)->getLayoutSizes (true, across, preferred, minimum, maximum);
        EXPECT_EQ (preferred, expected) << type;
    }
}

//==============================================================================
struct BranchCase
{
    // Becomes part of the test's name, so it must be unique and consist of letters and digits, as
    // GoogleTest requires.
    const char* name;
    std::vector<juce::int64> types;
    bool editable;
    // Includes the reserve of one tile length when the branch is editable, so it can exceed the
    // end of the last span.
    int length;                       // the branch's length along the chain
    std::vector<juce::Range<int>> spans; // where the items lie along it, in list order
};

class BranchLengths : public ChainTreeTest, public ::testing::WithParamInterface<BranchCase>
{
};

// The length is the sum of the preferred lengths plus the reserve if editable. For tile, fixed
// gap, tile that is 84 + 28 + 84 + 84 = 280, with the last item ending at 196. A stretchable gap
// swallows the reserve instead: 112 + 84 = 196, so it spans 84 to 280.
TEST_P (BranchLengths, ShareTheLengthOut)
{
    const auto& expected = GetParam();
    auto& branch = rootBranch();
    for (auto type : expected.types)
        branch.insertItem (editor.createItem (type, false), -1);
    branch.setEditable (expected.editable);
    // Needed because insertItem() posts no change message and setEditable (false) changes nothing
    // on a new branch, so nothing else would lay the items out. The argument false places them at
    // once instead of animating.
    branch.updateLayout (false);

    EXPECT_EQ (branch.getWidth(), expected.length);
    EXPECT_EQ (branch.getHeight(), units.itemAcross);
    // Stops on a mismatch, as the loop indexes the item list by the number of expected spans.
    ASSERT_EQ ((size_t) branch.getItems().size(), expected.spans.size());
    for (size_t i = 0; i < expected.spans.size(); ++i)
    {
        const auto& item = *branch.getItems()[(int) i];
        EXPECT_EQ (juce::Range<int> (item.getX(), item.getRight()), expected.spans[i]) << "item " << i;
        EXPECT_TRUE (item.isVisible());
        // Compares twice the offset plus the height with the branch height, which checks the
        // centring without a division that could round.
        EXPECT_EQ ((item.getY() * 2) + item.getHeight(), branch.getHeight()) << "centred across";
    }
}

// Tiles are 84 long, stretchable gaps 112, fixed gaps 28, separators 6; an editable branch keeps
// one more tile length (84) for its add button.
INSTANTIATE_TEST_SUITE_P (
    Contents, BranchLengths,
    ::testing::Values (BranchCase { "EmptyIsHalfATile", {}, false, 42, {} },
                       BranchCase { "EmptyEditableIsOneAndAHalf", {}, true, 126, {} },
                       BranchCase { "OneTile", { 1 }, false, 84, { { 0, 84 } } },
                       BranchCase { "EditableLeavesRoomAtTheEnd", { 1, -2, 1 }, true, 280,
                                    { { 0, 84 }, { 84, 112 }, { 112, 196 } } },
                       BranchCase { "AStretchableGapTakesTheRoom", { 1, -3, 1 }, true, 364,
                                    { { 0, 84 }, { 84, 280 }, { 280, 364 } } },
                       BranchCase { "SeparatorAndGapsInARow", { -1, 1, -2 }, false, 118,
                                    { { 0, 6 }, { 6, 90 }, { 90, 118 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

// An item drops out of the layout either by answering false or by asking for length 0. It stays in
// the list, but the items behind it close up and the neighbour search passes over it.
TEST_F (ChainTreeTest, AnItemThatTakesNoRoomIsHidden)
{
    auto& branch = rootBranch();
    for (const auto& [answers, length] : std::vector<std::pair<bool, int>> { { false, 50 }, { true, 0 } })
    {
        // The second round reuses the branch, so the items of the first must go before the indices
        // 0 to 2 below are right.
        branch.clearItems();
        auto tile = editor.createItem (1, false);
        auto odd = std::make_shared<SizedChainItem> (editor, answers, length);
        auto after = editor.createItem (1, false);
        branch.insertItem (tile, -1);
        branch.insertItem (odd, -1);
        branch.insertItem (after, -1);
        branch.updateLayout (false);

        EXPECT_FALSE (odd->isVisible());
        EXPECT_FALSE (odd->isLaidOut());
        EXPECT_EQ (branch.getWidth(), 2 * units.itemAlong);
        EXPECT_EQ (after->getX(), units.itemAlong) << "the hidden item takes no room";
        EXPECT_TRUE (tile->isVisible() && after->isVisible());
        // Searches from index 0 forwards and from index 2 backwards. Both pass the hidden item at
        // index 1 and land on the tile at the other end.
        EXPECT_EQ (branch.findLaidOutNeighbour (0, 1), after);
        EXPECT_EQ (branch.findLaidOutNeighbour (2, -1), tile);
    }
}

// Both items could use the spare 84 pixels of the editable branch, since the first may grow from
// 50 to 200. The gap gets all of it and the other item stays at its preferred 50.
TEST_F (ChainTreeTest, AStretchableGapTakesFreeLengthBeforeAGrowableItem)
{
    auto& branch = rootBranch();
    auto growable = std::make_shared<SizedChainItem> (editor, true, 50, 200);
    auto gap = editor.createItem (cmn::ChainItemComp::stretchableGap, false);
    branch.insertItem (growable, -1);
    branch.insertItem (gap, -1);
    // Turning editing on also lays the branch out, so the sizes below can be read without a call
    // to updateLayout().
    branch.setEditable (true);

    // 50 + 112 + 84 = 246, which leaves the gap the range 50 to 246, or 196 pixels.
    const auto length = 50 + 2 * units.gapUnit + units.itemAlong;
    EXPECT_EQ (branch.getWidth(), length);
    EXPECT_EQ (growable->getWidth(), 50);
    EXPECT_EQ (gap->getBounds().getHorizontalRange(), juce::Range<int> (50, length));
}

// Child component i is item i, so the list order and the component order must change together.
// Branch buttons come after the items among the children.
TEST_F (ChainTreeTest, TheItemListIsMirroredByTheFirstChildren)
{
    auto& branch = rootBranch();
    auto first = branch.addNewItem (1, -1);
    auto last = branch.addNewItem (1, 99); // past the end: appended
    auto middle = editor.createItem (cmn::ChainItemComp::fixedGap, false);
    // Index 1 is a valid position, so the item goes in before the one that held it: first, middle,
    // last, and then front appended by the negative index.
    branch.insertItem (middle, 1);
    auto front = editor.createItem (1, false);
    branch.insertItem (front, -5); // negative: appended
    ASSERT_EQ (branch.getItems().size(), 4);
    EXPECT_EQ (branch.getItems()[0], first);
    EXPECT_EQ (branch.getItems()[1], middle);
    EXPECT_EQ (branch.getItems()[2], last);
    EXPECT_EQ (branch.getItems()[3], front);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (branch.getChildComponent (i), branch.getItems()[i].get());
        EXPECT_EQ (branch.indexOfItem (branch.getItems()[i].get()), i);
    }
    // A component that is not in the list gives -1 rather than failing.
    EXPECT_EQ (branch.indexOfItem (root.get()), -1);

    // Removal hands back the shared pointer and detaches the component, so the caller can keep the
    // item or put it elsewhere.
    EXPECT_EQ (branch.removeItemAt (1), middle);
    EXPECT_EQ (middle->getParentComponent(), nullptr);
    // Three items are left, so 3 is just past the end. Both bad indices return null and leave the
    // list alone.
    EXPECT_EQ (branch.removeItemAt (3), nullptr);
    EXPECT_EQ (branch.removeItemAt (-1), nullptr);
    // The search ends with null at either end of the list, and also when the starting index itself
    // is out of range, as 7 is here.
    EXPECT_EQ (branch.findLaidOutNeighbour (2, 1), nullptr);
    EXPECT_EQ (branch.findLaidOutNeighbour (0, -1), nullptr);
    EXPECT_EQ (branch.findLaidOutNeighbour (7, 1), nullptr);

    branch.clearItems();
    EXPECT_TRUE (branch.getItems().isEmpty());
    EXPECT_EQ (first->getParentComponent(), nullptr);
}

// Separates the calls that notify from those that do not. insertItem() is silent, so its caller
// has to trigger the layout, while addNewItem(), a successful removal, a real change of the
// editable flag and clearItems() each lead to one message.
TEST_F (ChainTreeTest, EveryListChangeSendsOneMessage)
{
    auto& branch = rootBranch();
    ChangeCounter counter (branch);
    // Change messages are asynchronous. The first delivery flushes whatever earlier steps posted,
    // the reset then drops those from the count, and the second delivery brings in just the
    // messages of this operation.
    const auto countAfter = [&] (const std::function<void()>& operation) {
        deliverPosted();
        counter.count = 0;
        operation();
        deliverPosted();
        return counter.count;
    };

    EXPECT_EQ (countAfter ([&] { branch.addNewItem (1, -1); }), 1);
    EXPECT_EQ (countAfter ([&] { branch.addNewItem (TestChainEditor::refusedType, -1); }), 0);
    EXPECT_EQ (branch.getItems().size(), 1) << "a refused type adds nothing";
    // This leaves two items in the branch, so the removal at 0 below hits an item and the one at 5
    // misses.
    EXPECT_EQ (countAfter ([&] { branch.insertItem (editor.createItem (1, false), 0); }), 0);
    EXPECT_EQ (countAfter ([&] { branch.removeItemAt (0); }), 1);
    EXPECT_EQ (countAfter ([&] { branch.removeItemAt (5); }), 0);
    EXPECT_EQ (countAfter ([&] { branch.setEditable (true); }), 1);
    EXPECT_EQ (countAfter ([&] { branch.setEditable (true); }), 0);
    EXPECT_EQ (countAfter ([&] { branch.clearItems(); }), 1);
}

// An empty branch is 42 long, half a tile. The new tile makes one inner branch 84, so the splitter
// grows from 94 to 136 and the root by the same 42, although only the inner branch was touched.
TEST_F (ChainTreeTest, AChangeAnywhereLaysTheTreeOutFromTheRoot)
{
    auto splitter = rootBranch().addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);
    // Lets the layout requested by addNewItem() run, so the widths saved next are final and not
    // those from before the splitter was placed.
    deliverPosted();
    const auto rootWidth = root->getWidth();
    const auto splitterWidth = splitter->getWidth();

    asSegment (splitter).getBranches()[1]->addNewItem (1, -1);
    deliverPosted();
    EXPECT_EQ (splitter->getWidth(), splitterWidth + units.itemAlong / 2);
    EXPECT_EQ (root->getWidth(), rootWidth + units.itemAlong / 2);
}

//==============================================================================
TEST_F (ChainTreeTest, BranchesOfASegmentEndAsLongAsTheLongest)
{
    auto splitter = editor.createItem (cmn::ChainItemComp::twoWaySplitter, false);
    auto& segment = asSegment (splitter);
    auto& shortBranch = *segment.getBranches()[0];
    auto& longBranch = *segment.getBranches()[1];
    shortBranch.insertItem (editor.createItem (1, false), -1);
    for (int i = 0; i < 3; ++i)
        longBranch.insertItem (editor.createItem (1, false), -1);

    int across = 0, preferred = 0, minimum = 0, maximum = 0;
    // The call does more than answer: it lays out the branches, sizes the segment and sets the
    // branch positions, which is why the component bounds can be checked right after it.
    ASSERT_TRUE (segment.getLayoutSizes (false, across, preferred, minimum, maximum));
    const auto longest = 3 * units.itemAlong;
    EXPECT_EQ (shortBranch.getWidth(), longest);
    EXPECT_EQ (longBranch.getWidth(), longest);
    // Stretching the short branch from 84 to 252 adds empty room behind its tile; the tile is
    // neither moved nor widened.
    EXPECT_EQ (shortBranch.getItems()[0]->getBounds(), juce::Rectangle<int> (0, 0, 84, 56)) << "items stay";
    EXPECT_EQ (preferred, longest + 2 * units.splitterLead);
    EXPECT_EQ (preferred, 252 + 26 + 26);
    // All three lengths are equal, so a segment inside a chain neither grows nor shrinks to fill
    // free room.
    EXPECT_EQ (minimum, preferred);
    EXPECT_EQ (maximum, preferred);
    EXPECT_EQ (segment.getWidth(), preferred);
    // The branches stack across the chain, with 4 pixels of frame room on both outer sides: 56 +
    // 56 + 8 = 120.
    EXPECT_EQ (across, 2 * units.itemAcross + 2 * units.frameRoom);
    EXPECT_EQ (segment.getHeight(), 56 + 56 + 2 * 4);
    EXPECT_EQ (shortBranch.getPosition(), juce::Point<int> (units.splitterLead, units.frameRoom));
    EXPECT_EQ (longBranch.getPosition(), juce::Point<int> (units.splitterLead, units.frameRoom + units.itemAcross));

    // Placed in a vertical chain, the branches stand side by side.
    ASSERT_TRUE (segment.getLayoutSizes (true, across, preferred, minimum, maximum));
    EXPECT_EQ (segment.getHeight(), preferred);
    EXPECT_EQ (segment.getWidth(), shortBranch.getWidth() + longBranch.getWidth() + 2 * units.frameRoom);
    EXPECT_EQ (longBranch.getX(), units.frameRoom + shortBranch.getWidth());
}

// Lead-in and lead-out are 39 each, so one tile gives 84 + 78 = 162. Across the chain there is
// just the frame room: 56 + 8 = 64.
TEST_F (ChainTreeTest, TheRootIsItsBranchPlusLeadInAndLeadOut)
{
    rootBranch().insertItem (editor.createItem (1, false), -1);
    layOut();
    EXPECT_EQ (root->getWidth(), units.itemAlong + 2 * units.rootLead);
    EXPECT_EQ (root->getWidth(), 84 + 39 + 39);
    EXPECT_EQ (root->getHeight(), units.itemAcross + 2 * units.frameRoom);
}

// With the numbers filled in: the longer inner branch is 84 + 112 = 196, the splitter 196 + 52 =
// 248, the root's branch 168 + 248 = 416 and the root 416 + 78 = 494.
TEST_F (NestedSplitterTreeTest, TheTreeIsLaidOutAroundTheNestedSplitter)
{
    auto& segment = asSegment (splitter);
    // B | C + gap: the longer branch is a tile and a stretchable gap.
    const auto splitterLength = units.itemAlong + 2 * units.gapUnit + 2 * units.splitterLead;
    EXPECT_EQ (splitter->getWidth(), splitterLength);
    EXPECT_EQ (splitter->getHeight(), 2 * units.itemAcross + 2 * units.frameRoom);
    EXPECT_EQ (segment.getBranches()[0]->getWidth(), segment.getBranches()[1]->getWidth());
    EXPECT_EQ (rootBranch().getWidth(), 2 * units.itemAlong + splitterLength);
    // The tallest item sets the height of the branch, here the splitter with 120. The tiles are
    // centred in it, so tile A starts at (120 - 56) / 2 = 32.
    EXPECT_EQ (rootBranch().getHeight(), splitter->getHeight());
    EXPECT_EQ (splitter->getX(), units.itemAlong);
    EXPECT_EQ (d->getX(), units.itemAlong + splitterLength);
    EXPECT_EQ (a->getY(), (rootBranch().getHeight() - units.itemAcross) / 2);
    EXPECT_EQ (root->getWidth(), rootBranch().getWidth() + 2 * units.rootLead);
}

// setVertical() on the root passes the direction down to the nested segment and its branches and
// lays everything out again, so no call to layOut() is needed. Tiles keep their 84 by 56, and
// lead-ins move from the width to the height.
TEST_F (NestedSplitterTreeTest, TurningTheRootTurnsTheWholeTree)
{
    root->setVertical (true);
    auto& segment = asSegment (splitter);
    EXPECT_TRUE (segment.isVertical());
    for (auto* branch : segment.getBranches())
        EXPECT_TRUE (branch->isVertical());
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> ((rootBranch().getWidth() - 84) / 2, 0, 84, 56));
    EXPECT_EQ (root->getWidth(), rootBranch().getWidth() + 2 * units.frameRoom);
    EXPECT_EQ (root->getHeight(), rootBranch().getHeight() + 2 * units.rootLead);
    // 84 + 84 + 8 = 176.
    EXPECT_EQ (splitter->getWidth(), 2 * 84 + 2 * units.frameRoom) << "rows side by side";
}

// The walk goes depth first in list order, with a segment ahead of its contents. The flag decides
// whether segments are listed; their contents appear either way.
TEST_F (NestedSplitterTreeTest, TheTreeWalkListsSegmentsBeforeTheirContents)
{
    std::vector<juce::int64> withSegments, withoutSegments;
    for (auto& item : root->getAllItems (true))
        withSegments.push_back (idOf (item));
    for (auto& item : root->getAllItems (false))
        withoutSegments.push_back (idOf (item));
    EXPECT_EQ (withSegments, (std::vector<juce::int64> { idOf (a), idOf (splitter), idOf (b), idOf (c), idOf (gap), idOf (d) }));
    EXPECT_EQ (withoutSegments, (std::vector<juce::int64> { idOf (a), idOf (b), idOf (c), idOf (gap), idOf (d) }));
    // A nested segment puts itself first in its own walk, whereas the root does not appear in the
    // walk above.
    EXPECT_EQ (asSegment (splitter).getAllItems (true).getFirst(), splitter);
}

// removeItemFromTree() searches nested branches too, but edits just the item list. Until something
// else detaches it, the item stays a child component with its old bounds, so here the list and the
// children differ, unlike after removeItemAt().
TEST_F (NestedSplitterTreeTest, RemovingFromTheTreeChangesOnlyTheLists)
{
    auto& inner = *asSegment (splitter).getBranches()[1];
    const auto bounds = c->getBounds();
    root->removeItemFromTree (c);
    EXPECT_EQ (inner.indexOfItem (c.get()), -1);
    EXPECT_EQ (inner.getItems().size(), 1);
    EXPECT_EQ (c->getParentComponent(), &inner) << "children stay";
    EXPECT_EQ (c->getBounds(), bounds);

    root->removeItemFromTree (d);
    EXPECT_EQ (rootBranch().getItems().size(), 2);
    // Taking out a segment takes its contents out of the walk as well: tile B and the gap go with
    // the splitter, and tile A is the one item left.
    root->removeItemFromTree (splitter);
    EXPECT_EQ (rootBranch().getItems().size(), 1);
    EXPECT_EQ (root->getAllItems (true).size(), 1);
}

// The fixture's root comes straight from the factory and not from initialize(), so the test
// switches the overlays on at that root itself in addition to setting the editor's mode.
TEST_F (NestedSplitterTreeTest, EditingReachesEveryItemOfTheTree)
{
    editor.setEditMode (true);
    root->setDragOverlayOn (true);
    for (auto& item : root->getAllItems (true))
        EXPECT_EQ (item->getDragOverlayState(), cmn::ChainItemComp::chainItemOverlay) << item->getButtonText();
    for (auto* branch : asSegment (splitter).getBranches())
        EXPECT_TRUE (branch->isEditable());
    EXPECT_EQ (root->getDragOverlay(), nullptr) << "the root never gets an overlay";

    root->setDragOverlayOn (false);
    for (auto& item : root->getAllItems (true))
        EXPECT_EQ (item->getDragOverlay(), nullptr);
}

TEST_F (ChainTreeTest, TheBranchButtonsSitAfterTheItems)
{
    // Has to be set before the segment is made, because a branch asks the editor for its buttons
    // when it is created. The fixture's own root was built without them, hence the second tree.
    editor.offerButtons = true;
    auto tree = std::dynamic_pointer_cast<cmn::ChainSegment> (editor.createItem (cmn::ChainItemComp::rootSegment, false));
    auto& branch = *tree->getBranches().getFirst();
    ASSERT_NE (branch.getAddItemButton(), nullptr);
    EXPECT_EQ (branch.getOptionsButton(), nullptr) << "the root's branch has no options";
    EXPECT_FALSE (branch.getAddItemButton()->isVisible()) << "shown only while editable";

    tree->setDragOverlayOn (true);
    branch.insertItem (editor.createItem (1, false), -1);
    auto splitter = branch.addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);
    int across = 0, preferred = 0, minimum = 0, maximum = 0;
    // Lays the new tree out from its top without waiting for posted messages; the button positions
    // below depend on the final branch widths.
    tree->getLayoutSizes (false, across, preferred, minimum, maximum);

    const auto size = editor.getBranchButtonSize (&branch);
    auto* add = branch.getAddItemButton();
    EXPECT_TRUE (add->isVisible());
    EXPECT_EQ (add->getBounds().getWidth(), size.x);
    // The items end at 84 + 178 = 262 and the editable branch is 84 longer, so the add button is
    // centred 42 pixels behind them, at 304.
    const auto end = splitter->getRight();
    EXPECT_EQ (add->getBounds().getCentre(),
               juce::Point<int> (end + (branch.getWidth() - end) / 2, branch.getHeight() / 2));

    // A splitter's branch: the add button half a tile after its items, the options at its end.
    auto& row = *asSegment (splitter).getBranches()[0];
    ASSERT_NE (row.getOptionsButton(), nullptr);
    EXPECT_TRUE (row.isEditable());
    // The row is empty, so its items end at 0 and the button's centre lies at 42. The row is 42 +
    // 84 = 126 wide, which puts the options button at 126 - 10 = 116.
    EXPECT_EQ (row.getAddItemButton()->getBounds().getCentre(), juce::Point<int> (units.itemAlong / 2, row.getHeight() / 2));
    EXPECT_EQ (row.getOptionsButton()->getBounds().getCentre(),
               juce::Point<int> (row.getWidth() - size.x / 2, row.getHeight() / 2));
    EXPECT_EQ (row.getChildComponent (0), row.getAddItemButton()) << "the add button is the first child";

    // Their clicks go to the editor's hooks with the branch and the button.
    add->onClick();
    row.getOptionsButton()->onClick();
    using Click = std::pair<cmn::ChainBranchComp*, juce::Button*>;
    EXPECT_EQ (editor.clicks, (std::vector<Click> { { &branch, add }, { &row, row.getOptionsButton() } }));

    // Not editable: the buttons shrink to nothing.
    tree->setDragOverlayOn (false);
    // A new layout pass is what gives the buttons their empty bounds.
    tree->getLayoutSizes (false, across, preferred, minimum, maximum);
    EXPECT_TRUE (add->getBounds().isEmpty());
    EXPECT_FALSE (add->isVisible());
}

TEST_F (ChainTreeTest, InitializingBuildsTheRootTheViewAndTheCornerButtons)
{
    // The size is set first so that the viewport and the corner buttons have a real area of 400 by
    // 300 to be placed in.
    editor.setSize (400, 300);
    editor.initialize();
    ASSERT_NE (editor.rootSegment, nullptr);
    EXPECT_EQ (editor.rootSegment->getId(), editor.rootItemId);
    ASSERT_NE (editor.viewport, nullptr);
    EXPECT_EQ (editor.viewport->getViewedComponent(), editor.rootHolder.get());
    EXPECT_EQ (editor.rootSegment->getParentComponent(), editor.rootHolder.get());
    EXPECT_EQ (editor.viewport->getBounds(), editor.getLocalBounds());

    const auto b = units.corner;
    // Integer division: 28 / 3 gives an inset of 9. The reset button is also kept clear of the
    // scrollbar, so its left edge is 400 - s - 9 - 28.
    const auto c = b / 3;
    ASSERT_NE (editor.addItemButton, nullptr);
    EXPECT_EQ (editor.addItemButton->getBounds(), juce::Rectangle<int> (c, c, b, b));
    const auto s = editor.getLookAndFeel().getDefaultScrollbarWidth();
    ASSERT_NE (editor.resetChainButton, nullptr);
    EXPECT_EQ (editor.resetChainButton->getBounds(), juce::Rectangle<int> (400 - s - c - b, c, b, b));
    // The member has a more general type than juce::Button, so the tooltip is reached through a
    // cast.
    auto* reset = dynamic_cast<juce::Button*> (editor.resetChainButton.get());
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (reset->getTooltip(), "Reset chain");

    // A second initialize replaces the root; the root never takes a number from the counter.
    auto& branch = *editor.rootSegment->getBranches().getFirst();
    branch.addNewItem (1, -1);
    // From here on the tree must be read through editor.rootSegment again, as the branch reference
    // above belongs to the root that was replaced.
    editor.initialize();
    EXPECT_TRUE (editor.rootSegment->getAllItems (true).isEmpty());
    // The tile added before took 3. The two roots took nothing, so the next number is 4.
    EXPECT_EQ (editor.createItem (1, false)->getId(), 4);
}

TEST_F (ChainTreeTest, ResettingTheChainEmptiesTheRootBranch)
{
    editor.initialize();
    auto& branch = *editor.rootSegment->getBranches().getFirst();
    branch.addNewItem (1, -1);
    branch.addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);
    editor.zoomScale = 0.5f;
    // Delivers the messages of the two additions before the counter registers; otherwise they
    // would mix with the one from the reset.
    deliverPosted();
    ChangeCounter counter (branch);
    editor.resetChain();
    deliverPosted();
    EXPECT_TRUE (branch.getItems().isEmpty());
    EXPECT_EQ (counter.count, 1);
    EXPECT_FLOAT_EQ (editor.zoomScale, 1.0f);
}

//==============================================================================
TEST_F (ChainTreeTest, TheOverlayFollowsTheState)
{
    auto item = std::make_shared<SizedChainItem> (editor, true, 84);
    item->setSize (84, 56);
    // Declared after the item and so destroyed before it; a JUCE component removes itself from its
    // parent on destruction.
    auto button = std::make_unique<juce::TextButton>();
    item->addAndMakeVisible (*button);

    item->setDragOverlayState (cmn::ChainItemComp::chainItemOverlay);
    auto* overlay = item->getDragOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (item->stateChanges, 1);
    EXPECT_EQ (overlay->getBounds(), item->getLocalBounds());
    // The button was added earlier, so the overlay is put in at the back rather than appended. In
    // front, it would take the clicks meant for the button.
    EXPECT_EQ (item->getIndexOfChildComponent (overlay), 0) << "behind the item's own buttons";
    EXPECT_TRUE (overlay->isVisible());

    item->setTooltip ("tile");
    EXPECT_EQ (overlay->getTooltip(), "tile");

    item->setDragOverlayState (cmn::ChainItemComp::chainItemOverlay);
    EXPECT_EQ (item->stateChanges, 1) << "the same state twice does nothing";
    EXPECT_EQ (item->getDragOverlay(), overlay);

    // Resizing the item has to carry the overlay along, or part of the item would not respond to
    // drags.
    item->setSize (100, 60);
    EXPECT_EQ (overlay->getBounds(), item->getLocalBounds());

    item->setDragOverlayState (cmn::ChainItemComp::paletteEntryOverlay);
    item->setScale (2.0f);
    // Switching between the two overlay states keeps the same overlay object; it goes away with
    // noOverlay.
    EXPECT_EQ (item->getDragOverlay(), overlay);
    item->setDragOverlayState (cmn::ChainItemComp::chainItemOverlay);
    EXPECT_FLOAT_EQ (item->getScale(), 1.0f) << "only a palette entry keeps its scale";
    item->setScale (2.0f);
    item->setDragOverlayState (cmn::ChainItemComp::noOverlay);
    EXPECT_FLOAT_EQ (item->getScale(), 1.0f);
    EXPECT_EQ (item->getDragOverlay(), nullptr);

    // On the root the same state creates no overlay but still makes its branch editable.
    root->setDragOverlayState (cmn::ChainItemComp::chainItemOverlay);
    EXPECT_EQ (root->getDragOverlay(), nullptr);
    EXPECT_TRUE (rootBranch().isEditable());
}

// Child order decides who gets the mouse. In a chain the branches lie in front of the overlay, so
// it receives clicks just where no branch covers it, such as the lead-in.
TEST_F (ChainTreeTest, ASegmentsBranchesLieAboveItsOverlayInAChainAndHideInAPalette)
{
    auto splitter = rootBranch().addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);
    auto& segment = asSegment (splitter);
    rootBranch().setEditable (true);
    auto* overlay = segment.getDragOverlay();
    ASSERT_NE (overlay, nullptr);
    for (auto* branch : segment.getBranches())
    {
        EXPECT_TRUE (branch->isVisible());
        EXPECT_TRUE (branch->isEditable());
        EXPECT_GT (segment.getIndexOfChildComponent (branch), segment.getIndexOfChildComponent (overlay));
    }
    // x = 1 lies in the 26 pixel lead-in, while 27 lies in the first branch. That branch is empty
    // and has no buttons, so the hit is the branch itself.
    EXPECT_EQ (segment.getComponentAt (1, segment.getHeight() / 2), overlay) << "the lead-in takes the overlay";
    EXPECT_EQ (segment.getComponentAt (segment.getLeadIn() + 1, segment.getBranches()[0]->getBounds().getCentreY()),
               segment.getBranches()[0]);

    auto entry = editor.createItem (cmn::ChainItemComp::threeWaySplitter, true);
    for (auto* branch : asSegment (entry).getBranches())
        EXPECT_FALSE (branch->isVisible());
    ASSERT_NE (entry->getDragOverlay(), nullptr);
    // Keeps the overlay in front of the entry's other children, so the entry as a whole responds
    // to the drag.
    EXPECT_TRUE (entry->getDragOverlay()->isAlwaysOnTop());
}

// An entry dragged out of a palette keeps its identity: the same object loses its palette state
// and scale once an editable branch has taken it in and laid it out, and its hidden branches
// appear.
TEST_F (ChainTreeTest, AChainTakesAPaletteEntryIntoItsState)
{
    auto entry = editor.createItem (cmn::ChainItemComp::twoWaySplitter, true);
    entry->setScale (2.0f);
    // A palette entry switched on stays an entry.
    entry->setDragOverlayOn (true);
    EXPECT_EQ (entry->getDragOverlayState(), cmn::ChainItemComp::paletteEntryOverlay);

    rootBranch().setEditable (true);
    rootBranch().insertItem (entry, -1);
    rootBranch().updateLayout (false);
    EXPECT_EQ (entry->getDragOverlayState(), cmn::ChainItemComp::chainItemOverlay);
    EXPECT_FLOAT_EQ (entry->getScale(), 1.0f);
    for (auto* branch : asSegment (entry).getBranches())
        EXPECT_TRUE (branch->isVisible());
}

// An entry finds its palette by looking up through its parents for the interface. The extra
// component in between shows that the palette need not be the direct parent.
TEST_F (ChainTreeTest, ADragHandsOverTheItemAndTellsThePalette)
{
    struct Palette : public juce::Component, public cmn::IChainItemsPalette
    {
        void itemTaken (std::shared_ptr<cmn::ChainItemComp> item) override { taken.push_back (std::move (item)); }
        std::vector<std::shared_ptr<cmn::ChainItemComp>> taken;
    };

    auto entry = editor.createItem (1, true);
    EXPECT_EQ (entry->getDragItem(), entry);
    entry->dragItemTaken (entry); // outside any palette: nothing to tell

    Palette palette;
    juce::Component rows;
    palette.addAndMakeVisible (rows);
    rows.addAndMakeVisible (*entry);
    entry->dragItemTaken (entry);
    ASSERT_EQ (palette.taken.size(), 1u);
    EXPECT_EQ (palette.taken[0], entry);
    // The entry is shared and outlives rows, so it is detached before that component is destroyed.
    rows.removeChildComponent (entry.get());
}

// The animated layout hides the final position from getBounds() while it runs, so the target is
// read from the animator instead: the second tile is on its way from x = 84 to 0.
TEST_F (ChainTreeTest, AnimatedPlacingEndsWhereTheLayoutPutsTheItem)
{
    auto& branch = rootBranch();
    auto first = branch.addNewItem (1, -1);
    auto second = branch.addNewItem (1, -1);
    branch.updateLayout (false);
    branch.removeItemAt (0);
    branch.updateLayout (true);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_TRUE (animator.isAnimating (second.get()));
    EXPECT_EQ (animator.getComponentDestination (second.get()), juce::Rectangle<int> (0, 0, 84, 56));
    // Ends the animation and sets the final bounds, so nothing is left running on the desktop-wide
    // animator for later tests.
    branch.updateLayout (false);
    EXPECT_FALSE (animator.isAnimating (second.get())) << "placing at once cancels the animation";
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (0, 0, 84, 56));
}

// The mode travels down from the segment to the items in its branches, not up or sideways: tile A
// beside it keeps 1. In mode 3 a tile reports an empty content area.
TEST_F (NestedSplitterTreeTest, ADisplayModeReachesEveryItemOfASegment)
{
    splitter->setDisplayMode (3);
    EXPECT_EQ (b->getDisplayMode(), 3);
    EXPECT_EQ (c->getDisplayMode(), 3);
    EXPECT_EQ (a->getDisplayMode(), 1) << "only the segment's own items";
    EXPECT_TRUE (b->getContentArea().isEmpty());
}

// Here the tree comes from initialize(), so the editor's own setters reach the root and, through
// it, the nested rows without the test touching a segment.
TEST_F (ChainTreeTest, TheEditorTurnsAndEditsItsTree)
{
    editor.initialize();
    auto& branch = *editor.rootSegment->getBranches().getFirst();
    auto splitter = branch.addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);

    editor.setEditMode (true);
    EXPECT_TRUE (branch.isEditable());
    for (auto* row : asSegment (splitter).getBranches())
        EXPECT_TRUE (row->isEditable());

    editor.setVertical (true);
    EXPECT_TRUE (editor.rootSegment->isVertical());
    EXPECT_TRUE (asSegment (splitter).getBranches()[1]->isVertical());
    EXPECT_GT (editor.rootSegment->getHeight(), editor.rootSegment->getWidth());

    // One plain component serves as the source of both drags, so it is the description string that
    // decides whether the editor is interested.
    juce::Component source;
    EXPECT_TRUE (editor.isInterestedInDragSource ({ juce::var ("_chainItem_"), &source, {} }));
    EXPECT_FALSE (editor.isInterestedInDragSource ({ juce::var ("_EffectItem_"), &source, {} }));
}
} // namespace qor::test
