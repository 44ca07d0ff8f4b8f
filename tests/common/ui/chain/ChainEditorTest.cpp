// The chain editor off the desktop: ids, selection by id and by index, the listeners and their
// asynchronous delivery, the zoom value, the reset, the corner buttons, painting, the wheel and
// selecting items with the (synthetic) mouse.
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/PostedMessages.h"

#include <functional>
#include <vector>

namespace qor::test
{
namespace
{
/** Counts what one listener hears, per callback. */
struct CountingChainListener : public cmn::ChainEditorListener
{
    // Each callback passes its own counter by reference to heard, so a test can tell which of the
    // three messages arrived and how often.
    void zoomScaleChanged (cmn::ChainEditor* e) override { heard (e, zooms); }
    void selectionChanged (cmn::ChainEditor* e) override { heard (e, selections); }
    void chainChanged (cmn::ChainEditor* e) override { heard (e, chains); }

    // Besides counting, it keeps the sender of the latest call, which lets a test check that the
    // listener was handed the editor itself and not some other one.
    void heard (cmn::ChainEditor* e, int& count)
    {
        ++count;
        from = e;
    }

    // Tests start a new count with "listener = {}". This overwrites the values but keeps the
    // object's address, so a registration by pointer goes on working.
    int zooms = 0, selections = 0, chains = 0;
    cmn::ChainEditor* from = nullptr;
};

/** An initialised editor of 400 x 300 whose root branch holds five plain items. */
class FiveItemChainTest : public ChainTreeTest
{
protected:
    // The order matters: branch() reaches through the root segment, which initialize() creates, so
    // no item can be added before it. The listener joins last, after the posted messages are
    // delivered, so building the chain leaves its counts at zero.
    void SetUp() override
    {
        editor.setSize (400, 300);
        editor.initialize();
        for (int i = 0; i < 5; ++i)
            items.push_back (branch().addNewItem (1, -1));
        deliverPosted(); // the tree lays itself out on the branch's change message
        editor.addListener (&listener);
    }

    // The listener is a member of this fixture and dies before the editor, which belongs to the
    // base fixture. It is therefore unregistered here, while both still exist, and the shared item
    // pointers are dropped before the base tears down.
    void TearDown() override
    {
        editor.removeListener (&listener);
        items.clear();
        ChainTreeTest::TearDown();
    }

    // Looked up afresh on each call, since another initialize() replaces the root segment. The
    // editor must have a root when this is called; nothing here checks for null.
    cmn::ChainBranchComp& branch() { return *editor.rootSegment->getBranches().getFirst(); }

