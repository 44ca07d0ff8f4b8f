#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** The rubber band of a scrolling view: it listens to the wheel events reaching a viewport and,
    when the player keeps scrolling at the top or bottom end, pushes the viewport's content holder
    a little past the end (at most maxOffset pixels), then lets it spring back on a 16 ms timer.

    It sees each event after the viewport has scrolled by it. Only the vertical offset ever moves.
    While the fingers rest on a trackpad (the process-wide trackpad flag) or a fast momentum flick
    runs, the offset is held. Message thread only. */
class BouncingViewportAttachment : public MouseListener,
                                   public Timer
{
public:
    /** Wheel step scaling: one wheel notch (deltaY 1/14) moves 16 pixels. */
    static constexpr float pixelsPerWheelUnit = 224.0f;
    /** Momentum steps of at least this many pixels are a fast flick, whose offset is held. */
    static constexpr int flickStepPixels = 51;
    static constexpr float maxOffset = 50.0f;
    static constexpr float dragFactor = 0.1f;
    static constexpr float inertialDragFactor = 0.02f;
    static constexpr float springFactor = 0.85f;
    static constexpr int tickMs = 16;

    explicit BouncingViewportAttachment (Viewport& owner);
    ~BouncingViewportAttachment() override;

    void mouseWheelMove (const MouseEvent& event, const MouseWheelDetails& wheel) override;
    /** One spring-back step (the timer's 16 ms tick). */
    void timerCallback() override;

    float getOffsetX() const noexcept { return offsetX; }
    float getOffsetY() const noexcept { return offsetY; }
    bool isHoldingFlick() const noexcept { return inertialFlick; }

    /** The pixel step of a wheel movement: zero for none, else at least one pixel either way. */
    static int wheelStepPixels (float deltaY) noexcept;

    /** True while the player's fingers rest on a trackpad during a scroll gesture. X11 reports
        no gesture phases, so on Linux nothing sets it and the offset always springs back; the
        setter is for a platform that reports them. [message] */
    static bool isTrackpadScrolling() noexcept;
    static void setTrackpadScrolling (bool fingersDown) noexcept;

private:
    void applyOffset();

    bool inertialFlick = false;
    Viewport* viewport = nullptr;
    bool lastWheelWasSmooth = false;
    float offsetX = 0.0f, offsetY = 0.0f;
    Time lastWheelEventTime;

    JUCE_DECLARE_NON_COPYABLE (BouncingViewportAttachment)
};
} // namespace juce
