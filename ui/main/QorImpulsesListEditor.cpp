/*
 * Shows a device's impulse slots as a list with a toolbar, and turns clicks, menu choices and
 * drags into imports, renames, deletions and exchanges. Buttons, double clicks and menu results
 * become posted messages that runSlotCommand() carries out, while drops act at once in
 * handleDrop(). The slots belong to the impulse manager, whose change message makes the page
 * repaint. Row -1 stands for no selection, so rows are tested with isImpulseSlotRow() or
 * isSlotFilled() before a slot is used. createComponents() has to run before the toolbar and its
 * buttons exist.
 */
#include "ui/main/QorImpulsesListEditor.h"

#include "common/app/AppBase.h"
#include "common/ui/chain/ChainItemComp.h"
#include "common/ui/panels/BaseDockingPanel.h"
#include "engine/QorImpulseManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "common/ui/chain/ChainItemComp.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorListPageMechanics.h"
#include "ui/main/QorWindowKeyboard.h"

namespace qor
{
namespace
{
struct ImpulsesToolbarEntry
{
    int resource;
    QorImpulsesListEditor::Command command;
};

// The order here is the order of the buttons on the toolbar. The buttons array and the tooltips in
// createComponents() are matched to it by index, so a change here has to be made there too.
constexpr ImpulsesToolbarEntry impulsesToolbarEntries[] = {
    { 1612, QorImpulsesListEditor::cmdImport },
    { 1632, QorImpulsesListEditor::cmdRename },
    { 1591, QorImpulsesListEditor::cmdDelete },
};

bool isImpulseSlotRow (int row) noexcept
{
    return row >= 0 && row < QorImpulsesListEditor::numRows;
}
} // namespace

// The chain takes a dragged slot as it takes a palette item, so both drags carry the same text.
const char* const QorImpulsesListEditor::dragDescription = QorChainEditor::effectDragDescription;

//==============================================================================
QorImpulsesListEditor::ImpulseListBox::ImpulseListBox (QorImpulsesListEditor& p) : page (p) {}

// A list destroyed in mid-drag must not leave the chain item marked as being dragged.
QorImpulsesListEditor::ImpulseListBox::~ImpulseListBox()
{
    releaseDragItem();
}

// The item is held weakly and may be gone already. Its mark is cleared only if it still exists and
// is still set, so calling this again does nothing.
void QorImpulsesListEditor::ImpulseListBox::releaseDragItem()
{
    if (auto item = dragItem.lock(); item != nullptr && item->isBeingDragged())
        item->setBeingDragged (false);
    dragItem.reset();
}

std::shared_ptr<cmn::ChainItemComp> QorImpulsesListEditor::ImpulseListBox::getDragItem()
{
    return dragItem.lock();
}

bool QorImpulsesListEditor::ImpulseListBox::keyPressed (const juce::KeyPress& key)
{
    // Left with the focus by a click, a menu or a dialog, the list must not take the window's
    // steps through the presets.
    if (QorListPageMechanics::isWindowStepKey (key))
        return false;
    return cmn::AppListBox::keyPressed (key);
}

// Keeps the viewport transparent whatever the list's colours are, so that the background behind it
// shows.
void QorImpulsesListEditor::ImpulseListBox::colourChanged()
{
    if (auto* viewport = getViewport())
        viewport->setOpaque (false);
}

void QorImpulsesListEditor::ImpulseListBox::startDragAndDrop (const juce::MouseEvent& event,
                                                              const juce::SparseSet<int>& rowsToDrag,
                                                              const juce::var& description,
                                                              bool allowDraggingToOtherWindows)
{
    // No selection gives row -1, which holds no slot.
    if (page.isSlotFilled (getSelectedRow (0)))
        cmn::AppListBox::startDragAndDrop (event, rowsToDrag, description, allowDraggingToOtherWindows);
}

//==============================================================================
QorImpulsesListEditor::RenameMessage::RenameMessage (QorImpulsesListEditor& p, int r, int c)
    : page (&p), row (r), command (c)
{
}

// Runs from the message loop, after the click or menu callback that posted it has returned. If the
// page reference gives null, the command is dropped.
void QorImpulsesListEditor::RenameMessage::messageCallback()
{
    if (auto* target = dynamic_cast<QorImpulsesListEditor*> (page.get()))
        target->runSlotCommand (row, command);
}

//==============================================================================
QorImpulsesListEditor::QorImpulsesListEditor (QorEditorManager* o, QorDeviceManager& manager)
    : QorBaseEditor (manager), owner (o), rowFont (QorListPageMechanics::makeRowFont())
{
    setOpaque (true);

    // Without a device or an impulse manager the page still works as a list of numbered rows
    // without names; the methods that use the manager check for null.
    if (device != nullptr)
        impulseManager = device->getImpulseManager();
    if (impulseManager != nullptr)
        impulseManager->addChangeListener (this);

    // Kept as members because the toolbar's tooltips and the context menu share them.
    importText = TRANS ("Import an impulse from a file");
    renameText = TRANS ("Rename the selected impulse");
    deleteText = TRANS ("Delete the selected impulse");

    listBox.setOutlineThickness (1);
    listBox.touchDragEnabled = false;

    // A replaceable function rather than a direct call; the bar it returns may be null, which
    // collapseFloatingSideBars() allows for.
    getSideBars = [this] {
        std::vector<cmn::BaseDockingPanel*> bars;
        if (owner != nullptr)
            bars.push_back (owner->getLeftSideBar());
        return bars;
    };
}

QorImpulsesListEditor::~QorImpulsesListEditor()
{
    // The manager is shared and can live longer than the page, so it must not keep a listener that
    // is gone.
    if (impulseManager != nullptr)
        impulseManager->removeChangeListener (this);
    listBox.releaseDragItem();
    // The list box is a member and is destroyed after this body has run; without a model it cannot
    // call back into the page by then.
    listBox.setModel (nullptr);
}

juce::String QorImpulsesListEditor::getEditorTitle() const
{
    return TRANS ("Impulses");
}

void QorImpulsesListEditor::createComponents()
{
    toolbar = std::make_unique<cmn::AppToolbar>();
    toolbar->gradientBackground = true;
    toolbar->setSize (200, QorBaseEditor::getBarHeight());

    const juce::String* tooltips[] = { &importText, &renameText, &deleteText };
    for (size_t i = 0; i < std::size (impulsesToolbarEntries); ++i)
        buttons[i] = QorListPageMechanics::addCommandButton (*toolbar, toolbar->getThickness(),
                                                             impulsesToolbarEntries[i].resource, *tooltips[i], this);
    addAndMakeVisible (*toolbar);

    listBox.setModel (this);
    rowHeight = QorListPageMechanics::rowHeightFor (rowFont);
    listBox.setRowHeight (rowHeight);
    listBox.setMultipleSelectionEnabled (false);
    listBox.updateContent();
    addAndMakeVisible (listBox);

    // Comes last because selecting a row leads through selectedRowsChanged() to updateButtons(),
    // which needs the toolbar and its buttons.
    setCurrentRow (0, false);
}

// Buttons sit at the index of their table entry, so finding the command finds the button. A
// command that is not in the table gives null.
cmn::SvgDrawableButton* QorImpulsesListEditor::getButton (Command command) const
{
    for (size_t i = 0; i < std::size (impulsesToolbarEntries); ++i)
        if (impulsesToolbarEntries[i].command == command)
            return buttons[i];
    return nullptr;
}

void QorImpulsesListEditor::paint (juce::Graphics& g)
{
    fillBackground (g, getLocalBounds(), false);
}

void QorImpulsesListEditor::resized()
{
    const auto W = getWidth(), H = getHeight();
    if (toolbar == nullptr)
    {
        listBox.setBounds (getLocalBounds());
        return;
    }

    // Each part takes at most the height that is left, so no height goes negative. With a gap of
    // 6, a toolbar of 30 and a height of 300, the list starts at 40 and gets 260; with a height of
    // 20 the toolbar shrinks to 14 and the list gets 0.
    const auto a = juce::jmin (H, getPanelGap());
    const auto t = juce::jmin (toolbar->getThickness(), H - a);
    toolbar->setBounds (0, a, W, t);
    const auto top = a + t + juce::jmin (4, H - a - t);
    listBox.setBounds (0, top, W, H - top);
}

//==============================================================================
bool QorImpulsesListEditor::isSlotFilled (int row) const
{
    // A slot counts as filled when its recorded size is not 0. The tests run left to right, so a
    // true result also means that the manager exists and the row is inside slots; callers index
    // the slot on the strength of that.
    return impulseManager != nullptr && isImpulseSlotRow (row) && row < (int) impulseManager->slots.size()
           && impulseManager->slots[(size_t) row].size != 0;
}

juce::String QorImpulsesListEditor::getRowText (int row) const
{
    juce::String name;
    if (impulseManager != nullptr && juce::isPositiveAndBelow (row, (int) impulseManager->slots.size()))
        name = impulseManager->slots[(size_t) row].name;
    // Row 7 reads "07 " and row 12 reads "12 ", each followed by the slot's name if it has one.
    return (row < 10 ? "0" : "") + juce::String (row) + " " + name;
}

void QorImpulsesListEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool)
{
    if (! isImpulseSlotRow (row))
        return;

    QorListPageMechanics::paintRow (g, width, height, selected, getRowText (row), ! isSlotFilled (row),
                                    emptySlotAlpha, rowFont, row == highlightedDropRow);
}