    // Shared owners: an item taken out of the branch stays alive as long as its entry here does,
    // so tests can still read its id, and must drop the entry when the item is meant to die.
    std::vector<std::shared_ptr<cmn::ChainItemComp>> items;
    CountingChainListener listener;
};

// One row of the selection table. The loop that runs it first builds five new items with index 2
// selected, so index and messages are meant relative to that state.
struct SelectionCase
{
    const char* what;
    // Runs after the chain has been rebuilt for its row. The lambdas capture this and read items
    // then, so they see the new items' ids and not those present when the table was written.
    std::function<void()> act;
    int index; // expected selection index afterwards, -1 for none
    int messages; // selection messages heard
};
} // namespace

TEST_F (FiveItemChainTest, IdsStartAfterTheRootAndNeverReturn)
{
    // The root has id 1 and the five items of SetUp have 3 to 7; number 2 does not appear among
    // the items.
    EXPECT_EQ (editor.rootSegment->getId(), 1);
    std::vector<juce::int64> ids;
    for (auto& item : items)
        ids.push_back (item->getId());
    EXPECT_EQ (ids, (std::vector<juce::int64> { 3, 4, 5, 6, 7 }));

    // Gaps and splitters take numbers too, the splitter's branches none.
    EXPECT_EQ (editor.createItem (cmn::ChainItemComp::separatorGap, false)->getId(), 8);
    // Getting 9 and then 10 for the next item shows that a two-way splitter uses up one number,
    // although it brings branches of its own.
    EXPECT_EQ (editor.createItem (cmn::ChainItemComp::twoWaySplitter, false)->getId(), 9);
    // With true as second argument the result is a palette entry. It draws from the same counter
    // as the chain's items, so 10 is gone afterwards even though the entry never joins the chain.
    EXPECT_EQ (editor.createItem (1, true)->getId(), 10);

    // A second initialize releases the old tree and builds a new holder and viewport.
    std::weak_ptr<cmn::ChainSegment> oldRoot = editor.rootSegment;
    const auto* oldHolder = editor.rootHolder.get();
    const auto* oldViewport = editor.viewport.get();
    // Drops the test's own references first, so that this vector does not keep items of the old
    // tree alive through the rebuild.
    items.clear();
    editor.initialize();
    EXPECT_TRUE (oldRoot.expired());
    EXPECT_NE (editor.rootHolder.get(), oldHolder);
    EXPECT_NE (editor.viewport.get(), oldViewport);
    EXPECT_EQ (editor.viewport->getViewedComponent(), editor.rootHolder.get());
    EXPECT_EQ (editor.getIndexOfChildComponent (editor.viewport.get()) >= 0, true);
    // Were the first viewport or its buttons left behind as children, the count would be above
    // three.
    EXPECT_EQ (editor.getNumChildComponents(), 3) << "one viewport and the two corner buttons";
    EXPECT_EQ (editor.rootSegment->getId(), 1);
    // The last number handed out was 10. The rebuild gives the root id 1 again but neither
    // restarts the counter nor takes a number from it, so the next item gets 11 and no id from the
    // old chain comes back.
    EXPECT_EQ (editor.createItem (1, false)->getId(), 11);
}

TEST_F (ChainTreeTest, AFactoryWithoutARootSegmentLeavesTheEditorEmpty)
{
    editor.setSize (400, 300);
    // The first initialize() succeeds on purpose: the second one, with no segment for a root, then
    // has a holder, a viewport and two buttons to clear away, rather than starting from an editor
    // that was empty anyway.
    editor.initialize();
    editor.rootIsSegment = false;
    editor.initialize();
    EXPECT_EQ (editor.rootSegment, nullptr);
    EXPECT_EQ (editor.rootHolder, nullptr);
    EXPECT_EQ (editor.viewport, nullptr);
    EXPECT_EQ (editor.getNumChildComponents(), 0);

    // What an empty editor is still asked does not fail.
    editor.setSelectedItemIdx (0);
    editor.updateSelectionAfterChange();
    editor.resetChain();
    sendMouseWheel (editor, { 10.0f, 10.0f }, -1.0f);
    // -1 is the index for no selection. Asking for index 0 above must not store it, as there is no
    // item it could refer to.
    EXPECT_EQ (editor.selectedItemIndex, -1);
    EXPECT_EQ (editor.findItemById (1), nullptr);
    EXPECT_FALSE (renderComponent (editor).isNull());
}

TEST_F (FiveItemChainTest, SelectionFollowsIdsIndicesAndChanges)
{
    // Builds an action that removes one item and then has the editor work out its selection again.
    // The index is copied into the returned lambda, which is run long after this call has
    // returned.
    const auto removeAt = [this] (int index) {
        return [this, index] {
            branch().removeItemAt (index);
            editor.updateSelectionAfterChange();
        };
    };
    // The rows fix these rules: setting the current value again is silent, an unknown id or an
    // index outside 0 to 4 clears the selection, and without a notification argument one message
    // goes out. updateSelectionAfterChange() sends none. It keeps a selected item that still
    // exists, with its new index, and otherwise moves to the item before the removed one.
    const std::vector<SelectionCase> cases {
        { "the current id again", [this] { editor.setSelectedItemId (items[2]->getId()); }, 2, 0 },
        { "an id no item has", [this] { editor.setSelectedItemId (999); }, -1, 1 },
        { "an id no item has, at once",
          [this] { editor.setSelectedItemId (999, juce::sendNotificationSync); }, -1, 1 },
        { "another id", [this] { editor.setSelectedItemId (items[4]->getId()); }, 4, 1 },
        { "another id, silently",
          [this] { editor.setSelectedItemId (items[0]->getId(), juce::dontSendNotification); }, 0, 0 },
        { "index -1", [this] { editor.setSelectedItemIdx (-1); }, -1, 1 },
        { "one past the end", [this] { editor.setSelectedItemIdx (5); }, -1, 1 },
        { "the current index", [this] { editor.setSelectedItemIdx (2); }, 2, 0 },
        { "another index", [this] { editor.setSelectedItemIdx (1, juce::sendNotification); }, 1, 1 },
        { "removing the selected third item", removeAt (2), 1, 0 },
        { "removing an item before the selected one", removeAt (0), 1, 0 },
        { "removing an item after the selected one", removeAt (4), 2, 0 },
        { "removing the first item while it is selected",
          [this, removeAt] {
              // Selected silently, so that a message heard in this row could come from the removal
              // alone. There is no item before the first, so index 0 stays and now means the
              // former second item.
              editor.setSelectedItemIdx (0, juce::dontSendNotification);
              removeAt (0)();
          },
          0, 0 },
        { "removing every item",
          [this] {
              // With no items left there is nothing to fall back to, and the index becomes -1 with
              // id 0.
              branch().clearItems();
              editor.updateSelectionAfterChange();
          },
          -1, 0 },
        { "a chain without selection",
          [this] {
              // The selection is cleared first, also silently. The update then does not leave the
              // chain unselected but picks the last item, index 4 of five.
              editor.setSelectedItemIdx (-1, juce::dontSendNotification);
              editor.updateSelectionAfterChange();
          },
          4, 0 },
        { "no change", [this] { editor.updateSelectionAfterChange(); }, 2, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh chain of five with the third item selected.
        branch().clearItems();
        items.clear();
        for (int i = 0; i < 5; ++i)
            items.push_back (branch().addNewItem (1, -1));
        // Selecting by id and then asserting index 2 checks the common starting point. If that
        // failed, the expectations of the row would mean nothing.
        editor.setSelectedItemId (items[2]->getId(), juce::dontSendNotification);
        ASSERT_EQ (editor.selectedItemIndex, 2);
        // Messages left over from the rebuild are delivered before the counts are cleared, so they
        // are not taken for messages of the action.
        deliverPosted();
        listener = {};
        editor.addListener (&listener);

        c.act();
        deliverPosted();

        // Read after the action, because a removal changes which item stands at which index. For
        // the third-item row, index 1 must now give the id of the item before the removed one.
        const auto entries = editor.getSelectableItems();
        EXPECT_EQ (editor.selectedItemIndex, c.index);
        // Index and id have to change together: an index of 0 or more names the item with the
        // stored id, and index -1 goes with id 0. The condition also keeps -1 from being used as a
        // subscript.
        EXPECT_EQ (editor.selectedItemId, c.index >= 0 ? entries[c.index]->getId() : 0);
        EXPECT_EQ (listener.selections, c.messages);
    }
}

TEST_F (FiveItemChainTest, LookupsCoverTheWholeTree)
{
    auto splitter = branch().addNewItem (cmn::ChainItemComp::twoWaySplitter, 1);
    // The item goes into the splitter's second branch, so finding it needs a search that enters
    // each row and does not stop at the first. The cast to a reference throws if the factory
    // returned something other than a segment.
    auto inner = dynamic_cast<cmn::ChainSegment&> (*splitter).getBranches()[1]->addNewItem (1, -1);
    EXPECT_EQ (editor.findItemById (inner->getId()), inner);
    EXPECT_EQ (editor.findItemById (splitter->getId()), splitter);
    EXPECT_EQ (editor.findItemById (editor.rootItemId), nullptr) << "the root is not an item of the chain";
    EXPECT_EQ (editor.findItemById (0), nullptr);
    EXPECT_EQ (editor.findItemById (-3), nullptr);
    EXPECT_EQ (editor.findItemById (12345), nullptr);

    // Depth first: the splitter, its rows' items, then the rest of the root branch.
    EXPECT_EQ (editor.getItemIndex (items[0]), 0);
    // The splitter counts as an entry itself. With the chain being item 0, splitter, item 1 and so
    // on, and one item inside the splitter, the indices run 0, 1, 2 for the inner item and 3 for
    // item 1.
    EXPECT_EQ (editor.getItemIndex (splitter), 1);
    EXPECT_EQ (editor.getItemIndex (inner), 2);
    EXPECT_EQ (editor.getItemIndex (items[1]), 3);
    // The item exists and has an id but was never put into a branch, so it has no index, just like
    // null.
    EXPECT_EQ (editor.getItemIndex (editor.createItem (1, false)), -1);
    EXPECT_EQ (editor.getItemIndex (nullptr), -1);
}

TEST_F (FiveItemChainTest, SplittersLeaveTheIndexSpaceWhileSegmentsCannotBeSelected)
{
    auto splitter = branch().addNewItem (cmn::ChainItemComp::twoWaySplitter, 1);
    auto inner = dynamic_cast<cmn::ChainSegment&> (*splitter).getBranches()[0]->addNewItem (1, -1);
    editor.setSelectedItemId (items[0]->getId(), juce::dontSendNotification);
    editor.segmentsSelectable = false;
    deliverPosted();

    // A splitter that cannot be selected is treated differently from an unknown id: the request is
    // ignored and the old selection stays, where an unknown id would clear it.
    editor.setSelectedItemId (splitter->getId());
    deliverPosted();
    EXPECT_EQ (editor.selectedItemId, items[0]->getId());
    EXPECT_EQ (listener.selections, 0);

    EXPECT_EQ (editor.getItemIndex (splitter), -1);
    // The splitter drops out of the numbering but its contents do not: item 0 has index 0, the
    // inner item moves up from 2 to 1.
    EXPECT_EQ (editor.getItemIndex (inner), 1);
    editor.setSelectedItemIdx (1, juce::dontSendNotification);
    EXPECT_EQ (editor.selectedItemId, inner->getId());
    // Five plain items and the one inside the splitter; the splitter itself is left out.
    EXPECT_EQ (editor.getSelectableItems().size(), 6);
    EXPECT_EQ (editor.findItemById (splitter->getId()), splitter) << "the lookup still finds it";

    // The flag takes effect on the next query, without a rebuild: the splitter is back at index 1
    // and the inner item at 2.
    editor.segmentsSelectable = true;
    editor.setSelectedItemId (splitter->getId(), juce::dontSendNotification);
    EXPECT_EQ (editor.selectedItemIndex, 1);
    EXPECT_EQ (editor.getItemIndex (inner), 2);
}

TEST_F (FiveItemChainTest, ListenersHearEveryChangeButTheOneTheyCaused)
{
    // Three listeners are needed: the fixture's, one that is added twice, and one that is named as
    // the cause of the first change and must not hear of it.
    CountingChainListener other, skipped;
    editor.addListener (&other);
    editor.addListener (&other); // a second add has no effect
    editor.addListener (&skipped);

    editor.setSelectedItemIdx (1, juce::sendNotificationAsync, &skipped);
    // Both counts are never negative, so a sum of zero means that neither was called.
    EXPECT_EQ (listener.selections + other.selections, 0) << "not before the call returned";
    deliverPosted();
    EXPECT_EQ (listener.selections, 1);
    EXPECT_EQ (other.selections, 1);
    EXPECT_EQ (skipped.selections, 0);
    EXPECT_EQ (other.from, &editor);

    // Now another listener is the one left out, and delivery happens inside the call. The skipped
    // one therefore hears its first selection message, while the other stays at one.
    editor.setSelectedItemIdx (2, juce::sendNotificationSync, &other);
    EXPECT_EQ (listener.selections, 2) << "before the call returned";
    EXPECT_EQ (skipped.selections, 1);
    EXPECT_EQ (other.selections, 1);

    // Chain messages are posted as well. That leaves time to remove a listener between the call
    // and the delivery, which is the case tried here.
    editor.notifyListenersAboutChainChanged (&listener);
    editor.removeListener (&skipped); // removed before delivery: not called
    deliverPosted();
    EXPECT_EQ (listener.chains, 0);
    EXPECT_EQ (other.chains, 1);
    EXPECT_EQ (skipped.chains, 0);
    EXPECT_EQ (listener.zooms + other.zooms, 0);
    // This listener is local to the test while the editor outlives the test body, so it has to be
    // unregistered before it goes out of scope.
    editor.removeListener (&other);
}

TEST_F (ChainTreeTest, AnEditorDeletedBeforeDeliveryCallsNobody)
{
    CountingChainListener listener;
    auto doomed = std::make_unique<TestChainEditor>();
    doomed->initialize();
    // An item is needed for the selection message: in an empty chain, index 0 would change nothing
    // and nothing would be posted.
    doomed->rootSegment->getBranches().getFirst()->addNewItem (1, -1);
    doomed->addListener (&listener);
    doomed->setSelectedItemIdx (0);
    doomed->notifyListenersAboutChainChanged (nullptr);
    doomed->setZoomScale (1.5f);
    // The editor dies with a selection, a chain and a zoom message still waiting. Delivering them
    // afterwards must neither touch the deleted editor nor reach the listener, which was never
    // removed.
    doomed.reset();
    deliverPosted();
    EXPECT_EQ (listener.selections + listener.chains + listener.zooms, 0);
}

TEST_F (FiveItemChainTest, ZoomIsAWholePercentageWithinTheLimits)
{
    CountingChainListener skipped;
    editor.addListener (&skipped);
    std::vector<float> told;
    editor.onZoomChanged = [&told] (float scale) { told.push_back (scale); };

    // The rows build on each other: changes says whether the value differs from what the row
    // before left behind. So 2.5 is no change because 3.0 has already brought the zoom to 2.0.
    struct ZoomCase
    {
        float asked, expected;
        bool changes;
    };
    const ZoomCase cases[] = {
        { 0.999f, 1.0f, false }, // rounds to the current 100 %
        { 3.0f, 2.0f, true },    // clamped to the maximum
        { 2.5f, 2.0f, false },   // clamped to the current value
        { 0.1f, 0.25f, true },   // clamped to the minimum
        { 1.234f, 1.23f, true },
        { 1.2341f, 1.23f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        listener = {};
        skipped = {};
        told.clear();
        // The listener passed here is left out of the message, but onZoomChanged still runs for
        // the change, as the check on told below requires.
        editor.setZoomScale (c.asked, juce::sendNotificationAsync, &skipped);
        EXPECT_EQ (listener.zooms, 0) << "posted, not called";
        deliverPosted();
        EXPECT_FLOAT_EQ (editor.zoomScale, c.expected);
        EXPECT_EQ (listener.zooms, c.changes ? 1 : 0);
        EXPECT_EQ (skipped.zooms, 0);
        // Comparing vectors uses exact equality, so the callback must receive the very float 1.23f
        // and not just something near it. An empty vector stands for no call at all.
        EXPECT_EQ (told, c.changes ? std::vector<float> { c.expected } : std::vector<float> {});
    }
    editor.removeListener (&skipped);
}

TEST_F (ChainTreeTest, ZoomLimitsAreTheEditorsOwn)
{
    // The limits come from virtual functions, so an editor can narrow them. Below, 0.004 is 0.4 %,
    // rounds to 0 and is raised to the minimum of 1 %, which gives 0.01.
    struct NarrowZoomEditor : TestChainEditor
    {
        int getMinZoomPercent() override { return 1; }
        int getMaxZoomPercent() override { return 100; }
    } narrow;
    // Moves away from the starting zoom first, so that the 1.0 expected after asking for 1.5 is
    // reached by clamping to 100 % and not simply left over.
    narrow.setZoomScale (0.5f);
    narrow.setZoomScale (1.5f);
    EXPECT_FLOAT_EQ (narrow.zoomScale, 1.0f);
    narrow.setZoomScale (0.004f);
    EXPECT_FLOAT_EQ (narrow.zoomScale, 0.01f);
    narrow.setZoomScale (3.0f);
    EXPECT_FLOAT_EQ (narrow.zoomScale, 1.0f);
    deliverPosted();
}

TEST_F (FiveItemChainTest, TheResetButtonEmptiesTheChainAndResetsTheZoom)
{
    // Zoom and selection are moved off their starting values so that the reset has something to
    // undo. Their messages are delivered before the counts are cleared.
    editor.setZoomScale (1.5f);
    editor.setSelectedItemIdx (3);
    deliverPosted();
    listener = {};

    auto* reset = dynamic_cast<juce::Button*> (editor.resetChainButton.get());
    ASSERT_NE (reset, nullptr);
    // JUCE posts a triggered click instead of running it at once, so the chain is not emptied
    // before the messages are delivered.
    reset->triggerClick();
    deliverPosted();
    EXPECT_TRUE (branch().getItems().isEmpty());
    EXPECT_FLOAT_EQ (editor.zoomScale, 1.0f);
    EXPECT_EQ (listener.zooms, 1);
    EXPECT_EQ (listener.chains, 0) << "the owner tells of chain changes";
}

TEST_F (ChainTreeTest, CornerButtonsKeepToTheCornersOfAnyEditor)
{
    // The sizes below are written out for this unit. Under a look with another one they would all
    // be off, so the test stops here instead.
    ASSERT_EQ (units.corner, 28) << "the standard look's unit is 16";
    const auto b = 28, c = 9;
    const auto s = editor.getLookAndFeel().getDefaultScrollbarWidth();
    editor.setSize (400, 300);
    editor.initialize();
    auto& add = *editor.addItemButton;
    auto& reset = *editor.resetChainButton;

    // The reset button keeps left of the scroll bar: x is width - s - c - b. At width s + 19 just
    // 10 pixels remain after s and c, so it starts at 0 and shrinks to 10; at s + 5 nothing
    // remains and its width is 0. The add button keeps its size, and its corner is limited to the
    // editor's own width and height.
    struct CornerCase
    {
        int width, height;
        juce::Rectangle<int> add, reset;
    };
    const CornerCase cases[] = {
        { 400, 300, { c, c, b, b }, { 400 - s - c - b, c, b, b } },
        { s + c + 10, 300, { c, c, b, b }, { 0, c, 10, b } }, // room for less than one button
        { s + 5, 300, { c, c, b, b }, { 0, c, 0, b } }, // no room at all
        { 3, 2, { 3, 2, b, b }, { 0, 2, 0, b } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.width) + " x " + juce::String (k.height));
        editor.setSize (k.width, k.height);
        EXPECT_EQ (add.getBounds(), k.add);
        EXPECT_EQ (reset.getBounds(), k.reset);
        EXPECT_EQ (editor.viewport->getBounds(), editor.getLocalBounds());
    }

    // Below one pixel nothing moves.
    editor.setSize (0, 300);
    // These are the bounds of the last row, 3 x 2, so that row has to stay last in the table.
    EXPECT_EQ (add.getBounds(), (juce::Rectangle<int> { 3, 2, b, b }));
    EXPECT_EQ (editor.viewport->getBounds(), (juce::Rectangle<int> { 0, 0, 3, 2 }));
    editor.setSize (400, 0);
    EXPECT_EQ (reset.getBounds(), (juce::Rectangle<int> { 0, 2, 0, b }));
}

TEST_F (ChainTreeTest, CornerButtonsAreAskedForAndTheirTooltipsTranslated)
{
    // Installed before initialize(), because the tooltips are translated while the buttons are
    // being made. JUCE takes ownership of the mappings object.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: Test\n\"Reset chain\" = \"Kette leeren\"\n"
                                    "\"Add new chain element\" = \"Neues Element\"\n",
                                    false));
    editor.initialize();
    auto* add = dynamic_cast<juce::SettableTooltipClient*> (editor.addItemButton.get());
    auto* reset = dynamic_cast<juce::SettableTooltipClient*> (editor.resetChainButton.get());
    // Taken out again before the assertions, so that a failing one cannot leave the translation
    // active for other tests. The tooltips still read translated afterwards, which shows that the
    // text was stored.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    ASSERT_NE (add, nullptr);
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (add->getTooltip(), "Neues Element");
    EXPECT_EQ (reset->getTooltip(), "Kette leeren");
    EXPECT_FALSE (editor.addItemButton->getWantsKeyboardFocus());
    EXPECT_TRUE (editor.resetChainButton->isAlwaysOnTop());

