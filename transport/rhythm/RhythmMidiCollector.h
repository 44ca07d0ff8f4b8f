#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace qor
{
/**
    The rhythm player's queue of timestamped MIDI messages, from the channels (on the sequencer's
    updater thread, or on the message thread during a start) to the audio callback.

    The messages wait in a lock-free single-consumer ring sized at construction. The producers
    serialise among themselves on a mutex that the audio thread never takes; the audio thread
    takes a whole block's messages without a lock and places them in the block in proportion to
    their arrival since the previous block: messages spread over more time than the block are
    squeezed into it (those older than 32 blocks are dropped), messages over less time lean to
    the block's end. A full ring drops the new message and counts it.

    Messages of up to three bytes only (every channel message): longer ones are dropped and
    counted.
*/
class RhythmMidiCollector
{
public:
    static constexpr int defaultCapacity = 1024;

    explicit RhythmMidiCollector (int capacity = defaultCapacity);

    /** Forgets every queued message and starts the time base now. [message, device start] */
    void reset (double sampleRate);
    /** The same with the time base at nowMs (the high-resolution millisecond clock). */
    void reset (double sampleRate, double nowMs);

    /** Queues a message; its time stamp is in seconds of the high-resolution clock
        (juce::Time::getMillisecondCounterHiRes / 1000). Never waits for the audio thread. [any but audio] */
    void addMessageToQueue (const juce::MidiMessage& message);

    /** Moves the queued messages into dest (cleared first), at sample positions 0 to
        numSamples - 1. dest allocates nothing when it was reserved (reserveBlockBuffer). [audio] */
    void removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples) noexcept;
    /** The same with the block's time given (milliseconds of the high-resolution clock). */
    void removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs) noexcept;

    /** Gives dest room for a full ring of messages. [message] */
    void reserveBlockBuffer (juce::MidiBuffer& dest) const;

    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }
    /** Messages dropped so far because the ring was full or the message too long. [any] */
    long long getDroppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    struct Entry
    {
        double timeSeconds = 0.0;
        juce::uint8 bytes[3] {};
        int numBytes = 0;
    };

    std::vector<Entry> entries;
    juce::AbstractFifo fifo;
    std::mutex producerLock;                   // producers only
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> lastCallbackMs { 0.0 }; // [audio] after reset
    std::atomic<long long> dropped { 0 };

    JUCE_DECLARE_NON_COPYABLE (RhythmMidiCollector)
};
} // namespace qor
