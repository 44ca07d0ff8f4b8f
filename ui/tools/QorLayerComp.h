#pragma once

#include "common/meters/MeterCompBase.h"
#include "common/ui/widgets/PanSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class GainLevelMeter;
class SvgDrawableButton;
} // namespace cmn

namespace qor
{
class QorLooperEditor;
class QorLooperLayer;

/**
    One layer of the loop station as a narrow strip: the layer's icon and name in its colour with
    a remove button, the layer's meter with its level slider, mute and solo, and the pan knob.
    The strip holds its layer, so a removed layer lives until its last strip goes; it changes the
    layer's gains only through the layer's own updates, which publish ramp targets to the audio
    thread. [message]
*/
class QorLayerComp : public juce::Component,
                     public cmn::LevelWatcher::MeterCompBase::Listener,
                     public cmn::PanSlider::Listener,
                     public juce::Button::Listener
{
public:
    static constexpr int panKnobSize = 42;
    static constexpr int panGap = 8;
    static constexpr int meterWidth = 50; // round(1.2 x panKnobSize)
    static constexpr int iconResource = 1585;
    static constexpr int removeResource = 1582, muteResource = 1583, soloResource = 1584;
    static constexpr juce::uint32 muteOnColour = 0xFFA8120B, soloOnColour = 0xFF673A9B;

    QorLayerComp (QorLooperEditor& editor, std::shared_ptr<QorLooperLayer> layer);
    ~QorLayerComp() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB) override;
    void panSliderValueChanged (cmn::PanSlider* slider, float value) override;
    void panSliderDragStarted (cmn::PanSlider*, float) override {}
    void panSliderDragEnded (cmn::PanSlider*, float, float) override {}

    const std::shared_ptr<QorLooperLayer>& getLayer() const noexcept { return layer; }
    cmn::SvgDrawableButton& getRemoveButton() noexcept { return *removeButton; }
    cmn::SvgDrawableButton& getMuteButton() noexcept { return *muteButton; }
    cmn::SvgDrawableButton& getSoloButton() noexcept { return *soloButton; }
    /** Null when the layer has no meter watcher with channels. */
    cmn::GainLevelMeter* getMeter() const noexcept { return levelMeter.get(); }
    cmn::PanSlider& getPanSlider() noexcept { return *panSlider; }
    juce::Rectangle<int> getNameArea() const noexcept { return nameArea; }
    juce::Rectangle<int> getIconArea() const noexcept { return iconArea; }

private:
    /** Shows the layer's mute and solo on the buttons, without notification. */
    void showLayerFlags();
    bool looperStarted() const;

    QorLooperEditor& editor;
    std::shared_ptr<QorLooperLayer> layer;
    juce::Rectangle<int> nameArea, iconArea;
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<cmn::SvgDrawableButton> removeButton, muteButton, soloButton;
    std::shared_ptr<cmn::LevelWatcher> levelWatcher;
    std::unique_ptr<cmn::GainLevelMeter> levelMeter;
    std::unique_ptr<cmn::PanSlider> panSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLayerComp)
};
} // namespace qor
