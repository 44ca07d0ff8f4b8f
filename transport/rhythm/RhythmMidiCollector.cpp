/*
 * Carries short MIDI messages from producer threads to the audio callback through a fixed ring and
 * turns their time stamps into sample positions. Each block measures the time since the previous
 * one through lastCallbackMs, which reset starts, and maps that span onto its own length. The
 * ring's read and write scopes hand slots over only when they are destroyed, so an entry is
 * complete before the reader sees it and stays untouched while it is copied.
 */
#include "transport/rhythm/RhythmMidiCollector.h"

namespace qor
{
namespace
{
// Bytes one three-byte event takes in a juce::MidiBuffer: position, size, data.
constexpr int midiBufferBytesPerEvent = static_cast<int> (sizeof (juce::int32) + sizeof (juce::uint16)) + 3;
} // namespace

RhythmMidiCollector::RhythmMidiCollector (int capacity)
    : entries (static_cast<size_t> (juce::jmax (1, capacity) + 1)), // the fifo leaves one slot unused
      fifo (static_cast<int> (entries.size()))
{
}

void RhythmMidiCollector::reset (double rate)
{
    reset (rate, juce::Time::getMillisecondCounterHiRes());
}

void RhythmMidiCollector::reset (double rate, double nowMs)
{
    // Called while the audio callback is stopped: emptying the ring from this side is safe then.
    const std::lock_guard<std::mutex> guard (producerLock);
    fifo.reset();
    sampleRate.store (rate > 0.0 ? rate : 44100.0);
    lastCallbackMs.store (nowMs);
}

void RhythmMidiCollector::addMessageToQueue (const juce::MidiMessage& message)
{
    const auto numBytes = message.getRawDataSize();
    const std::lock_guard<std::mutex> guard (producerLock);

    if (numBytes > 3 || numBytes < 1)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    auto& entry = entries[static_cast<size_t> (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    entry.timeSeconds = message.getTimeStamp();
    entry.numBytes = numBytes;
    std::copy_n (message.getRawData(), numBytes, entry.bytes);
}

void RhythmMidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples) noexcept
{
    removeNextBlockOfMessages (dest, numSamples, juce::Time::getMillisecondCounterHiRes());
}

void RhythmMidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs) noexcept
{
    dest.clear();
    // Exchanged before the early return, so that an empty block still moves the time base and the
    // next block measures only its own span.
    const auto previousMs = lastCallbackMs.exchange (nowMs);
    const auto numReady = fifo.getNumReady();
    if (numReady == 0 || numSamples < 1)
    {
        if (numReady > 0)
            fifo.read (numReady); // a block of no samples cannot hold them
        return;
    }

    const auto rate = sampleRate.load();
    // Positions relative to the previous block's start, as the messages arrived.
    auto sourcePosition = [&] (const Entry& e) { return static_cast<int> ((e.timeSeconds - 0.001 * previousMs) * rate); };
    // At least one sample, even when two calls carry the same time.
    auto numSourceSamples = juce::jmax (1, juce::roundToInt ((nowMs - previousMs) * 0.001 * rate));

    int startSample = 0;
    int scale = 0;
    const bool squeeze = numSourceSamples > numSamples;
    if (squeeze)
    {
        // At most 32 blocks of time are kept: with 512 samples at 48000 Hz the limit is 16384, so
        // a 500 ms gap (24000 samples) gives startSample 7616.
        const int maxBlockLengthToUse = numSamples << 5;
        if (numSourceSamples > maxBlockLengthToUse)
        {
            startSample = numSourceSamples - maxBlockLengthToUse;
            numSourceSamples = maxBlockLengthToUse;
        }
        // A fixed-point factor with 10 fraction bits: 960 source samples into 512 give 546, and a
        // message at 480 lands on (480 * 546) >> 10 = 255.
        scale = (numSamples << 10) / numSourceSamples;
    }
    else
    {
        // Shifts the shorter span to the block's end: 240 source samples in a block of 512 give
        // 272, so a message at 100 lands on 372.
        startSample = numSamples - numSourceSamples;
    }

    const auto scope = fifo.read (numReady);
    auto place = [&] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& e = entries[static_cast<size_t> (i)];
            const auto source = sourcePosition (e);
            int position = 0;
            if (squeeze)
            {
                if (source < startSample)
                    continue;
                position = static_cast<int> ((static_cast<juce::int64> (source - startSample) * scale) >> 10);
            }
            else
            {
                position = source + startSample;
            }
            // The clamp keeps a message stamped later than nowMs on the block's last sample.
            dest.addEvent (e.bytes, e.numBytes, juce::jlimit (0, numSamples - 1, position));
        }
    };
    // The ring may wrap, so the older run is placed first; events at an equal position then keep
    // their queue order.
    place (scope.startIndex1, scope.blockSize1);
    place (scope.startIndex2, scope.blockSize2);
}

void RhythmMidiCollector::reserveBlockBuffer (juce::MidiBuffer& dest) const
{
    // Nine bytes for each event, so the default 1024 messages need 9216.
    dest.ensureSize (static_cast<size_t> (getCapacity() * midiBufferBytesPerEvent));
}
} // namespace qor
