// Dragging chain items off the desktop: the drag image, the gesture's start and end, the branch
// as drop target driven with constructed drag details, the editor as drop target and its edge
// scrolling through a test pointer.
#include "common/ui/chain/ChainItemPaletteComp.h"
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"

#include <vector>

namespace qor::test
{
namespace
{
using Items = std::vector<std::shared_ptr<cmn::ChainItemComp>>;

// Copies the branch's list into a vector that gtest can compare with ==. The copy shares ownership
// of the items, so a snapshot taken before a gesture stays valid whatever the branch does
// afterwards.
Items itemsOf (const cmn::ChainBranchComp& branch)
{
    return { branch.getItems().begin(), branch.getItems().end() };
}

/** Counts the repaints of the whole component it caches for. */
struct WholeRepaintCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // JUCE calls this when the entire component is repainted and calls invalidate for a part of
    // it, so partial repaints are not counted. Returning true lets the repaint carry on to the
    // parent or the window as usual.
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

    int count = 0;
};

/** An initialised editor of 400 x 300 in edit mode whose root branch holds plain items. */
class ChainDragTest : public ChainTreeTest
{
protected:
    void SetUp() override { build (4); }

    // Sets the chain up for a given number of items. SetUp calls it first and tests call it again
    // for another count, relying on initialize to start the chain afresh: build (1) after build
    // (12) must leave a row that fits the view.
    void build (int numItems)
    {
        editor.setBounds (0, 0, 400, 300);
        editor.initialize();
        editor.setEditMode (true);
        items.clear();
        // The index -1 appends, so items[i] stands at index i of the branch. Many tests depend on
        // this when they compare a reported index with a position in items.
        for (int i = 0; i < numItems; ++i)
            items.push_back (branch().addNewItem (1, -1));
        // Delivers what building the items has posted, so that a test starts from a settled chain
        // and does not meet these messages in the middle of its own gesture.
        deliverPosted();
    }

    void TearDown() override
    {
        // Gives up the test's shares in the items before the base fixture tears down the rest, so
        // that the items do not outlive it through this vector.
        items.clear();
        ChainTreeTest::TearDown();
    }

    cmn::ChainBranchComp& branch() { return *editor.rootSegment->getBranches().getFirst(); }

    // Builds what JUCE would hand to a drop target. The position is relative to the target under
    // test, and the default description is the one the editor accepts unless the application sets
    // another.
    juce::DragAndDropTarget::SourceDetails details (juce::Component* source, juce::Point<int> position = {},
                                                    const juce::String& description = "_chainItem_")
    {
        return { juce::var (description), source, position };
    }

    /** Where the running layout takes the item, in its branch. */
    static juce::Rectangle<int> destinationOf (const std::shared_ptr<cmn::ChainItemComp>& item)
    {
        // For a component in motion the animator gives the bounds it is heading for, and for one
        // at rest its present bounds. Tests can therefore check a layout at once, without waiting
        // for the slide to finish.
        return juce::Desktop::getInstance().getAnimator().getComponentDestination (item.get());
    }

    Items items;
};

// The reference for the drag image tests: the item painted by its own paintForDragImage at scale k
// into an image of the rounded size, with neither the fade nor the 0.6 applied.
juce::Image paintedAt (cmn::ChainItemComp& item, double k)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (k * item.getWidth()), juce::roundToInt (k * item.getHeight()), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) k));
    item.paintForDragImage (g);
    return image;
}
} // namespace

//==============================================================================
TEST_F (ChainDragTest, TheDragImageIsTheTileAtTheZoomAtSixTenthsOfItsAlpha)
{
    editor.setZoomScale (1.5f);
    auto& item = *items[1];
    // The sizes expected below follow from this tile: 84 x 1.5 = 126 and 56 x 1.5 = 84. If the
    // tile's size changes, the expected image size changes with it.
    ASSERT_EQ (item.getBounds().getWidth(), 84);
    ASSERT_EQ (item.getBounds().getHeight(), 56);

    // createDragImage takes the grab point by reference: it goes in as item coordinates and comes
    // back as image coordinates, here (10, 20) x 1.5 = (15, 30).
    juce::Point<int> grab (10, 20);
    const auto image = item.createDragImage (grab);
    ASSERT_EQ (image.getWidth(), 126);
    ASSERT_EQ (image.getHeight(), 84);
    EXPECT_EQ (grab, juce::Point<int> (15, 30)) << "the grab point comes back in image pixels";

    // Every pixel lies within 150 pixels of the grab point: exactly 0.6 of the painted alpha.
    const auto painted = paintedAt (item, 1.5);
    int opaque = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = painted.getPixelAt (x, y).getAlpha();
            opaque += a == 0xff ? 1 : 0;
            // The tolerance of one level covers rounding to 8-bit alpha: an opaque pixel gives 0.6
            // x 255 = 153, while lighter ones give fractions.
            ASSERT_NEAR (image.getPixelAt (x, y).getAlpha(), 0.6 * a, 1.0) << x << ", " << y;
        }
    // A tile that painted nothing would pass the loop above, because 0.6 of zero is zero. More
    // than half of the 126 x 84 pixels must therefore be opaque.
    EXPECT_GT (opaque, 126 * 84 / 2) << "the tile paints most of its area";
}

