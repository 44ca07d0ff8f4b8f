/*
 * Shows the device's 128 user cells as rows and turns selection, drags and toolbar presses into
 * work for the listeners, the owner screen or the device. Row text, dimming and tooltips are read
 * from the device under its lock each time they are asked for, so the page holds no copy to keep
 * in step. A selection passes through pendingCell and a short timer before the listeners hear of
 * it, and lastNotifiedCell drops repeats. Item and file drags share the highlighted row and end in
 * handleDrop, which either asks the owner to import a file or calls moveCell. createComponents
 * builds the toolbar and attaches the model; resized and updateButtons also cope with being called
 * before it.
 */
#include "ui/main/QorPresetListEditor.h"

#include "common/app/AppBase.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "ui/main/QorListPageMechanics.h"
#include "ui/main/QorPopupMenus.h"
#include "ui/main/QorPresetListOwner.h"
#include "ui/main/QorUndoManager.h"

namespace qor
{
namespace
{
// One toolbar button and the command it posts. The table drives creation, lookup and clicks, so a
// button is described here only.
struct ToolbarEntry
{
    int resource;
    QorCommandId command;
    // Key for TRANS, used when the application supplies no name for the command.
    const char* shortName;
    bool spacerBefore; // a second spacer separates the groups
};

// The order is the order on the toolbar, and entry i belongs to buttons[i]. That array in the
// class has six places, so it must grow along with this table.
constexpr ToolbarEntry toolbarEntries[] = {
    { 1612, QorCommandId::ImportPresetData, "Import the preset data from a file", false },
    { 1611, QorCommandId::ExportPresetData, "Export the preset data to a file", false },
    { 1594, QorCommandId::CutPresetData, "Cut the preset data and put it on the Clipboard", true },
    { 1592, QorCommandId::CopyPresetData, "Copy the preset data and put it on the Clipboard", false },
    { 1630, QorCommandId::PasteClipboard, "Paste the contents of the Clipboard", false },
    { 1591, QorCommandId::ClearCurrentPreset, "Clear current preset", true },
};

juce::String commandName (QorCommandId id, const char* fallback)
{
    if (auto* app = cmn::AppBase::getInstance())
    {
        // An empty name from the application counts as none and falls through to the translated
        // fallback.
        const auto name = app->getCommandShortName (toCommandID (id));
        if (name.isNotEmpty())
            return name;
    }

    return TRANS (fallback);
}
} // namespace

//==============================================================================
void QorPresetListEditor::PresetListBox::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto* lf = cmn::getAppLookAndFeel();
    const auto button = lf != nullptr ? lf->buttonColour : juce::Colours::grey;
    g.fillAll (button);

    // The bands are drawn by the list box itself, behind the viewport that carries the rows, so
    // their positions must be corrected by the scroll offset.
    const auto* viewport = getViewport();
    const auto rh = getRowHeight();
    if (viewport == nullptr || rh <= 0)
        return;

    g.setColour (bandColour (button, lf != nullptr && lf->isDarkScheme()));
    const auto viewY = viewport->getViewPositionY();
    const auto viewH = viewport->getViewHeight();
    const auto rows = getModel() != nullptr ? getModel()->getNumRows() : 0;

    // Rows go in groups of eight: the first four are shaded and the next four keep the plain fill.
    // With 27 pixel rows scrolled by 100, the group starting at row 8 has top 8 * 27 - 100 = 116,
    // and its band is 108 high.
    for (int first = 0; first < rows; first += 8)
    {
        const auto top = first * rh - viewY;
        // Groups run downwards, so the first one below the view ends the loop.
        if (top >= viewH)
            break;
        // Skips a group once all its eight rows are above the view: scrolled by 216 with 27 pixel
        // rows, group 0 has top -216 and ends at 0.
        if (top + 8 * rh <= 0)
            continue;
        g.fillRect (viewport->getX(), viewport->getY() + top, viewport->getViewWidth(), 4 * rh);
    }
}

juce::Colour QorPresetListEditor::PresetListBox::bandColour (juce::Colour button, bool darkScheme)
{
    // The cast truncates, and the factor is slightly below five sixths, so 240 becomes 199 and not
    // 200.
    const auto scale = [] (juce::uint8 v) { return (juce::uint8) (int) ((double) v * 0.8333333); };
    return juce::Colour (scale (button.getRed()), scale (button.getGreen()), scale (button.getBlue()),
                         (juce::uint8) (darkScheme ? 255 : 38));
}

