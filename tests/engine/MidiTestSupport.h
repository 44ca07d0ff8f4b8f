#pragma once

#include "engine/midi/QorMidiCtrlManager.h"

namespace qor::test
{
/** Counts registrations instead of talking to an audio device manager. */
struct CountingRegistration : QorMidiCtrlManager::InputRegistration
{
    int* registered;
    explicit CountingRegistration (int* r) : registered (r) {}
    void add (juce::MidiInputCallback&) override { ++*registered; }
    void remove (juce::MidiInputCallback&) override { --*registered; }
};
} // namespace qor::test
