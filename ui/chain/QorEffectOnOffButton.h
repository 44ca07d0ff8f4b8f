#pragma once

#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/widgets/SwitchButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qor
{
class QorControlledLed;
class QorEffectInfo;

/** The big on/off switch of the effect the centre editor shows: a six-frame picture switch, a lit
    strip under it while the effect is on, and, while a MIDI controller drives the effect's on/off
    state, the controller lamp below. A toggle by the player calls onStateChange (the centre
    editor switches the effect) and sends a change message, which the picture panels follow; a
    popup click asks the centre editor for the on/off controller menu. [message] */
class QorEffectOnOffButton : public juce::Component,
                             public juce::Button::Listener,
                             public juce::ChangeBroadcaster
{
public:
    static constexpr int switchPicture = 1530;    // six frames stacked
    static constexpr int indicatorPicture = 1532; // two frames stacked: on above off
    static constexpr int switchFrames = 6;

    /** The switch: frame (off ? 3 : 0) + (highlighted ? 1 : 0) + (down ? 1 : 0) of the picture,
        scaled into its bounds. A popup click goes to its owner. */
    class OnOffButton : public cmn::SwitchButton
    {
    public:
        explicit OnOffButton (QorEffectOnOffButton& owner);

        void mouseDown (const juce::MouseEvent& e) override;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        QorEffectOnOffButton& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnOffButton)
    };

    QorEffectOnOffButton();
    ~QorEffectOnOffButton() override;

    /** The record whose state the switch shows; set by the centre editor. */
    std::shared_ptr<QorEffectInfo> effect;
    /** Called when the player toggles the switch; set by the centre editor. */
    std::function<void()> onStateChange;

    /** Sets the switch (with the click and state notifications given), then sends a change
        message. */
    void setOn (bool on, juce::NotificationType notification);
    bool isOn() const;

    /** Makes, refreshes or removes the controller lamp after the effect's MIDI-driven bindings:
        the lamp lives while one of them targets the on/off state with a slot of 0 or more. */
    void updateControlledLed();

    OnOffButton& getSwitch() const noexcept { return *switchButton; }
    QorControlledLed* getLed() const noexcept { return led.get(); }
    juce::Rectangle<int> getSwitchBounds() const noexcept { return switchBounds; }

    void buttonClicked (juce::Button* button) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<OnOffButton> switchButton;
    juce::Rectangle<int> switchBounds;
    cmn::ResourceImage indicator { indicatorPicture };
    std::unique_ptr<QorControlledLed> led;
    cmn::ResourceImage switchImage { switchPicture };
    juce::Rectangle<int> switchFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorEffectOnOffButton)
};
} // namespace qor
