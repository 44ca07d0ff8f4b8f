/*
 * Reads a positionable source ahead into a ring, so that playback normally copies ready samples
 * instead of waiting for the source. The time-slice thread extends the valid range chunk by chunk,
 * while getNextAudioBlock copies the part of its block that lies in that range and leaves the rest
 * silent. Positions count samples of the source, and a position's slot in the ring is its
 * remainder by the ring size. The lock guards the valid range and the ring's size; the play
 * position and the advance still owed after missed blocks are atomics.
 */
#include "transport/player/AudioDataBuffering.h"

#include "common/dsp/FlushToZero.h"

#include <cstdlib>
#include <mutex>

namespace cmn
{
namespace
{
constexpr int minimumReadAhead = 1024;
constexpr int maxChunkSamples = 2048;  // one time slice stays short for the thread's other clients
constexpr int chunkTolerance = 512;    // no re-read for every small advance of the play position
constexpr int ringGap = 4;             // the valid range never wraps onto itself
constexpr int busyIntervalMs = 1;
constexpr int idleIntervalMs = 50;
constexpr int prefillPollMs = 5;
constexpr int audioLockTries = 1000; // at most some tens of microseconds

inline void spinPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
} // namespace

AudioDataBuffering::AudioDataBuffering (juce::PositionableAudioSource* s, AppTimeSliceThread* t, int readAheadSamples,
                                        int channels, bool owns)
    : source (s),
      ownsSource (owns),
      thread (t),
      numberOfSamplesToBuffer (juce::jmax (minimumReadAhead, readAheadSamples)),
      numberOfChannels (channels)
{
    jassert (source != nullptr && thread != nullptr);
    setNextReadPosition (0);
}

AudioDataBuffering::~AudioDataBuffering()
{
    // The client leaves the thread first, because its time slices use both the ring and the
    // source.
    thread->removeTimeSliceClient (this);
    ring.setSize (0, 0);
    if (source != nullptr)
        source->releaseResources();
    if (ownsSource)
        delete source;
}

void AudioDataBuffering::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    // The ring holds at least two blocks: a block of 2048 with a read-ahead of 1024 gives 4096
    // samples.
    const int needed = juce::jmax (2 * samplesPerBlockExpected, numberOfSamplesToBuffer);
    if (newSampleRate == sampleRate && needed == ring.getNumSamples() && prepared)
        return;

    // No time slice should meet a source or ring in the middle of its setup, so the client leaves
    // here and rejoins once both are ready.
    thread->removeTimeSliceClient (this);
    prepared = true;
    sampleRate = newSampleRate;
    source->prepareToPlay (samplesPerBlockExpected, newSampleRate);

    {
        const std::scoped_lock sl (lock);
        if (ring.getNumChannels() != numberOfChannels || ring.getNumSamples() != needed)
            ring.setSize (numberOfChannels, needed);
        ring.clear(); // skipped by the buffer itself while it is marked clear
        bufferValidStart = bufferValidEnd = 0;
    }

    thread->addTimeSliceClient (this);

    // Without a running thread nobody else would read: fill on this thread instead.
    if (! thread->isThreadRunning())
    {
        while (validLength() < getPrefillTarget() && readNextBufferChunk())
        {
        }
        return;
    }

    // Holds the caller until the thread has read enough to start with. A source shorter than the
    // target does not block this, as the silence after its end counts as valid too.
    while (validLength() < getPrefillTarget())
    {
        thread->moveToFrontOfQueue (this);
        juce::Thread::sleep (prefillPollMs);
    }
}

void AudioDataBuffering::releaseResources()
{
    prepared = false;
    thread->removeTimeSliceClient (this);
    {
        const std::scoped_lock sl (lock);
        ring.setSize (numberOfChannels, 0);
        bufferValidStart = bufferValidEnd = 0;
    }
    source->releaseResources();
}

void AudioDataBuffering::setConsumer (AudioDataConsumer newConsumer) noexcept
{
    consumer.store (newConsumer);
}