    struct NoCornerButtons : TestChainEditor
    {
        bool hasAddItemButton() override { return false; }
        bool hasResetChainButton() override { return false; }
    } bare;
    bare.setSize (400, 300);
    bare.initialize();
    EXPECT_EQ (bare.addItemButton, nullptr);
    EXPECT_EQ (bare.resetChainButton, nullptr);
    // Just the viewport is left as a child.
    EXPECT_EQ (bare.getNumChildComponents(), 1);
}

TEST_F (FiveItemChainTest, PaintFillsTheCanvasAndTheHintFollowsTheDraggedItem)
{
    const auto image = renderComponent (editor, "chain-editor");
    EXPECT_TRUE (pixelIs (image, 200, 200, lf.altPanelColour)) << "below the chain";
    EXPECT_TRUE (editor.hints.empty());

    // The item leaves the chain but lives on, owned by this pointer and by the last entry of
    // items.
    auto doomed = branch().removeItemAt (4);
    editor.setDragDeleteItem (doomed.get());
    renderComponent (editor);
    // One painting asks for the hint exactly once, and for the dragged item.
    EXPECT_EQ (editor.hints, (std::vector<cmn::ChainItemComp*> { doomed.get() }));

    // Once the item is gone there is nothing to hint at.
    doomed.reset();
    // The second owner. Without this line the item would still be alive and the hint would rightly
    // be painted again.
    items.pop_back();
    editor.hints.clear();
    renderComponent (editor);
    EXPECT_TRUE (editor.hints.empty());
}

