// Real drags on screen: mouse events delivered through the window's peer as the platform would,
// the pointer moved with them, JUCE's drag and drop in between.
#include "common/ui/chain/ChainItemPaletteComp.h"
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"

#include <vector>

namespace qor::test
{
namespace
{
/** An editor of 600 x 300 on the desktop in edit mode, and a pointer that presses, moves and
    releases through the peer of the window where the gesture began. */
class ChainDragGui : public ChainTreeTest
{
protected:
    void SetUp() override
    {
        editor.setBounds (100, 100, 600, 300);
        editor.initialize();
        editor.setEditMode (true);
        editor.addToDesktop (0);
        editor.setVisible (true);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor.isShowing() && editor.getPeer() != nullptr; }));
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        items.clear();
        if (palette != nullptr)
            palette->removeFromDesktop();
        palette.reset();
        editor.removeFromDesktop();
        deliverPosted();
        ChainTreeTest::TearDown();
    }

    void addItems (int count)
    {
        for (int i = 0; i < count; ++i)
            items.push_back (branch().addNewItem (1, -1));
        deliverPosted();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! animator().isAnimating(); }));
    }

    cmn::ChainBranchComp& branch() { return *editor.rootSegment->getBranches().getFirst(); }
    static juce::ComponentAnimator& animator() { return juce::Desktop::getInstance().getAnimator(); }

    void send (juce::Point<int> screen, juce::ModifierKeys buttons)
    {
        ASSERT_NE (gesturePeer, nullptr);
        // The held button is the platform's state too: pointer crossings between windows that the
        // display reports meanwhile then do not end the gesture.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags());
        juce::Desktop::setMousePosition (screen);
        gesturePeer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                       gesturePeer->globalToLocal (screen.toFloat()), buttons,
                                       juce::MouseInputSource::defaultPressure,
                                       juce::MouseInputSource::defaultOrientation, ++eventTime);
    }

    void press (juce::Component& c, juce::Point<int> local)
    {
        gesturePeer = c.getPeer();
        dragContainer = juce::DragAndDropContainer::findParentDragContainerFor (&c);
        eventTime = juce::Time::currentTimeMillis();
        send (c.localPointToGlobal (local), juce::ModifierKeys());
        send (c.localPointToGlobal (local), juce::ModifierKeys::leftButtonModifier);
    }

    /** Moves with the button held, in steps of at most 8 pixels, letting the loop run between. */
    void dragTo (juce::Point<int> screen)
    {
        auto from = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
        const auto steps = std::max (1, juce::roundToInt (from.getDistanceFrom (screen) / 8.0f));
        for (int i = 1; i <= steps; ++i)
        {
            send (from + (screen - from) * i / steps, juce::ModifierKeys::leftButtonModifier);
            deliverPosted();
        }
    }

    /** Releases and waits until JUCE has ended the drag and faded its image out. */
    void release (juce::Point<int> screen)
    {
        send (screen, juce::ModifierKeys());
        ASSERT_NE (dragContainer, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! dragContainer->isDragAndDropActive() && ! animator().isAnimating(); }));
    }

    /** The screen point of a place along the root branch, at its centre line. */
    juce::Point<int> onBranch (int alongX) { return branch().localPointToGlobal (juce::Point<int> (alongX, branch().getHeight() / 2)); }

    std::vector<std::shared_ptr<cmn::ChainItemComp>> items;
    std::unique_ptr<cmn::ChainItemPaletteComp> palette;
    juce::ComponentPeer* gesturePeer = nullptr;
    juce::DragAndDropContainer* dragContainer = nullptr;
    juce::int64 eventTime = 0;
};
} // namespace

