#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainItemComp.h"
#include "engine/QorImpulseManager.h"
#include "tests/engine/ImpulseTestFiles.h"
#include "tests/engine/RecordingServices.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "tests/ui/main/ListPageRows.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorImpulsesListEditor.h"
#include "ui/main/QorLeftSideBar.h"

namespace qor::test
{
namespace
{
/** The impulses page on the device's own store, with slot 3 "Cab" and slot 9 "Hall" filled and
    slot 8 empty; file dialogs and progress windows are stand-ins. */
class ImpulsesPageTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        auto dialogService = std::make_unique<FakeDialogService>();
        // The raw pointers are taken before ownership moves to the services, and stay usable until
        // TearDown installs nullptr in their place.
        dialogs = dialogService.get();
        QorFileDialogService::install (std::move (dialogService));
        auto runner = std::make_unique<RecordingTaskRunner>();
        tasks = runner.get();
        QorProgressTaskRunner::install (std::move (runner));

        store = device->getImpulseManager();
        ASSERT_NE (store, nullptr);
        fill (3, "Cab", 40);
        fill (9, "Hall", 90);
        store->handleClearImpulse (8, false);
        flushMessages();

        page = std::make_unique<QorImpulsesListEditor> (nullptr, *manager);
        page->createComponents();
        page->setBounds (0, 0, 260, 600);
        page->addToDesktop (0);
        page->setVisible (true);
        flushMessages();
    }

    void TearDown() override
    {
        // A modal component that is ended no longer counts as current, so the loop works down the
        // stack until none is left. The callbacks arrive with the flush below, while the page
        // still exists.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        juce::PopupMenu::dismissAllActiveMenus();
        flushMessages();
        // A test may have set a slot's file read-only; this is undone for every slot before the
        // base fixture is taken down.
        for (int slot = 0; slot < QorImpulseManager::numSlots; ++slot)
            store->getImpulseFilePath (slot).setReadOnly (false);
        page.reset();
        store.reset();
        flushMessages();
        QorFileDialogService::install (nullptr);
        QorProgressTaskRunner::install (nullptr);
        EditorScreenFixture::TearDown();
    }

    void fill (int slot, const juce::String& name, int frames)
    {
        // Length and the value 1000 + slot differ between the filled slots, 1003 for slot 3 and
        // 1009 for slot 9, so a test can tell whose data it reads. A failing ASSERT returns from
        // this helper and not from the test that called it.
        const auto block = vnirBlock (wavFile (frames, (std::int16_t) (1000 + slot)), 0.25f);
        ASSERT_TRUE (store->setImpulse (slot, std::make_shared<QorNamedMemBlock> (name, block)));
    }

