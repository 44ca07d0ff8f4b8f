// The item palette off the desktop: its entries, their rows and what happens when the chain takes
// one of them.
#include "common/ui/chain/ChainItemPaletteComp.h"
#include "tests/common/ui/chain/ChainTreeFixture.h"

#include <vector>

namespace qor::test
{
namespace
{
// Lists the types in palette order, so one vector comparison checks which entries exist, how many
// and in what sequence.
std::vector<juce::int64> typesOf (const cmn::ChainItemPaletteComp& palette)
{
    std::vector<juce::int64> types;
    for (auto& entry : palette.getEntries())
        types.push_back (entry->getType());
    return types;
}

// Bounds are relative to the content component that holds the entries, so the viewport's offset
// does not enter the expected numbers.
std::vector<juce::Rectangle<int>> boundsOf (const cmn::ChainItemPaletteComp& palette)
{
    std::vector<juce::Rectangle<int>> bounds;
    for (auto& entry : palette.getEntries())
        bounds.push_back (entry->getBounds());
    return bounds;
}

using Rects = std::vector<juce::Rectangle<int>>;
} // namespace

TEST_F (ChainTreeTest, ThePaletteShowsTheEditorsTypesTwoToARowAtTwiceTheTileSize)
{
    // Asserted first because the literal rectangles below derive from this tile: twice 84 x 56 is
    // 168 x 112.
    ASSERT_EQ (units.itemAlong, 84) << "the standard look's tile is 84 x 56";
    ASSERT_EQ (units.itemAcross, 56);
    cmn::ChainItemPaletteComp palette (editor);

    EXPECT_EQ (palette.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    EXPECT_EQ (palette.getViewport().getBounds(), juce::Rectangle<int> (1, 1, 398, 198));
    EXPECT_EQ (typesOf (palette), (std::vector<juce::int64> { 1, -5, -6, -7 }));
    // Entries run row by row, with 8 pixels between columns but none between rows: the second
    // starts at 8 + 168 + 8 = 184, the second row at 8 + 112 = 120.
    EXPECT_EQ (boundsOf (palette), (Rects { { 8, 8, 168, 112 }, { 184, 8, 168, 112 }, { 8, 120, 168, 112 },
                                            { 184, 120, 168, 112 } }));
    auto* content = palette.getViewport().getViewedComponent();
    ASSERT_NE (content, nullptr);
    // 184 + 168 + 8 = 360 wide, 120 + 112 + 8 = 240 high. A third column would need 536, more than
    // the viewport's 398.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 360, 240));

    for (auto& entry : palette.getEntries())
    {
        EXPECT_EQ (entry->getParentComponent(), content);
        EXPECT_TRUE (entry->isVisible());
        EXPECT_EQ (entry->getDisplayMode(), cmn::ChainItemComp::contentAndName);
        EXPECT_FLOAT_EQ (entry->getScale(), 2.0f);
        EXPECT_EQ (entry->getDragOverlayState(), cmn::ChainItemComp::paletteEntryOverlay);
    }

    // Wider: all four in one row; the content grows with the rows.
    palette.setSize (800, 200);
    EXPECT_EQ (boundsOf (palette), (Rects { { 8, 8, 168, 112 }, { 184, 8, 168, 112 }, { 360, 8, 168, 112 },
                                            { 536, 8, 168, 112 } }));
    // 536 + 168 + 8 = 712 and 8 + 112 + 8 = 128. The content pointer dates from before the resize,
    // so the component must survive it.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 712, 128));
}

TEST_F (ChainTreeTest, ATakenEntryIsReplacedByAFreshOneInItsPlace)
{
    cmn::ChainItemPaletteComp palette (editor);
    // A copy, so the old entries can still be compared once the palette has changed its own list.
    const auto before = palette.getEntries();
    const auto bounds = boundsOf (palette);
    juce::int64 highestId = 0;
    for (auto& entry : before)
        highestId = std::max (highestId, entry->getId());

    // The chain takes the second entry: the entry tells its palette through the drag interface.
    auto taken = before[1];
    // Comes before the insert that moves the item to the branch. The entry passes itself, which
    // tells the palette the place to refill, here index 1.
    taken->dragItemTaken (taken);
    editor.initialize();
    editor.rootSegment->getBranches().getFirst()->insertItem (taken, -1);
    EXPECT_EQ (taken->getParentComponent(), editor.rootSegment->getBranches().getFirst());

    const auto& after = palette.getEntries();
    EXPECT_EQ (typesOf (palette), (std::vector<juce::int64> { 1, -5, -6, -7 }));
    EXPECT_EQ (after[0], before[0]);
    EXPECT_EQ (after[2], before[2]);
    EXPECT_NE (after[1], taken);
    EXPECT_GT (after[1]->getId(), highestId);
    EXPECT_EQ (after[1]->getParentComponent(), palette.getViewport().getViewedComponent());
    EXPECT_EQ (after[1]->getDragOverlayState(), cmn::ChainItemComp::paletteEntryOverlay);
    EXPECT_EQ (boundsOf (palette), bounds);
    // Child order follows entry order; a replacement merely appended as a child would be at 3.
    EXPECT_EQ (palette.getViewport().getViewedComponent()->getIndexOfChildComponent (after[1].get()), 1);

    // An item that is not an entry adds a fresh entry at the end; none adds nothing.
    palette.itemTaken (editor.createItem (cmn::ChainItemComp::threeWaySplitter, false));
    palette.itemTaken (nullptr);
    EXPECT_EQ (typesOf (palette), (std::vector<juce::int64> { 1, -5, -6, -7, -6 }));
    // The fifth entry opens a third row at 8 + 2 * 112 = 232, already laid out without a call to
    // resized().
    EXPECT_EQ (palette.getEntries().getLast()->getBounds(), juce::Rectangle<int> (8, 232, 168, 112));
}

TEST_F (ChainTreeTest, ATypeTheFactoryRefusesLeavesNoGap)
{
    // Set before the palette is built, since its constructor creates the entries from this list.
    editor.paletteTypes = juce::Array<juce::int64> { 1, TestChainEditor::refusedType, -5 };
    cmn::ChainItemPaletteComp palette (editor);
    EXPECT_EQ (typesOf (palette), (std::vector<juce::int64> { 1, -5 }));
    EXPECT_EQ (boundsOf (palette), (Rects { { 8, 8, 168, 112 }, { 184, 8, 168, 112 } }));

    // Entries may be added anywhere; the caller lays out.
    palette.addEntry (-7, 0);
    palette.addEntry (TestChainEditor::refusedType, 0);
    // An index past the end appends: { 1, -5 } becomes { -7, 1, -5 } and then { -7, 1, -5, 1 }.
    palette.addEntry (1, 99);
    palette.resized();
    EXPECT_EQ (typesOf (palette), (std::vector<juce::int64> { -7, 1, -5, 1 }));
    EXPECT_EQ (palette.getViewport().getViewedComponent()->getChildComponent (0), palette.getEntries()[0].get());

    editor.paletteTypes = juce::Array<juce::int64>();
    cmn::ChainItemPaletteComp empty (editor);
    EXPECT_TRUE (empty.getEntries().isEmpty());
    // Without entries the width falls to 0, but the height stays that of one row.
    EXPECT_EQ (empty.getViewport().getViewedComponent()->getBounds(), juce::Rectangle<int> (0, 0, 0, 128));
}
} // namespace qor::test