bool QorPresetListEditor::PresetListBox::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key unconsumed, so JUCE offers it to the parent components
    // instead of the list acting on it.
    if (key.getKeyCode() == juce::KeyPress::deleteKey)
        return false;
    // Left to the parents in the same way, so these keys do not move the selection here.
    if (QorListPageMechanics::isWindowStepKey (key))
        return false;

    return cmn::AppListBox::keyPressed (key);
}

void QorPresetListEditor::PresetListBox::colourChanged()
{
    // The bands lie behind the viewport, and JUCE may skip painting what an opaque child covers.
    // The viewport therefore has to stay non-opaque after a colour change; the base version is not
    // called.
    if (auto* viewport = getViewport())
        viewport->setOpaque (false);
}

//==============================================================================
QorPresetListEditor::QorPresetListEditor (QorPresetListOwner* o, QorDeviceManager& manager)
    : QorBaseEditor (manager), owner (o), rowFont (QorListPageMechanics::makeRowFont())
{
    // An opaque component must cover its whole area, which paint does by filling the local bounds.
    setOpaque (true);
    listBox.setOutlineThickness (1);
    listBox.touchDragEnabled = false;
}

QorPresetListEditor::~QorPresetListEditor()
{
    stopTimer();
    // The list box is a member and is destroyed only after this body, so it must let go of its
    // model, which is this page, first.
    listBox.setModel (nullptr);

    // The end of a drag does nothing, so the last exported file stays on disk until here. It may
    // be absent, because there was no drag or because the receiver moved it.
    if (temporaryDragFile.existsAsFile())
        temporaryDragFile.deleteFile();
}

juce::String QorPresetListEditor::getEditorTitle() const
{
    return TRANS ("Device presets");
}

void QorPresetListEditor::createComponents()
{
    toolbar = std::make_unique<cmn::AppToolbar>();
    toolbar->gradientBackground = true;
    const auto thickness = QorBaseEditor::getBarHeight();
    // The height is set before the buttons are added, because they are given the toolbar's
    // thickness. The width of 200 is provisional and replaced in resized.
    toolbar->setSize (200, thickness);

    for (size_t i = 0; i < std::size (toolbarEntries); ++i)
    {
        const auto& entry = toolbarEntries[i];
        if (entry.spacerBefore)
            QorListPageMechanics::addSpacer (*toolbar);
        // The array holds plain pointers that this class never deletes. Storing at the same index
        // as the table entry is what getButton and buttonClicked rely on.
        buttons[i] = QorListPageMechanics::addCommandButton (*toolbar, toolbar->getThickness(), entry.resource,
                                                             commandName (entry.command, entry.shortName), this);
    }

    getButton (QorCommandId::PasteClipboard)->setEnabled (false);
    addAndMakeVisible (*toolbar);

    listBox.setModel (this);
    // The height is kept in a field because the drop position and the rename editor must be worked
    // out with the same value as the list uses.
    rowHeight = QorListPageMechanics::rowHeightFor (QorListPageMechanics::getBaseFont());
    listBox.setRowHeight (rowHeight);
    listBox.setMultipleSelectionEnabled (false);
    listBox.updateContent();
    addAndMakeVisible (listBox);

    // With nothing selected the row is -1, so cut, copy, clear and paste start disabled while
    // import and export stay enabled.
    updateButtons (listBox.getSelectedRow (0));
}

// Finds the button through its table entry. The result is null for a command without an entry, and
// for any command before createComponents has run.
cmn::SvgDrawableButton* QorPresetListEditor::getButton (QorCommandId command) const
{
    for (size_t i = 0; i < std::size (toolbarEntries); ++i)
        if (toolbarEntries[i].command == command)
            return buttons[i];

    return nullptr;
}

void QorPresetListEditor::paint (juce::Graphics& g)
{
    fillBackground (g, getLocalBounds(), false);
}