    /** A mono 16-bit WAV of the given length in the test's data folder. */
    juce::File audioFile (const juce::String& name, int frames) const
    {
        const auto file = app->getRoot().getChildFile (name);
        const auto bytes = wavFile (frames);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** The centre of a row in page coordinates, at its scrolled place. */
    juce::Point<int> rowCentre (int row) const { return rowCentreOf (*page, row); }

    juce::DragAndDropTarget::SourceDetails fromList (juce::Point<int> position = {})
    {
        // Builds what the page sees of a drag from its own list: text, source component and
        // position in the page. No row is named, so tests select the dragged slot beforehand with
        // setCurrentRow.
        return { juce::String (QorImpulsesListEditor::dragDescription), &page->getListBox(), position };
    }

    // The rename editor is a child of the list box while it is open, so it is found by type; null
    // means that no rename is going on.
    QorListRenameCallback::RenameEditor* renameEditor() const
    {
        for (auto* child : page->getListBox().getChildren())
            if (auto* editor = dynamic_cast<QorListRenameCallback::RenameEditor*> (child))
                return editor;
        return nullptr;
    }

    juce::String nameOnDisk (int slot) const
    {
        // A second manager on the same folder reads the index afresh, so the result shows what was
        // written and not what the store holds in memory.
        QorImpulseManager reread (store->getIndexFile().getParentDirectory());
        return reread.slots[(size_t) slot].name;
    }

    /** The highest alpha of the row's pixels, drawn unselected on a transparent image. */
    int maxRowAlpha (int row)
    {
        juce::Image image (juce::Image::ARGB, 240, page->getRowHeight(), true);
        {
            // The inner scope ends the graphics context before the pixels are read, so that
            // drawing still pending has reached the image.
            juce::Graphics g (image);
            page->paintListBoxItem (row, g, image.getWidth(), image.getHeight(), false, false);
        }
        int highest = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                highest = juce::jmax (highest, (int) image.getPixelAt (x, y).getAlpha());
        return highest;
    }

    FakeDialogService* dialogs = nullptr;
    RecordingTaskRunner* tasks = nullptr;
    std::shared_ptr<QorImpulseManager> store;
    std::unique_ptr<QorImpulsesListEditor> page;
};

TEST_F (ImpulsesPageTest, HundredRowsThirtyHighNumberedWithTheSlotNames)
{
    EXPECT_EQ (page->getEditorTitle(), "Impulses");
    EXPECT_EQ (page->getNumRows(), 100);
    EXPECT_EQ (page->getRowHeight(), 30);
    EXPECT_EQ (page->getListBox().getRowHeight(), 30);

    // Changing the name in the store without telling the page shows that a row's text is read at
    // each call. The number is padded to two digits: 7 gives 07.
    store->slots[7].name = "Cab";
    EXPECT_EQ (page->getRowText (7), "07 Cab");
    EXPECT_EQ (page->getRowText (3), "03 Cab");
    EXPECT_EQ (page->getRowText (42), "42 " + QorImpulseManager::emptyName());
    EXPECT_EQ (page->getRowText (99).substring (0, 3), "99 ");

    // Slot 0 is selected once the page is built.
    EXPECT_EQ (page->getCurrentRow(), 0);
    EXPECT_EQ (page->getListBox().getSelectedRow (0), 0);

    // The toolbar sits one panel gap down at full width, the list 4 px below it to the bottom.
    const auto* toolbar = page->getToolbar();
    ASSERT_NE (toolbar, nullptr);
    EXPECT_EQ (toolbar->getBounds(), juce::Rectangle<int> (0, QorBaseEditor::getPanelGap(), 260, toolbar->getThickness()));
    EXPECT_EQ (page->getListBox().getBounds(),
               juce::Rectangle<int> (0, toolbar->getBottom() + 4, 260, 600 - toolbar->getBottom() - 4));
}

TEST_F (ImpulsesPageTest, EmptySlotsAreDrawnAtTheDimmingAlpha)
{
    EXPECT_GE (maxRowAlpha (3), 250);
    const auto dimmed = maxRowAlpha (8);
    EXPECT_NEAR (dimmed, (int) QorImpulsesListEditor::emptySlotAlpha, 3);
    // Rows count from 0, so 100 is the first one without a slot, and the store mustn't be read for
    // it.
    EXPECT_EQ (maxRowAlpha (100), 0) << "rows beyond the slots draw nothing";
}

struct ButtonCase
{
    int row;
    bool import, rename, remove;
};

class ImpulsesPageButtons : public ImpulsesPageTest,
                            public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P (ImpulsesPageButtons, FollowTheRowAndWhetherItsSlotIsFilled)
{
    const auto c = GetParam();
    // The row is handed over directly, without a selection, which also allows rows the list could
    // never select, such as -1 and 100.
    page->updateButtons (c.row);
    EXPECT_EQ (page->getButton (QorImpulsesListEditor::cmdImport)->isEnabled(), c.import);
    EXPECT_EQ (page->getButton (QorImpulsesListEditor::cmdRename)->isEnabled(), c.rename);
    EXPECT_EQ (page->getButton (QorImpulsesListEditor::cmdDelete)->isEnabled(), c.remove);
}

// Import needs just a valid row from 0 to 99, whether its slot is filled or not; rename and delete
// also need a filled one. So 8 and 99 give import alone, while -1 and 100, outside the range, give
// nothing.
INSTANTIATE_TEST_SUITE_P (Rows, ImpulsesPageButtons,
                          ::testing::Values (ButtonCase { 3, true, true, true }, ButtonCase { 9, true, true, true },
                                             ButtonCase { 8, true, false, false }, ButtonCase { 99, true, false, false },
                                             ButtonCase { -1, false, false, false },
                                             ButtonCase { 100, false, false, false }));

TEST_F (ImpulsesPageTest, ContextMenuOffersImportRenameAndDelete)
{
    struct Entry
    {
        int id;
        juce::String text;
        bool enabled;
    };
    // Flattens the menu so that a separator counts as an entry of its own, shown as "-". The
    // indices below depend on that, with delete at 3 and not at 2.
    const auto entries = [] (const juce::PopupMenu& menu) {
        std::vector<Entry> result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            result.push_back ({ it.getItem().itemID, it.getItem().isSeparator ? "-" : it.getItem().text,
                                it.getItem().isEnabled });
        return result;
    };

    const auto filled = entries (page->createContextMenu (3));
    ASSERT_EQ (filled.size(), 4u);
    EXPECT_EQ (filled[0].id, 2);
    EXPECT_EQ (filled[0].text, "Import an impulse from a file");
    EXPECT_EQ (filled[1].id, 6);
    EXPECT_EQ (filled[1].text, "Rename the selected impulse");
    EXPECT_EQ (filled[2].text, "-");
    EXPECT_EQ (filled[3].id, 7);
    EXPECT_EQ (filled[3].text, "Delete the selected impulse");
    EXPECT_TRUE (filled[0].enabled && filled[1].enabled && filled[3].enabled);

    const auto empty = entries (page->createContextMenu (8));
    EXPECT_TRUE (empty[0].enabled);
    EXPECT_FALSE (empty[1].enabled);
    EXPECT_FALSE (empty[3].enabled);
}

TEST_F (ImpulsesPageTest, APopupClickOnTheBackgroundOpensTheMenuOfTheSelectedSlotOnly)
{
    const auto popup = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    page->setCurrentRow (-1, false);
    page->backgroundClicked (PanelFixture::mouseDownOn (page->getListBox(), popup));
    // dismissAllActiveMenus() returns whether a menu was open and closes it as well, so it serves
    // as the check and as the cleanup.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "nothing selected, no menu";

    page->setCurrentRow (3, false);
    page->backgroundClicked (PanelFixture::mouseDownOn (page->getListBox(), juce::ModifierKeys()));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a plain click opens nothing";

    page->backgroundClicked (PanelFixture::mouseDownOn (page->getListBox(), popup));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (ImpulsesPageTest, TheMenusDeleteAsksFirstAndClearsTheSlotOnOk)
{
    page->setCurrentRow (3, false);
    // Stands for picking delete in the menu: the command goes to the handler as the menu's result
    // and acts on the selected row.
    page->contextMenuFinished (QorImpulsesListEditor::cmdDelete);
    flushMessages();

    auto& shown = app->alerts().shown;
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].alert.message, "Are you sure you want to delete the selected IRs?");
    EXPECT_EQ (store->slots[3].name, "Cab") << "nothing deleted before the answer";

