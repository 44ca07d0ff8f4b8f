#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cmn
{
/** A component's drop shadow, as juce::DropShadowEffect draws it, blurred once per shape.

    The toolkit's effect blurs the component's alpha again at every repaint, though a bubble whose
    text changes (a knob's value while it is turned) keeps its shape. This keeps the blurred alpha
    with the shape it came from and the radius, and blurs again only when either changes; the
    shadow is then drawn from the kept alpha exactly as the toolkit draws it, so the pixels are
    the same. One effect may serve several components: it keeps the last shape it blurred.
    [message] */
class CachedDropShadowEffect final : public juce::ImageEffectFilter
{
public:
    CachedDropShadowEffect() = default;

    void setShadowProperties (const juce::DropShadow& newShadow);
    const juce::DropShadow& getShadowProperties() const noexcept { return shadow; }

    void applyEffect (juce::Image& sourceImage, juce::Graphics& destContext, float scaleFactor, float alpha) override;

    /** How often the alpha was blurred so far (tests). */
    int getNumBlurs() const noexcept { return blurs; }

private:
    juce::DropShadow shadow;
    juce::Image shape;      // the alpha of the last image blurred
    juce::Image blurred;    // its blurred alpha
    int blurredRadius = -1;
    int blurs = 0;
};
} // namespace cmn
