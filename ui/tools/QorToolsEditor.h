#pragma once

#include "common/core/ListenerList.h"
#include "transport/QorTransport.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace cmn
{
class AppLabel;
class BaseLookAndFeel;
class SvgDrawableButton;
} // namespace cmn

namespace qor
{
class QorDeviceManager;

/** The common frame of the tool pages: a header column with a Start or Stop label over one round
    button, a level column titled "Level", and the page's own body to the right. It keeps the
    page's started state, shows the start controls while its player is stopped and the stop
    controls while it runs, tells its listeners (the page's tab button) when that state changes,
    adds the key of the page's command to the button tooltips and handles the transport keys.
    What the body holds and what the buttons do belong to the page. [message] */
class QorToolsEditor : public juce::Component,
                       public juce::Button::Listener,
                       public juce::ChangeListener,
                       public QorTransport::Listener
{
public:
    /** Told when the page's started state changed, asynchronously on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void toolsEditorStateChanged (QorToolsEditor* page) = 0;
    };

    /** What the tools panel hands its pages: the application's transport, the device manager
        and the audio device manager (any may be null where a page does without it). */
    struct Services
    {
        std::shared_ptr<QorTransport> transport;
        QorDeviceManager* deviceManager = nullptr;
        juce::AudioDeviceManager* audioDeviceManager = nullptr;
    };

    static constexpr int recordingStartResource = 1575;
    static constexpr int playbackStartResource = 1579;
    static constexpr int stopResource = 1580;

    QorToolsEditor (Services services, bool recordingTool);
    ~QorToolsEditor() override;

    /** Switches the controls, runs startedStateChanged() and posts the state notification;
        nothing when the state is already the one given. */
    void setStarted (bool shouldBeStarted);
    /** As setStarted(), even when the state does not change. Pages call it at the end of their
        construction with their player's state. */
    void forceStartedState (bool shouldBeStarted);
    bool isStarted() const noexcept { return started.load(); }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    /** Renews the tooltips when the command manager's key mappings change. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void rhythmPlaybackStarted() override {}
    void rhythmPlaybackStopped() override {}
    void audioPlayerDataChanged() override {}
    void audioPlaybackStarted() override {}
    void audioPlaybackStopped() override {}
    void recordingStarted() override {}
    void recordingStopped() override {}

    virtual juce::String getTitle() const = 0;
    /** The text of the keys assigned to the page's start/stop command; empty when none. */
    virtual juce::String getShortcutText() const = 0;
    virtual void startClicked() = 0;
    virtual void stopClicked() = 0;
    virtual void rewindKeyPressed() {}
    virtual void fastForwardKeyPressed() {}
    /** Run by setStarted() after the controls were switched. */
    virtual void startedStateChanged() = 0;
    /** Places the page's own components: what is left of the header and level panels under
        their titles, and the body. */
    virtual void layoutBody (juce::Rectangle<int>& headerRest, juce::Rectangle<int>& levelRest,
                             juce::Rectangle<int>& body) = 0;
    /** The start and stop tooltips, followed by " [keys]" when the page's command has keys. */
    virtual void updateButtonTooltips();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    juce::Rectangle<int> getHeaderPanel() const noexcept { return headerPanel; }
    juce::Rectangle<int> getLevelPanel() const noexcept { return levelPanel; }
    juce::Button& getStartButton() noexcept;
    juce::Button& getStopButton() noexcept;
    juce::Label& getStartLabel() noexcept;
    juce::Label& getStopLabel() noexcept;
    juce::Label& getLevelLabel() noexcept;

protected:
    /** The look-and-feel of the page when it is the program's own, else the default one (null
        while a plain JUCE look-and-feel is the default). */
    cmn::BaseLookAndFeel* getBaseLookAndFeel() const;
    /** Adds a text the header column must be wide enough for (a page's own header caption);
        the metrics are measured again at the next layout. */
    void addHeaderText (const juce::String& text);
    /** Measures the layout metrics below from the look-and-feel. */
    void computeMetrics();
    /** The header and level panels the base paints, for a page that lays its header out itself. */
    void setPanels (juce::Rectangle<int> header, juce::Rectangle<int> level) noexcept
    {
        headerPanel = header;
        levelPanel = level;
    }

    int cornerSize = 0;
    int innerMarginX = 0, innerMarginY = 0;
    /** The round button's side; 0 until measured, and 0 again when the metrics must be redone. */
    int buttonSize = 0;
    int buttonOpacity = 85;
    int rowHeight = 0;
    int tallRow = 0;
    int wideButton = 0;
    int headerTextWidth = 0;

    Services services;
    const bool recordingTool;

private:
    void notifyListenerAboutChangeState();

    std::atomic<bool> started { false }; // [message] written, [any] read
    juce::StringArray headerTexts;
    juce::Rectangle<int> headerPanel, levelPanel;

    juce::String startLabelText, startTooltip, stopLabelText, stopTooltip;
    std::unique_ptr<cmn::AppLabel> startLabel, stopLabel, levelLabel;
    std::unique_ptr<cmn::SvgDrawableButton> startButton, stopButton;
    juce::KeyPressMappingSet* keyMappings = nullptr;

    cmn::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorToolsEditor)
};
} // namespace qor