void QorPresetListEditor::resized()
{
    const auto g = getPanelGap();
    const auto W = getWidth(), H = getHeight();

    // Before createComponents there is no toolbar, and the list takes the whole panel inside the
    // gap.
    if (toolbar == nullptr)
    {
        listBox.setBounds (g, g, W - 2 * g, H - 2 * g);
        return;
    }

    // Bar, spacing and list give way in turn when the height runs short. With a gap of 4 and a bar
    // of 28, a height of 300 gives the bar 28, puts the list at 36 and leaves it 260. A height of
    // 10 gives the bar 2, no spacing and a list of height 0.
    const auto t = juce::jmin (getBarHeight(), juce::jmax (0, H - 2 * g));
    toolbar->setBounds (g, g, juce::jmax (0, W - 2 * g), t);
    const auto top = g + t + juce::jmin (4, juce::jmax (0, H - 2 * g - t));
    listBox.setBounds (g, top, juce::jmax (0, W - 2 * g), juce::jmax (0, H - g - top));
}

//==============================================================================
juce::String QorPresetListEditor::getRowText (int row) const
{
    // Numbering used when there is no device or it has no preset manager. The name then stays
    // empty or is filled separately, so a row still shows its number.
    int format = 1;
    juce::String name;

    if (device != nullptr)
    {
        const QorScopedDeviceLock lock (&deviceManager);
        if (const auto* presets = device->getPresetManager())
            format = presets->getBankLetterNumbering();
        if (row >= 0 && row < QorDevice::numUserCells)
            if (const auto cell = device->getCell (row))
                name = cell->name;
    }

    return "[ " + QorPresetManager::formatPresetNumber (row, format) + " ]    " + name;
}

// Only a preset that exists and has an empty chain counts as empty; a cell without a preset, a row
// out of range or no device gives false.
bool QorPresetListEditor::isCellEmpty (int row) const
{
    if (device == nullptr || row < 0 || row >= QorDevice::numUserCells)
        return false;

    const QorScopedDeviceLock lock (&deviceManager);
    const auto cell = device->getCell (row);
    return cell != nullptr && cell->chain.items.isEmpty();
}

void QorPresetListEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool)
{
    if (row < 0 || row >= numRows)
        return;

    // Text and dimming are fetched anew on each paint, so a repaint is enough to show a changed
    // cell.
    QorListPageMechanics::paintRow (g, width, height, selected, getRowText (row), isCellEmpty (row), emptyCellAlpha,
                                    rowFont, row == highlightedDropRow);
}

juce::String QorPresetListEditor::getTooltipForRow (int row)
{
    if (device == nullptr || row < 0 || row >= QorDevice::numUserCells)
        return {};

    const QorScopedDeviceLock lock (&deviceManager);
    const auto cell = device->getCell (row);
    return cell != nullptr ? cell->description : juce::String();
}

juce::Rectangle<int> QorPresetListEditor::getMenuButtonBounds (juce::Rectangle<int> rowBounds)
{
    return QorListPageMechanics::menuButtonBounds (rowBounds, rowFont);
}

//==============================================================================
void QorPresetListEditor::updateButtons (int row)
{
    if (toolbar == nullptr)
        return;

    // Cut, copy and clear need a row. Import and export do not depend on one and stay enabled.
    const auto valid = row >= 0 && row < numRows;
    getButton (QorCommandId::ImportPresetData)->setEnabled (true);
    getButton (QorCommandId::ExportPresetData)->setEnabled (true);
    getButton (QorCommandId::CutPresetData)->setEnabled (valid);
    getButton (QorCommandId::CopyPresetData)->setEnabled (valid);
    getButton (QorCommandId::ClearCurrentPreset)->setEnabled (valid);
    // The clipboard is asked only at this moment, so a change in it shows on the button after the
    // next call of this method.
    getButton (QorCommandId::PasteClipboard)->setEnabled (valid && owner != nullptr && owner->hasClipboardPreset());
}

void QorPresetListEditor::buttonClicked (juce::Button* button)
{
    // The position of the button in the array selects the command; a button that is not in the
    // array posts nothing.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == button)
            cmn::postAppCommand (toCommandID (toolbarEntries[i].command), true);
}

void QorPresetListEditor::selectedRowsChanged (int row)
{
    // Done before the range check, so that clearing the selection also disables the buttons that
    // need a row.
    updateButtons (row);

    if (row < 0 || row >= numRows)
        return;

    pendingCell = row;

    if (notificationsSuppressed)
    {
        // Recording the row as already told makes a timer that is still running find nothing new,
        // so a silent change does not reach the listeners late.
        lastNotifiedCell = row;
        return;
    }

    // Starting a running timer restarts its wait. Rows 5, 6 and 7 chosen at 0, 60 and 120 ms lead
    // to one call, for row 7, at about 220 ms.
    startTimer (selectionSettleMs);
    sendEditMessage();
}

