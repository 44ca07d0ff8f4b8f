#pragma once

#include "engine/midi/QorMidiCtrl.h"

#include <juce_core/juce_core.h>

namespace qor
{
/** How a player reads an assigned controller: "Channel 1, CC# 7, Knob" — the translated word
    "Channel", the MIDI channel 1..16, "CC# " and the controller number, then the translated kind
    ("Knob", "Button" or "Switch") for the kinds 0x0_, 0x1_ and 0x2_; other kinds add nothing. [any] */
juce::String getMidiCtrlDescription (const QorMidiCtrl& ctrl);
} // namespace qor