TEST_F (ChainDragTest, TheDragImageFadesOutFarFromTheGrabPoint)
{
    auto& item = *items[0];
    // Wide enough for all three zones of the fade: full strength up to 150 pixels from the grab
    // point, fading up to 400, and nothing beyond.
    item.setSize (900, 56);
    juce::Point<int> grab (-40, 500); // clamped into the image
    const auto image = item.createDragImage (grab);
    ASSERT_EQ (image.getWidth(), 900);
    EXPECT_EQ (grab, juce::Point<int> (0, 56));

    const auto painted = paintedAt (item, 1.0);
    int faded = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The distance is measured from the clamped grab point (0, 56) and rounded to whole
            // pixels. The y of 56 is the image's height, one below its last row.
            const auto d = juce::roundToInt (std::hypot ((double) x, (double) (y - 56)));
            const auto a = image.getPixelAt (x, y).getAlpha();
            const auto p = painted.getPixelAt (x, y).getAlpha();
            if (d > 400)
                ASSERT_EQ (a, 0) << x << ", " << y;
            else
                ASSERT_LE (a, 0.6 * p + 1.0) << x << ", " << y;
            if (d > 150 && d <= 400 && p == 0xff)
            {
                // The strength falls in a straight line from 0.6 at 150 pixels to nothing at 400.
                // At d = 275 the factor is 125 / 250 = 0.5, so the limit is 153 x 0.508 + 1, about
                // 79. The 0.008 allows for two pixels of distance.
                ASSERT_LE (a, 0.6 * 255.0 * ((400.0 - d) / 250.0 + 0.008) + 1.0) << x << ", " << y;
                // An opaque pixel without any fade would have alpha 153, so values under 150 show
                // that the fade is at work. The count checked after the loop keeps the test from
                // passing on a few stray pixels.
                faded += a < 150 ? 1 : 0;
            }
        }
    EXPECT_GT (faded, 1000);
    EXPECT_EQ (item.getWidth(), 900);
}

TEST_F (ChainDragTest, APaletteEntryLeavesAsAChainTileAtTheZoomOverItsScale)
{
    cmn::ChainItemPaletteComp palette (editor);
    auto entry = palette.getEntries()[0];
    // A palette entry is a chain tile at twice its size: 84 x 2 = 168 and 56 x 2 = 112.
    ASSERT_EQ (entry->getBounds(), juce::Rectangle<int> (8, 8, 168, 112));
    ASSERT_FLOAT_EQ (entry->getScale(), 2.0f);

    juce::Point<int> grab (100, 52);
    // The zoom of 1 over the entry's scale of 2 gives a factor of 0.5 on the 84 x 56 chain tile,
    // hence 42 x 28. The grab point is first halved to (50, 26) for the tile and then halved again
    // to (25, 13) for the image.
    const auto image = entry->createDragImage (grab);
    EXPECT_EQ (image.getWidth(), 42);
    EXPECT_EQ (image.getHeight(), 28);
    EXPECT_EQ (grab, juce::Point<int> (25, 13)) << "scaled to the tile, then to the image";
    EXPECT_EQ (entry->getBounds(), juce::Rectangle<int> (8, 8, 168, 112)) << "its palette size comes back";

    // An entry stretched by its palette still gives the same image, because the size is taken from
    // the chain tile and not from the entry's present bounds.
    entry->setSize (300, 40);
    EXPECT_EQ (entry->createDragImage (grab).getBounds(), juce::Rectangle<int> (0, 0, 42, 28));
}

TEST_F (ChainDragTest, AnItemOfNoSizeGivesANullImage)
{
    // With a width of zero there is nothing to paint, and callers must be ready for a null image.
    items[0]->setSize (0, 56);
    juce::Point<int> grab;
    EXPECT_TRUE (items[0]->createDragImage (grab).isNull());
}

//==============================================================================
TEST_F (ChainDragTest, AnItemMovedToAnotherBranchIsReportedOnceWithBothPlaces)
{
    auto splitter = branch().addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);
    deliverPosted();
    auto& target = *asSegment (splitter).getBranches()[1];
    auto a = items[0];

    // Starts the drag and fixes where the item came from. That has to happen before itemDragExit
    // takes it out of the branch, since the report at the end still names this branch and index 0.
    a->setBeingDragged (true);
    EXPECT_FALSE (a->isVisible()) << "a chain item hides while dragged";
    branch().itemDragExit (details (a.get()));
    EXPECT_EQ (branch().indexOfItem (a.get()), -1) << "leaving a branch takes the item out at once";
    EXPECT_EQ (a->getParentComponent(), nullptr);
    target.itemDragMove (details (a.get(), { 1, 1 }));
    EXPECT_EQ (itemsOf (target), Items { a });
    EXPECT_TRUE (editor.placements.empty());

    // Ending the drag sends the single report. Leaving one branch and entering another are steps
    // on the way and must not be reported, which is why placements was still empty just before.
    a->setBeingDragged (false);
    ASSERT_EQ (editor.placements.size(), 1u);
    const auto& placed = editor.placements.front();
    EXPECT_EQ (placed.item, a);
    EXPECT_EQ (placed.from, &branch());
    EXPECT_EQ (placed.fromIndex, 0);
    EXPECT_EQ (placed.to, &target);
    EXPECT_EQ (placed.toIndex, 0);
    EXPECT_TRUE (a->isVisible());
}

