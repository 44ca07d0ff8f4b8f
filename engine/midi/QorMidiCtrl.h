#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace qor
{
/** One assigned MIDI controller: a control change (channel, controller number, value 0) and the
    behaviour mode. The high nibble of the mode decides: 0x0_ knob (continuous), 0x1_ button
    (toggles on every message), 0x2_ switch (toggles on non-zero values); anything else passes the
    raw value. */
class QorMidiCtrl
{
public:
    static constexpr std::uint8_t knob = 0x01;
    static constexpr std::uint8_t button = 0x11;
    static constexpr std::uint8_t switchMode = 0x21;

    QorMidiCtrl() = default;
    QorMidiCtrl (int channel, int controller, std::uint8_t modeToUse)
        : message (juce::MidiMessage::controllerEvent (channel, controller, 0)), mode (modeToUse) {}
    QorMidiCtrl (const juce::MidiMessage& m, std::uint8_t modeToUse) : message (m), mode (modeToUse) {}

    /** Both control changes on the same channel with the same controller number; mode and value
        are not compared. */
    static bool isSameController (const juce::MidiMessage& a, const juce::MidiMessage& b) noexcept
    {
        return a.isController() && b.isController() && a.getChannel() == b.getChannel()
               && a.getControllerNumber() == b.getControllerNumber();
    }

    bool isSameController (const juce::MidiMessage& other) const noexcept { return isSameController (message, other); }

    juce::MidiMessage message { juce::MidiMessage::controllerEvent (1, 0, 0) };
    std::uint8_t mode = knob;
};
} // namespace qor