void QorPresetListEditor::timerCallback()
{
    // JUCE timers repeat, so this one is stopped to fire once per settled choice.
    stopTimer();

    // Going from told cell 3 to 4 and back to 3 within the wait leaves both fields at 3, and
    // nobody is called.
    if (pendingCell != lastNotifiedCell)
    {
        lastNotifiedCell = pendingCell;
        // A copy, so that each listener gets the same cell even if one of them changes the
        // selection during the calls.
        const auto cell = pendingCell;
        listeners.call ([cell] (Listener& l) { l.cellSelected (cell); });
    }
}

void QorPresetListEditor::setCurrentCell (int cell, bool notify)
{
    // The previous state is put back at the end rather than simply cleared, so a call made while
    // notifications are already suppressed does not switch them on again.
    const auto wasSuppressed = notificationsSuppressed;
    // Must be set before the row is selected, because the list calls selectedRowsChanged from
    // within selectRow.
    notificationsSuppressed = ! notify;

    if (cell != pendingCell)
    {
        if (cell >= 0 && cell < numRows)
        {
            listBox.selectRow (cell, true, true);
            // Shows up to three rows beyond the chosen one, capped at the last row: cell 126 asks
            // for row 127, not 129.
            listBox.scrollToEnsureRowIsOnscreen (juce::jmin (cell + 3, numRows - 1));
        }
        else
        {
            listBox.deselectAllRows();
        }

        // selectedRowsChanged returns before storing anything when no row is selected, so the
        // field is set here for -1 and 128 too. A repeated call with the same cell then does
        // nothing.
        pendingCell = cell;
    }

    notificationsSuppressed = wasSuppressed;
}

//==============================================================================
void QorPresetListEditor::showMenu (juce::Component* target, int row)
{
    // Depends on the current cell and not on the clicked row, which is passed to the menu
    // separately.
    const auto scratch = readCurrentCell() == QorDevice::scratchCell;
    QorPopupMenus::showPresetPopupMenu (scratch, target, true, false, this, row);
}

void QorPresetListEditor::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showMenu (nullptr, row);
}

void QorPresetListEditor::backgroundClicked (const juce::MouseEvent& e)
{
    // A click below the rows has no cell, which -1 tells the menu.
    if (e.mods.isPopupMenu())
        showMenu (nullptr, -1);
}

void QorPresetListEditor::menuButtonClicked (int row, juce::WeakReference<juce::Component> rowComponent)
{
    showMenu (QorListPageMechanics::menuButtonOf (rowComponent.get()), row);
}

void QorPresetListEditor::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    showRenameEditor (row);
}

//==============================================================================
void QorPresetListEditor::showRenameEditor (int cell)
{
    if (cell < 0 || cell >= numRows)
        return;

    juce::String name;
    if (device != nullptr)
    {
        // The lock covers only the reading of the name and is released before the editor opens.
        const QorScopedDeviceLock lock (&deviceManager);
        if (const auto preset = device->getCell (cell))
            name = preset->name;
    }

    // The editor reports back later, when the page may already be gone; the safe pointer then
    // turns the rename into nothing.
    juce::Component::SafePointer<QorPresetListEditor> page (this);
    RenameItemCallback::open (
        [page] (int row, const juce::String& text) {
            if (page != nullptr)
                page->renamePreset (row, text);
        },
        cell, listBox, rowHeight, rowFont, name);
}