TEST_F (ChainDragTest, ASourceBranchDeletedMeanwhileIsReportedAsNone)
{
    auto splitter = branch().addNewItem (cmn::ChainItemComp::twoWaySplitter, 0);
    auto& source = *asSegment (splitter).getBranches()[0];
    auto b = source.addNewItem (1, -1);
    deliverPosted();

    b->setBeingDragged (true);
    source.itemDragExit (details (b.get()));
    // Removes the splitter while one of its former items is in mid-drag. Together with the reset
    // below, this destroys the branch that the drag began in.
    branch().removeItemAt (0);
    splitter.reset(); // its branches go with it
    // The x of 5000 is far past the last tile, so the item ends up at the end of the row, whatever
    // the number of items.
    branch().itemDragMove (details (b.get(), { 5000, 1 }));
    b->setBeingDragged (false);

    ASSERT_EQ (editor.placements.size(), 1u);
    // The report must not carry a pointer to the destroyed branch, and an index means nothing
    // without its branch, so both fall back to the values for no source.
    EXPECT_EQ (editor.placements[0].from, nullptr);
    EXPECT_EQ (editor.placements[0].fromIndex, -1);
    EXPECT_EQ (editor.placements[0].to, &branch());
    EXPECT_EQ (editor.placements[0].toIndex, branch().getItems().size() - 1);
}

TEST_F (ChainDragTest, AChainItemReleasedOutsideEveryBranchIsReportedRemovedAndDestroyedLater)
{
    std::weak_ptr<cmn::ChainItemComp> watched = items[2];
    auto* item = items[2].get();
    item->setBeingDragged (true);
    branch().itemDragExit (details (item));
    // Drops the test's own references. From here on the item lives only through the hold that it
    // has on itself during the drag, which the weak pointer makes visible.
    items.clear();
    EXPECT_FALSE (watched.expired()) << "a dragged item holds itself";
    editor.setDragDeleteItem (item);

    item->setBeingDragged (false);
    ASSERT_EQ (editor.placements.size(), 1u);
    EXPECT_EQ (editor.placements[0].from, &branch());
    EXPECT_EQ (editor.placements[0].fromIndex, 2);
    EXPECT_EQ (editor.placements[0].to, nullptr);
    EXPECT_EQ (editor.placements[0].toIndex, -1);
    // Emptied before the expiry checks below, so that a recorded placement cannot be what keeps
    // the item alive.
    editor.placements.clear();
    for (auto& entry : editor.rootSegment->getAllItems (true))
        EXPECT_NE (entry.get(), item);

    EXPECT_FALSE (watched.expired()) << "destroyed only once the message loop turns";
    deliverPosted();
    EXPECT_TRUE (watched.expired());
    EXPECT_EQ (editor.dragDeleteItem.getComponent(), nullptr);
}

TEST_F (ChainDragTest, AnItemDroppedOffTheChainOutlivingItsEditorLeavesItAlone)
{
    auto* heapEditor = new TestChainEditor();
    heapEditor->initialize();
    heapEditor->setEditMode (true);
    auto item = heapEditor->rootSegment->getBranches()[0]->addNewItem (1, -1);
    std::weak_ptr<cmn::ChainItemComp> watched = item;
    item->setBeingDragged (true);
    heapEditor->rootSegment->getBranches()[0]->itemDragExit (details (item.get()));
    heapEditor->setDragDeleteItem (item.get());
    item->setBeingDragged (false);
    item.reset();
    // The editor goes after the drag has ended but before the posted work is delivered. That work
    // must then cope with an editor that no longer exists and still let go of the item.
    delete heapEditor;
    deliverPosted();
    EXPECT_TRUE (watched.expired());
}

TEST_F (ChainDragTest, ASplitterReleasedAfterItsEditorWentLaysNothingOut)
{
    auto* heapEditor = new TestChainEditor();
    heapEditor->initialize();
    heapEditor->setEditMode (true);
    auto splitter = heapEditor->rootSegment->getBranches()[0]->addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);
    ASSERT_NE (splitter, nullptr);
    std::weak_ptr<cmn::ChainItemComp> watched = splitter;
    // The drag ends with one of its rows' changes still on its way, and the editor goes before
    // either is delivered: the splitter, held by its drag alone, hears the change first.
    splitter->setBeingDragged (true);
    // Queued before the drag ends, because posted messages arrive in order: the splitter has to
    // handle this change before the message that ends its hold on itself.
    asSegment (splitter).getBranches()[0]->sendChangeMessage();
    splitter->setBeingDragged (false);
    splitter.reset();
    delete heapEditor;
    // The test has dropped its reference and the editor is gone, so only the pending end of the
    // drag can still hold the splitter. If it had expired here, the next line would test nothing.
    ASSERT_FALSE (watched.expired());
    deliverPosted();
    EXPECT_TRUE (watched.expired());
}

TEST_F (ChainDragTest, APaletteEntryReleasedOutsideStaysInItsPalette)
{
    // Entry 1 is a two-way splitter. Unlike an item of the chain it stays visible while dragged,
    // and letting go outside every branch neither reports a placement nor removes it.
    cmn::ChainItemPaletteComp palette (editor);
    auto entry = palette.getEntries()[1];
    entry->setBeingDragged (true);
    EXPECT_TRUE (entry->isVisible());
    entry->setBeingDragged (false);
    deliverPosted();
    EXPECT_TRUE (editor.placements.empty());
    EXPECT_EQ (palette.getEntries()[1], entry);
    EXPECT_EQ (entry->getParentComponent(), palette.getViewport().getViewedComponent());
}

