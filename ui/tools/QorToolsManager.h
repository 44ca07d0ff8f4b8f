#pragma once

#include "common/ui/panels/BaseDockingPanel.h"
#include "common/ui/panels/TabbedPagesButton.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "ui/tools/QorToolsEditor.h"

#include <memory>

namespace qor
{
class QorLooperEditor;
class QorPlayerEditor;
class QorRecorderEditor;
class QorRhythmEditor;

/**
    The tools panel of the editor screen: a docking panel, docked along the bottom, holding the
    four tool pages as tabs (rhythm player, backing track, ideas recorder, loop station; the tab
    index is the tool type). Its tab buttons show whether each page's player runs; it passes keys
    to the page in front, carries out the MIDI tool commands 100 to 117 and takes audio files
    dropped on the editor screen to the backing-track page. Its thickness is fixed. [message]
*/
class QorToolsManager : public cmn::BaseDockingPanel, public QorMidiCtrlManager::Listener
{
public:
    static constexpr int stoppedIconResource = 1528;
    static constexpr int startedIconResource = 1529;
    static constexpr int droppedFileDelayMs = 500;

    enum MidiCommand
    {
        globalOutputOnOff = 100,
        toggleRhythmPlayback = 101,
        rhythmPlaybackLevel = 102,
        toggleMetronome = 103,
        toggleDrums = 104,
        tapTempo = 105,
        toggleBackingTrackPlayback = 106,
        backingTrackLevel = 107,
        restartFromBeginning = 108,
        toggleAudioLoop = 109,
        assignLoopStart = 110,
        assignLoopEnd = 111,
        resetLoop = 112,
        gotoStart = 113,
        gotoEnd = 114,
        toggleIdeasRecording = 115,
        toggleLooperRecPlay = 116,
        stopLooper = 117
    };

    /** The tab button of a tool page: an icon for the page's started state before its text. */
    class ToolsPagesButton : public cmn::TabbedPagesButton, public QorToolsEditor::Listener
    {
    public:
        ToolsPagesButton (QorToolsManager& owner, QorToolsEditor& page, const juce::String& name, cmn::TabbedPagesBar& bar);
        ~ToolsPagesButton() override;

        /** Follows the page's started state and repaints; nothing once the page is gone. */
        virtual void updateStartedState();
        void toolsEditorStateChanged (QorToolsEditor* page) override;

        int getBestTabLength (int depth) override;
        juce::Rectangle<int> getTextArea() override;

        bool isPageStarted() const noexcept { return pageStarted; }
        int getDepth() const noexcept { return depth; }
        /** Where the icon is drawn within the active area, for the remembered depth. */
        juce::Rectangle<int> getIconArea() const;

    protected:
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;

    private:
        QorToolsManager& manager;
        juce::WeakReference<juce::Component> page;
        int depth = 0;
        bool pageStarted = false;

        JUCE_DECLARE_NON_COPYABLE (ToolsPagesButton)
    };

    /** midiManager may be null (no MIDI commands arrive then). */
    QorToolsManager (juce::Component* parent, QorToolsEditor::Services services, QorMidiCtrlManager* midiManager = nullptr);
    ~QorToolsManager() override;

    /** "Rhythm player", "Backing track", "Ideas recorder", "Loop station" for 0..3, else empty. */
    static const juce::String& getToolName (int toolType);
    /** The panel's one thickness at the look-and-feel's unit height. */
    static int computeThickness();

    /** The page of a tool type; null for any other value. */
    QorToolsEditor* getPage (int toolType) const noexcept;
    QorRhythmEditor* getRhythmEditor() const noexcept { return rhythmPage.get(); }
    QorPlayerEditor* getPlayerEditor() const noexcept { return playerPage.get(); }
    QorRecorderEditor* getRecorderEditor() const noexcept { return recorderPage.get(); }
    QorLooperEditor* getLooperEditor() const noexcept { return looperPage.get(); }
    const juce::Image& getIcon (bool started) const noexcept { return started ? startedIcon : stoppedIcon; }

    bool keyPressed (const juce::KeyPress& key) override;
    void midiMessageReceived (const juce::MidiMessage&) override {}
    void midiCtrlCommand (int commandId, int value) override;
    /** Closes every modal component, brings the backing-track tab to the front and, 500 ms
        later, loads the file into the backing-track player. */
    void handleDroppedAudioFile (const juce::File& file);

    /** The level a MIDI level command's value 0..127 stands for, in dB (-100 .. +6). */
    static float midiValueToLevelDb (int value) noexcept;

protected:
    void createPages() override;
    const juce::String& getSettingsKey() const override;
    int getDefaultThickness() const override { return computeThickness(); }
    int getMinimumThickness() const override { return computeThickness(); }
    int getMaximumThickness() const override { return computeThickness(); }
    std::unique_ptr<cmn::TabbedPagesButton> createTabButton (cmn::TabbedPagesBar& bar, const juce::String& name) override;

private:
    void loadDroppedFile (const juce::String& path);

    QorToolsEditor::Services services;
    QorMidiCtrlManager* midiManager;
    juce::Image stoppedIcon, startedIcon;
    std::unique_ptr<QorRhythmEditor> rhythmPage;
    std::unique_ptr<QorPlayerEditor> playerPage;
    std::unique_ptr<QorRecorderEditor> recorderPage;
    std::unique_ptr<QorLooperEditor> looperPage;

    JUCE_DECLARE_NON_COPYABLE (QorToolsManager)
};
} // namespace qor