    // Answers the first alert with 1, its OK result; the slot is cleared by the callback that
    // follows, hence the flush.
    app->alerts().answer (0, 1);
    flushMessages();
    EXPECT_EQ (store->slots[3].size, 0);
    EXPECT_EQ (store->slots[3].name, QorImpulseManager::emptyName());

    // A closed menu (result 0) and an empty slot do nothing.
    page->contextMenuFinished (0);
    page->contextMenuFinished (QorImpulsesListEditor::cmdDelete);
    flushMessages();
    EXPECT_EQ (shown.size(), 1u);
}

TEST_F (ImpulsesPageTest, ToolbarImportOpensTheDialogForTheSelectedSlot)
{
    page->setCurrentRow (12, false);
    page->buttonClicked (page->getButton (QorImpulsesListEditor::cmdImport));
    EXPECT_TRUE (dialogs->requests.empty()) << "the command runs from the message loop";
    flushMessages();

    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].request.title, "Load impulse");
    EXPECT_EQ (store->getPendingImportSlot(), 12);
}

TEST_F (ImpulsesPageTest, ACommandPostedForAGonePageDoesNothing)
{
    // The command is queued for a filled slot, where delete would ask first, and the page is gone
    // before the queue runs. An alert would show that the queued command had still been carried
    // out.
    page->triggerAsyncCmd (3, QorImpulsesListEditor::cmdDelete);
    page.reset();
    flushMessages();
    EXPECT_TRUE (app->alerts().shown.empty());
}