TEST_F (ChainDragTest, WithoutAContainerNoDragStartsButTheDeletionMarkFollows)
{
    // A plain component that is no drag-and-drop container, and neither is anything above it. The
    // overlay can notice the gesture but has nobody to start a JUCE drag with.
    juce::Component host;
    host.setBounds (0, 0, 200, 100);
    auto item = editor.createItem (1, false);
    item->setDragOverlayState (cmn::ChainItemComp::chainItemOverlay);
    host.addAndMakeVisible (*item);
    item->setBounds (0, 0, 84, 56);
    auto& overlay = *item->getDragOverlay();

    sendMouseDown (overlay, { 5.0f, 5.0f });
    // Down point and current point are the same, so nothing has moved and the overlay must go on
    // waiting.
    sendMouseDrag (overlay, { 5.0f, 5.0f }, { 5.0f, 5.0f });
    EXPECT_FALSE (overlay.hasDragStarted()) << "a drag event without movement is no drag";
    sendMouseDrag (overlay, { 5.0f, 5.0f }, { 30.0f, 5.0f });
    EXPECT_TRUE (overlay.hasDragStarted());
    EXPECT_FALSE (item->isBeingDragged());
    EXPECT_TRUE (item->isVisible());
    EXPECT_EQ (editor.dragDeleteItem.getComponent(), nullptr) << "the first move only starts";

    // The second move is the first to update the deletion mark. The item's parent is the plain
    // host and not a branch, so it is marked; the release then clears the mark without reporting
    // anything.
    sendMouseDrag (overlay, { 5.0f, 5.0f }, { 40.0f, 5.0f });
    EXPECT_EQ (editor.dragDeleteItem.getComponent(), item.get()) << "outside every branch";
    sendMouseUp (overlay, { 5.0f, 5.0f }, { 40.0f, 5.0f });
    EXPECT_EQ (editor.dragDeleteItem.getComponent(), nullptr);
    EXPECT_FALSE (overlay.hasDragStarted());
    EXPECT_TRUE (editor.placements.empty());
    host.removeChildComponent (item.get());
}

TEST_F (ChainDragTest, TheOverlayGestureInABranchDragsTheItemAndPutsItDown)
{
    auto item = items[1];
    auto& overlay = *item->getDragOverlay();
    sendMouseDown (overlay, { 5.0f, 5.0f });
    // Here the item sits inside the editor, where the overlay does find a drag container, so this
    // move really starts the drag and hides the item.
    sendMouseDrag (overlay, { 5.0f, 5.0f }, { 20.0f, 5.0f });
    EXPECT_TRUE (item->isBeingDragged());
    EXPECT_FALSE (item->isVisible());
    sendMouseDrag (overlay, { 5.0f, 5.0f }, { 25.0f, 5.0f });
    EXPECT_EQ (editor.dragDeleteItem.getComponent(), nullptr) << "still in a branch";

    sendMouseUp (overlay, { 5.0f, 5.0f }, { 25.0f, 5.0f });
    EXPECT_FALSE (item->isBeingDragged());
    ASSERT_EQ (editor.placements.size(), 1u);
    EXPECT_EQ (editor.placements[0].from, &branch());
    EXPECT_EQ (editor.placements[0].fromIndex, 1);
    EXPECT_EQ (editor.placements[0].to, &branch());
    // The item did not leave its branch, yet the release still reports a placement, with the same
    // index 1 as source and destination. Code that receives these reports has to accept one that
    // changes nothing.
    EXPECT_EQ (editor.placements[0].toIndex, 1);
}

TEST_F (ChainDragTest, ASplitterTakenFromThePaletteGetsItsRowsBackShown)
{
    cmn::ChainItemPaletteComp palette (editor);
    auto splitter = palette.getEntries()[1];
    auto& segment = asSegment (splitter);
    ASSERT_EQ (segment.getBranches().size(), 2);
    auto& overlay = *splitter->getDragOverlay();

    sendMouseDown (overlay, { 5.0f, 5.0f });
    sendMouseDrag (overlay, { 5.0f, 5.0f }, { 30.0f, 5.0f });
    ASSERT_TRUE (splitter->isBeingDragged());
    for (auto* row : segment.getBranches())
        EXPECT_EQ (row->getParentComponent(), nullptr) << "its rows leave it while it is dragged";

    // Hands the splitter over to the chain while its rows are detached. The rows must come back at
    // the release, not now, and then with the editable state of a splitter in the chain.
    branch().itemDragMove (details (splitter.get(), { 0, 0 }));
    EXPECT_EQ (splitter->getParentComponent(), &branch());
    sendMouseUp (overlay, { 5.0f, 5.0f }, { 30.0f, 5.0f });
    for (auto* row : segment.getBranches())
    {
        EXPECT_EQ (row->getParentComponent(), &segment);
        EXPECT_TRUE (row->isVisible());
        EXPECT_TRUE (row->isEditable()) << "a splitter in the chain takes items";
    }
    ASSERT_EQ (editor.placements.size(), 1u);
    EXPECT_EQ (editor.placements[0].from, nullptr);
    EXPECT_EQ (editor.placements[0].to, &branch());
    EXPECT_EQ (editor.placements[0].toIndex, 0);
}