int AudioDataBuffering::getPrefillTarget() const noexcept
{
    // A quarter of a second, but at most half the ring: at 48000 Hz a ring of 65536 gives 12000
    // samples, a ring of 4096 gives 2048.
    return juce::jmin (ring.getNumSamples() / 2, (int) sampleRate / 4);
}

juce::Range<juce::int64> AudioDataBuffering::getValidRange() const
{
    const std::scoped_lock sl (lock);
    return { bufferValidStart, bufferValidEnd };
}

juce::int64 AudioDataBuffering::validLength() const
{
    const std::scoped_lock sl (lock);
    return bufferValidEnd - bufferValidStart;
}

void AudioDataBuffering::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.numSamples <= 0)
        return;

    if (consumer.load (std::memory_order_relaxed) == AudioDataConsumer::DataThread)
    {
        const std::scoped_lock sl (lock);
        deliverBlock (info, true);
        return;
    }

    // The data thread holds the lock only for a few operations on the positions, so a short
    // series of tries nearly always finds it free; the audio thread never sleeps on it.
    for (int attempt = 0; attempt < audioLockTries; ++attempt)
    {
        const std::unique_lock sl (lock, std::try_to_lock);
        if (sl.owns_lock())
        {
            deliverBlock (info, false);
            return;
        }
        spinPause();
    }

    // Still busy (the holder was preempted, or a seek runs): play silence, keep time.
    info.clearActiveBufferRegion();
    // The play position is changed only under the lock, so the missed samples are noted here and
    // added by the next block that gets it.
    pendingAdvance.fetch_add (info.numSamples, std::memory_order_relaxed);
    misses.fetch_add (1, std::memory_order_relaxed);
    refillRequested.store (true, std::memory_order_relaxed);
}

void AudioDataBuffering::deliverBlock (const juce::AudioSourceChannelInfo& info, bool fillOnMiss)
{
    const int n = info.numSamples;
    // Exchanging with 0 counts the blocks missed so far exactly once.
    const auto playPos = nextPlayPos.load (std::memory_order_relaxed) + pendingAdvance.exchange (0, std::memory_order_relaxed);

    const auto validPart = [&]
    {
        // Offsets into the block: at position 1000 with 512 samples, a valid range of 1200..1400
        // gives 200 and 400. A range that does not touch the block gives two equal offsets, which
        // means nothing to copy.
        return std::pair { (int) (juce::jlimit (bufferValidStart, bufferValidEnd, playPos) - playPos),
                           (int) (juce::jlimit (bufferValidStart, bufferValidEnd, playPos + n) - playPos) };
    };
    auto [validFrom, validTo] = validPart();

    if (validFrom == validTo)
    {
        misses.fetch_add (1, std::memory_order_relaxed);
        if (! fillOnMiss)
            refillRequested.store (true, std::memory_order_relaxed);
    }

    // A consumer that may wait gets the whole block read here, also when only its end lies past
    // the valid range: that part would otherwise be a silent gap in the middle of the track.
    if (fillOnMiss)
    {
        // The reader works out its start from the stored position, and the owed advance was just
        // emptied, so the sum must be stored before it runs.
        nextPlayPos.store (playPos, std::memory_order_relaxed);
        // The caller already holds the lock and the reader tries it again on the same thread, so
        // the mutex has to be a recursive one. The loop ends when the block is covered or the
        // reader has nothing to add.
        while ((validFrom == validTo || validTo < n) && readNextBufferChunk())
            std::tie (validFrom, validTo) = validPart();
    }

    auto& out = *info.buffer;
    const int ringSize = ring.getNumSamples();
    // An empty ring gives 0 here, which also keeps the remainder further down from dividing by
    // zero.
    const int copied = ringSize > 0 ? juce::jmax (0, validTo - validFrom) : 0;
    const int channelsCopied = copied > 0 ? juce::jmin (numberOfChannels, out.getNumChannels()) : 0;

    if (copied == 0)
    {
        info.clearActiveBufferRegion();
    }
    else
    {
        out.clear (info.startSample, validFrom);
        out.clear (info.startSample + validTo, n - validTo);
        // Output channels beyond those of the ring get silence for the copied part as well.
        for (int ch = channelsCopied; ch < out.getNumChannels(); ++ch)
            out.clear (ch, info.startSample + validFrom, copied);
    }

    // Always copied, also from a ring marked clear: the copy of zeros is silence, and the mark
    // belongs to the thread that writes the ring.
    const int ringStart = copied > 0 ? (int) ((playPos + validFrom) % ringSize) : 0;
    // A part that runs over the ring's end is copied in two steps: 512 samples from slot 3900 of
    // 4096 are 196 up to the end and 316 from slot 0.
    const int firstPart = juce::jmin (copied, ringSize - ringStart);
    for (int ch = 0; ch < channelsCopied; ++ch)
    {
        auto* dest = out.getWritePointer (ch, info.startSample + validFrom);
        const auto* from = ring.getReadPointer (ch);
        juce::FloatVectorOperations::copy (dest, from + ringStart, firstPart);
        if (copied > firstPart)
            juce::FloatVectorOperations::copy (dest + firstPart, from, copied - firstPart);
    }

    // Advances by the whole block even when part or all of it was silent, so playback keeps its
    // time.
    nextPlayPos.store (playPos + n, std::memory_order_relaxed);
}

