#pragma once

#include "common/ui/panels/BaseDockingPanel.h"
#include "common/ui/views/EditorViewBase.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "ui/main/QorBpmEditor.h"
#include "ui/main/QorEditorToolbar.h"
#include "ui/main/QorOnlineBrowserRegistry.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/main/QorPresetInfoEditor.h"
#include "ui/main/QorPresetListEditor.h"
#include "ui/main/QorPresetListOwner.h"
#include "ui/main/QorUndoOwner.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qor
{
class QorBaseEditor;
class QorEffectInfo;
class QorEffectsListEditor;
class QorLeftSideBar;
class QorPresetData;
class QorRightSideBar;
class QorTransport;
class QorUndoManager;

/**
    The editor screen: the page of the main window on which the current preset cell is edited. It
    owns the toolbar, the left side bar with the preset list, the preset information and tempo
    strips, the centre editor and the undo history; it lays them out, lets the side bars float over
    the content when the centre would get narrower than its minimum, accepts audio files dropped
    onto it, and switches between its editor mode and the online browser laid over it.
    Message thread only.
*/
class QorEditorManager : public cmn::EditorViewBase,
                         public cmn::BaseDockingPanel::Listener,
                         public QorFileManager::Listener,
                         public QorDeviceManagerListener,
                         public QorPresetListEditor::Listener,
                         public QorPresetInfoEditor::Listener,
                         public QorPresetEffectsEditor::Listener,
                         public QorBpmEditor::Listener,
                         public juce::FileDragAndDropTarget,
                         public juce::DragAndDropTarget,
                         public juce::AsyncUpdater,
                         public QorPresetListOwner,
                         public QorUndoOwner
{
public:
    static constexpr int slideMs = 400;
    static constexpr juce::uint32 dropFrameColour = 0xffb60000;
    static constexpr float dropFrameThickness = 4.0f;
    static constexpr float minimumCentreWidthFactor = 55.384617f;
    static constexpr float minimumHeightFactor = 47.0f;

    /** What the application hands the screen besides the device manager. */
    struct Services
    {
        /** The audio transport (may be null: no output rule, mute or master level). */
        std::shared_ptr<QorTransport> transport;
        /** Makes the toolbar's master level meter; empty or returning null: no meter. */
        QorEditorToolbar::MeterFactory createMasterMeter;
        /** Opens an audio file dropped onto the screen (the tools panel's backing-track player). */
        std::function<void (const juce::File&)> openDroppedAudioFile;
        /** Makes the tools panel (docked along the bottom); empty or returning null: no panel. */
        std::function<std::shared_ptr<cmn::BaseDockingPanel> (QorEditorManager&)> createToolsPanel;
        /** Makes the right side bar's impulses page (its components are created by the bar);
            empty or returning null: an empty page titled "Impulses". */
        std::function<std::shared_ptr<QorBaseEditor> (QorEditorManager&)> createImpulsesPage;
        /** The main window's hooks for the centre's level sliders (decibels: a move, and a drag's
            end with its start and end) and its input route; empty: no main window, the gains go
            to the device manager. */
        std::function<void (float)> onInputGainChanged;
        std::function<void (float, float)> onInputGainChangedPair;
        std::function<void (float)> onOutputGainChanged;
        std::function<void (float, float)> onOutputGainChangedPair;
        std::function<void (int)> onInputModeChanged;
    };

    /** Makes the online browser for the screen and a cell; registered by the online browser
        (kept by QorOnlineBrowserRegistry). */
    using OnlineBrowserFactory = QorOnlineBrowserRegistry::Factory;
    static void setOnlineBrowserFactory (OnlineBrowserFactory factory);

    QorEditorManager (std::shared_ptr<QorDeviceManager> manager, Services services = {});
    ~QorEditorManager() override;

    //==============================================================================
    // Page
    bool canLeaveDocument (bool quitting) override { return askToSaveChanges (quitting); }
    /** The save prompt before edits would be left behind (see QorEditorManagerEdits.cpp): true
        when the caller may go on. quitting: the application is about to close. */
    virtual bool askToSaveChanges (bool quitting);
    void lobbyVisibilityChanged (bool lobbyShown) override;
    /** With false (the screen became the current page) the command tooltips of the toolbar and,
        while it exists, of the online browser's toolbar follow remapped keys. */
    void viewSwitched (bool leaving);

    //==============================================================================
    // Modes
    /** Starts a change of mode: to the editor (nothing while in the editor mode) or to the online
        browser (nothing without a registered browser or outside the editor mode).
        With animate set and the screen showing the browser slides for 400 ms. */
    void handleCurrentModeStartChange (int animate, QorEditorMode target = QorEditorMode::Editor);
    QorEditorMode getMode() const noexcept { return mode; }
    QorEditorMode getTargetMode() const noexcept { return targetMode; }
    juce::Component* getOnlineBrowser() const noexcept { return onlineBrowser.get(); }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    //==============================================================================
    // Layout
    int getMinimumCentreWidth() const noexcept { return minimumCentreWidth; }
    int getMinimumHeight() const noexcept { return minimumHeight; }
    /** Whether side bars of these effective widths float over a screen this wide. */
    static bool sideBarsOverlap (int screenWidth, int leftWidth, int rightWidth, int minimumCentreWidth) noexcept;
    /** A panel's width as the overlap rule counts it: 0 for none, the strip when collapsed or
        floating, its thickness otherwise. */
    static int getEffectiveWidth (const cmn::BaseDockingPanel* panel);

    //==============================================================================
    // The parts
    QorEditorToolbar* getToolbar() const noexcept { return toolbar.get(); }
    /** What the application handed the screen (the online browser makes its toolbar from it). */
    const Services& getServices() const noexcept { return services; }
    QorLeftSideBar* getLeftSideBar() const noexcept { return leftSideBar.get(); }
    QorRightSideBar* getRightSideBar() const noexcept { return rightSideBar.get(); }
    QorEffectsListEditor* getEffectsListEditor() const noexcept { return effectsListEditor.get(); }
    cmn::BaseDockingPanel* getToolsPanel() const noexcept { return toolsPanel.get(); }
    QorPresetInfoEditor* getPresetInfoEditor() const noexcept { return infoEditor.get(); }
    QorBpmEditor* getBpmEditor() const noexcept { return bpmEditor.get(); }
    QorPresetListEditor* getPresetListEditor() const noexcept { return presetListEditor.get(); }
    QorPresetEffectsEditor* getCentreEditor() const noexcept { return centreEditor.get(); }
    QorUndoManager* getUndoManager() override { return undoManager.get(); }
    bool isDropHighlighted() const noexcept { return dropHighlight; }
    bool isModified() const noexcept { return modified; }
    bool isSuspended() const noexcept { return suspended; }
    void setSuspended (bool shouldBeSuspended) noexcept { suspended = shouldBeSuspended; }
    int getPendingCell() const noexcept { return pendingCell; }
    void setPendingCell (int cell) noexcept { pendingCell = cell; }
    /** The cell the online browser opens from and puts back: set when "Edit" handed an online
        preset to the scratch cell (the cell the browser was opened from); -1 for none, then the
        browser opens from the current cell. */
    int getReturnCell() const noexcept { return returnCell; }
    void setReturnCell (int cell) noexcept { returnCell = cell; }
    /** Whether the scratch cell holds a preset fresh from the forum, untouched since; a later
        device change of the parameters or the chain clears it. */
    bool isFreshFromForum() const noexcept { return freshFromForum; }
    void setFreshFromForum (bool fresh) noexcept { freshFromForum = fresh; }
    bool hasClipboardPreset() const override { return clipboard != nullptr; }
    const std::shared_ptr<QorPresetData>& getClipboard() const noexcept { return clipboard; }
    void setClipboard (std::shared_ptr<QorPresetData> preset) { clipboard = std::move (preset); }

    //==============================================================================
    // The right side bar and the items dragged from its pages (QorEditorManagerSideBars.cpp)

    /** The item component for an effects-menu id (an effect type id, or 1 to 128 for an impulse
        slot), as the chain takes it; null when the catalogue has no effect for the id. */
    std::shared_ptr<cmn::ChainItemComp> createChainItem (int menuId);
    /** A drag from a side bar's page starts: each side bar that floats over the content and is
        not collapsed collapses to its strip (animated, notifying), so the chain is free. */
    void collapseFloatingSideBars();
    /** Makes the impulses page the right side bar's current tab, unless it already is. */
    void showImpulsesPage();

    //==============================================================================
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    /** Space and the media keys go to the tools panel while it shows. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Docking panels
    void panelBoundsChanging (cmn::BaseDockingPanel* panel, const juce::Rectangle<int>& newBounds, bool animated) override;
    void panelStateChanged (cmn::BaseDockingPanel* panel, int state) override;

    // Device and files
    void presetImported (const std::shared_ptr<QorPresetData>& preset, int cell) override;
    void deviceChanged (QorDeviceManager* manager, QorChangeFlags flags) override;
    void handleAsyncUpdate() override;

    // Panels
    void cellSelected (int cell) override;
    void presetNameChanged (const juce::String& name) override;
    void presetDescriptionChanged (const juce::String& text) override;
    void chainChanged() override;
    void chainSelectionChanged (int item) override;
    void setEffectState (int effect, bool on) override;
    void paramChangeStarted (int effect, int param, int value) override;
    void paramChangeEnded (int effect, int param, int value, bool changed) override;
    void setEffectParamValue (int effect, int param, int value) override;
    void paramMemBlockChanged (int effect, int param, std::shared_ptr<QorNamedMemBlock> block) override;
    void bpmValuesChanged (int syncMode, int bpm) override;

    // Drops
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Preset list owner
    QorEditorMode getEditorMode() const override { return mode; }
    int getShownCell() const override { return shownCell; }
    void importPresetFileToCell (const juce::File& file, int cell) override;

    // Undo owner
    QorDeviceManager* getDeviceManager() const override { return deviceManager.get(); }
    QorDeviceManagerListener* getDeviceListener() override { return this; }
    void applyDeviceChanges (QorDeviceManager* manager, QorChangeFlags flags) override;
    void setChangedFlag (bool changed) override;
    void setSnapshot (std::shared_ptr<QorPresetData> preset) override { snapshot = std::move (preset); }

    //==============================================================================
    // Edits, saving and the save prompt (QorEditorManagerEdits.cpp)

    /** What the save prompt shows: the question, its buttons and the optional auto-save toggle. */
    struct SavePrompt
    {
        struct Button
        {
            juce::String text;
            int result = 0;
            juce::KeyPress key;
        };
        juce::String title;
        juce::String message;
        std::vector<Button> buttons;
        /** The "Don't show this message again (Auto-save)" toggle; empty text: no toggle. */
        juce::String toggleText;
        /** The toggle's state: shown first, and read back once answered. */
        bool toggleState = false;
    };
    /** Shows the prompt and answers with the chosen button's result (0 when dismissed); may change
        prompt.toggleState. The default runs a modal juce::AlertWindow. */
    using SavePromptFunction = std::function<int (SavePrompt& prompt)>;
    /** Asks an OK/Cancel question and answers 1 for OK through the callback, now or later. */
    using QuestionFunction = std::function<void (const juce::String& text, const juce::String& okText,
                                                 std::function<void (int)> answer)>;

    static constexpr const char* autoSaveKey = "qor.auto.save.changes";

    /** Replaces the prompt's window (tests answer without a modal loop); empty restores it. */
    void setSavePromptFunction (SavePromptFunction f);
    /** Replaces the overwrite question of handleSaveMemoryContentToDeviceCell; empty restores it. */
    void setQuestionFunction (QuestionFunction f);
    /** The prompt's window as the default prompt function shows it; the toggle, when the prompt
        has one, is owned by the window. */
    static std::unique_ptr<juce::AlertWindow> createSavePromptWindow (const SavePrompt& prompt,
                                                                      juce::ToggleButton** toggle = nullptr);

    /** Copies the cell's preset (the edited one for the current cell) into the snapshot. */
    void takeSnapshot (int cell);
    const std::shared_ptr<QorPresetData>& getSnapshot() const noexcept { return snapshot; }
    /** Writes the current cell's file when there is anything to save, then marks the preset
        unchanged. False when the file could not be written: the preset stays modified (the user
        has been told why) and nothing of the edit is lost. */
    bool saveChanges();
    /** Puts the snapshot back into the current cell and marks the preset unchanged; then moves to
        a pending cell. refresh: the cell is applied and the panels are refreshed. */
    void discardChanges (bool refresh);
    /** letter 0..3: the cell of that letter in the current cell's bank of four. */
    void selectBankPreset (int letter);
    /** Saves the edited preset into the target cell, asking first when it holds effects. */
    void handleSaveMemoryContentToDeviceCell (int target);
    void saveEditedPresetToCell (int target, const std::shared_ptr<QorPresetData>& preset);
    void toggleEffectState (int effect);
    void resetEffectParams (int effect);

    /** The properties bubble of an effect (QorEffectProperties.cpp): its record, built from the
        open device, shown in a call-out titled with the effect's name that points at the target
        area (screen coordinates); the content acts on this screen. Nothing without an effect or
        an open device; returns whether the bubble opened. */
    bool showEffectProperties (const std::shared_ptr<QorEffectInfo>& effect, juce::Rectangle<int> targetArea);
    void updateCurrentPresetCtrlAssignments (const std::shared_ptr<QorPresetData>& preset);
    /** Opens the controller-assignment window on preset (a copy the window keeps), with the row
        (rowCode -2 the effect's own row, -1 its on/off row, k its parameter k) of the effect at
        flattened index effectIndex preselected; nothing without a preset or outside the editor
        mode. What the centre editor's lamps and parameter menu call. */
    void showControllerAssignments (std::shared_ptr<QorPresetData> preset, int effectIndex, int rowCode);

private:
    SavePrompt makeSavePrompt (bool quitting) const;
    int askSavePrompt (SavePrompt& prompt);
    /** The prompt's "save" answer: on the scratch cell the cell is chosen by command. */
    bool saveFromPrompt();

    void evaluateOverlap (int leftWidth, int rightWidth);
    void buildRightSideBar();
    std::shared_ptr<QorBaseEditor> createImpulsesListEditor();
    void completeModeChange();
    void setDropHighlight (bool highlighted);
    void openDroppedPath (const juce::String& path);
    bool isReadableAudioFile (const juce::String& path) const;

    std::shared_ptr<QorDeviceManager> deviceManager;
    Services services;
    std::shared_ptr<QorEditorToolbar> toolbar;
    QorEditorMode mode = QorEditorMode::Editor;
    QorEditorMode targetMode = QorEditorMode::Editor;
    juce::ComponentAnimator animator;
    std::unique_ptr<juce::Component> onlineOverlay;
    std::shared_ptr<QorLeftSideBar> leftSideBar;
    std::shared_ptr<QorRightSideBar> rightSideBar;
    std::shared_ptr<QorEffectsListEditor> effectsListEditor;
    std::shared_ptr<cmn::BaseDockingPanel> toolsPanel;
    int savedToolsState = cmn::BaseDockingPanel::collapsed, savedToolsTab = 0; // while the online browser shows
    bool dropHighlight = false;
    juce::Rectangle<int> cachedLayoutArea;
    bool layingOut = false;
    std::shared_ptr<QorPresetInfoEditor> infoEditor;
    std::shared_ptr<QorBpmEditor> bpmEditor;
    std::shared_ptr<QorPresetListEditor> presetListEditor;
    std::shared_ptr<QorPresetEffectsEditor> centreEditor;
    std::shared_ptr<juce::Component> onlineBrowser;
    bool suspended = false;
    QorChangeFlags accumulatedFlags;
    int shownCell = -1;
    bool modified = false;
    std::shared_ptr<QorPresetData> snapshot;
    int pendingCell = -1;
    int returnCell = -1;
    bool freshFromForum = false;
    std::shared_ptr<QorPresetData> clipboard;
    std::shared_ptr<QorUndoManager> undoManager;
    int gestureStartValue = -1;
    int minimumCentreWidth = 720;
    int minimumHeight = 420;
    std::map<const cmn::BaseDockingPanel*, int> changingPanelWidths;
    std::shared_ptr<QorFileManager> listenedFileManager;
    SavePromptFunction savePromptFunction;
    QuestionFunction questionFunction;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorEditorManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorEditorManager)
};
} // namespace qor