//==============================================================================
struct InterestCase
{
    // Compared exactly, including upper and lower case: the variants with a small i or a capital C
    // are refused by the editor and the branch alike.
    juce::String description;
    // The edit mode matters to the branch alone. With the right description and editing off, the
    // editor is still interested while the branch is not.
    bool editable;
    bool editorInterested;
    bool branchInterested;
};

class ChainDragInterest : public ChainDragTest, public ::testing::WithParamInterface<InterestCase>
{
};

TEST_P (ChainDragInterest, OnlyTheEditorsDescriptionAndAnEditableBranch)
{
    const auto& c = GetParam();
    editor.setEditMode (c.editable);
    EXPECT_EQ (editor.isInterestedInDragSource (details (items[0].get(), {}, c.description)), c.editorInterested);
    EXPECT_EQ (branch().isInterestedInDragSource (details (items[0].get(), {}, c.description)), c.branchInterested);
}

INSTANTIATE_TEST_SUITE_P (Descriptions, ChainDragInterest,
                          ::testing::Values (InterestCase { "_chainItem_", true, true, true },
                                             InterestCase { "_chainItem_", false, true, false },
                                             InterestCase { "_chainitem_", true, false, false },
                                             InterestCase { "_ChainItem_", true, false, false },
                                             InterestCase { "", true, false, false },
                                             InterestCase { "effect", true, false, false }));

TEST_F (ChainDragTest, AnotherDescriptionSetByTheApplicationIsTheOnlyOneAccepted)
{
    // Replaces the accepted description. The default one is then refused, and the branch follows
    // the editor's setting and has none of its own.
    editor.dragDescription = "_effect_";
    EXPECT_FALSE (editor.isInterestedInDragSource (details (items[0].get())));
    EXPECT_TRUE (editor.isInterestedInDragSource (details (items[0].get(), {}, "_effect_")));
    EXPECT_TRUE (branch().isInterestedInDragSource (details (items[0].get(), {}, "_effect_")));
}

TEST_F (ChainDragTest, APaletteEntryIsAppendedThenMovedToThePointerAndReplacedInThePalette)
{
    cmn::ChainItemPaletteComp palette (editor);
    auto entry = palette.getEntries()[0];
    // One move both adds the entry and places it. It joins the four items at the end and is then
    // carried to x = 5, ahead of the first tile, which gives index 0 and five items.
    branch().itemDragMove (details (entry.get(), { 5, 28 }));

    EXPECT_EQ (branch().indexOfItem (entry.get()), 0) << "moved from the end to the pointer";
    EXPECT_EQ (branch().getItems().size(), 5);
    EXPECT_EQ (entry->getParentComponent(), &branch());
    EXPECT_EQ (entry->getDragOverlayState(), cmn::ChainItemComp::chainItemOverlay);
    EXPECT_EQ (entry->getDisplayMode(), editor.itemDisplayMode);
    // The entry had scale 2 in the palette. In the chain it takes the scale, overlay and display
    // mode of an ordinary item, so it must not keep any palette settings.
    EXPECT_FLOAT_EQ (entry->getScale(), 1.0f);
    ASSERT_EQ (palette.getEntries().size(), 4);
    EXPECT_NE (palette.getEntries()[0], entry);
    EXPECT_EQ (palette.getEntries()[0]->getType(), 1) << "a fresh entry of the same type at once";
    EXPECT_EQ (palette.getEntries()[0]->getParentComponent(), palette.getViewport().getViewedComponent());
}

struct SwapCase
{
    int offset; // of the dragged item's leading edge from where it stands
    int expectedIndex;
};

class ChainDragSwap : public ChainDragTest, public ::testing::WithParamInterface<SwapCase>
{
};

TEST_P (ChainDragSwap, ThePointerPassesANeighboursMiddle)
{
    const auto& c = GetParam();
    auto x = items[1];
    // The press at (10, 10) gives the item its grab point. The branch works from the tile's
    // leading edge, which is the pointer's x less these 10 pixels, so the move below adds 10 to
    // the wanted offset.
    sendMouseDown (*x->getDragOverlay(), { 10.0f, 10.0f });
    const auto span = destinationOf (x);
    const auto origin = destinationOf (items[0]).getX();
    ASSERT_EQ (span.getWidth(), 84);
    // The tiles must touch without a gap, or the turning point of half a tile used in the cases
    // would not hold.
    ASSERT_EQ (destinationOf (items[2]).getX(), span.getRight());

    // For the offset 43 the leading edge lies 43 pixels past its own place, one more than half a
    // tile, so the item moves to index 2. Its destination is then origin + 168.
    branch().itemDragMove (details (x.get(), { span.getX() + c.offset + 10, 20 }));
    EXPECT_EQ (branch().indexOfItem (x.get()), c.expectedIndex);
    EXPECT_EQ (branch().getItems().size(), 4);
    EXPECT_EQ (branch().getIndexOfChildComponent (x.get()), c.expectedIndex) << "children follow the list";
    EXPECT_EQ (destinationOf (x).getX(), origin + 84 * c.expectedIndex);
}