juce::Rectangle<int> QorImpulsesListEditor::getMenuButtonBounds (juce::Rectangle<int> rowBounds)
{
    return QorListPageMechanics::menuButtonBounds (rowBounds, rowFont);
}

//==============================================================================
void QorImpulsesListEditor::selectedRowsChanged (int row)
{
    // Losing the selection passes -1, which disables all three buttons, while currentRow stays at
    // the last slot.
    updateButtons (row);
    if (isImpulseSlotRow (row))
        currentRow = row;
}

void QorImpulsesListEditor::setCurrentRow (int row, bool notify)
{
    // The earlier value is put back at the end, so a nested call does not switch notifications on
    // or off for its caller.
    const auto wasSuppressed = notificationsSuppressed;
    notificationsSuppressed = ! notify;

    if (row != currentRow)
    {
        if (isImpulseSlotRow (row))
            listBox.selectRow (row, true, true);
        else
            listBox.deselectAllRows();
        // selectedRowsChanged() does not record a row outside the slots, so a deselection has to
        // be stored here.
        currentRow = row;
    }

    notificationsSuppressed = wasSuppressed;
}

void QorImpulsesListEditor::updateButtons (int row)
{
    if (toolbar == nullptr)
        return;

    // Import needs only a valid row, filled or empty; renaming and deleting need something in the
    // slot.
    getButton (cmdImport)->setEnabled (isImpulseSlotRow (row));
    getButton (cmdRename)->setEnabled (isSlotFilled (row));
    getButton (cmdDelete)->setEnabled (isSlotFilled (row));
}

void QorImpulsesListEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Rows read their name and fill state from the manager while painting, so a repaint is enough
    // to bring them up to date.
    if (impulseManager != nullptr && source == impulseManager.get())
        repaint();
}

void QorImpulsesListEditor::buttonClicked (juce::Button* button)
{
    // The row is fixed at the time of the click and travels with the message, so a later change of
    // selection does not redirect the command.
    const auto row = listBox.getSelectedRow (0);
    if (! isImpulseSlotRow (row))
        return;

    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == button)
            triggerAsyncCmd (row, impulsesToolbarEntries[i].command);
}

//==============================================================================
void QorImpulsesListEditor::triggerAsyncCmd (int row, int command)
{
    (new RenameMessage (*this, row, command))->post();
}

// The slot may have changed between posting and running, so renaming and deleting test again here
// whether it is filled.
void QorImpulsesListEditor::runSlotCommand (int row, int command)
{
    switch (command)
    {
        case cmdImport:
            if (impulseManager != nullptr)
                impulseManager->handleImportImpulse (row);
            break;

        case cmdRename:
            showRenameEditor (row);
            break;

        case cmdDelete:
            // This test also covers a null manager.
            if (isSlotFilled (row))
                impulseManager->handleClearImpulse (row, true);
            break;

        default:
            break;
    }
}

void QorImpulsesListEditor::showRenameEditor (int row)
{
    if (! isSlotFilled (row))
        return;

    // The name field reports back later, when the page may already have been deleted; the safe
    // pointer is null then and the text is dropped.
    juce::Component::SafePointer<QorImpulsesListEditor> page (this);
    RenameItemCallback::open (
        [page] (int r, const juce::String& text) {
            if (page != nullptr)
                page->renameSlot (r, text);
        },
        row, listBox, rowHeight, rowFont, impulseManager->slots[(size_t) row].name);
}