TEST_F (ImpulsesPageTest, DoubleClickRenamesFilledSlotsOnly)
{
    const juce::MouseEvent click = PanelFixture::mouseDownOn (page->getListBox(), juce::ModifierKeys());
    page->listBoxItemDoubleClicked (8, click);
    flushMessages();
    EXPECT_EQ (renameEditor(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    page->listBoxItemDoubleClicked (3, click);
    flushMessages();
    auto* editor = renameEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Cab");
    EXPECT_TRUE (editor->isCurrentlyModal());
}

TEST_F (ImpulsesPageTest, ARenameIsStoredAsTypedAndTheIndexRewritten)
{
    page->showRenameEditor (3);
    auto* editor = renameEditor();
    ASSERT_NE (editor, nullptr);
    // Ampersand, angle brackets and quotes have a meaning in markup, so a name with them shows
    // whether the index is written and read back without loss.
    editor->setText ("Amp & <Cab> \"4x12\"");
    editor->exitModalState (1);
    flushMessages();

    EXPECT_EQ (store->slots[3].name, "Amp & <Cab> \"4x12\"");
    EXPECT_EQ (nameOnDisk (3), "Amp & <Cab> \"4x12\"");

    // Escape (result 0) keeps the name.
    page->showRenameEditor (3);
    ASSERT_NE (renameEditor(), nullptr);
    renameEditor()->setText ("Other");
    renameEditor()->exitModalState (0);
    flushMessages();
    EXPECT_EQ (nameOnDisk (3), "Amp & <Cab> \"4x12\"");
}

TEST_F (ImpulsesPageTest, AnEmptyRenameRewritesTheIndexWithTheStoresNameForIt)
{
    const auto before = store->getIndexFile().loadFileAsString();
    page->showRenameEditor (3);
    ASSERT_NE (renameEditor(), nullptr);
    renameEditor()->setText ({});
    renameEditor()->exitModalState (1);
    flushMessages();

    // The store names a slot without a name after its file.
    EXPECT_EQ (store->slots[3].name, "impulse_03");
    EXPECT_EQ (nameOnDisk (3), "impulse_03");
    EXPECT_NE (store->getIndexFile().loadFileAsString(), before);
}

TEST_F (ImpulsesPageTest, DroppingSlotThreeOnSlotNineExchangesThemAndSelectsNine)
{
    page->setCurrentRow (3, true);
    // The impulses are fetched before the drop: afterwards getImpulse() gives the exchanged ones,
    // and comparing names alone would miss data left in its old slot.
    const auto cab = store->getImpulse (3), hall = store->getImpulse (9);

    const auto details = fromList (rowCentre (9));
    page->itemDragMove (details);
    EXPECT_EQ (page->getHighlightedDropRow(), 9);
    page->itemDropped (details);

    EXPECT_EQ (page->getHighlightedDropRow(), -1);
    EXPECT_EQ (store->slots[9].name, "Cab");
    EXPECT_EQ (store->slots[3].name, "Hall");
    EXPECT_EQ (bytesOf (store->getImpulse (9)->getData()), bytesOf (cab->getData()));
    EXPECT_EQ (bytesOf (store->getImpulse (3)->getData()), bytesOf (hall->getData()));
    EXPECT_EQ (page->getCurrentRow(), 9);
    EXPECT_EQ (page->getListBox().getSelectedRow (0), 9);
}

TEST_F (ImpulsesPageTest, DroppingASlotOnAnEmptySlotMovesIt)
{
    page->setCurrentRow (3, true);
    // A drop without a preceding itemDragMove has to work from its own position. The exchange with
    // an empty slot leaves slot 3 empty, so it amounts to a move.
    page->itemDropped (fromList (rowCentre (8)));
    EXPECT_EQ (store->slots[8].name, "Cab");
    EXPECT_EQ (store->slots[3].size, 0);
    EXPECT_EQ (page->getCurrentRow(), 8);
}

TEST_F (ImpulsesPageTest, AFailedExchangeChangesNothingAndKeepsTheSelection)
{
    page->setCurrentRow (3, true);
    const auto cab = bytesOf (store->getImpulse (3)->getData());
    const auto index = store->getIndexFile().loadFileAsString();
    // The read-only file makes the write to slot 9 fail, after which names, index and data must be
    // as they were. TearDown lifts the flag again.
    ASSERT_TRUE (store->getImpulseFilePath (9).setReadOnly (true));

    page->itemDropped (fromList (rowCentre (9)));

    EXPECT_EQ (store->slots[3].name, "Cab");
    EXPECT_EQ (store->slots[9].name, "Hall");
    EXPECT_EQ (store->getIndexFile().loadFileAsString(), index);
    EXPECT_EQ (page->getCurrentRow(), 3);
    // Slot 3 holds its own impulse again (its file was rewritten, so the store notes a new time).
    EXPECT_EQ (store->getImpulse (3)->getName(), "Cab");
    EXPECT_EQ (bytesOf (store->getImpulse (3)->getData()), cab);
    EXPECT_EQ (store->slots[3].size, store->getImpulseFilePath (3).getSize());
}

TEST_F (ImpulsesPageTest, DragsFromElsewhereOrOntoNoRowDoNothing)
{
    page->setCurrentRow (3, true);

    // A drag from another component is refused: no outline, no exchange.
    juce::Component elsewhere;
    // The text is the one the page's own rows carry; the source component is what differs, so the
    // text alone can't decide whether a drag is accepted.
    const juce::DragAndDropTarget::SourceDetails foreign { juce::String ("_EffectItem_"), &elsewhere, rowCentre (9) };
    EXPECT_FALSE (page->isInterestedInDragSource (foreign));
    page->itemDragMove (foreign);
    EXPECT_EQ (page->getHighlightedDropRow(), -1);
    page->itemDropped (foreign);
    EXPECT_EQ (store->slots[9].name, "Hall");

    // The toolbar is not a row.
    page->itemDropped (fromList ({ 10, page->getToolbar()->getY() + 2 }));
    EXPECT_EQ (store->slots[3].name, "Cab");
    EXPECT_EQ (page->getCurrentRow(), 3);
}

TEST_F (ImpulsesPageTest, DroppedAudioFilesImportOnlyTheFirstIntoTheRow)
{
    const auto first = audioFile ("Plate.wav", 400);
    const auto second = audioFile ("Spring.wav", 400);
    const juce::StringArray files { first.getFullPathName(), second.getFullPathName() };
    const auto at = rowCentre (12);

    ASSERT_TRUE (page->isInterestedInFileDrag (files));
    page->fileDragMove (files, at.x, at.y);
    EXPECT_EQ (page->getHighlightedDropRow(), 12);
    page->filesDropped (files, at.x, at.y);

    EXPECT_EQ (page->getHighlightedDropRow(), -1);
    EXPECT_EQ (page->getCurrentRow(), 12);
    // The import runs as a task and finishes over the message loop, so the test waits for the slot
    // to be filled.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return store->slots[12].size > 0; }));
    EXPECT_EQ (store->slots[12].name, "Plate");
    EXPECT_EQ (tasks->launched.size(), 1u);
}

TEST_F (ImpulsesPageTest, FilesThatAreNotAudioOrShorterThanTenFramesAreRefused)
{
    // 9 and 10 frames sit on either side of the limit, so a comparison that is off by one would
    // show.
    const auto tooShort = audioFile ("Click.wav", 9);
    const auto justLongEnough = audioFile ("Tick.wav", 10);
    const auto text = app->getRoot().getChildFile ("notes.wav");
    text.replaceWithText ("not audio");

    EXPECT_TRUE (page->isInterestedInFileDrag ({ justLongEnough.getFullPathName() }));
    for (const auto& refused : { tooShort, text, app->getRoot().getChildFile ("missing.wav") })
    {
        const juce::StringArray files { refused.getFullPathName() };
        EXPECT_FALSE (page->isInterestedInFileDrag (files)) << refused.getFileName();
        const auto at = rowCentre (12);
        // Move and drop are called although the drag was refused, so both handlers have to check
        // the files themselves.
        page->fileDragMove (files, at.x, at.y);
        EXPECT_EQ (page->getHighlightedDropRow(), -1);
        page->filesDropped (files, at.x, at.y);
    }
    flushMessages();
    EXPECT_TRUE (tasks->launched.empty());
    EXPECT_EQ (page->getCurrentRow(), 0);
}

TEST_F (ImpulsesPageTest, AFileDroppedBelowTheLastRowDoesNothing)
{
    // A hundred rows of 30 px take 3000, so a height of 3300 leaves a strip of list below them.
    // The point lies 40 px into it, and the assertion makes sure that it is still on the list and
    // not past its end.
    page->setSize (260, 3300); // room below the hundred rows
    const auto file = audioFile ("Plate.wav", 400);
    const juce::StringArray files { file.getFullPathName() };
    const auto& list = page->getListBox();
    const juce::Point<int> below { list.getX() + 20, list.getY() + 100 * page->getRowHeight() + 40 };
    ASSERT_LT (below.y, list.getBottom());

    page->fileDragMove (files, below.x, below.y);
    EXPECT_EQ (page->getHighlightedDropRow(), -1);
    page->filesDropped (files, below.x, below.y);
    flushMessages();
    EXPECT_TRUE (tasks->launched.empty());
    EXPECT_EQ (page->getCurrentRow(), 0);
}

TEST_F (ImpulsesPageTest, OnlyFilledSlotsStartADragThatCarriesTheEffectItemText)
{
    juce::SparseSet<int> rows;
    // The range's end isn't included: { 3, 4 } is row 3 alone, and { 8, 9 } below is row 8.
    rows.addRange ({ 3, 4 });
    EXPECT_EQ (page->getDragSourceDescription (rows).toString(), "_EffectItem_");

    juce::SparseSet<int> empty;
    empty.addRange ({ 8, 9 });
    EXPECT_TRUE (page->getDragSourceDescription (empty).isVoid());
    EXPECT_TRUE (page->getDragSourceDescription ({}).isVoid());

    juce::StringArray files;
    bool canMove = true;
    EXPECT_FALSE (page->shouldDropFilesWhenDraggedExternally (fromList(), files, canMove));
}

TEST_F (ImpulsesPageTest, ASlotDragCarriesTheChainItemOfMenuIdSlotPlusOneUntilItEnds)
{
    cmn::ChainEditor chainEditor;
    std::vector<int> requested;
    std::vector<std::pair<cmn::ChainItemComp*, bool>> dragStates;
    // The two callbacks stand in for the page's surroundings, which make chain items and mark them
    // as dragged, and record each call. The item is created with true and then keeps itself alive
    // during the drag.
    page->createChainItem = [&requested, &chainEditor] (int id) {
        requested.push_back (id);
        return chainEditor.createItem (1, true);
    };
    page->setItemBeingDragged = [&dragStates] (cmn::ChainItemComp& item, bool dragged) {
        dragStates.emplace_back (&item, dragged);
        item.setBeingDragged (dragged);
    };

    // An empty slot makes no item.
    page->setCurrentRow (8, true);
    page->dragOperationStarted (fromList());
    EXPECT_TRUE (requested.empty());
    EXPECT_EQ (page->getListBox().getHeldDragItem(), nullptr);

    page->setCurrentRow (3, true);
    page->dragOperationStarted (fromList());
    // Slot 3 asks for id 3 + 1 = 4. The offset keeps slot 0 off id 0, the result of a menu closed
    // without a choice.
    ASSERT_EQ (requested, std::vector<int> { 4 });
    const auto item = page->getListBox().getHeldDragItem();
    ASSERT_NE (item, nullptr) << "the dragged item holds itself";
    EXPECT_FALSE (item->isVisible());
    EXPECT_TRUE (item->isBeingDragged());
    ASSERT_EQ (dragStates.size(), 1u);
    EXPECT_EQ (dragStates[0], std::make_pair (item.get(), true));

    // The drag ends wherever it ends: the item leaves its dragged state and is let go.
    const std::weak_ptr<cmn::ChainItemComp> kept = item;
    page->dragOperationEnded (fromList());
    ASSERT_EQ (dragStates.size(), 2u);
    EXPECT_EQ (dragStates[1], std::make_pair (item.get(), false));
    EXPECT_EQ (page->getListBox().getHeldDragItem(), nullptr);
    // Letting go may need the message loop. Afterwards the local item is the one owner left, which
    // is the count of 1.
    flushMessages();
    EXPECT_EQ (kept.use_count(), 1) << "only the test still holds it";

    // A drag from another source leaves the page's item alone.
    juce::Component elsewhere;
    page->dragOperationStarted ({ juce::String ("x"), &elsewhere, {} });
    EXPECT_EQ (requested.size(), 1u);
}

TEST_F (ImpulsesPageTest, DestroyingTheListLetsTheChainItemGo)
{
    cmn::ChainEditor chainEditor;
    page->createChainItem = [&chainEditor] (int) { return chainEditor.createItem (1, true); };
    page->setItemBeingDragged = [] (cmn::ChainItemComp& item, bool dragged) { item.setBeingDragged (dragged); };
    page->setCurrentRow (9, true);
    page->dragOperationStarted (fromList());
    // A weak pointer, because a strong one would itself keep the item alive and hide whether the
    // list lets it go.
    const std::weak_ptr<cmn::ChainItemComp> kept = page->getListBox().getHeldDragItem();
    ASSERT_FALSE (kept.expired());
    flushMessages();
    ASSERT_FALSE (kept.expired()) << "held by itself while the drag runs";
    // The drag is never ended here; destroying the page has to release the item that keeps itself
    // alive.
    page.reset();
    flushMessages();
    EXPECT_TRUE (kept.expired());
}

TEST_F (ImpulsesPageTest, TheListHandsOverItsItemAsAChainItem)
{
    cmn::ChainEditor chainEditor;
    std::shared_ptr<cmn::ChainItemComp> made;
    // Captured by reference, so the callback hands out whatever made holds when a drag starts, and
    // the test decides how long the item lives.
    page->createChainItem = [&made] (int) { return made; };
    page->setCurrentRow (3, true);

    // Created with false, the item doesn't hold itself, so made is its one owner; the reset
    // further down shows that the list holds it weakly.
    made = chainEditor.createItem (1, false);
    page->dragOperationStarted (fromList());
    EXPECT_EQ (page->getListBox().getDragItem(), made);
    // The chain taking it changes nothing on the list's side.
    page->getListBox().dragItemTaken (made);
    EXPECT_EQ (page->getListBox().getHeldDragItem(), made);
    page->dragOperationEnded (fromList());
    EXPECT_EQ (page->getListBox().getDragItem(), nullptr);

    // An item gone before the drag ends is no longer handed over.
    page->dragOperationStarted (fromList());
    made.reset();
    EXPECT_EQ (page->getListBox().getDragItem(), nullptr);
    page->dragOperationEnded (fromList());
}

TEST_F (ImpulsesPageTest, TheRowsFollowTheStoresChanges)
{
    // Painting reads the store: a change made elsewhere shows with the next repaint.
    fill (20, "Spring", 30);
    flushMessages();
    EXPECT_EQ (page->getRowText (20), "20 Spring");
    EXPECT_GE (maxRowAlpha (20), 250);
}

/** The page on the editor screen, whose left side bar floats over the content when narrow. */
class ImpulsesPageOnScreenTest : public ImpulsesPageTest
{
public:
    void TearDown() override
    {
        screenPage.reset();
        screen.reset();
        flushMessages();
        ImpulsesPageTest::TearDown();
    }

    std::shared_ptr<QorEditorManager> screen;
    std::unique_ptr<QorImpulsesListEditor> screenPage;
};

TEST_F (ImpulsesPageOnScreenTest, ASlotDragLeavingThePageCollapsesTheFloatingSideBars)
{
    QorEditorManager::Services services;
    services.transport = transport;
    screen = std::make_shared<QorEditorManager> (manager, services);
    screen->setSize (1400, 800);   // wide enough for both side bars to dock
    auto* bar = screen->getLeftSideBar();
    ASSERT_NE (bar, nullptr);
    bar->setPanelState (cmn::BaseDockingPanel::expanded, false, false);

    // The inherited page has no screen, so a second one is made that knows this screen and can
    // reach its side bars.
    screenPage = std::make_unique<QorImpulsesListEditor> (screen.get(), *manager);
    screenPage->createComponents();
    screenPage->setSize (260, 600);
    const juce::DragAndDropTarget::SourceDetails details { juce::String ("_EffectItem_"), &screenPage->getListBox(), {} };

    // Docked, the bar stays as it is.
    screenPage->itemDragExit (details);
    EXPECT_EQ (bar->getPanelState(), cmn::BaseDockingPanel::expanded);

    // One pixel less than 720 plus the bar's thickness makes the bar float over the content
    // instead of docking. The mode is asserted first, as the collapse is expected for a floating
    // bar and not for a docked one.
    screen->setSize (720 + bar->thickness - 1, 800);
    ASSERT_TRUE (bar->isOverlapMode());
    screenPage->itemDragExit (details);
    EXPECT_EQ (bar->getPanelState(), cmn::BaseDockingPanel::collapsed);
}
} // namespace
} // namespace qor::test
