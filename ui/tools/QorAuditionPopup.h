#pragma once

#include "ui/tools/QorBaseIndicator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{
class AppLabel;
class LevelWatcher;
class SvgDrawableButton;
} // namespace cmn

namespace qor
{
class QorDeviceManager;

/** The audition's popup, shown in a call-out under the toolbar's audition button: Record, Play
    and Stop with captions, a status line, the mm:ss readout, a progress bar of the loop, a state
    image and a meter of what enters the effects chain. Space (or the media play key) records, or
    ends a recording and plays it. Closing it while recording plays what was recorded. As a
    change broadcaster it tells the toolbar button that it opened or closed. [message] */
class QorAuditionPopup : public juce::Component,
                         public juce::ChangeBroadcaster,
                         public juce::ChangeListener,
                         public juce::Timer
{
public:
    /** The whole seconds of the audition as mm:ss. */
    class Indicator : public QorBaseIndicator
    {
    public:
        Indicator();
        /** Writes the four digits of the seconds shown (modulo one hour) and asks for a repaint. [any] */
        void updateDigits() override;
        void handleAsyncUpdate() override;
        /** All four digits 0, and a repaint. */
        void clearDigits();
        std::vector<int> getDigits();

        juce::Colour getTextColour() const noexcept { return juce::Colour (textColour); }
        juce::Colour getBackgroundColour() const noexcept { return juce::Colour (backgroundTopColour); }

        int secondsShown = -1;
    };

    static constexpr int recordResource = 1575, playResource = 1579, stopResource = 1580;
    static constexpr int idleImageResource = 1528, recordingImageResource = 1529;
    static constexpr int buttonOpacity = 75;
    static constexpr int timerMs = 100;
    static constexpr int progressHeight = 6;

    explicit QorAuditionPopup (QorDeviceManager& manager);
    ~QorAuditionPopup() override;

    /** Brings the timer, the status text and the enabled states up to date from the audition. */
    void updateState();

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateState(); }
    void timerCallback() override;

    /** Builds a popup for the device manager and opens it in an "Audition" call-out on the desktop
        pointing at the screen area; the call-out owns it. */
    static QorAuditionPopup* open (QorDeviceManager& manager, juce::Rectangle<int> screenArea);
    /** Makes the toolbar's audition button open popups with open(); each opened popup is then
        handed to onOpened (when given). */
    static void installOpener (std::function<void (QorAuditionPopup&)> onOpened = {});
    static void uninstallOpener();
    /** The popup that is open, or null. */
    static QorAuditionPopup* getOpenPopup() noexcept;

    juce::Button& getRecordButton() const noexcept;
    juce::Button& getPlayButton() const noexcept;
    juce::Button& getStopButton() const noexcept;
    juce::Label& getRecordCaption() const noexcept;
    juce::Label& getPlayCaption() const noexcept;
    juce::Label& getStopCaption() const noexcept;
    Indicator& getIndicator() const noexcept { return *indicator; }
    juce::Component* getMeter() const noexcept { return meter.get(); }
    juce::Rectangle<int> getIndicatorBounds() const noexcept { return indicatorBounds; }
    const juce::String& getStatusText() const noexcept { return statusText; }

private:
    int unitHeight() const;
    /** What Space does once posted: a recording ends and plays, otherwise a recording starts. */
    void handleSpace();

    QorDeviceManager& deviceManager;
    std::unique_ptr<Indicator> indicator;
    juce::Rectangle<int> indicatorBounds;
    std::shared_ptr<cmn::LevelWatcher> levelWatcher;
    std::unique_ptr<juce::Component> meter;
    std::unique_ptr<cmn::SvgDrawableButton> recordButton;
    std::unique_ptr<cmn::AppLabel> recordCaption;
    std::unique_ptr<cmn::SvgDrawableButton> playButton;
    std::unique_ptr<cmn::AppLabel> playCaption;
    std::unique_ptr<cmn::SvgDrawableButton> stopButton;
    std::unique_ptr<cmn::AppLabel> stopCaption;
    juce::String statusText;
    juce::Image idleImage, recordingImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorAuditionPopup)
};
} // namespace qor