void QorImpulsesListEditor::renameSlot (int row, const juce::String& text)
{
    if (impulseManager == nullptr || ! juce::isPositiveAndBelow (row, (int) impulseManager->slots.size()))
        return;

    {
        // The entries are shared with the threads that restore backups and factory slots.
        const juce::ScopedLock lock (impulseManager->getFileWatcher().getLock());
        // Taken exactly as typed; the index is XML, whose writer escapes whatever the name holds.
        impulseManager->slots[(size_t) row].name = text;
        // Saved under the same lock as the change, so that no other holder of the lock can alter
        // the slots between the two.
        impulseManager->saveIndex();
    }
    // Sent after the lock is released. Delivery is asynchronous and reaches
    // changeListenerCallback(), which repaints the rows.
    impulseManager->sendChangeMessage();
}

void QorImpulsesListEditor::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // Posted even for an empty slot, where showRenameEditor() returns without opening a field.
    triggerAsyncCmd (row, cmdRename);
}

//==============================================================================
juce::PopupMenu QorImpulsesListEditor::createContextMenu (int row) const
{
    juce::PopupMenu menu;
    const auto filled = isSlotFilled (row);
    // The command values serve as item ids, so none of them may be 0, which the menu reports when
    // it is dismissed without a choice.
    menu.addItem (cmdImport, importText, true);
    menu.addItem (cmdRename, renameText, filled);
    menu.addSeparator();
    menu.addItem (cmdDelete, deleteText, filled);
    return menu;
}

// Right clicks on a row or the background and the row's menu button all end here. The menu works
// on the selected row, not on the row number those callbacks receive.
void QorImpulsesListEditor::showContextMenu (juce::Component* target)
{
    const auto row = listBox.getSelectedRow (0);
    if (listBox.getNumSelectedRows() == 0 || ! isImpulseSlotRow (row))
        return;

    auto options = juce::PopupMenu::Options();
    options = target != nullptr ? options.withTargetComponent (target) : options.withMousePosition();

    juce::Component::SafePointer<QorImpulsesListEditor> page (this);
    createContextMenu (row).showMenuAsync (options, [page] (int result) {
        if (page != nullptr)
            page->contextMenuFinished (result);
    });
}

void QorImpulsesListEditor::contextMenuFinished (int result)
{
    if (result == 0)
        return;
    // Read when the menu closes, so the command goes to the row selected by then, or to -1 if
    // there is none.
    const int row = listBox.getNumSelectedRows() > 0 ? listBox.getSelectedRow (0) : -1;
    if (result != cmdRename)
    {
        triggerAsyncCmd (row, result);
        return;
    }
    // The name field opens once the window has the keyboard back from the menu.
    juce::Component::SafePointer<QorImpulsesListEditor> page (this);
    whenWindowHasKeyboard (*this, [page, row] {
        if (page != nullptr)
            page->triggerAsyncCmd (row, cmdRename);
    });
}

void QorImpulsesListEditor::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showContextMenu (nullptr);
}

void QorImpulsesListEditor::backgroundClicked (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showContextMenu (nullptr);
}

void QorImpulsesListEditor::menuButtonClicked (int, juce::WeakReference<juce::Component> rowComponent)
{
    showContextMenu (QorListPageMechanics::menuButtonOf (rowComponent.get()));
}

//==============================================================================
juce::var QorImpulsesListEditor::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // An empty slot has nothing to carry: no description, no drag.
    if (rows.isEmpty() || ! isSlotFilled (rows[0]))
        return {};
    // Each filled slot gives the same text. Which slot is meant is read from the list's selection,
    // both when the drag starts and when it is dropped.
    return juce::String (dragDescription);
}

bool QorImpulsesListEditor::comesFromListBox (const juce::DragAndDropTarget::SourceDetails& details) const
{
    return QorListPageMechanics::comesFrom (listBox, details);
}

void QorImpulsesListEditor::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (! comesFromListBox (details))
        return;

    const auto slot = listBox.getSelectedRow (0);
    if (! isSlotFilled (slot))
        return;

    // An item left from an earlier drag is let go first, so that it does not stay marked.
    listBox.releaseDragItem();
    // The item factory counts slots from 1: row 0 asks for 1 and row 11 for 12.
    auto item = createChainItem ? createChainItem (slot + 1) : nullptr;
    if (item == nullptr)
        return;

    item->setVisible (false);
    listBox.keepDragItem (item);
    if (setItemBeingDragged)
        setItemBeingDragged (*item, true);
}

