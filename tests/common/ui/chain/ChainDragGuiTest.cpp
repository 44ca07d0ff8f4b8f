// Real drags on screen: mouse events delivered through the window's peer as the platform would,
// JUCE's drag and drop in between; the items palette dialog in its call-out and the add menu.
#include "common/ui/chain/ChainItemPaletteComp.h"
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/TestApp.h"
#include "common/ui/dialogs/CallOutDialog.h"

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
        // The display reports a warped pointer to the window under it with no button held, which
        // would end the gesture: only a test that reads the real pointer moves it.
        if (movesRealPointer)
            juce::Desktop::setMousePosition (screen);
        lastPosition = screen;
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
        const auto from = lastPosition;
        const auto steps = std::max (1, juce::roundToInt (from.getDistanceFrom (screen) / 8.0f));
        for (int i = 1; i <= steps; ++i)
        {
            send (from + (screen - from) * i / steps, juce::ModifierKeys::leftButtonModifier);
            deliverPosted();
        }
    }

    /** Releases and waits until JUCE has ended any drag and faded its image out. */
    void release (juce::Point<int> screen)
    {
        send (screen, juce::ModifierKeys());
        if (dragContainer == nullptr)
            return;
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! dragContainer->isDragAndDropActive() && ! animator().isAnimating(); }));
    }

    /** The screen point of a place along the root branch, at its centre line. */
    juce::Point<int> onBranch (int alongX) { return branch().localPointToGlobal (juce::Point<int> (alongX, branch().getHeight() / 2)); }

    std::vector<std::shared_ptr<cmn::ChainItemComp>> items;
    std::unique_ptr<cmn::ChainItemPaletteComp> palette;
    juce::ComponentPeer* gesturePeer = nullptr;
    bool movesRealPointer = false;
    juce::Point<int> lastPosition;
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
    movesRealPointer = true; // the steps read JUCE's mouse sources, which report the real pointer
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

namespace
{
/** A service object that keeps call-outs open when a chain gesture closes modal components: the
    palette's bubble stays while its entries are dragged. */
class KeepsCallOutsApp : public TestApp
{
public:
    bool canDismissModal (juce::Component* component) override
    {
        return dynamic_cast<cmn::CallOutDialog*> (component) == nullptr;
    }
};
} // namespace

TEST_F (ChainDragGui, AnEntryOfTheOpenPaletteDialogIsDraggedOntoTheChain)
{
    std::unique_ptr<KeepsCallOutsApp> app (
        static_cast<KeepsCallOutsApp*> (cmn::AppBase::getOrCreateInstance ([] { return new KeepsCallOutsApp(); })));
    addItems (2);
    editor.setEditMode (false);
    editor.showItemsPalette ("Chain items palette", true);
    ASSERT_TRUE (pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().size() == 1; }));
    EXPECT_TRUE (editor.editMode) << "the open palette makes the chain editable";
    auto* dialog = dynamic_cast<cmn::ChainEditor::ItemsPaletteDialog*> (editor.paletteDialog.getComponent());
    ASSERT_NE (dialog, nullptr);
    auto* bubble = cmn::CallOutDialog::getModalCallOuts()[0];
    ASSERT_TRUE (pumpMessagesUntil ([dialog, bubble] { return dialog->isShowing() && ! bubble->isInputGraceActive(); }));

    auto entry = dialog->getPalette()->getEntries()[1]; // a 2-way splitter
    const auto grab = juce::Point<int> (10, 10);
    press (*entry->getDragOverlay(), grab);
    dragTo (entry->getDragOverlay()->localPointToGlobal (grab) + juce::Point<int> (0, -10));
    ASSERT_TRUE (entry->isBeingDragged());
    EXPECT_TRUE (dialog->getPalette()->isDragAndDropActive());
    const auto target = onBranch (items[1]->getRight() + 30);
    dragTo (target);
    EXPECT_EQ (entry->getParentComponent(), &branch());
    release (target);
    EXPECT_FALSE (entry->isBeingDragged());

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor.placements.empty(); }));
    EXPECT_EQ (editor.placements[0].item, entry);
    EXPECT_EQ (editor.placements[0].to, &branch());
    EXPECT_EQ (branch().indexOfItem (entry.get()), 2);
    EXPECT_EQ (dialog->getPalette()->getEntries()[1]->getType(), cmn::ChainItemComp::twoWaySplitter);

    cmn::CallOutDialog::dismissAllModalCallOuts();
    ASSERT_TRUE (pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
    EXPECT_EQ (editor.paletteDialog.getComponent(), nullptr);
    EXPECT_TRUE (editor.editMode) << "and it stays editable";
}

TEST_F (ChainDragGui, OpeningThePaletteTwiceLeavesOneDialogAndAGoneEditorClosesIt)
{
    auto app = TestApp::create();
    auto other = std::make_unique<cmn::ChainEditor>();
    other->setBounds (100, 450, 400, 200);
    other->initialize();
    other->addToDesktop (0);
    other->setVisible (true);

    other->showItemsPalette ("Chain items palette", true);
    auto* first = other->paletteDialog.getComponent();
    other->showItemsPalette ("Chain items palette", true);
    ASSERT_TRUE (pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().size() == 1; }));
    deliverPosted();
    ASSERT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1);
    EXPECT_NE (other->paletteDialog.getComponent(), nullptr);
    EXPECT_NE (other->paletteDialog.getComponent(), first);
    EXPECT_EQ (&cmn::CallOutDialog::getModalCallOuts()[0]->getContent(), other->paletteDialog.getComponent());

    other->removeFromDesktop();
    other.reset();
    EXPECT_TRUE (pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
}

TEST_F (ChainDragGui, AnEmptyPaletteShowsNoDialog)
{
    struct NoPalette : cmn::ChainEditor
    {
        cmn::ChainItemPaletteComp* createItemsPalette() override { return nullptr; }
    } none;
    none.showItemsPalette ("Chain items palette", true);
    deliverPosted();
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
    EXPECT_FALSE (none.editMode);
}

TEST_F (ChainDragGui, TheAddButtonsMenuAnsweredAddsAChainItem)
{
    cmn::ChainEditor plain;
    plain.setBounds (100, 450, 500, 200);
    plain.initialize();
    plain.setEditMode (true);
    plain.addToDesktop (0);
    plain.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&plain] { return plain.isShowing() && plain.getPeer() != nullptr; }));
    auto& row = *plain.rootSegment->getBranches().getFirst();
    auto* add = row.getAddItemButton();
    ASSERT_NE (add, nullptr);
    ASSERT_TRUE (add->isShowing());

    add->triggerClick();
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &plain && c != &editor && c->isShowing())
                menu = c;
        return menu != nullptr;
    }));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&row] { return row.getItems().size() == 1; }));
    EXPECT_EQ (dynamic_cast<cmn::ChainSegment*> (row.getItems()[0].get()), nullptr) << "a plain item";
    plain.removeFromDesktop();
}
} // namespace qor::test
