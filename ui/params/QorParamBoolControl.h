#pragma once

#include "common/ui/lookandfeel/ResourceImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
/** The slide switch of a switch parameter, drawn from a four-frame picture: the lever right or
    left, the lamp of its side lit while the effect is on and both dark while it is off. The
    picture with a red off lamp is used for "off_on" switches, the green one for the others; on a
    picture panel the editor's strip is drawn instead. A pop-up-menu click goes to the parameter
    editor and does not toggle. [message] */
class QorParamBoolControl : public juce::ToggleButton
{
public:
    static constexpr int redLampPicture = 1536;
    static constexpr int greenLampPicture = 1537;

    QorParamBoolControl();
    ~QorParamBoolControl() override;

    /** Whether the off position shows a red lamp (the parameter's "off_on" attribute). */
    bool offLampRed = false;

    /** The frame of the four-frame picture for a state: 0 or 1 while the effect is on, 2 or 3
        while it is off (or there is no editor above the switch). */
    int getPictureFrame() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void colourChanged() override;

private:
    cmn::ResourceImage redLamp { redLampPicture };
    cmn::ResourceImage greenLamp { greenLampPicture };
    bool popupClickDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamBoolControl)
};
} // namespace qor
