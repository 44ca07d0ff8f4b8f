/*
 * Fills the cabinet screen with the model, microphone position and distance, and turns the latter
 * two knobs into vertical sliders. adjustKnob restyles those editors and keeps them, updateTexts
 * fetches the strings, and paintDisplay draws what was fetched last.
 */
#include "ui/params/QorIrCabGuitarMonoEditor.h"

#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/params/QorPanelStrips.h"
#include "ui/params/QorParamEditorNum.h"

namespace qor
{
int QorIrCabGuitarMonoEditor::getBackgroundImage()
{
    return 1141;
}

std::unique_ptr<QorControlImageStrip> QorIrCabGuitarMonoEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorIrCabGuitarMonoEditor", controlId);
}

void QorIrCabGuitarMonoEditor::adjustKnob (const std::shared_ptr<QorParamEditorNum>& editor)
{
    // This is the parameter's own number, whereas updateTexts goes by position in the list. Other
    // parameters keep their knobs as they are.
    const int index = editor->getParamInfo()->number;
    if (index != 1 && index != 2)
        return;
    auto& knob = editor->getKnob();
    knob.setSliderStyle (juce::Slider::LinearVertical);
    knob.setPopupDisplayEnabled (false, nullptr);
    knob.bubbleOutlineColour = juce::Colours::transparentBlack;
    knob.bubbleOutlineThickness = 1.0f;
    editor->updateParamNumControlStyle (knob);
    (index == 1 ? positionEditor : distanceEditor) = editor;
    followKnob (editor);
}

void QorIrCabGuitarMonoEditor::updateTexts()
{
    // Cleared first, so a panel without an effect shows blanks instead of old values.
    modelText = positionText = distanceText = {};
    if (effect == nullptr)
        return;
    const auto& parameters = effect->parameters;
    const auto textAt = [&parameters] (size_t position) {
        return position < parameters.size() && parameters[position] != nullptr
                   ? QorParamEditorBase::getEditorValueText (*parameters[position])
                   : juce::String();
    };
    modelText = textAt (0);
    positionText = textAt (1);
    distanceText = textAt (2);
}

void QorIrCabGuitarMonoEditor::paintDisplay (juce::Graphics& g, int w, int h)
{
    // The screen is split in half: at h 100 the model name gets the top 49 pixels, one short of
    // the row split at 50.
    const int s = h / 2;
    paintMicrophoneRow (g, w, h, s, labelFont, valueFont, positionText, distanceText);
    g.setFont (modelFont);
    g.drawText (modelText, 0, 0, w, s - 1, juce::Justification::centred, true);
    paintOffVeil (g, w, h);
}

void QorIrCabGuitarMonoEditor::updateFonts (int selectorHeight, bool hasSelector)
{
    // The sizes keep their ratio to the selector: at a height of 194, twice 97, they are 48, 40
    // and 32. Without a selector the fixed sizes apply.
    const float h = (float) selectorHeight;
    modelFont = boldFontOfHeight (hasSelector ? 24.0f * h / 97.0f : 24.0f);
    valueFont = boldFontOfHeight (hasSelector ? 20.0f * h / 97.0f : 20.0f);
    labelFont = baseFontOfHeight (hasSelector ? 16.0f * h / 97.0f : 16.0f);
}
} // namespace qor
