/*
 * Runs a cabinet screen with model, microphone, position and distance, plus rows of lamps that
 * mirror the last three. createExtras makes the lamps and placeExtras positions those with a
 * picture. updateTexts refreshes the strings and the lamps together from the effect's parameters,
 * so the screen and the lamps agree; paintDisplay just draws the stored strings.
 */
#include "ui/params/QorIrCabGuitarMonoExEditor.h"

#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/params/QorPanelStrips.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/layout/QorPanelLayout.h"

namespace qor
{
QorIrCabGuitarMonoExEditor::~QorIrCabGuitarMonoExEditor() = default;

int QorIrCabGuitarMonoExEditor::getBackgroundImage()
{
    return 1143;
}

std::unique_ptr<QorControlImageStrip> QorIrCabGuitarMonoExEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorIrCabGuitarMonoExEditor", controlId);
}

// The microphone comes from the second parameter, rounded, through a fixed table. A missing or
// null parameter counts as 0 and gives the first name; a value past the table gives an empty
// string, so 4 shows nothing.
juce::String QorIrCabGuitarMonoExEditor::getMicrophoneName (const QorEffectInfo& fx)
{
    static const char* const names[] { "Dynamic 57", "Dynamic 421", "Condenser 414", "Ribbon 160" };
    if (fx.parameters.size() < 2)
        return names[0];
    const auto& model = fx.parameters[1];
    const int value = model != nullptr ? model->getRoundedValue() : 0;
    return juce::isPositiveAndBelow (value, (int) std::size (names)) ? juce::String (names[value]) : juce::String();
}

QorEffectEditor::ImageStripeButton* QorIrCabGuitarMonoExEditor::getLed (int k) const noexcept
{
    // An index out of range gives null, as does a lamp that has not been created yet.
    return juce::isPositiveAndBelow (k, numLeds) ? leds[(size_t) k].get() : nullptr;
}

void QorIrCabGuitarMonoExEditor::adjustKnob (const std::shared_ptr<QorParamEditorNum>& editor)
{
    const int index = editor->getParamInfo()->number;
    // Numbers 1 to 3 are microphone, position and distance; they lose the value bubble, and their
    // editors are kept for later use.
    if (index < 1 || index > 3)
        return;
    auto& knob = editor->getKnob();
    knob.setPopupDisplayEnabled (false, nullptr);
    knob.bubbleOutlineColour = juce::Colours::transparentBlack;
    knob.bubbleOutlineThickness = 1.0f;
    editor->updateParamNumControlStyle (knob);
    (index == 1 ? microphoneEditor : index == 2 ? positionEditor : distanceEditor) = editor;
    followKnob (editor);
}

void QorIrCabGuitarMonoExEditor::createExtras()
{
    // Lamps only: no click does anything.
    for (int k = 0; k < numLeds; ++k)
    {
        // Lamp k takes the strip with id indicatorLed + k, so the ids have to run on without gaps
        // in the order that updateTexts counts the lamps.
        leds[(size_t) k] = std::make_unique<ImageStripeButton> (*this, createControlImageStrip (QorControlId::indicatorLed + k));
        addAndMakeVisible (*leds[(size_t) k]);
    }
}

void QorIrCabGuitarMonoExEditor::placeExtras()
{
    for (const auto& led : leds)
        if (led != nullptr && led->hasPicture())
            led->updateBounds();
}

void QorIrCabGuitarMonoExEditor::updateTexts()
{
    modelText = microphoneText = positionText = distanceText = {};
    if (effect == nullptr)
        return;
    const auto& parameters = effect->parameters;
    // Gives null both for a position past the end and for an empty entry, so the code below has a
    // single case to check.
    const auto at = [&parameters] (size_t position) -> const QorParamInfo* {
        return position < parameters.size() ? parameters[position].get() : nullptr;
    };
    const auto textAt = [&at] (size_t position) {
        const auto* param = at (position);
        return param != nullptr ? QorParamEditorBase::getEditorValueText (*param) : juce::String();
    };
    modelText = textAt (0);
    microphoneText = getMicrophoneName (*effect);
    positionText = textAt (2);
    distanceText = textAt (3);

    // Microphone, position and distance: the lamp of the group's rounded value is lit while the
    // effect is on; a missing parameter counts as 0.
    const bool on = isEffectOn();
    // First lamp of each group, with the end of the last one as closing entry: lamps 0 to 3, 4 to
    // 6 and 7 to 9.
    const int groupStart[] { 0, 4, 7, 10 };
    for (int group = 0; group < 3; ++group)
    {
        const auto* param = at ((size_t) group + 1);
        const int value = param != nullptr ? param->getRoundedValue() : 0;
        // Group g reads parameter g + 1. A position value of 2 lights lamp 6, since 6 - 4 is 2,
        // and turns off 4 and 5. A value beyond its group lights none, and with the effect off the
        // whole group is dark.
        for (int k = groupStart[group]; k < groupStart[group + 1]; ++k)
            if (leds[(size_t) k] != nullptr)
                leds[(size_t) k]->setToggleState (on && k - groupStart[group] == value, juce::dontSendNotification);
    }
}

void QorIrCabGuitarMonoExEditor::paintDisplay (juce::Graphics& g, int w, int h)
{
    // The upper two thirds hold two lines of text and the rest the microphone row. At h 90, s is
    // 60 and t is 29: the model takes 29 pixels and the microphone name the next 30, so an odd
    // pixel goes to the second line.
    const int s = 2 * h / 3;
    paintMicrophoneRow (g, w, h, s, labelFont, valueFont, positionText, distanceText);
    const int t = (s - 1) / 2;
    g.setFont (modelFont);
    g.drawText (modelText, 0, 0, w, t, juce::Justification::centred, true);
    g.drawText (microphoneText, 0, t, w, s - 1 - t, juce::Justification::centred, true);
    paintOffVeil (g, w, h);
}

void QorIrCabGuitarMonoExEditor::updateFonts (int selectorHeight, bool hasSelector)
{
    // Fonts follow the selector's height, with 97 as the height at which they have their nominal
    // sizes; without a selector they stay at those sizes.
    const float h = (float) selectorHeight;
    modelFont = boldFontOfHeight (hasSelector ? 24.0f * h / 97.0f : 24.0f);
    valueFont = boldFontOfHeight (hasSelector ? 20.0f * h / 97.0f : 20.0f);
    labelFont = baseFontOfHeight (hasSelector ? 16.0f * h / 97.0f : 16.0f);
}
} // namespace qor
