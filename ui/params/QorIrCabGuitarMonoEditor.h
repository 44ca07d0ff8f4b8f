#pragma once

#include "ui/params/QorSelectorDisplayEditor.h"

namespace qor
{
/** The "Guitar IRs Cab" panel: a screen naming the cabinet model above, the microphone's
    position and distance below, with previous, next and open beside it; the position and
    distance are vertical sliders without a value bubble, the filters, mix and level knobs.
    [message] */
class QorIrCabGuitarMonoEditor : public QorSelectorDisplayEditor
{
public:
    using QorSelectorDisplayEditor::QorSelectorDisplayEditor;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    juce::String getDisplayFirstLine() const override { return modelText; }

    const juce::String& getModelText() const noexcept { return modelText; }
    const juce::String& getPositionText() const noexcept { return positionText; }
    const juce::String& getDistanceText() const noexcept { return distanceText; }
    const juce::Font& getModelFont() const noexcept { return modelFont; }
    const juce::Font& getValueFont() const noexcept { return valueFont; }
    const juce::Font& getLabelFont() const noexcept { return labelFont; }
    QorParamEditorBase* getPositionEditor() const noexcept { return positionEditor.get(); }
    QorParamEditorBase* getDistanceEditor() const noexcept { return distanceEditor.get(); }

protected:
    int getSelectorParameter() const override { return 0; }
    /** "Mic Position" (1) and "Mic Distance" (2) become vertical sliders without a bubble. */
    void adjustKnob (const std::shared_ptr<QorParamEditorNum>& knob) override;
    void updateTexts() override;
    void paintDisplay (juce::Graphics& g, int w, int h) override;
    void updateFonts (int selectorHeight, bool hasSelector) override;

private:
    std::shared_ptr<QorParamEditorBase> positionEditor, distanceEditor;
    juce::Font modelFont { 24.0f }, valueFont { 20.0f }, labelFont { 16.0f };
    juce::String modelText, positionText, distanceText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorIrCabGuitarMonoEditor)
};
} // namespace qor