void AudioDataBuffering::setNextReadPosition (juce::int64 newPosition)
{
    {
        const std::scoped_lock sl (lock);
        nextPlayPos.store (newPosition, std::memory_order_relaxed);
        // An advance owed from before the seek would shift the new position.
        pendingAdvance.store (0, std::memory_order_relaxed);
    }
    thread->moveToFrontOfQueue (this);
}

juce::int64 AudioDataBuffering::getNextReadPosition() const
{
    const auto pos = nextPlayPos.load (std::memory_order_relaxed) + pendingAdvance.load (std::memory_order_relaxed);
    const auto total = source->getTotalLength();
    // While looping, the position counts on past the end and is folded back for the caller: 250000
    // in a source of 100000 is reported as 50000.
    return source->isLooping() && pos > 0 && total > 0 ? pos % total : pos;
}

juce::int64 AudioDataBuffering::getTotalLength() const { return source->getTotalLength(); }
bool AudioDataBuffering::isLooping() const { return source->isLooping(); }
void AudioDataBuffering::setLooping (bool shouldLoop) { source->setLooping (shouldLoop); }

int AudioDataBuffering::useTimeSlice()
{
    FlushToZero::enableForCurrentThread();

    // After a miss the chunks follow each other at once until the ring has caught up.
    if (readNextBufferChunk())
        return refillRequested.load (std::memory_order_relaxed) ? 0 : busyIntervalMs;

    refillRequested.store (false, std::memory_order_relaxed);
    // The audio thread cannot read for itself and needs a quick look every millisecond; a
    // data-thread consumer reads what it lacks in deliverBlock, so a slow check is enough.
    return consumer.load (std::memory_order_relaxed) == AudioDataConsumer::AudioThread ? busyIntervalMs
                                                                                        : idleIntervalMs;
}

