#pragma once

#include "common/core/ListenerList.h"
#include "common/ui/panels/AppToolbar.h"
#include "common/ui/widgets/AppListBox.h"
#include "common/ui/widgets/ListBoxModelWithMenuButton.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/QorCommandId.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorListRenameCallback.h"

#include <array>
#include <memory>

namespace qor
{
class QorPresetListOwner;

/** The "Device presets" page: one row per user cell with its number and name. The user picks the
    cell to edit (told to the listeners once the choice has settled), renames a preset in place,
    moves a preset by dragging its row onto another, drags a preset out as a file, drops preset
    files on a row and reaches the preset commands through the toolbar. [message] */
class QorPresetListEditor : public QorBaseEditor,
                            public juce::DragAndDropContainer,
                            public juce::DragAndDropTarget,
                            public juce::FileDragAndDropTarget,
                            public cmn::ListBoxModelWithMenuButton,
                            public juce::Button::Listener,
                            public juce::Timer
{
public:
    static constexpr int numRows = 128;
    /** Alpha of the text of a cell whose chain is empty. */
    static constexpr juce::uint8 emptyCellAlpha = 0xA6;
    /** Selection changes closer together than this reach the listeners once. */
    static constexpr int selectionSettleMs = 100;
    /** The container magic "DVO1" read as a little-endian int32. */
    static constexpr juce::uint32 presetFileMagic = 0x314F5644;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The user chose a cell; called after the choice has settled. */
        virtual void cellSelected (int cell) = 0;
    };

    /** The list: bank shading under the rows; the forward-delete key goes to the enclosing
        components. */
    class PresetListBox : public cmn::AppListBox
    {
    public:
        PresetListBox() = default;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;
        void colourChanged() override;

        /** The colour of the bands: buttonColour's channels times 0.8333333 (truncated), opaque in
            the dark scheme and at alpha 38 otherwise. */
        static juce::Colour bandColour (juce::Colour buttonColour, bool darkScheme);

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListBox)
    };

    using RenameItemCallback = QorListRenameCallback;

    /** owner: the editor screen that owns the page (may be null in a page on its own). */
    QorPresetListEditor (QorPresetListOwner* owner, QorDeviceManager& manager);
    ~QorPresetListEditor() override;

    juce::String getEditorTitle() const override;
    void createComponents() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    virtual int getCurrentCell() const { return pendingCell; }
    /** Selects the cell's row (-1 or 128 clear the selection), scrolling so that the row three
        below it is visible; with notify false the listeners hear nothing. */
    virtual void setCurrentCell (int cell, bool notify);

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Enables the toolbar buttons for the selected row (-1: none). */
    void updateButtons (int row);
    /** Opens the rename editor on the cell's row; nothing outside 0..127. */
    void showRenameEditor (int cell);

    /** The row's text: "[ " number " ]    " name. */
    juce::String getRowText (int row) const;
    /** Whether the cell's preset has no effects in its chain. */
    bool isCellEmpty (int row) const;

    // ListBoxModel
    int getNumRows() override { return numRows; }
    using cmn::ListBoxModelWithMenuButton::paintListBoxItem;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver) override;
    juce::String getTooltipForRow (int row) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void backgroundClicked (const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    juce::Rectangle<int> getMenuButtonBounds (juce::Rectangle<int> rowBounds) override;
    void menuButtonClicked (int row, juce::WeakReference<juce::Component> rowComponent) override;

    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    // Drags out of the page
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                               juce::StringArray& files, bool& canMoveFiles) override;
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override {}

    // Drops on the page
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Whether the file opens and starts with the preset container magic. */
    static bool isPresetFile (const juce::File& file);

    /** Moves the preset of cell `from` to cell `to`, shifting the ones between by one towards
        `from`; the current cell follows its preset. Nothing without a device, outside the
        editor mode or for a move onto itself. */
    void moveCell (int from, int to);

    // The parts, for tests and for the owner.
    PresetListBox& getListBox() noexcept { return listBox; }
    cmn::AppToolbar* getToolbar() const noexcept { return toolbar.get(); }
    cmn::SvgDrawableButton* getButton (QorCommandId command) const;
    int getRowHeight() const noexcept { return rowHeight; }
    const juce::Font& getRowFont() const noexcept { return rowFont; }
    int getHighlightedDropRow() const noexcept { return highlightedDropRow; }
    int getDragSourceRow() const noexcept { return dragSourceRow; }
    const juce::File& getTemporaryDragFile() const noexcept { return temporaryDragFile; }

private:
    void handleDrop (const juce::StringArray& files, juce::Point<int> position);
    void renamePreset (int cell, const juce::String& text);
    void showMenu (juce::Component* target, int row);
    bool acceptsDrag (const juce::StringArray& files, const SourceDetails* details);

    QorPresetListOwner* owner;
    juce::Font rowFont;
    int rowHeight = 27;
    std::unique_ptr<cmn::AppToolbar> toolbar;
    std::array<cmn::SvgDrawableButton*, 6> buttons {};
    PresetListBox listBox;
    int dragSourceRow = -1;
    int highlightedDropRow = -1;
    juce::File temporaryDragFile;
    int pendingCell = -1;
    int lastNotifiedCell = -1;
    cmn::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPresetListEditor)
};
} // namespace qor