TEST_F (FiveItemChainTest, TheWheelReachesTheViewportOnce)
{
    // Content that fits: the viewport hands the wheel back to the editor, which drops it.
    editor.setSize (2000, 300);
    // The case makes sense only while the chain is narrower than the editor.
    ASSERT_LT (editor.rootHolder->getWidth(), 2000);
    sendMouseWheel (editor, { 200.0f, 150.0f }, -1.0f);
    EXPECT_EQ (editor.viewport->getViewPosition(), juce::Point<int> (0, 0));
    editor.setSize (400, 300);

    // A long chain: one wheel step scrolls as far as the same step on a plain viewport.
    for (int i = 0; i < 20; ++i)
        branch().addNewItem (1, -1);
    deliverPosted();
    const auto contentSize = editor.rootHolder->getBounds();
    ASSERT_GT (contentSize.getWidth(), 400);
    // Measures against a plain JUCE viewport with equal content size, bounds and scroll bar
    // settings, so no step width is written down here. Had the editor passed the wheel on twice,
    // its position would be further along than the reference.
    juce::Viewport reference;
    juce::Component referenceContent;
    referenceContent.setBounds (contentSize);
    reference.setScrollBarsShown (true, true, false, false);
    // The content is a local object, so the viewport is told not to own it.
    reference.setViewedComponent (&referenceContent, false);
    reference.setBounds (editor.viewport->getBounds());

    sendMouseWheel (editor, { 200.0f, 150.0f }, -0.25f);
    sendMouseWheel (reference, { 200.0f, 150.0f }, -0.25f);
    // Guards the comparison below, which would also hold if neither of the two had scrolled.
    EXPECT_GT (reference.getViewPositionX(), 0);
    EXPECT_EQ (editor.viewport->getViewPosition(), reference.getViewPosition());
}

