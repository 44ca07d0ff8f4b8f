#pragma once

#include "ui/params/QorSelectorDisplayEditor.h"

#include <array>

namespace qor
{
/** The "Guitar IRs Cab HD" panel: a screen naming the cabinet model and the microphone above,
    the microphone's position and distance below, with previous, next and open beside it, and
    ten lamps that tell the microphone (four), its position (three) and distance (three); they
    only indicate, and all go dark while the effect is off. The microphone, position and distance
    knobs show no value bubble. [message] */
class QorIrCabGuitarMonoExEditor : public QorSelectorDisplayEditor
{
public:
    static constexpr int numLeds = 10;

    using QorSelectorDisplayEditor::QorSelectorDisplayEditor;
    ~QorIrCabGuitarMonoExEditor() override;

    /** The microphone's name by the rounded value of the effect's second parameter ("Mic
        Model"): "Dynamic 57", "Dynamic 421", "Condenser 414", "Ribbon 160" for 0 to 3, empty for
        any other value, "Dynamic 57" when the effect has fewer than two parameters. */
    static juce::String getMicrophoneName (const QorEffectInfo& effect);

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    juce::String getDisplayFirstLine() const override { return modelText; }

    const juce::String& getModelText() const noexcept { return modelText; }
    const juce::String& getMicrophoneText() const noexcept { return microphoneText; }
    const juce::String& getPositionText() const noexcept { return positionText; }
    const juce::String& getDistanceText() const noexcept { return distanceText; }
    const juce::Font& getModelFont() const noexcept { return modelFont; }
    const juce::Font& getValueFont() const noexcept { return valueFont; }
    const juce::Font& getLabelFont() const noexcept { return labelFont; }
    /** Lamp k: microphones 0 to 3, positions 4 to 6, distances 7 to 9; null before init. */
    ImageStripeButton* getLed (int k) const noexcept;

protected:
    int getSelectorParameter() const override { return 0; }
    /** "Mic Model" (1), "Mic Position" (2) and "Mic Distance" (3) show no bubble. */
    void adjustKnob (const std::shared_ptr<QorParamEditorNum>& knob) override;
    void createExtras() override;
    void placeExtras() override;
    void updateTexts() override;
    void paintDisplay (juce::Graphics& g, int w, int h) override;
    void updateFonts (int selectorHeight, bool hasSelector) override;

private:
    std::shared_ptr<QorParamEditorBase> microphoneEditor, positionEditor, distanceEditor;
    std::array<std::unique_ptr<ImageStripeButton>, numLeds> leds;
    juce::Font modelFont { 24.0f }, valueFont { 20.0f }, labelFont { 16.0f };
    juce::String modelText, microphoneText, positionText, distanceText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorIrCabGuitarMonoExEditor)
};
} // namespace qor
