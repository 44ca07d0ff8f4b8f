#pragma once

#include "common/ui/lookandfeel/TransformedImageCache.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace cmn
{
class ResourceImage;
}

namespace qor
{
/** The smallest integer rectangle that holds (x W, y H, w W, h H) on a W x H panel: left and top
    rounded down, right and bottom rounded up, every edge clamped to the int range (a value that
    is not a number counts as 0). How a picture panel places a control given in fractions of its
    size. */
juce::Rectangle<int> placeRelativeBounds (const juce::Rectangle<double>& relative, int panelWidth, int panelHeight) noexcept;

/** One control of a picture panel drawn from a film strip: a built-in picture holding every
    position of a knob, switch or lamp one after the other, the control's place on the panel as
    fractions of the panel's size, and where inside the control's rectangle a frame is drawn.

    A strip is vertical when its picture is exactly one frame wide (frames follow each other
    downwards) and horizontal otherwise (frames side by side). drawOffset and drawSize are in
    frame pixels of the frame fitted into the control's rectangle: the frame is stretched to
    drawSize and moved by drawOffset, so drawOffset (0, 0) with drawSize equal to the frame size
    simply fills the rectangle, centred. [message] */
class QorControlImageStrip
{
public:
    /** The strip of a built-in picture; box holds drawOffset x, y and drawSize width, height. A
        resource that is no picture gives a strip without image, which draws nothing. */
    QorControlImageStrip (int resourceIndex, const double relativeBoundsToUse[4], const int box[4]);

    /** A strip over a picture given with its frame size (generated pictures, tests). */
    QorControlImageStrip (const juce::Image& picture, int frameWidth, int frameHeight,
                          const double relativeBoundsToUse[4], const int box[4]);

    virtual ~QorControlImageStrip();

    QorControlImageStrip (const QorControlImageStrip&) = delete;
    QorControlImageStrip& operator= (const QorControlImageStrip&) = delete;

    bool hasImage() const noexcept { return picture.isValid(); }
    const juce::Image& getImage() const noexcept { return picture; }
    /** The held built-in picture; null for a strip over a given picture or without image. */
    const cmn::ResourceImage* getResourceImage() const noexcept { return image.get(); }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

    /** True when the picture is exactly one frame wide. */
    bool isVertical() const noexcept;
    /** Picture height / frame height of a vertical strip, width / frame width of a horizontal
        one; 0 without image or with a frame size that is not positive. */
    int getNumFrames() const noexcept;

    /** Where frame i lies in the picture; empty when there is no such frame. */
    juce::Rectangle<int> getFrameSource (int frameIndex) const noexcept;

    /** The transform that draws a frame into area: fitted (centred, aspect kept), stretched to
        drawSize and moved by drawOffset; identity without a valid frame size. */
    juce::AffineTransform getFrameTransform (const juce::Rectangle<float>& area) const noexcept;

    /** Draws frame i into area at the given opacity (left as the context's); nothing without
        image, with a frame size that is not positive, an index outside the strip or an empty
        clip. The scaled frame is kept (per frame, area and opacity, within a budget), so a
        control painted again at a frame it showed before only copies it. */
    void drawFrame (juce::Graphics& g, int frameIndex, const juce::Rectangle<float>& area, float opacity = 1.0f) const;

    /** The control's bounds on a panel of the given size (placeRelativeBounds). */
    juce::Rectangle<int> getControlBounds (int panelWidth, int panelHeight) const noexcept
    {
        return placeRelativeBounds (relativeBounds, panelWidth, panelHeight);
    }

    /** The control's rectangle as fractions of the panel's size. */
    juce::Rectangle<double> relativeBounds;
    /** Where the frame is drawn, in frame pixels. */
    juce::Point<int> drawOffset;
    /** The size the frame is stretched to, in frame pixels (x width, y height). */
    juce::Point<int> drawSize;

private:
    std::unique_ptr<cmn::ResourceImage> image; // the built-in picture's holder; null without one
    juce::Image picture;                       // shares the holder's pixels, or the given picture
    int frameWidth = -1, frameHeight = -1;
    mutable cmn::TransformedImageCache scaledFrames;  // [message] painting keeps what it scaled
};
} // namespace qor