void QorImpulsesListEditor::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (! comesFromListBox (details))
        return;

    // The callback needs the held item, so it runs before releaseDragItem() forgets it. The
    // release then clears the mark itself if it is still set, as when no callback was given.
    if (auto item = listBox.getHeldDragItem(); item != nullptr && setItemBeingDragged)
        setItemBeingDragged (*item, false);
    listBox.releaseDragItem();
}

void QorImpulsesListEditor::collapseFloatingSideBars()
{
    if (! getSideBars)
        return;

    // Only bars that overlap the chain are collapsed; docked bars and those already collapsed are
    // left as they are.
    for (auto* bar : getSideBars())
        if (bar != nullptr && bar->isOverlapMode() && bar->getPanelState() != cmn::BaseDockingPanel::collapsed)
            bar->setPanelState (cmn::BaseDockingPanel::collapsed, true, true);
}

//==============================================================================
bool QorImpulsesListEditor::isInterestedInDragSource (const SourceDetails& details)
{
    return QorListPageMechanics::comesFrom (*this, details);
}

bool QorImpulsesListEditor::isImportableAudioFile (const juce::String& path)
{
    auto* app = cmn::AppBase::getInstance();
    const juce::File file (path);
    if (app == nullptr || ! juce::File::isAbsolutePath (path) || ! file.existsAsFile())
        return false;

    // Opening a reader shows that one of the app's formats can read the file, and gives its
    // length; anything shorter than minimumDropFrames is refused. The file is opened anew on each
    // query.
    std::unique_ptr<juce::AudioFormatReader> reader (app->getAudioFormats().createReaderFor (file));
    return reader != nullptr && reader->lengthInSamples >= minimumDropFrames;
}

bool QorImpulsesListEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first file counts, here and in handleDrop(); any others dragged with it are
    // ignored.
    return ! files.isEmpty() && isImportableAudioFile (files[0]);
}

void QorImpulsesListEditor::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void QorImpulsesListEditor::itemDragMove (const SourceDetails& details)
{
    QorListPageMechanics::updateDropTarget (
        listBox, details.localPosition.toInt(), rowHeight, [this, &details] { return isInterestedInDragSource (details); },
        highlightedDropRow);
}

void QorImpulsesListEditor::itemDragExit (const SourceDetails&)
{
    QorListPageMechanics::clearDropTarget (listBox, highlightedDropRow);
    // The chain under floating side bars becomes reachable for the dragged slot.
    collapseFloatingSideBars();
}

void QorImpulsesListEditor::itemDropped (const SourceDetails& details)
{
    // A drop is not followed by a drag exit, so a refused one has to clear the row highlight
    // itself.
    if (! isInterestedInDragSource (details))
    {
        QorListPageMechanics::clearDropTarget (listBox, highlightedDropRow);
        return;
    }
    // The empty file list tells handleDrop() that a slot was dragged, not a file.
    handleDrop ({}, details.localPosition.toInt());
}

void QorImpulsesListEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragMove (files, x, y);
}

void QorImpulsesListEditor::fileDragMove (const juce::StringArray& files, int x, int y)
{
    QorListPageMechanics::updateDropTarget (
        listBox, { x, y }, rowHeight, [this, &files] { return isInterestedInFileDrag (files); }, highlightedDropRow);
}

void QorImpulsesListEditor::fileDragExit (const juce::StringArray&)
{
    QorListPageMechanics::clearDropTarget (listBox, highlightedDropRow);
}

void QorImpulsesListEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (! isInterestedInFileDrag (files))
    {
        QorListPageMechanics::clearDropTarget (listBox, highlightedDropRow);
        return;
    }
    handleDrop (files, { x, y });
}

void QorImpulsesListEditor::handleDrop (const juce::StringArray& files, juce::Point<int> position)
{
    const auto t = QorListPageMechanics::takeDropRow (listBox, position, rowHeight, highlightedDropRow);
    if (! isImpulseSlotRow (t) || impulseManager == nullptr)
        return;

    if (! files.isEmpty())
    {
        setCurrentRow (t, true);
        impulseManager->importImpulse (t, files[0]);
        return;
    }

    // The dragged slot is the selected row. Dropping it on itself changes nothing.
    const auto u = listBox.getSelectedRow (0);
    if (t == u || ! isImpulseSlotRow (u))
        return;

    // Dragging row 3 to row 7 swaps those two and leaves rows 4 to 6 alone. The selection follows
    // the impulse to row 7, but stays at 3 if the exchange fails.
    if (impulseManager->exchangeImpulses (u, t))
        setCurrentRow (t, true);
}
} // namespace qor
