#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

namespace cmn
{
/** Draws pictures scaled through a transform, keeping each scaled picture so that the next paint
    only copies it.

    Scaling a picture at every paint (a film-strip frame fitted to its control, a knob's cap) is
    the costliest part of painting a control. The first draw of a picture at a scale, sub-pixel
    position and opacity renders it, exactly as the graphics context would, into an image of its
    own; later draws copy that image to a whole-pixel place. A copy blends onto the context as the
    scaled picture did (the picture is rendered onto transparent pixels, which keeps its values),
    so the pixels are the same. Contexts that scale or rotate the drawing themselves, and
    transforms that rotate or shear, are drawn directly.

    The held images are bounded: past the byte budget the oldest go. Owned by the control that
    draws, they go with it. [message] */
class TransformedImageCache
{
public:
    static constexpr std::size_t defaultBudgetBytes = 2u * 1024u * 1024u;

    explicit TransformedImageCache (std::size_t budgetBytes = defaultBudgetBytes) : budget (budgetBytes) {}

    /** Draws source through transform at the given opacity, as setting the opacity and calling
        drawImageTransformed (source, transform, false) would. key tells pictures apart (a
        frame's index): the same key must always come with the same pixels. The context's opacity
        is left at the given one. */
    void draw (juce::Graphics& g, const juce::Image& source, int key, const juce::AffineTransform& transform, float opacity);

    void clear() { entries.clear(); bytesHeld = 0; }
    std::size_t getBytesHeld() const noexcept { return bytesHeld; }
    int getNumHeld() const noexcept { return (int) entries.size(); }

private:
    struct Entry
    {
        int key;
        juce::AffineTransform local;   // the transform less the whole-pixel place
        float opacity;
        juce::Image image;
    };

    const std::size_t budget;
    std::vector<Entry> entries;        // oldest first
    std::size_t bytesHeld = 0;
};
} // namespace cmn
