#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** The content of a help call-out: a few lines of plain text with an inset round them. [message] */
class HelpCalloutComp : public juce::Component
{
public:
    static constexpr int defaultTextInset = 10;

    /** Splits the text into lines and sizes the component to fit them in the font. */
    HelpCalloutComp (const juce::String& text, const juce::Font& font);

    /** Opens a help call-out titled `title` pointing at `target` (centred on the display when
        target is null). */
    static void showHelpCallout (const juce::String& title, const juce::String& text, juce::Component* target);

    /** Size for lines of the given widths: the widest (rounded up) plus both insets by the lines'
        total height plus both insets; 20 x 20 when there are no lines. */
    static juce::Point<int> sizeForLines (const juce::Array<float>& lineWidths, int lineHeight, int textInset);

    /** The line height for a font: its height plus a half, rounded. */
    static int lineHeightFor (const juce::Font& font);

    void paint (juce::Graphics& g) override;

    const juce::StringArray& getLines() const noexcept { return lines; }
    int getLineHeight() const noexcept { return lineHeight; }

private:
    int textInset = defaultTextInset;
    int lineHeight = 0;
    juce::StringArray lines;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE (HelpCalloutComp)
};
} // namespace cmn