// 84-pixel tiles: the leading edge 42 pixels on is as near the neighbour's far edge as the
// trailing edge is to its own place; one pixel more swaps.
INSTANTIATE_TEST_SUITE_P (Offsets, ChainDragSwap,
                          ::testing::Values (SwapCase { 0, 1 }, SwapCase { 42, 1 }, SwapCase { 43, 2 },
                                             SwapCase { -42, 1 }, SwapCase { -43, 0 }, SwapCase { 5000, 3 },
                                             SwapCase { -5000, 0 }));

TEST_F (ChainDragTest, AForcedIndexHoldsTheItemAndKeepsItInSight)
{
    build (12);
    editor.forcedIndex = 6;
    auto& view = *editor.viewport;
    ASSERT_GT (editor.rootHolder->getWidth(), view.getVisibleContentArea().getWidth());
    view.setViewPosition (0, 0);
    // The last item starts at index 11 and must land at 6 whatever the pointer says; x = 0 and x =
    // 3000 would otherwise send it to opposite ends.
    auto moved = items[11];

    for (const auto x : { 0, 3000, 500 })
    {
        branch().itemDragMove (details (moved.get(), { x, 10 }));
        EXPECT_EQ (branch().indexOfItem (moved.get()), 6) << x;
        const auto area = editor.rootHolder->getLocalArea (&branch(), destinationOf (moved));
        // Index 6 begins 6 x 84 = 504 pixels along the row, outside a view 400 pixels wide that
        // starts at 0. The move has to scroll to bring the item's destination fully into sight.
        EXPECT_TRUE (view.getVisibleContentArea().contains (area)) << x;
        EXPECT_GT (view.getViewPositionX(), 0);
    }
}

TEST_F (ChainDragTest, HoveringHidesTheButtonsAndHighlightsTheCentreLineUntilTheItemLeaves)
{
    // Set before the chain is built again, because the build in SetUp ran without buttons on
    // offer.
    editor.offerButtons = true;
    build (2);
    auto* add = branch().getAddItemButton();
    ASSERT_NE (add, nullptr);
    ASSERT_TRUE (add->isVisible());
    // Close to the row's right end and away from the two tiles, so the column shows the branch's
    // own centre line.
    const auto probeX = branch().getWidth() - 5;
    const auto mid = branch().getHeight() / 2;
    EXPECT_FALSE (pixelIs (renderComponent (branch()), probeX, mid, lf.textColour));

    auto dragged = items[0];
    branch().itemDragMove (details (dragged.get(), { 1, 1 }));
    EXPECT_TRUE (branch().isDragOver());
    EXPECT_FALSE (add->isVisible());
    const auto hovered = renderComponent (branch(), "chain-branch-drag-over");
    // The range excludes its end, so the highlight covers exactly two rows, mid - 1 and mid.
    EXPECT_EQ (extentAlongColumn (hovered, probeX, lf.textColour), juce::Range<int> (mid - 1, mid + 1));

    branch().itemDragExit (details (dragged.get()));
    EXPECT_FALSE (branch().isDragOver());
    EXPECT_TRUE (add->isVisible());
    EXPECT_EQ (branch().indexOfItem (dragged.get()), -1);
    EXPECT_FALSE (branch().isParentOf (dragged.get()));
}

TEST_F (ChainDragTest, ARefusedDropLeavesTheBranchAndItsButtonsAlone)
{
    editor.offerButtons = true;
    build (3);
    editor.refuseDrops = true;
    cmn::ChainItemPaletteComp palette (editor);
    auto entry = palette.getEntries()[0];
    const auto before = itemsOf (branch());

    // Both kinds of drag are refused: an entry from outside, which would be added, and an item
    // already in the row, which would be moved. The snapshot compares the order as well as the
    // members.
    branch().itemDragMove (details (entry.get(), { 1, 1 }));
    branch().itemDragMove (details (items[0].get(), { 250, 1 }));
    EXPECT_EQ (itemsOf (branch()), before);
    EXPECT_FALSE (branch().isDragOver());
    EXPECT_TRUE (branch().getAddItemButton()->isVisible());
    EXPECT_EQ (palette.getEntries()[0], entry);
}

TEST_F (ChainDragTest, ADropClearsTheHoverOfTheBranchHoldingTheItem)
{
    auto dragged = items[0];
    branch().itemDragMove (details (dragged.get(), { 1, 1 }));
    ASSERT_TRUE (branch().isDragOver());
    // Stands for the pressed look that a real gesture leaves on the tile. The drop on the branch
    // must put it back to normal, because the tile may not get a mouse-up of its own.
    dragged->setState (juce::Button::buttonDown);
    editor.itemDropped (details (dragged.get()));
    EXPECT_TRUE (branch().isDragOver()) << "the editor only repaints";
    branch().itemDropped (details (dragged.get()));
    EXPECT_FALSE (branch().isDragOver());
    EXPECT_EQ (dragged->getState(), juce::Button::buttonNormal);
}

//==============================================================================
TEST_F (ChainDragTest, ADropOnTheEditorsBackgroundOnlyRepaints)
{
    // The editor takes ownership of the counter when it is set as its cached image. It must not be
    // deleted by hand nor used after the reset to null at the end.
    auto* counter = new WholeRepaintCounter();
    editor.setCachedComponentImage (counter);
    // JUCE ignores repaints of an invisible component, so without this the counter would stay at
    // zero. The count is read afterwards, because showing the editor may itself repaint it.
    editor.setVisible (true);
    const auto repaintsBefore = counter->count;
    const auto before = itemsOf (branch());
    editor.itemDropped (details (items[0].get(), { 390, 290 }));
    EXPECT_EQ (counter->count - repaintsBefore, 1);
    EXPECT_EQ (itemsOf (branch()), before);
    editor.setCachedComponentImage (nullptr);
}

