#pragma once

#include "common/ui/panels/AppToolbar.h"
#include "common/ui/widgets/AppListBox.h"
#include "common/ui/widgets/IChainDragInterface.h"
#include "common/ui/widgets/ListBoxModelWithMenuButton.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorListRenameCallback.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace cmn
{
class BaseDockingPanel;
}

namespace qor
{
class QorEditorManager;
class QorImpulseManager;

/** The "Impulses" page: one row per impulse slot (00 to 99) with the slot's name. The user
    imports an audio file into a slot (toolbar, context menu or a file dropped on a row), renames
    and deletes filled slots, exchanges two slots by dragging one row onto another and drags a
    filled slot into the effects chain, where it arrives as the impulse effect of that slot
    (effects-menu item slot + 1). Every action goes straight to the impulse store; none is an
    undoable step. [message] */
class QorImpulsesListEditor : public QorBaseEditor,
                              public juce::DragAndDropContainer,
                              public juce::DragAndDropTarget,
                              public juce::FileDragAndDropTarget,
                              public cmn::ListBoxModelWithMenuButton,
                              public juce::Button::Listener,
                              public juce::ChangeListener
{
public:
    static constexpr int numRows = 100;
    /** Alpha of the text of an empty slot. */
    static constexpr juce::uint8 emptySlotAlpha = 0x8C;
    /** A dropped audio file must have at least this many sample frames. */
    static constexpr juce::int64 minimumDropFrames = 10;

    /** The slot commands (toolbar, context menu, double click). */
    enum Command
    {
        cmdImport = 2,
        cmdRename = 6,
        cmdDelete = 7
    };

    /** What the drags carry as their description. */
    static const char* const dragDescription; // "_EffectItem_"

    /** The page's list: rows are dragged only from filled slots, and a slot drag carries the
        chain item made for it until the drag ends (or the list goes). */
    class ImpulseListBox : public cmn::AppListBox,
                           public cmn::IChainDragInterface
    {
    public:
        explicit ImpulseListBox (QorImpulsesListEditor& page);
        ~ImpulseListBox() override;

        void colourChanged() override;
        /** Passes the window's preset and bank steps on to its shortcut keys. */
        bool keyPressed (const juce::KeyPress& key) override;

        /** The list's drag start, refused unless the first selected row is a filled slot. */
        void startDragAndDrop (const juce::MouseEvent& event, const juce::SparseSet<int>& rowsToDrag,
                               const juce::var& description, bool allowDraggingToOtherWindows);

        /** The item the running slot drag carries; null without one. */
        std::shared_ptr<cmn::ChainItemComp> getDragItem() override;
        /** The list takes no action when the chain takes its item. */
        void dragItemTaken (std::shared_ptr<cmn::ChainItemComp>) override {}

        /** The item the running slot drag carries; null without one or once it has gone. */
        std::shared_ptr<cmn::ChainItemComp> getHeldDragItem() const { return dragItem.lock(); }

        /** Held weakly: a dragged item holds itself until its drag ends. */
        void keepDragItem (const std::shared_ptr<cmn::ChainItemComp>& item) { dragItem = item; }
        /** Forgets the item; one still in its dragged state leaves it, and so goes on a later
            turn of the message loop unless something else holds it. */
        void releaseDragItem();

    private:
        QorImpulsesListEditor& page;
        std::weak_ptr<cmn::ChainItemComp> dragItem;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpulseListBox)
    };

    /** A slot command on its way to the message loop; does nothing once the page has gone. */
    class RenameMessage : public juce::CallbackMessage
    {
    public:
        RenameMessage (QorImpulsesListEditor& page, int row, int command);
        void messageCallback() override;

    private:
        juce::WeakReference<juce::Component> page;
        int row, command;
    };

    using RenameItemCallback = QorListRenameCallback;

    /** owner: the editor screen that owns the page (may be null in a page on its own). The
        impulse store is taken from the manager's device. */
    QorImpulsesListEditor (QorEditorManager* owner, QorDeviceManager& manager);
    ~QorImpulsesListEditor() override;

