// Key-mapping buttons, the audio-device level meter, lassos and side panels.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{
namespace
{
// Of the 28 blocks, the first 20 are green, the next 4 yellow and the last 4 red. The red count is
// only what the other two leave over, so greenBlocks + yellowBlocks has to stay below meterBlocks
// for any red to show.
constexpr int meterBlocks = 28;
constexpr int greenBlocks = 20;
constexpr int yellowBlocks = 4;

// The "add a key" sign: a plus cut out of a disc, in a 100 x 100 box.
juce::Path makeAddKeyShape()
{
    juce::Path shape;
    shape.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
    shape.addRectangle (22.0f, 43.0f, 56.0f, 14.0f);
    // The upright of the plus comes in two pieces that stop at the crossbar's edges, y = 43 and y
    // = 57. A single bar would overlap the crossbar, and under the even-odd rule that third layer
    // would fill the centre again.
    shape.addRectangle (43.0f, 22.0f, 14.0f, 21.0f);
    shape.addRectangle (43.0f, 57.0f, 14.0f, 21.0f);
    // Even-odd filling turns the bars, which lie inside the disc, into holes.
    shape.setUsingNonZeroWinding (false);
    return shape;
}
} // namespace

void BaseLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& component)
{
    const auto bounds = component.getLocalBounds();
    // withAlpha replaces the accent colour's own alpha: about a quarter for the fill, and about
    // three quarters for the outline drawn over it.
    g.setColour (accentColour.withAlpha ((juce::uint8) 0x40));
    g.fillRect (bounds);
    g.setColour (accentColour.withAlpha ((juce::uint8) 0xbf));
    g.drawRect (bounds, 1);
}

void BaseLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    g.setColour (frameColour);
    g.fillRect (0, 0, width, height);
    g.setColour (panelColour);
    g.fillRect (1, 1, width - 2, height - 2);

    // A level of 0.5 lights 14 blocks. Rounding keeps a level of 0.01 dark (0.28 becomes 0).
    // Levels above 1 light the whole row and negative ones light nothing, as the loop only
    // compares against this count.
    const auto lit = juce::roundToInt (level * (float) meterBlocks);
    // Leaves 3 px free at each end. A width of 286 gives blocks 10 px apart, each painted 8 px
    // wide with 1 px of gap on either side.
    const auto blockWidth = (float) (width - 6) / (float) meterBlocks;
    for (int i = 0; i < meterBlocks; ++i)
    {
        // Tested before the colour zones, so unlit blocks are a faint meterColour even in the
        // yellow and red range.
        if (i >= lit)
            g.setColour (meterColour.withAlpha ((juce::uint8) 0x1a));
        else if (i < greenBlocks)
            g.setColour (meterColour);
        else if (i < greenBlocks + yellowBlocks)
            g.setColour (juce::Colours::yellow);
        else
            g.setColour (juce::Colours::red);

        g.fillRect (3.0f + (float) i * blockWidth + 0.1f * blockWidth, 3.0f, 0.8f * blockWidth,
                    (float) (height - 6));
    }
}

void BaseLookAndFeel::drawKeymapChangeButton (juce::Graphics& g, int width, int height, juce::Button& button,
                                              const juce::String& keyDescription)
{
    // This local hides the class's own textColour for the rest of the method. The lookup also asks
    // the parent components, so a colour set on the surrounding editor reaches the button.
    const auto textColour = button.findColour (juce::KeyMappingEditorComponent::textColourId, true);
    const bool down = button.isDown();
    const bool over = button.isOver();

    if (keyDescription.isNotEmpty())
    {
        if (button.isEnabled())
        {
            // Pressed is tested before hover, because a pressed button normally has the mouse over
            // it too.
            const auto alpha = (juce::uint8) (down ? 0x66 : over ? 0x33 : 0x1a);
            const auto area = juce::Rectangle<int> (width, height).toFloat();
            g.setColour (textColour.withAlpha (alpha));
            g.fillRoundedRectangle (area, 4.0f);
            g.drawRoundedRectangle (area, 4.0f, 1.0f);
        }

        g.setColour (textColour);
        g.setFont (baseFont.withHeight (0.6f * (float) height));
        g.drawFittedText (keyDescription, 4, 0, width - 8, height, juce::Justification::centred, 1);
    }
    else
    {
        // The button that adds a key shows its sign whether or not the editor is enabled.
        const auto alpha = (juce::uint8) (down ? 0xb2 : over ? 0x80 : 0x4c);
        const auto shape = makeAddKeyShape();
        const auto area = juce::Rectangle<float> (2.0f, 2.0f, (float) width - 4.0f, (float) height - 4.0f);
        g.setColour (textColour.darker (0.1f).withAlpha (alpha));
        // The true keeps the proportions, so the disc stays round: a 30 x 20 button leaves a 26 x
        // 16 area and gets a 16 px disc.
        g.fillPath (shape, shape.getTransformToScaleToFit (area, true));
    }

    if (button.hasKeyboardFocus (false))
    {
        g.setColour (textColour.withAlpha ((juce::uint8) 0x66));
        g.drawRect (0, 0, width, height, 1);
    }
}

juce::Font BaseLookAndFeel::getSidePanelTitleFont (juce::SidePanel&)
{
    return baseFont;
}

juce::Justification BaseLookAndFeel::getSidePanelTitleJustification (juce::SidePanel& sidePanel)
{
    // The title leans towards the window's middle, away from the edge the panel slides from.
    return sidePanel.isPanelOnLeft() ? juce::Justification::centredRight : juce::Justification::centredLeft;
}

juce::Path BaseLookAndFeel::getSidePanelDismissButtonShape (juce::SidePanel& sidePanel)
{
    return getCrossShape ((float) sidePanel.getTitleBarHeight());
}
} // namespace cmn