TEST_F (ChainDragGui, AnItemDraggedPastTwoNeighboursLandsAfterThem)
{
    addItems (4);
    auto a = items[0];
    const auto grab = juce::Point<int> (20, a->getHeight() / 2);
    // The grabbed tile's front 12 pixels into the third tile: past the second and third middles.
    const auto target = items[2]->getX() + grab.x + 12;
    press (*a->getDragOverlay(), grab);
    dragTo (a->getDragOverlay()->localPointToGlobal (grab) + juce::Point<int> (10, 0)); // past the drag threshold
    ASSERT_TRUE (a->isBeingDragged());
    ASSERT_FALSE (a->isVisible());

    dragTo (onBranch (target));
    EXPECT_TRUE (branch().isDragOver());
    release (onBranch (target));

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor.placements.empty(); }));
    deliverPosted();
    ASSERT_EQ (editor.placements.size(), 1u);
    EXPECT_EQ (editor.placements[0].item, a);
    EXPECT_EQ (editor.placements[0].from, &branch());
    EXPECT_EQ (editor.placements[0].fromIndex, 0);
    EXPECT_EQ (editor.placements[0].to, &branch());
    EXPECT_EQ (editor.placements[0].toIndex, 2);
    EXPECT_EQ ((std::vector<std::shared_ptr<cmn::ChainItemComp>> (branch().getItems().begin(), branch().getItems().end())),
               (std::vector<std::shared_ptr<cmn::ChainItemComp>> { items[1], items[2], a, items[3] }));
    EXPECT_FALSE (a->isBeingDragged());
    EXPECT_TRUE (a->isVisible());
    EXPECT_FALSE (branch().isDragOver());
}

TEST_F (ChainDragGui, APaletteEntryDraggedFromItsWindowSlidesIntoTheChain)
{
    addItems (3);
    palette = std::make_unique<cmn::ChainItemPaletteComp> (editor);
    palette->setTopLeftPosition (100, 450);
    palette->addToDesktop (0);
    palette->setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return palette->isShowing() && palette->getPeer() != nullptr; }));

    auto entry = palette->getEntries()[0];
    const auto grab = juce::Point<int> (10, 10);
    press (*entry->getDragOverlay(), grab);
    dragTo (entry->getDragOverlay()->localPointToGlobal (grab) + juce::Point<int> (0, -10));
    ASSERT_TRUE (entry->isBeingDragged());

    // Into the chain over the first tile's front half.
    const auto target = onBranch (items[0]->getX() + grab.x + 5);
    dragTo (target);
    EXPECT_EQ (entry->getParentComponent(), &branch());
    EXPECT_NE (palette->getEntries()[0], entry) << "the palette shows a fresh entry at once";
    EXPECT_EQ (palette->getEntries()[0]->getType(), entry->getType());
    release (target);

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor.placements.empty(); }));
    deliverPosted();
    ASSERT_EQ (editor.placements.size(), 1u);
    EXPECT_EQ (editor.placements[0].item, entry);
    EXPECT_EQ (editor.placements[0].from, nullptr);
    EXPECT_EQ (editor.placements[0].fromIndex, -1);
    EXPECT_EQ (editor.placements[0].to, &branch());
    EXPECT_EQ (editor.placements[0].toIndex, 0);
    EXPECT_EQ (branch().getItems().size(), 4);
    EXPECT_EQ (entry->getDragOverlayState(), cmn::ChainItemComp::chainItemOverlay);
}

TEST_F (ChainDragGui, HoldingADraggedItemAtTheLeftEdgeScrollsTheChainToItsStart)
{
    addItems (14);
    auto& view = *editor.viewport;
    ASSERT_GT (editor.rootHolder->getWidth(), view.getVisibleContentArea().getWidth());
    view.setViewPosition (40, 0);

    auto item = items[3];
    const auto grab = juce::Point<int> (20, item->getHeight() / 2);
    ASSERT_TRUE (view.getVisibleContentArea().intersects (editor.rootHolder->getLocalArea (item.get(), item->getLocalBounds())));
    press (*item->getDragOverlay(), grab);
    const auto edge = editor.localPointToGlobal (juce::Point<int> (20, editor.getHeight() / 2));
    dragTo (edge);
    ASSERT_TRUE (item->isBeingDragged());

    // Held still: the steps go on by themselves with the real pointer in the zone.
    ASSERT_TRUE (pumpMessagesUntil ([&view] { return view.getViewPositionX() == 0; }));
    release (edge);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor.placements.empty(); }));
}
} // namespace qor::test
