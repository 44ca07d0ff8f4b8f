#pragma once

#include "common/ui/panels/QuickStartWizardPage.h"

namespace qor
{
/** One picture page of the quick-start wizard: the picture fitted inside a 12-pixel margin on a
    brightened button colour, with a dark drop shadow and a thin frame. A null picture leaves an
    empty page. [message] */
class QorQuickStartPage : public cmn::QuickStartWizardPage
{
public:
    static constexpr int margin = 12;
    static constexpr int shadowOffset = 4;

    explicit QorQuickStartPage (juce::Image picture);

    /** The colour the page is filled with: each channel c of the button colour becomes
        255 - (255 - c) / 1.3, alpha kept. */
    static juce::Colour backgroundFor (juce::Colour buttonColour);
    /** Where a picture of the given size goes on a page of the given size: fitted inside the
        margins, centred; empty when there is no room or no picture. */
    static juce::Rectangle<float> pictureArea (int width, int height, int pictureWidth, int pictureHeight);

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    juce::Image picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorQuickStartPage)
};
} // namespace qor
