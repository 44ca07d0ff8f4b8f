#pragma once

#include <juce_events/juce_events.h>

namespace cmn
{
/**
    A tuner display: what the tuner analysis reports to and reads from.

    It sends a change message whenever its reference frequency or its mute setting changes; the
    analysis listens and picks the new values up. Every call arrives on the message thread, apart
    from the two reads that the analysis makes while it prepares. Weak-referenceable, so that a
    result posted just before the display went is dropped.
*/
class TunerInterface : public juce::ChangeBroadcaster
{
public:
    ~TunerInterface() override;

    /** Shows a reading: note 0..11 in semitones upward from A (0 = A, 11 = G sharp) or -1 for
        none; cents -50..+50 (positive when sharp) or -200 with no note; levelDb the frame's level,
        or -40 with no note. [message] */
    virtual void setNote (float levelDb, int note, int cents) = 0;

    /** True while the player wants the output silenced for tuning. [message] */
    virtual bool shouldMuteOutput() = 0;

    /** The frequency of A in Hz. [message] */
    virtual float getReferenceFrequency() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (TunerInterface)
};
} // namespace cmn
