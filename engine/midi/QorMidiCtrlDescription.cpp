/*
 * Builds the text from the control change's channel and number and the mode's high nibble: 0x21 >>
 * 4 is 2 and adds "Switch", while 0x31 adds no kind.
 */
#include "engine/midi/QorMidiCtrlDescription.h"

namespace qor
{
juce::String getMidiCtrlDescription (const QorMidiCtrl& ctrl)
{
    auto text = TRANS ("Channel") + " " + juce::String (ctrl.message.getChannel()) + ", " + "CC# "
              + juce::String (ctrl.message.getControllerNumber());
    switch (ctrl.mode >> 4)
    {
        case 0: text << ", " << TRANS ("Knob"); break;
        case 1: text << ", " << TRANS ("Button"); break;
        case 2: text << ", " << TRANS ("Switch"); break;
        default: break;
    }
    return text;
}
} // namespace qor