bool AudioDataBuffering::readNextBufferChunk()
{
    juce::int64 newStart = 0, newEnd = 0, sectionStart = 0, sectionEnd = 0;
    int ringSize = 0;
    {
        // Gives up rather than waits when the lock is taken; false therefore means "nothing read
        // now", not that the ring is full.
        const std::unique_lock sl (lock, std::try_to_lock);
        if (! sl.owns_lock())
            return false;

        ringSize = ring.getNumSamples();
        if (ringSize == 0 || chunkBeingRead)
            return false;

        const bool looping = source->isLooping();
        if (looping != wasSourceLooping)
        {
            // Samples read ahead under the other loop setting may no longer be what follows, so
            // they are all dropped.
            wasSourceLooping = looping;
            bufferValidStart = bufferValidEnd = 0;
        }

        const auto playPos = nextPlayPos.load (std::memory_order_relaxed) + pendingAdvance.load (std::memory_order_relaxed);
        newStart = juce::jmax ((juce::int64) 0, playPos);
        newEnd = newStart + ringSize - ringGap;

        // After a seek or a complete miss nothing in the ring is of use: it restarts at the play
        // position with one chunk. The range is emptied before the lock is let go, so nobody
        // copies slots that are being overwritten.
        if (newStart < bufferValidStart || newStart >= bufferValidEnd)
        {
            sectionStart = newStart;
            sectionEnd = juce::jmin (newEnd, newStart + maxChunkSamples);
            bufferValidStart = bufferValidEnd = 0;
            newEnd = sectionEnd;
        }
        else if (std::abs (newStart - bufferValidStart) > chunkTolerance
                 || std::abs (newEnd - bufferValidEnd) > chunkTolerance)
        {
            // Extends the range at its end and gives up the played samples first, whose slots the
            // new ones take. With a ring of 8192, a range of 0..8188 and playback at 1000, it
            // reads 8188..9188, which overwrites slots up to 995, all before the play position.
            sectionStart = bufferValidEnd;
            sectionEnd = juce::jmin (newEnd, bufferValidEnd + maxChunkSamples);
            bufferValidStart = newStart;
            bufferValidEnd = juce::jmin (bufferValidEnd, sectionEnd);
            newEnd = sectionEnd;
        }
        else
        {
            return false;
        }
        // Keeps a second caller out while the source is read without this lock.
        chunkBeingRead = sectionEnd > sectionStart;
    }

    if (sectionEnd <= sectionStart)
        return false;

    const int length = (int) (sectionEnd - sectionStart);
    const int startIndex = (int) (sectionStart % ringSize);
    const int endIndex = (int) (sectionEnd % ringSize);
    // An end index of 0 means the section stops exactly at the ring's end; the other branch then
    // reads it all in its first part, and its second part has length 0.
    if (startIndex < endIndex)
    {
        readBufferSection (sectionStart, length, startIndex);
    }
    else
    {
        const int firstPart = ringSize - startIndex;
        readBufferSection (sectionStart, firstPart, startIndex);
        readBufferSection (sectionStart + firstPart, length - firstPart, 0);
    }

    // The new range is published only once its samples are in the ring; until then a consumer sees
    // at most the older part.
    const std::scoped_lock sl (lock);
    bufferValidStart = newStart;
    bufferValidEnd = newEnd;
    chunkBeingRead = false;
    return true;
}

void AudioDataBuffering::readBufferSection (juce::int64 start, int length, int ringOffset)
{
    if (length < 1)
        return;

    ring.clear (ringOffset, length); // skipped while marked clear; marks it when it is the whole ring

    // Nothing lies before 0 or at and after the end: those samples stay silent.
    const auto total = source->getTotalLength();
    if (start < 0)
    {
        const auto skipped = (int) juce::jmin ((juce::int64) length, -start);
        start += skipped;
        ringOffset += skipped;
        length -= skipped;
    }
    if (start >= total)
        return;
    // Only the part inside the source is read: 2048 samples from 9000 in a source of 10000 become
    // 1000, and the other 1048 stay cleared.
    if (start + length > total)
        length = (int) (total - start);
    if (length < 1)
        return;

    // Consecutive chunks continue where the last read stopped, so the source is moved only after a
    // jump.
    if (source->getNextReadPosition() != start)
        source->setNextReadPosition (start);
    source->getNextAudioBlock (juce::AudioSourceChannelInfo (&ring, ringOffset, length));
}

// Drops everything read ahead and fills up to the prefill target on the calling thread. It stops
// early when the reader returns false, for instance because another chunk is being read, so the
// target is not guaranteed on return.
void AudioDataBuffering::refillFromPlayPosition()
{
    {
        const std::scoped_lock sl (lock);
        bufferValidStart = bufferValidEnd = 0;
    }
    while (validLength() < getPrefillTarget() && readNextBufferChunk())
    {
    }
}
} // namespace cmn
