// Real drags on screen: mouse events delivered through the window's peer as the platform would,
// JUCE's drag and drop in between; the items palette dialog in its call-out and the add menu.
#include "common/ui/chain/ChainItemPaletteComp.h"
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/TestApp.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/app/WindowEventPump.h"
#include "tests/app/XTestKeyboard.h"

#include <algorithm>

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

// A real gesture on the display: the button goes down and stays down through XTEST, so every
// report of the pointer (its motion, and the steps, which read where the pointer is) has the
// button held, as under a hand on a mouse.
TEST_F (ChainDragGui, HoldingADraggedItemAtTheLeftEdgeScrollsTheChainToItsStart)
{
    XTestKeyboard pointer;
    ASSERT_TRUE (pointer.isUsable()) << "no X display with the XTEST extension";
    struct ReleasesAtTheEnd
    {
        ~ReleasesAtTheEnd()
        {
            if (held)
                p.release();
        }
        XTestKeyboard& p;
        bool held = false;
    } releases { pointer };
    // The drag asks the display where the pointer is, which can leave the display's events queued
    // where the loop does not look; the pump hands them over as the application's does.
    cmn::WindowEventPump windowEvents;

    addItems (14);
    auto& view = *editor.viewport;
    ASSERT_GT (editor.rootHolder->getWidth(), view.getVisibleContentArea().getWidth());
    view.setViewPosition (40, 0);

    auto item = items[3];
    const auto grab = juce::Point<int> (20, item->getHeight() / 2);
    ASSERT_TRUE (view.getVisibleContentArea().intersects (editor.rootHolder->getLocalArea (item.get(), item->getLocalBounds())));
    // Where the toolkit last heard the pointer: each step waits until it has it.
    struct LastHeard : juce::MouseListener
    {
        LastHeard() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
        ~LastHeard() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
        void mouseDown (const juce::MouseEvent& e) override { at = e.getScreenPosition(); }
        void mouseDrag (const juce::MouseEvent& e) override { at = e.getScreenPosition(); }
        juce::Point<int> at { -1, -1 };
    } heard;
    const auto reaches = [&heard] (juce::Point<int> p) { return pumpMessagesUntil ([&] { return heard.at == p; }); };

    const auto from = item->getDragOverlay()->localPointToGlobal (grab);
    ASSERT_TRUE (pointer.move (from.x, from.y));
    releases.held = pointer.press (from.x, from.y);
    ASSERT_TRUE (releases.held);
    ASSERT_TRUE (reaches (from));

    // To the left edge in steps of at most 8 pixels, each taken before the next.
    const auto edge = editor.localPointToGlobal (juce::Point<int> (20, editor.getHeight() / 2));
    const auto steps = std::max (1, juce::roundToInt (from.getDistanceFrom (edge) / 8.0f));
    for (int i = 1; i <= steps; ++i)
    {
        const auto p = from + (edge - from) * i / steps;
        ASSERT_TRUE (pointer.move (p.x, p.y));
        ASSERT_TRUE (reaches (p)) << "step " << i;
    }
    ASSERT_TRUE (item->isBeingDragged());

    // Held still: the steps go on by themselves with the pointer in the zone.
    ASSERT_TRUE (pumpMessagesUntil ([&view] { return view.getViewPositionX() == 0; }));
    releases.held = false;
    ASSERT_TRUE (pointer.release());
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
