/*
 * Turns wheel movement beyond a viewport's ends into a small, temporary shift of its content. Each
 * wheel event is converted to a pixel step, and a step that would pass an end adds a fraction of
 * the excess to the offset and starts the timer. The timer shrinks the offset until it vanishes,
 * unless a gesture holds it. Both paths finish in applyOffset, which writes the offset into the
 * content holder's transform.
 */
#include "common/ui/widgets/BouncingViewportAttachment.h"

namespace juce
{
namespace
{
bool trackpadFingersDown = false;
} // namespace

BouncingViewportAttachment::BouncingViewportAttachment (Viewport& owner) : viewport (&owner)
{
}

BouncingViewportAttachment::~BouncingViewportAttachment()
{
    stopTimer();
}

bool BouncingViewportAttachment::isTrackpadScrolling() noexcept
{
    return trackpadFingersDown;
}

void BouncingViewportAttachment::setTrackpadScrolling (bool fingersDown) noexcept
{
    trackpadFingersDown = fingersDown;
}

int BouncingViewportAttachment::wheelStepPixels (float deltaY) noexcept
{
    if (deltaY == 0.0f)
        return 0;
    // A tiny deltaY of 0.001 scales to 0.224 and is raised to 1, so slow scrolling still
    // registers.
    const float scaled = deltaY * pixelsPerWheelUnit;
    return roundToInt (scaled < 0.0f ? jmin (scaled, -1.0f) : jmax (scaled, 1.0f));
}

void BouncingViewportAttachment::mouseWheelMove (const MouseEvent& event, const MouseWheelDetails& wheel)
{
    // A nested component may pass the same physical event on: it counts once.
    if (event.eventTime == lastWheelEventTime)
        return;
    lastWheelEventTime = event.eventTime;

    const int step = wheelStepPixels (wheel.deltaY);
    lastWheelWasSmooth = wheel.isSmooth;

    bool smallMomentumStep = false;
    if (wheel.isInertial)
    {
        inertialFlick = std::abs (step) >= flickStepPixels;
        // Once momentum decays below the flick threshold, its steps push no further and the flick
        // no longer holds the offset.
        smallMomentumStep = ! inertialFlick;
    }
    else
    {
        inertialFlick = false;
    }

    auto* content = viewport->getViewedComponent();
    if (viewport->isVerticalScrollBarShown() && ! smallMomentumStep && content != nullptr)
    {
        // At the top with y = 0, a step of 16 adds 1.6 pixels, or 0.32 under momentum.
        const float factor = wheel.isInertial ? inertialDragFactor : dragFactor;
        const int y = viewport->getViewPositionY();
        const int h = viewport->getViewHeight();
        if (y - step < content->getY())
            offsetY += (float) (step - y) * factor; // past the top: pushed down
        else if (y + h - step > content->getHeight())
            offsetY += (float) (step - (y + h) + content->getHeight()) * factor; // past the bottom: pushed up
        offsetY = jlimit (-maxOffset, maxOffset, offsetY);
        startTimer (tickMs);
    }

    applyOffset();
}

void BouncingViewportAttachment::timerCallback()
{
    const bool held = (lastWheelWasSmooth && isTrackpadScrolling()) || inertialFlick;
    if (! held)
    {
        // An offset of 1.6 goes to 1.36, 1.156 and then 0.98, which is under one pixel and ends
        // the spring.
        offsetX *= springFactor;
        offsetY *= springFactor;
        if (std::abs (offsetX) < 1.0f && std::abs (offsetY) < 1.0f)
        {
            offsetX = 0.0f;
            offsetY = 0.0f;
            stopTimer();
        }
    }
    applyOffset();
}

void BouncingViewportAttachment::applyOffset()
{
    // The first child is the viewport's content holder, which clips the viewed component.
    auto* holder = viewport->getChildComponent (0);
    if (holder == nullptr)
        return;
    // Only the translation is replaced; scale and rotation already on the holder are kept.
    const auto t = holder->getTransform();
    holder->setTransform (AffineTransform (t.mat00, t.mat01, offsetX, t.mat10, t.mat11, offsetY));
}
} // namespace juce