    juce::String getEditorTitle() const override;
    void createComponents() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    virtual int getCurrentRow() const { return currentRow; }
    /** Selects the row without scrolling (anything outside 0..99 clears the selection); with
        notify false the base's notifications stay suppressed meanwhile. */
    virtual void setCurrentRow (int row, bool notify);

    /** Import for any slot row; Rename and Delete for a filled slot. */
    void updateButtons (int row);
    /** Posts the slot command for the row; it runs from the message loop. */
    void triggerAsyncCmd (int row, int command);
    /** Runs a slot command now: import, rename (filled slots) or delete (filled slots, asking). */
    void runSlotCommand (int row, int command);
    /** Opens the rename editor on a filled slot's row with the slot's name. */
    void showRenameEditor (int row);

    /** The slot context menu of the first selected row; nothing when no slot row is selected.
        target: where it opens, else at the mouse. */
    void showContextMenu (juce::Component* target);
    /** The menu itself for a slot row: Import, Rename, a separator, Delete. */
    juce::PopupMenu createContextMenu (int row) const;
    /** The menu's answer: the chosen command for the row selected at this moment. */
    void contextMenuFinished (int result);

    /** "0" for rows below 10, the row number, a blank, the slot's name. */
    juce::String getRowText (int row) const;
    /** Whether the slot holds an impulse (its recorded size is not 0). */
    bool isSlotFilled (int row) const;
    /** Whether the first file is audio of a registered format with at least 10 frames. */
    static bool isImportableAudioFile (const juce::String& path);

    // ListBoxModel
    int getNumRows() override { return numRows; }
    using cmn::ListBoxModelWithMenuButton::paintListBoxItem;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver) override;
    juce::String getTooltipForRow (int) override { return {}; }
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void backgroundClicked (const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    juce::Rectangle<int> getMenuButtonBounds (juce::Rectangle<int> rowBounds) override;
    void menuButtonClicked (int row, juce::WeakReference<juce::Component> rowComponent) override;

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Drags out of the page
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::StringArray&,
                                               bool&) override
    {
        return false;
    }
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;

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

    //==============================================================================
    // Seams to the editor screen, set by whoever places the page.

    /** Makes the chain item for an effects-menu id (slot + 1), as the centre chain editor would;
        null or empty: the drag carries no item. */
    std::function<std::shared_ptr<cmn::ChainItemComp> (int menuItemId)> createChainItem;
    /** Puts a chain item into or out of its dragged state (in which it holds itself). */
    std::function<void (cmn::ChainItemComp& item, bool dragged)> setItemBeingDragged;
    /** The side bars that a slot drag leaving the page collapses when they float over the
        chain. By default the owner's left side bar. */
    std::function<std::vector<cmn::BaseDockingPanel*>()> getSideBars;

    /** Collapses, animated, every side bar that floats over the content and is not collapsed. */
    void collapseFloatingSideBars();

    // The parts, for tests and for the owner.
    ImpulseListBox& getListBox() noexcept { return listBox; }
    cmn::AppToolbar* getToolbar() const noexcept { return toolbar.get(); }
    cmn::SvgDrawableButton* getButton (Command command) const;
    int getRowHeight() const noexcept { return rowHeight; }
    const juce::Font& getRowFont() const noexcept { return rowFont; }
    int getHighlightedDropRow() const noexcept { return highlightedDropRow; }
    const std::shared_ptr<QorImpulseManager>& getImpulseManager() const noexcept { return impulseManager; }

private:
    void handleDrop (const juce::StringArray& files, juce::Point<int> position);
    void renameSlot (int row, const juce::String& text);
    bool comesFromListBox (const juce::DragAndDropTarget::SourceDetails& details) const;

    QorEditorManager* owner;
    std::shared_ptr<QorImpulseManager> impulseManager;
    juce::Font rowFont;
    int rowHeight = 30;
    std::unique_ptr<cmn::AppToolbar> toolbar;
    std::array<cmn::SvgDrawableButton*, 3> buttons {};
    ImpulseListBox listBox { *this };
    int highlightedDropRow = -1;
    int currentRow = -1;
    juce::String importText, renameText, deleteText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorImpulsesListEditor)
};
} // namespace qor