TEST_F (ChainDragTest, TheDeletionMarkRepaintsOnlyWhenItChanges)
{
    auto* counter = new WholeRepaintCounter();
    editor.setCachedComponentImage (counter);
    editor.setVisible (true);
    const auto before = counter->count;
    editor.setDragDeleteItem (items[0].get());
    editor.setDragDeleteItem (items[0].get());
    EXPECT_EQ (counter->count - before, 1);
    editor.setDragDeleteItem (items[1].get());
    editor.setDragDeleteItem (nullptr);
    editor.setDragDeleteItem (nullptr);
    // Three real changes: none to item 0, item 0 to item 1, and item 1 to none. Setting the same
    // value twice adds nothing.
    EXPECT_EQ (counter->count - before, 3);
    editor.setCachedComponentImage (nullptr);
}

//==============================================================================
namespace
{
/** Puts a test pointer in place of JUCE's mouse sources and records the view at every step. */
class ChainEdgeScrollTest : public ChainDragTest
{
protected:
    void SetUp() override
    {
        saved = cmn::ChainEditor::pressedPointerPositions;
        // The editor asks for the pressed pointers once in each scrolling step, so counting the
        // calls counts the steps.
        cmn::ChainEditor::pressedPointerPositions = [this] {
            ++steps;
            return pointers;
        };
        build (12);
    }

    void TearDown() override
    {
        // The replacement is static and captures this fixture, so it has to be put back before the
        // fixture goes; otherwise a later test would call into a destroyed object.
        cmn::ChainEditor::pressedPointerPositions = saved;
        ChainDragTest::TearDown();
    }

    /** The farthest view position the viewport takes. */
    juce::Point<int> reachableLimit()
    {
        auto& view = *editor.viewport;
        // The viewport limits any position to what its content allows. Asking for one far beyond
        // and reading it back gives the limit, and the view then returns to its start.
        view.setViewPosition (1 << 20, 1 << 20);
        const auto limit = view.getViewPosition();
        view.setViewPosition (0, 0);
        return limit;
    }

    /** Holds the pointer at the editor's local point. */
    void holdAt (juce::Point<int> local) { pointers = { editor.localPointToGlobal (local).toFloat() }; }

    /** Runs the message loop until the chain of steps has ended: a marker armed after the last
        step, longer than a step's delay, comes with nothing after it. */
    void runUntilScrollingEnds()
    {
        // Each round waits 250 ms and ends the wait if no step came in meanwhile. The bound of 40
        // rounds turns steps that keep arming each other into a failure where the test would
        // otherwise hang.
        for (int round = 0; round < 40; ++round)
        {
            const auto before = steps;
            // Shared with the timer's callback, which can still fire after this function has left
            // early through a failed assertion.
            auto marker = std::make_shared<bool> (false);
            juce::Timer::callAfterDelay (250, [marker] { *marker = true; });
            ASSERT_TRUE (pumpMessagesUntil ([marker] { return *marker; }));
            if (steps == before)
                return;
        }
        FAIL() << "the scrolling steps never end";
    }

    std::function<juce::Array<juce::Point<float>>()> saved;
    juce::Array<juce::Point<float>> pointers;
    int steps = 0;
};

struct EdgeCase
{
    const char* name;
    bool vertical;
    juce::Point<float> pointer; // as fractions of the editor
    juce::Point<int> start; // view position; -1 - n: n pixels before the farthest position
    juce::Point<int> end;
    // Counts the steps that move the view. The test expects one more, which finds the limit
    // reached or the pointer outside the zones.
    int scrollingSteps;
};

class ChainEdgeZones : public ChainEdgeScrollTest, public ::testing::WithParamInterface<EdgeCase>
{
};
} // namespace

TEST_P (ChainEdgeZones, ScrollStepByStepToTheLimit)
{
    const auto& c = GetParam();
    if (c.vertical)
    {
        editor.setVertical (true);
        // At a height of 200 the top and bottom quarters are 50 pixels each, so the fractions 0.2
        // and 0.8 put the pointer at y = 40 and y = 160, inside them.
        editor.setSize (400, 200);
        deliverPosted();
    }
    auto& view = *editor.viewport;
    const auto limit = reachableLimit();
    // Start positions reach 20 pixels from either end. With less room to scroll the viewport would
    // limit them, and the step counts would be wrong.
    ASSERT_GT (c.vertical ? limit.y : limit.x, 20);
    // Turns a case's coordinates into real ones. A start of -21 becomes limit - 20 and -1 becomes
    // the limit itself, so cases can name the far end without knowing the content's size.
    const auto resolve = [&limit] (juce::Point<int> p) {
        return juce::Point<int> (p.x < 0 ? limit.x + p.x + 1 : p.x, p.y < 0 ? limit.y + p.y + 1 : p.y);
    };
    view.setViewPosition (resolve (c.start));

    std::vector<juce::Point<int>> positions;
    holdAt ({ juce::roundToInt (c.pointer.x * editor.getWidth()), juce::roundToInt (c.pointer.y * editor.getHeight()) });
    // A single drag move takes the first step and arms the next. The rest come from the message
    // loop while the pointer stays where it is.
    editor.itemDragMove (details (items[0].get()));
    runUntilScrollingEnds();

    EXPECT_EQ (view.getViewPosition(), resolve (c.end)) << c.name;
    EXPECT_EQ (steps, c.scrollingSteps + 1) << c.name << ": the last step scrolls nothing and arms nothing";
}

