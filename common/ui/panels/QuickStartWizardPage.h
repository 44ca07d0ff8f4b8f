#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** One page of a wizard: a picture scaled to fit and centred, with an optional text over its
    top, word-wrapped at spaces. [message] */
class QuickStartWizardPage : public juce::Component
{
public:
    explicit QuickStartWizardPage (juce::Image image);

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** Where the text goes: empty while there is no text. */
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    int getTextHeight() const noexcept { return textHeight; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int textHeight = 52;
    juce::Rectangle<int> textArea;
    juce::String text;
    juce::Colour backgroundColour { 0xffe8e8e8 };
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickStartWizardPage)
};
} // namespace cmn