void QorPresetListEditor::renamePreset (int cell, const juce::String& text)
{
    if (cell < 0 || cell >= numRows)
        return;

    // The screen is looked up among the parents, not taken from the owner field, so a page that is
    // not inside such a screen drops the rename.
    auto* screen = findParentComponentOfClass<QorPresetListOwner>();
    auto* screenComponent = dynamic_cast<juce::Component*> (screen);
    if (screenComponent == nullptr)
        return;

    // The delayed work is tied to the screen rather than to this page, so the rename still happens
    // if only the page is deleted in the meantime.
    juce::Component::SafePointer<juce::Component> target (screenComponent);
    // A plain pointer, used only after the screen has been found alive. The manager must therefore
    // live at least as long as the screen.
    auto* manager = &deviceManager;

    juce::MessageManager::callAsync ([target, manager, cell, text] {
        auto* owner = dynamic_cast<QorPresetListOwner*> (target.getComponent());
        if (owner == nullptr)
            return;

        // An unchanged name ends here, so it adds no undo step and no notification.
        if (manager->getCellName (cell) == text)
            return;

        auto* undo = owner->getUndoManager();
        // A rename of the cell being edited goes through the undo history. Other cells, or a
        // screen without a history, are written directly and get no undo step.
        if (cell == owner->getShownCell() && undo != nullptr)
        {
            undo->changePresetName (manager->getCurrentCell(), text, {});
            return;
        }

        // Held over both the write and the notification, so the two happen under one lock.
        const QorScopedDeviceLock lock (manager);
        manager->setCellName (cell, text);
        if (auto device = manager->getDevice())
            device->notifyPresetManagerAboutChanges (cell);
    });
}

//==============================================================================
juce::var QorPresetListEditor::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // With single selection this is one number, such as "17". JUCE starts no drag for an empty
    // string.
    juce::StringArray numbers;
    for (int i = 0; i < rows.size(); ++i)
        numbers.add (juce::String (rows[i]));

    return numbers.joinIntoString (", ");
}

void QorPresetListEditor::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&)
{
    // The file is written when the drag starts, because shouldDropFilesWhenDraggedExternally only
    // hands over its path.
    if (device != nullptr)
        if (auto files = device->getFileManager())
            temporaryDragFile = files->exportCurrentPresetToTempFile();

    // Any value but -1 marks the drag as begun on this page, which handleDrop uses to tell it from
    // files brought from elsewhere.
    dragSourceRow = listBox.getSelectedRow (0);
}

bool QorPresetListEditor::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                                                juce::StringArray& files, bool& canMoveFiles)
{
    files.add (temporaryDragFile.getFullPathName());
    // Allows the receiver to move the file instead of copying it.
    canMoveFiles = true;
    return true;
}

bool QorPresetListEditor::isInterestedInDragSource (const SourceDetails& details)
{
    return QorListPageMechanics::comesFrom (*this, details);
}

bool QorPresetListEditor::isPresetFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    char bytes[4] {};
    // A file shorter than four bytes is rejected here.
    if (in.read (bytes, 4) != 4)
        return false;

    // The first byte becomes the lowest: 0x44, 0x56, 0x4F, 0x31 read as 0x314F5644, whatever the
    // byte order of the machine.
    return juce::ByteOrder::littleEndianInt (bytes) == presetFileMagic;
}

bool QorPresetListEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first file is looked at, and it is also the only one handleDrop passes on.
    return ! files.isEmpty() && isPresetFile (juce::File (files[0]));
}

// The common test for both kinds of drag. File drags pass a null details pointer, item drags pass
// an empty list; files are checked first.
bool QorPresetListEditor::acceptsDrag (const juce::StringArray& files, const SourceDetails* details)
{
    if (! files.isEmpty())
        return isInterestedInFileDrag (files);

    return details != nullptr && isInterestedInDragSource (*details);
}

void QorPresetListEditor::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void QorPresetListEditor::itemDragMove (const SourceDetails& details)
{
    // The highlighted row is handed over to be updated, and paintListBoxItem compares each row
    // with it to draw the mark.
    QorListPageMechanics::updateDropTarget (
        listBox, details.localPosition.toInt(), rowHeight, [this, &details] { return acceptsDrag ({}, &details); },
        highlightedDropRow);
}

void QorPresetListEditor::itemDragExit (const SourceDetails&)
{
    QorListPageMechanics::clearDropTarget (listBox, highlightedDropRow);
}

void QorPresetListEditor::itemDropped (const SourceDetails& details)
{
    // A refused drop must also clear the mark and the source row, or the next file drop would be
    // taken for a move within the page.
    if (! isInterestedInDragSource (details))
    {
        QorListPageMechanics::clearDropTarget (listBox, highlightedDropRow);
        dragSourceRow = -1;
        return;
    }

    // The empty file list sends handleDrop down the path that moves a cell.
    handleDrop ({}, details.localPosition.toInt());
}

void QorPresetListEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragMove (files, x, y);
}

void QorPresetListEditor::fileDragMove (const juce::StringArray& files, int x, int y)
{
    QorListPageMechanics::updateDropTarget (
        listBox, { x, y }, rowHeight, [this, &files] { return acceptsDrag (files, nullptr); }, highlightedDropRow);
}

void QorPresetListEditor::fileDragExit (const juce::StringArray&)
{
    QorListPageMechanics::clearDropTarget (listBox, highlightedDropRow);
}

void QorPresetListEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (! isInterestedInFileDrag (files))
    {
        QorListPageMechanics::clearDropTarget (listBox, highlightedDropRow);
        dragSourceRow = -1;
        return;
    }

    handleDrop (files, { x, y });
}

void QorPresetListEditor::handleDrop (const juce::StringArray& files, juce::Point<int> position)
{
    // Fetches the row under the drop; a negative one means no target, and only the source row is
    // reset.
    const auto row = QorListPageMechanics::takeDropRow (listBox, position, rowHeight, highlightedDropRow);

    if (row < 0)
    {
        dragSourceRow = -1;
        return;
    }

    // Files with no source row come from outside and are imported. A preset dragged out of the
    // page can come back as a file drag; its source row is still set, so it counts as a move.
    if (! files.isEmpty() && dragSourceRow == -1)
    {
        if (row < numRows && owner != nullptr)
            owner->importPresetFileToCell (juce::File (files[0]), row);
    }
    else
    {
        // The moved cell is the selected row; dragSourceRow serves only as the mark of where the
        // drag began.
        moveCell (listBox.getSelectedRow (0), row);
    }

    dragSourceRow = -1;
}

void QorPresetListEditor::moveCell (int u, int t)
{
    if (t == u || u < 0 || u >= numRows || t < 0 || t >= numRows)
        return;
    if (owner == nullptr || owner->getEditorMode() != QorEditorMode::Editor)
        return;

    const auto dev = deviceManager.getDevice();
    if (dev == nullptr || ! deviceManager.isDeviceOpen())
        return;

    const cmn::ScopedWaitCursor waitCursor; // while the move rewrites its files
    // Held for the whole move, so code that takes the same lock does not see a half shifted range.
    const juce::ScopedLock lock (dev->deviceLock);

    // The shared pointers keep the presets alive while their cells are overwritten below.
    std::vector<std::shared_ptr<QorPresetData>> presets;
    for (int c = 0; c < numRows; ++c)
        presets.push_back (dev->getCell (c));

    // Closes the hole from the source towards the target. Moving 2 to 5 gives step 1: cells 2, 3
    // and 4 take the presets of 3, 4 and 5, and cell 5 takes the old preset of 2. Moving 5 to 2
    // runs the same way with step -1.
    const auto step = t > u ? 1 : -1;
    const auto taken = presets[(size_t) u];
    for (int c = u; c != t; c += step)
        presets[(size_t) c] = presets[(size_t) (c + step)];
    presets[(size_t) t] = taken;

    // Every slot in the range is written before any index is given, because putting a preset
    // into a cell clears the stored index of the one it replaces.
    for (int c = t;; c -= step)
    {
        // The loop walks back from target to source and tests for the end after the work, so the
        // source cell is included in either direction. For 2 to 5 it writes 5, 4, 3, 2.
        dev->setCellData (c, presets[(size_t) c], nullptr, false);
        if (c == u)
            break;
    }

    for (int c = t;; c -= step)
    {
        if (presets[(size_t) c] != nullptr)
            presets[(size_t) c]->cellIndex = c;
        // Reported for a cell without a preset too, since its content may have changed as well.
        dev->notifyPresetManagerAboutChanges (c);
        if (c == u)
            break;
    }

    // The current cell follows its preset, so later edits and saves still reach it.
    const auto current = dev->getCurrentCell();
    // After a move from 2 to 5, current cell 2 becomes 5, 4 becomes 3 and 7 stays. After 5 to 2,
    // with step -1, current cell 3 becomes 4.
    const auto low = juce::jmin (u, t), high = juce::jmax (u, t);
    if (current == u)
        dev->setCurrentCell (t, nullptr);
    else if (current >= low && current <= high)
        dev->setCurrentCell (current - step, nullptr);

    listBox.repaint();
}
} // namespace qor
