#pragma once

#include "common/ui/widgets/SvgDrawableButton.h"
#include "transport/QorTransport.h"
#include "transport/player/QorAudioWaveformPainter.h"
#include "ui/tools/QorTimelineListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
/**
    The timeline of the backing-track page: one instance shows one loaded track. It keeps the
    track's view (visible range, zoom), the play position, the loop range with its switch, a
    pending selection and the catch-playhead switch, and it keeps playback inside the loop range:
    the player never jumps by itself, so every loop jump is made by the timeline's 8 ms timer,
    which reads the player's position and moves it. Playback may therefore pass the loop end by up
    to one timer period plus the message thread's delay.

    The timeline holds the transport and the player it was built for; whoever shows it registers
    as a QorTimelineListener. It mirrors the player's level, pan and rate so that they are stored
    with the track: its destruction writes the track's state file (QorTrackStateFile), its
    construction reads it and applies level, pan and a rate of 100 % to the player. The player's
    equaliser is removed at construction; a state file that holds one installs it.

    Invariants: 0 <= viewStart <= viewEnd <= trackLength; 0 <= loopStart <= loopEnd <= trackLength;
    whenever the inner component has a width W > 0, pixelsPerSecond >= W / trackLength, so the
    whole track is never narrower than the view.

    Everything runs on the message thread. [message]
*/
class QorPlaybackTimeline : public juce::Component,
                            public QorTransport::Listener,
                            public juce::Timer,
                            public juce::AsyncUpdater,
                            public juce::ScrollBar::Listener,
                            public juce::Slider::Listener,
                            public juce::Button::Listener
{
public:
    class QorTimelineComp;

    /** The zoom the slider last left, in percent (an integer setting). */
    static constexpr const char* zoomSettingKey = "qor.btrack.zoom";
    static constexpr int defaultZoomPercent = 30;
    static constexpr int minZoomPercent = 1;
    static constexpr int maxZoomPercent = 100;
    static constexpr int timerPeriodMs = 8;
    /** The catch-playhead icon. */
    static constexpr int catchIconResource = 1567;
    static constexpr double longestMinLoopLength = 0.5;
    static constexpr float minimumGainDb = -100.0f;
    static constexpr float maximumGainDb = 12.0f;

    /** Builds the timeline for the transport's current backing-track player (either may be
        null: then the track is empty and the player is never called), reads the track's state
        file and applies level, pan and rate to the player. The owner then adds itself as a
        QorTimelineListener, shows the timeline and lays it out. */
    explicit QorPlaybackTimeline (std::shared_ptr<QorTransport> transport);
    /** Leaves the transport's listeners, then writes the track's state file (not for an empty
        digest). */
    ~QorPlaybackTimeline() override;

    // ---- What the page and its commands use ----
    /** Makes a pending selection the loop range, hands the loop switch to the player, rewinds a
        finished track when not looping and starts the player when it holds audio. */
    void startPlayback();
    /** To loopStart when looping with a loop range that is not empty, else to 0. */
    void goToStart();
    /** To loopEnd when looping with a loop range that is not empty, else to the end; while the
        backing track plays, minLoopLength / 2 earlier so that playback goes on a little. */
    void goToEnd();
    void setLooping (bool shouldLoop);
    /** Move one end of the loop range to t, keeping at least minLoopLength; a marker moved past
        the other end swaps roles with it. */
    void setLoopStart (double seconds);
    void setLoopEnd (double seconds);
    /** The whole track becomes the loop range, and looping goes off. */
    void resetLoopRange();

    /** The level, pan and rate the player was last given by the page: stored with the track. */
    void setGainDb (float dB) noexcept { gainDb = dB; }
    void setPan (float newPan) noexcept { pan = newPan; }
    void setRatePercent (int percent) noexcept { ratePercent = percent; }

    void addTimelineListener (QorTimelineListener* l) { listeners.add (l); }
    void removeTimelineListener (QorTimelineListener* l) { listeners.remove (l); }

    // ---- View operations, also used by the inner component ----
    /** Fits the range, keeping its width, into the track; updates the scroll bar. */
    void setVisibleRange (double start, double end);
    /** Zooms to percent (1 to 100) keeping the playhead, or a visible loop marker while looping,
        at the same pixel; nothing for an unchanged percent unless forced. */
    void setZoom (int percent, bool force);
    /** The scale, never below what fits the whole track into the inner component. */
    void setPixelsPerSecond (double newPixelsPerSecond);
    /** Moves the playhead (and the player) to t, bringing it into view edgeZone / 2 pixels inside
        the edge it moves towards when it is outside the view. */
    void movePlayhead (double seconds);
    /** The pending selection the inner component's mouse handling makes; equal ends mean none. */
    void setSelection (double start, double end) noexcept;

    // ---- State ----
    double getTrackLength() const noexcept { return trackLength; }
    double getViewStart() const noexcept { return viewStart; }
    double getViewEnd() const noexcept { return viewEnd; }
    int getZoomPercent() const noexcept { return zoomPercent; }
    double getPixelsPerSecond() const noexcept { return pixelsPerSecond; }
    int getTimeLabelWidth() const noexcept { return timeLabelWidth; }
    double getPlayheadPos() const noexcept { return playheadPos; }
    bool isLooping() const noexcept { return looping; }
    double getLoopStart() const noexcept { return loopStart; }
    double getLoopEnd() const noexcept { return loopEnd; }
    double getMinLoopLength() const noexcept { return minLoopLength; }
    bool isCatchingPlayhead() const noexcept { return catchPlayhead; }
    double getSelectionStart() const noexcept { return selectionStart; }
    double getSelectionEnd() const noexcept { return selectionEnd; }
    float getGainDb() const noexcept { return gainDb; }
    float getPan() const noexcept { return pan; }
    int getRatePercent() const noexcept { return ratePercent; }
    int getEdgeZone() const noexcept { return edgeZone; }
    const juce::String& getTrackHash() const noexcept { return trackHash; }
    const juce::String& getTrackName() const noexcept { return trackName; }
    QorAudioWaveformPainter* getWaveformPainter() const noexcept { return waveformPainter.get(); }
    QorTimelineComp& getTimelineComp() noexcept { return *timelineComp; }
    juce::ScrollBar& getScrollBar() noexcept;
    juce::Slider& getZoomSlider() noexcept;
    juce::Button& getCatchButton() noexcept;

    // ---- juce::Component ----
    void lookAndFeelChanged() override;
    void resized() override;

    // ---- QorTransport::Listener ----
    void audioPlayerDataChanged() override {}
    void audioPlaybackStarted() override;
    void audioPlaybackStopped() override;

    // ---- juce::Timer: one 8 ms tick while the backing track plays ----
    void timerCallback() override;

    // ---- juce::AsyncUpdater: the waveform painter asks for a repaint ----
    void handleAsyncUpdate() override;

    // ---- Widgets ----
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

private:
    friend class QorTimelineComp;

    /** The player's read position in seconds; 0 without player or sample rate. */
    double readPlayerSeconds() const;
    /** Sets the player's read position to t (nothing without player or sample rate). */
    void writePlayerSeconds (double seconds);
    void updateScrollBarVisibility();
    void applySelectionToLoop();
    void setLoopEnds (double seconds, bool movingStart);
    /** Refits the view to the inner component's width: the last steps of a zoom without anchor. */
    void fitViewToWidth();
    bool isDraggingSomething() const noexcept { return draggingPlayhead || draggingLoopStart || draggingLoopEnd; }
    bool isBackingTrackPlaying() const;
    void readStateFile();
    void writeStateFile();
    void applyToPlayer();

    std::shared_ptr<QorTransport> transport;
    std::shared_ptr<QorAudioPlayer> player;
    std::unique_ptr<QorTimelineComp> timelineComp;
    std::shared_ptr<QorAudioWaveformPainter> waveformPainter;
    juce::String trackName;
    juce::String trackHash;
    double viewStart = 0.0, viewEnd = 0.0;
    bool catchPlayhead = true;
    double trackLength = 0.0;
    int zoomPercent = maxZoomPercent;
    double pixelsPerSecond = 200.0;
    int timeLabelWidth = 0;
    double playheadPos = 0.0;
    double lastPlayheadPos = 0.0;

    // The view: set by the inner component's layout and painting.
    float stripHeight = 0.0f;
    juce::Rectangle<float> loopStripArea, waveformArea;
    float rulerHeight = 0.0f;
    juce::Rectangle<float> rulerArea, controlArea;
    int edgeZone = 0;
    bool draggingPlayhead = false;
    juce::Rectangle<float> playheadHandle;
    bool draggingLoopStart = false;
    juce::Rectangle<float> loopStartHandle;
    bool draggingLoopEnd = false;
    juce::Rectangle<float> loopEndHandle;
    double dragTime = 0.0;
    bool selecting = false;
    double selectionAnchor = 0.0;
    double selectionStart = 0.0, selectionEnd = 0.0;
    juce::Point<int> mouseDownPos;
    juce::Colour backgroundTint;
    juce::Colour waveformColour { 0xff40a0a0 };
    juce::Colour waveformBackground;
    juce::Colour playheadColour { 0xffd40000 }, playheadDragColour { 0x80ff0000 };
    juce::Colour loopStartColour { 0xffb99232 }, loopStartDragColour { 0x80b99232 };
    juce::Colour loopEndColour { 0xffb99232 }, loopEndDragColour { 0x80b99232 };

    bool looping = false;
    double minLoopLength = 0.0;
    double loopStart = 0.0, loopEnd = 0.0;
    float gainDb = 0.0f;
    float pan = 0.0f;
    int ratePercent = 100;
    int lastShownTenths = -1;
    juce::ListenerList<QorTimelineListener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QorPlaybackTimeline)
};

/**
    The inner component of the timeline: it fills the timeline and owns the control row's widgets
    (the catch button, the zoom slider and the scroll bar). Its layout sets the bands and the edge
    zone the timeline uses. [message]
*/
class QorPlaybackTimeline::QorTimelineComp : public juce::Component
{
public:
    explicit QorTimelineComp (QorPlaybackTimeline& owner);

    /** The bands and the control row, then the view is refitted to the new width. */
    void resized() override;

    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }
    juce::Slider& getZoomSlider() noexcept { return zoomSlider; }
    cmn::SvgDrawableButton& getCatchButton() noexcept { return catchButton; }

private:
    QorPlaybackTimeline& timeline;
    juce::ScrollBar scrollBar { false };
    juce::Slider zoomSlider;
    cmn::SvgDrawableButton catchButton;

    JUCE_DECLARE_NON_COPYABLE (QorTimelineComp)
};
} // namespace qor
