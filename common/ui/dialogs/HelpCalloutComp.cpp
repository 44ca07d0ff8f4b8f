/*
 * Measures, paints and opens a block of help text. The constructor fixes the component's size from
 * the split lines before showHelpCallout hands it to the call-out, and paint later uses the same
 * line height and inset, so the text fits the measured area.
 */
#include "common/ui/dialogs/HelpCalloutComp.h"

#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/EmbeddedFonts.h"

#include <cmath>

namespace cmn
{
// The line height is taken from the parameter because the font member is declared last and is not
// yet built at that point.
HelpCalloutComp::HelpCalloutComp (const juce::String& text, const juce::Font& textFont)
    : lineHeight (lineHeightFor (textFont)),
      lines (juce::StringArray::fromLines (text)),
      font (textFont)
{
    juce::Array<float> widths;
    for (auto& line : lines)
        widths.add (font.getStringWidthFloat (line));
    const auto size = sizeForLines (widths, lineHeight, textInset);
    setSize (size.x, size.y);
}

int HelpCalloutComp::lineHeightFor (const juce::Font& f)
{
    return juce::roundToInt (f.getHeight() + 0.5f);
}

juce::Point<int> HelpCalloutComp::sizeForLines (const juce::Array<float>& lineWidths, int height, int inset)
{
    if (lineWidths.isEmpty())
        return { 20, 20 };
    int widest = 0;
    for (auto w : lineWidths)
        widest = juce::jmax (widest, (int) std::ceil (w));
    return { widest + 2 * inset, lineWidths.size() * height + 2 * inset };
}

void HelpCalloutComp::showHelpCallout (const juce::String& title, const juce::String& text, juce::Component* target)
{
    auto* laf = getAppLookAndFeel();
    auto* help = new HelpCalloutComp (text, laf != nullptr ? laf->baseFont : EmbeddedFonts::makeFont (15.0f, false));
    const auto area = target != nullptr ? target->getScreenBounds() : juce::Rectangle<int>();
    new CallOutDialog::Callback (title, help, area, nullptr);
}

void HelpCalloutComp::paint (juce::Graphics& g)
{
    auto* laf = getAppLookAndFeel();
    g.setFont (font);
    g.setColour (laf != nullptr ? laf->textColour : juce::Colour (0xff101010));

    int y = juce::jmin (getHeight(), textInset);
    for (auto& line : lines)
    {
        // If the component is made smaller, the last line is cut to the space left and the rest
        // are skipped.
        const int h = juce::jmin (lineHeight, getHeight() - y);
        if (h <= 0)
            break;
        g.drawText (line, textInset, y, getWidth() - 2 * textInset, h, juce::Justification::centredLeft, true);
        y += h;
    }
}
} // namespace cmn
