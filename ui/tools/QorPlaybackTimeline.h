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
    /** A press that moves fewer pixels than this before its release is a click, never a selection. */
    static constexpr int selectionThresholdPixels = 5;
    /** The period of edge scrolling while a drag rests in an edge zone. */
    static constexpr int dragScrollRepeatMs = 100;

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

    // ---- The view, drawn and driven through the inner component ----
    /** Paints the inner component: the loop strip with its markers, the level overview, the time
        ruler, the selection and the playhead; announces the shown time to the listeners when its
        tenth of a second changes. */
    void timelinePaint (juce::Graphics& g);
    /** Scrolls the view when the dragging mouse is in an edge zone and the view can move that
        way, and then runs the drag update again 100 ms later (one repeat pending at a time). */
    void checkDraggingScrolling();
    /** Follows the mouse with the drag in progress (playhead, selection or loop marker), scrolling
        at the edges; false when no drag is in progress. */
    bool updateDrag();
    /** The cursor the inner component shows with the mouse at a position: the dragging hand while
        a drag runs, left-right over a handle that can be dragged now, else the normal one. */
    juce::MouseCursor::StandardCursorType getCursorTypeAt (juce::Point<float> position) const;
    /** The ruler's label of a whole second: minutes without leading zeros, two-digit seconds
        ("0:05", "12:07"), a minus sign before a negative time. */
    static juce::String formatRulerLabel (int seconds);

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
    bool isDraggingPlayhead() const noexcept { return draggingPlayhead; }
    bool isDraggingLoopStart() const noexcept { return draggingLoopStart; }
    bool isDraggingLoopEnd() const noexcept { return draggingLoopEnd; }
    bool isSelecting() const noexcept { return selecting; }
    double getSelectionStart() const noexcept { return selectionStart; }
    double getSelectionEnd() const noexcept { return selectionEnd; }
    float getGainDb() const noexcept { return gainDb; }
    float getPan() const noexcept { return pan; }
    int getRatePercent() const noexcept { return ratePercent; }
    int getEdgeZone() const noexcept { return edgeZone; }
    /** The bands of the inner component, in its coordinates. */
    juce::Rectangle<float> getLoopStripArea() const noexcept { return loopStripArea; }
    juce::Rectangle<float> getWaveformArea() const noexcept { return waveformArea; }
    juce::Rectangle<float> getRulerArea() const noexcept { return rulerArea; }
    /** The hit areas of the playhead and the loop markers, as the last paint left them. */
    juce::Rectangle<float> getPlayheadHandle() const noexcept { return playheadHandle; }
    juce::Rectangle<float> getLoopStartHandle() const noexcept { return loopStartHandle; }
    juce::Rectangle<float> getLoopEndHandle() const noexcept { return loopEndHandle; }
    juce::Colour getWaveformColour() const noexcept { return waveformColour; }
    juce::Colour getWaveformBackground() const noexcept { return waveformBackground; }
    juce::Colour getBackgroundTint() const noexcept { return backgroundTint; }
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
    /** x / pixelsPerSecond + viewStart for a mouse at x (whole pixels), optionally clamped to the
        view. */
    double mouseTime (float x, bool clampedToView) const noexcept;
    void mouseDownInView (const juce::MouseEvent& e);
    void mouseDragInView (const juce::MouseEvent& e);
    void mouseUpInView (const juce::MouseEvent& e);
    void mouseWheelInView (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    void paintWaveform (juce::Graphics& g);
    void paintRuler (juce::Graphics& g, juce::Colour textColour, const juce::Font& font);
    void paintLoopMarker (juce::Graphics& g, bool isStart);
    /** Posts the time the page shows when its tenth of a second changed. */
    void announceShownTime (double playheadTime);
    bool isBackingTrackPlaying() const;
    void readStateFile();
    void writeStateFile();
    void applyToPlayer();
    /** With test events on, reports the view ("timeline view <start> <end>") and the loop
        ("timeline loop on|off <start> <end>"), in seconds, when either changed; while playing,
        a view that only follows the playhead is reported every half second of its start. */
    void reportToTests();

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

    // The mouse as the last press or drag left it: drag updates (also the delayed repeats of
    // edge scrolling) and the dragged playhead follow it.
    juce::Point<float> lastMousePos;
    bool dragScrollRepeatPending = false;
    // The waveform's rectangles, kept so that painting reuses their storage.
    juce::RectangleList<float> waveformRects;
    juce::String lastViewReport, lastLoopReport;
    double lastReportedViewStart = -1.0, lastReportedViewWidth = -1.0;

    JUCE_DECLARE_NON_COPYABLE (QorPlaybackTimeline)
};

/**
    The inner component of the timeline: it fills the timeline and owns the control row's widgets
    (the catch button, the zoom slider and the scroll bar). Its layout sets the bands and the edge
    zone the timeline uses; its painting and its mouse gestures are the timeline's, which keeps
    all the view's state. [message]
*/
class QorPlaybackTimeline::QorTimelineComp : public juce::Component
{
public:
    explicit QorTimelineComp (QorPlaybackTimeline& owner);

    /** The bands and the control row, then the view is refitted to the new width. */
    void resized() override;
    void paint (juce::Graphics& g) override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    /** On the playhead handle while stopped: a playhead drag; on a loop marker while looping: a
        marker drag; elsewhere the playhead moves to the press (not while playing a loop with the
        press outside it). */
    void mouseDown (const juce::MouseEvent& e) override;
    /** The drag in progress follows; else, 5 pixels from the press in the waveform or the ruler
        while stopped, a selection begins. */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** Ends the drag: the playhead, the selection (the loop range while looping) or the loop
        marker takes the mouse's time. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Scrolls the view; with the command key the vertical wheel zooms. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    juce::MouseCursor getMouseCursor() override;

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
