#pragma once

#include "common/ui/DelayedCall.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "online/ui/QorOnlineToolbar.h"
#include "ui/main/QorOnlineBrowserInterface.h"
#include "ui/main/QorPresetEffectsEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class ForumManager;
}

namespace qor
{
class QorDeviceManager;
class QorEditorManager;
class QorLeftSideBar;
class QorOnlinePresetTable;
class QorOnlineTools;
class QorPresetData;
class QorPresetInfoEditor;

/**
    The view laid over the editor screen while the player browses presets shared on the forum:
    the online toolbar, the side bar, the read-only information strip and centre editor, the
    tools column and the table of shared presets.
    Each selected row is heard at once: a copy of its preset goes into the scratch cell 128, which
    is current while the browser is open (the editor screen ignores device changes meanwhile).
    Closing puts the cell the player came from back exactly as it was, unsaved edits included;
    after "Edit" the online preset then goes into the scratch cell once more as one undoable step
    of the editor. A preset written by a newer version asks once per run whether to look for
    updates, and the first browser painted in a run starts a quiet update check 4 s later.
    Message thread only; the table's cache is read under its lock.
*/
class QorOnlineBrowser : public juce::Component,
                         public juce::ChangeListener,
                         public juce::Button::Listener,
                         public QorDeviceManagerListener,
                         public QorPresetEffectsEditor::Listener,
                         public QorOnlineBrowserInterface
{
public:
    static constexpr int scratchCell = 128;
    static constexpr int updateCheckDelayMs = 4000;
    static constexpr int restorePauseMs = 50;

    /** The browser of the editor screen, opened from the cell; the forum is the device
        manager's. */
    QorOnlineBrowser (QorEditorManager& editorManager, int cellIndex);
    /** The same over the given forum manager (a test's own). */
    QorOnlineBrowser (QorEditorManager& editorManager, int cellIndex, juce::WeakReference<cmn::ForumManager> forumManager);
    ~QorOnlineBrowser() override;

    /** The text of the newer-version question for a preset name and product name. */
    static juce::String makeNewerVersionQuestion (const juce::String& presetName, const juce::String& productName);

    /** The run-wide flags: the newer-version question was asked, the delayed update check was
        started. Tests reset them. */
    static bool wasNewerVersionQuestionAsked() noexcept;
    static bool wasUpdateCheckStarted() noexcept;
    static void resetRunFlagsForTesting() noexcept;

    /** Asks an OK/Cancel question and hands the answer (1 for OK) to the callback, which the
        function owns. The default shows the application's question. */
    using AskFunction = std::function<void (const juce::String& text, juce::ModalComponentManager::Callback* callback)>;
    static void setAskFunctionForTesting (AskFunction f);

    QorEditorManager& getEditorManager() const noexcept { return editorManager; }
    int getCellIndex() const noexcept { return cellIndex; }
    bool isEditRequested() const noexcept { return editRequested; }
    QorOnlineToolbar& getToolbar() noexcept { return toolbar; }
    QorLeftSideBar* getSideBar() const noexcept { return sideBar.get(); }
    QorPresetInfoEditor* getInfoEditor() const noexcept { return infoEditor.get(); }
    QorPresetEffectsEditor* getEffectsEditor() const noexcept { return effectsEditor.get(); }
    QorOnlineTools& getTools() const noexcept { return *tools; }
    QorOnlinePresetTable& getTable() const noexcept { return *table; }
    juce::Button* getEditButton() const noexcept { return editButton; }
    const std::shared_ptr<QorPresetData>& getBlankPreset() const noexcept { return blankPreset; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void deviceChanged (QorDeviceManager* manager, QorChangeFlags flags) override;

    /** The table sits where the centre editor shows the selected effect's parameters: in the
        parameters panel while that panel is in the editor's bottom bar, under the chain area
        otherwise. */
    void paramsPanelDockedChanged (bool docked) override;
    void paramsPanelLaidOut (juce::Rectangle<int> area) override;

    void updateCommandTooltips() override;
    void broughtToFront() override;

    void paint (juce::Graphics& g) override;
    /** Starts the delayed update check at the first paint of the run; here rather than in paint,
        which the toolkit skips while opaque children cover the whole browser. */
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** The quiet update check, 4 s from now, unless the browser is gone by then. */
    void checkForUpdatesAsync();
    /** Puts the device back as it was (the cell the browser was opened from, current, with its
        preset as it was), then hands the online preset to the editor after "Edit". */
    void restoreDeviceStateIfNeed();

    /** The centre editor's parameters panel, where the table goes while that panel sits in the
        editor's bottom bar; null when the centre editor has none. */
    virtual juce::Component* getParamsPanel() const;

private:
    void selectRow();
    void selectFirstSideBarTab();
    bool isDeviceOpen() const;

    QorEditorManager& editorManager;
    QorDeviceManager* deviceManager;
    juce::WeakReference<cmn::ForumManager> forumManager;
    int cellIndex;
    std::shared_ptr<QorPresetData> savedPreset;
    std::shared_ptr<QorPresetData> blankPreset;
    bool editRequested = false;
    juce::Button* editButton = nullptr;
    QorOnlineToolbar toolbar;
    std::shared_ptr<QorLeftSideBar> sideBar;
    std::shared_ptr<juce::Component> sideBarPage, sideBarSecondPage;
    std::shared_ptr<QorPresetInfoEditor> infoEditor;
    std::shared_ptr<QorPresetEffectsEditor> effectsEditor;
    std::unique_ptr<QorOnlineTools> tools;
    std::unique_ptr<QorOnlinePresetTable> table;
    /** The delayed update check: it goes with the browser, pending or not (nothing is left to
        run, or to free, at quit). */
    cmn::DelayedCall updateCheck;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorOnlineBrowser)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorOnlineBrowser)
};

/** Registers the online browser's factory with the editor screen: from then on the screen offers
    its "Online" tab and the "Online presets" command. */
void registerOnlineBrowserFactory();
} // namespace qor