TEST_F (FiveItemChainTest, TheHolderFollowsTheRootsSize)
{
    const auto& m = editor.contentMargins;
    // Fetches the root on each call and compares against its current size, so it can run again
    // after the chain has grown. The sums hold without a scale factor because the zoom is 1 here.
    const auto check = [&] {
        auto* root = editor.rootSegment.get();
        EXPECT_EQ (root->getPosition(), juce::Point<int> (m.left, m.top));
        EXPECT_EQ (editor.rootHolder->getWidth(), m.left + root->getWidth() + m.right);
        EXPECT_EQ (editor.rootHolder->getHeight(), m.top + root->getHeight() + m.bottom);
    };
    check();
    const auto before = editor.rootHolder->getWidth();
    branch().addNewItem (1, -1);
    deliverPosted();
    EXPECT_GT (editor.rootHolder->getWidth(), before);
    check();
}

//==============================================================================
TEST_F (FiveItemChainTest, ARightPressSelectsAChainItemAndThenAsksForItsMenu)
{
    auto recording = editor.createItem (TestChainEditor::recordingType, false);
    branch().insertItem (recording, 1);
    branch().updateLayout (false);
    // Edit mode is what gives items their drag overlay, which the presses below are sent to.
    editor.setEditMode (true);
    // The strictest setting for the click check: a button that triggers on the press would click
    // at once if a press were handled as a button's.
    recording->setTriggeredOnMouseDown (true);
    int clicks = 0;
    recording->onClick = [&clicks] { ++clicks; };
    deliverPosted();

    auto* overlay = recording->getDragOverlay();
    ASSERT_NE (overlay, nullptr);
    sendMouseDown (*overlay, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (editor.selectedItemId, recording->getId());
    EXPECT_EQ (editor.selectedItemIndex, 1);
    // The third value is the id selected at the time of the call. That it is the pressed item
    // already shows that the selection changes before the menu is asked for.
    EXPECT_EQ (editor.itemCalls, (std::vector<ChainItemCall> { { "menu", recording->getId(), recording->getId() } }));
    EXPECT_EQ (recording->getMouseDownPosition(), juce::Point<int> (10, 10));
    EXPECT_EQ (listener.selections, 0) << "told asynchronously";
    deliverPosted();
    EXPECT_EQ (listener.selections, 1);

    // A left press on another item selects it without a menu; a double click selects and tells.
    editor.itemCalls.clear();
    sendMouseDown (*items[3]->getDragOverlay(), { 5.0f, 5.0f });
    EXPECT_EQ (editor.selectedItemId, items[3]->getId());
    EXPECT_TRUE (editor.itemCalls.empty());
    // The selection was on another item just before, so the third value again shows that selecting
    // comes first and telling second.
    sendMouseDoubleClick (*overlay, { 5.0f, 5.0f });
    EXPECT_EQ (editor.itemCalls, (std::vector<ChainItemCall> { { "double", recording->getId(), recording->getId() } }));

    // Presses straight on the item, as without an overlay: still never a button click.
    sendMouseDown (*recording, { 5.0f, 5.0f });
    sendMouseUp (*recording, { 5.0f, 5.0f }, { 5.0f, 5.0f });
    deliverPosted();
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (recording->getState(), juce::Button::buttonNormal);
}

TEST_F (FiveItemChainTest, APaletteEntryOnlyAsksForItsMenu)
{
    auto entry = editor.createItem (TestChainEditor::recordingType, true);
    editor.setEditMode (true);
    editor.setSelectedItemIdx (2, juce::dontSendNotification);
    ASSERT_NE (entry->getDragOverlay(), nullptr);

    // Three gestures but two recorded calls: the left press does nothing. The selection must stay
    // on the chain's third item, since a palette entry is not part of the chain.
    sendMouseDown (*entry->getDragOverlay(), { 4.0f, 4.0f }, juce::ModifierKeys::rightButtonModifier);
    sendMouseDown (*entry->getDragOverlay(), { 4.0f, 4.0f });
    sendMouseDoubleClick (*entry->getDragOverlay(), { 4.0f, 4.0f });
    EXPECT_EQ (editor.selectedItemId, items[2]->getId());
    EXPECT_EQ (editor.itemCalls, (std::vector<ChainItemCall> { { "menu", entry->getId(), items[2]->getId() },
                                                                { "double", entry->getId(), items[2]->getId() } }));
    deliverPosted();
    EXPECT_EQ (listener.selections, 0);
}

TEST_F (FiveItemChainTest, ASegmentSelectsItselfByClickOnlyWhileSegmentsCanBeSelected)
{
    auto splitter = branch().addNewItem (cmn::ChainItemComp::twoWaySplitter, 2);
    editor.setEditMode (true);
    editor.setSelectedItemIdx (0, juce::dontSendNotification);
    auto* overlay = splitter->getDragOverlay();
    ASSERT_NE (overlay, nullptr);

    editor.segmentsSelectable = false;
    // With segments not selectable, a press on the splitter leaves the selection where it was and
    // does not clear it.
    sendMouseDown (*overlay, { 3.0f, 3.0f });
    EXPECT_EQ (editor.selectedItemId, items[0]->getId());
    sendMouseDown (*items[4]->getDragOverlay(), { 3.0f, 3.0f });
    EXPECT_EQ (editor.selectedItemId, items[4]->getId()) << "a plain item always";

    editor.segmentsSelectable = true;
    sendMouseDown (*overlay, { 3.0f, 3.0f });
    EXPECT_EQ (editor.selectedItemId, splitter->getId());

    // The root never selects itself; without edit mode no item has an overlay to press.
    editor.rootSegment->mouseDown (makeMouseEvent (*editor.rootSegment, { 1.0f, 1.0f }));
    EXPECT_EQ (editor.selectedItemId, splitter->getId());
    // Leaving edit mode takes the overlays away, so the pointer fetched above must not be used
    // beyond this line.
    editor.setEditMode (false);
    EXPECT_EQ (items[1]->getDragOverlay(), nullptr);
    sendMouseDown (*items[1], { 3.0f, 3.0f });
    EXPECT_EQ (editor.selectedItemId, splitter->getId());
    deliverPosted();
}
} // namespace qor::test