INSTANTIATE_TEST_SUITE_P (
    Zones, ChainEdgeZones,
    ::testing::Values (EdgeCase { "left eighth", false, { 0.1f, 0.5f }, { 20, 0 }, { 0, 0 }, 4 }, // 14, 8, 2, 0
                       EdgeCase { "left eighth from 6", false, { 0.05f, 0.5f }, { 6, 0 }, { 0, 0 }, 1 },
                       EdgeCase { "middle", false, { 0.5f, 0.5f }, { 20, 0 }, { 20, 0 }, 0 },
                       EdgeCase { "left, view at 0", false, { 0.1f, 0.5f }, { 0, 0 }, { 0, 0 }, 0 },
                       EdgeCase { "right eighth", false, { 0.9f, 0.5f }, { -21, 0 }, { -1, 0 }, 4 },
                       EdgeCase { "top quarter", true, { 0.5f, 0.2f }, { 0, 3 }, { 0, 0 }, 3 },
                       EdgeCase { "bottom quarter", true, { 0.5f, 0.8f }, { 0, -1 }, { 0, -1 }, 0 }));

TEST_F (ChainEdgeScrollTest, TheBottomQuarterScrollsDownOnePixelAStep)
{
    editor.setVertical (true);
    editor.setSize (400, 200);
    deliverPosted();
    auto& view = *editor.viewport;
    const auto limit = reachableLimit().y;
    ASSERT_GT (limit, 3);
    view.setViewPosition (0, limit - 3);
    // y = 170 lies below 150, where the bottom quarter of an editor 200 high begins, and x = 200
    // stays clear of the side zones.
    holdAt ({ 200, 170 });
    editor.itemDragMove (details (items[0].get()));
    EXPECT_EQ (view.getViewPositionY(), limit - 2) << "the first step at once";
    runUntilScrollingEnds();
    EXPECT_EQ (view.getViewPositionY(), limit);
    // Three steps cover the three pixels to the limit, and a fourth finds nothing left to scroll.
    EXPECT_EQ (steps, 4);
}

TEST_F (ChainEdgeScrollTest, ContentThatFitsNeverScrolls)
{
    build (1);
    ASSERT_LE (editor.rootHolder->getWidth(), editor.viewport->getVisibleContentArea().getWidth());
    for (const auto& p : { juce::Point<int> (2, 2), juce::Point<int> (398, 150), juce::Point<int> (200, 298) })
    {
        holdAt (p);
        editor.itemDragMove (details (items[0].get()));
    }
    runUntilScrollingEnds();
    // One step for each of the three drag moves. None of them may arm a follow-up, although the
    // pointer lies at the left, right and bottom edges.
    EXPECT_EQ (steps, 3);
    EXPECT_EQ (editor.viewport->getViewPosition(), juce::Point<int>());
}

TEST_F (ChainEdgeScrollTest, NoPressedPointerNoScroll)
{
    editor.viewport->setViewPosition (20, 0);
    pointers.clear();
    editor.itemDragMove (details (items[0].get()));
    EXPECT_EQ (editor.viewport->getViewPositionX(), 20);
}

TEST_F (ChainEdgeScrollTest, ThePointerNearestTheCentreCounts)
{
    editor.viewport->setViewPosition (20, 0);
    // The centre is (200, 150). The first pointer is 195 pixels away, the second 190 and the third
    // about 582, so the second decides and the view goes left from 20 to 14; the first would have
    // pushed it right.
    pointers = { editor.localPointToGlobal (juce::Point<int> (395, 150)).toFloat(),
                 editor.localPointToGlobal (juce::Point<int> (10, 150)).toFloat(),
                 editor.localPointToGlobal (juce::Point<int> (10, -400)).toFloat() };
    editor.draggingScrollChainIfNeed (details (items[0].get()));
    EXPECT_EQ (editor.viewport->getViewPositionX(), 14);
}

TEST_F (ChainEdgeScrollTest, ADeletedEditorEndsTheSteps)
{
    auto* heapEditor = new TestChainEditor();
    heapEditor->setBounds (0, 0, 400, 300);
    heapEditor->initialize();
    for (int i = 0; i < 12; ++i)
        heapEditor->rootSegment->getBranches()[0]->addNewItem (1, -1);
    deliverPosted();
    heapEditor->viewport->setViewPosition (200, 0);
    pointers = { heapEditor->localPointToGlobal (juce::Point<int> (10, 150)).toFloat() };
    heapEditor->draggingScrollChainIfNeed (details (nullptr));
    ASSERT_EQ (heapEditor->viewport->getViewPositionX(), 194);
    // Deleted with the next step already armed. That step must notice that its editor is gone and
    // stop before asking for the pointer, so the count stays at the one step taken above.
    delete heapEditor;
    runUntilScrollingEnds();
    EXPECT_EQ (steps, 1);
}
} // namespace qor::test
