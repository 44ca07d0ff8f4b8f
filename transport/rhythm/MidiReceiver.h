#pragma once

#include <juce_core/juce_core.h>

namespace qor
{
/**
    Where the sequencer's events end up (in this system, the router to the drum and metronome
    channels). Every call arrives on the sequencer's updater thread with the sequencer's lock
    held, so an implementation must not block: it queues what it gets and returns.
*/
class MidiReceiver
{
public:
    virtual ~MidiReceiver() = default;

    /** Every channel stops its notes. */
    virtual void allNotesOff() = 0;
    virtual void noteOn (int channel, int note, int velocity, int extra, bool flag) = 0;
    virtual void noteOff (int channel, int note, int velocity, int extra, bool flag) = 0;
    virtual void programChange (int channel, int program) = 0;
    virtual void controlChange (int channel, int number, int value) = 0;
    /** value holds the most significant 7 bits of the wheel position. */
    virtual void pitchWheel (int channel, int value, int extra, bool flag) = 0;
    virtual void setChannelProperty (int channel, const juce::String& name, const juce::String& value) = 0;
    /** Every channel's pitch wheel back to the centre (64). */
    virtual void resetPitchWheels() = 0;
};
} // namespace qor
