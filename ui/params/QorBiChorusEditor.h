#pragma once

#include "ui/params/QorSelectorDisplayEditor.h"

namespace qor
{
/** The "Dual Chorus" rack unit: a screen naming the chorus mode ("Mode", parameter 4) with previous, next and open
    beside it, and the knobs of its other parameters. [message] */
class QorBiChorusEditor : public QorSelectorDisplayEditor
{
public:
    using QorSelectorDisplayEditor::QorSelectorDisplayEditor;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    juce::String getDisplayFirstLine() const override { return displayText; }

    const juce::String& getDisplayText() const noexcept { return displayText; }
    const juce::Font& getDisplayFont() const noexcept { return displayFont; }

protected:
    int getSelectorParameter() const override { return 4; }
    bool repaintsSelectorOnChange() const override { return false; }
    void updateTexts() override { displayText = getSelectedText(); }
    void paintDisplay (juce::Graphics& g, int w, int h) override { paintSingleText (g, w, h, displayText, displayFont); }
    void updateFonts (int selectorHeight, bool hasSelector) override
    {
        displayFont = boldFontOfHeight (hasSelector ? 24.0f * (float) selectorHeight / 40.0f : 24.0f);
    }

private:
    juce::Font displayFont { 24.0f };
    juce::String displayText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorBiChorusEditor)
};
} // namespace qor
