/*
 * Moves samples from disk to the audio thread through a ring whose indexes only grow between two
 * prepares, a slot being the index modulo capacity. On the reader thread run alternates
 * serveRequest and fill, and produce advances writeIndex; on the audio thread read copies out and
 * advances readIndex. Repositioning goes by generation numbers: read posts a position under a new
 * number, serveRequest publishes the ring index where that position starts under the same number,
 * and read takes samples again only once the two match. prepare resets all of this state and so
 * needs the thread stopped.
 */
#include "transport/loop/QorLoopingFileSource.h"

#include "common/core/GuardedXmlReader.h"
#include "common/dsp/FlushToZero.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor
{
namespace
{
constexpr int produceChunkSamples = 8192;  // device samples the reader thread makes at a time
constexpr int minimumFillSamples = 1024;   // a smaller free space waits for the next pass
constexpr int readerPollMs = 5;
constexpr int readerStopTimeoutMs = 1000;

/** The first reader that one of the registered formats makes of the file's content. Only a
    regular file is opened: a pipe would block the open, a device never end. */
std::unique_ptr<juce::AudioFormatReader> openReaderByContent (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (file == juce::File() || ! cmn::GuardedXmlReader::isRegularFile (file))
        return {};
    for (auto* format : formats)
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return {};
        // A refusing format deletes the stream it was given.
        if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (stream.release(), true) })
            return reader;
    }
    return {};
}

/** A reader worth playing: samples, a rate, channels, and (for the uncompressed formats, whose
    header can promise more than the file holds) every promised byte present. */
bool isPlayableReader (const juce::AudioFormatReader& reader, const juce::File& file)
{
    // Written as a negated comparison so that a NaN rate is refused as well.
    if (reader.lengthInSamples <= 0 || ! (reader.sampleRate > 0.0) || reader.numChannels == 0)
        return false;
    const auto& name = reader.getFormatName();
    const bool uncompressed = name.containsIgnoreCase ("WAV") || name.containsIgnoreCase ("AIFF");
    if (uncompressed)
    {
        // For example, 1000 stereo frames of 16 bits promise 4000 bytes, so a smaller file is
        // refused.
        const auto bytesPromised = reader.lengthInSamples * (juce::int64) reader.numChannels
                                   * (juce::int64) (reader.bitsPerSample / 8);
        if (bytesPromised > file.getSize())
            return false;
    }
    return true;
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> QorLoopingFileSource::openByContent (juce::AudioFormatManager& formats, const juce::File& file)
{
    auto reader = openReaderByContent (formats, file);
    if (reader != nullptr && ! isPlayableReader (*reader, file))
        reader.reset();
    return reader;
}

QorLoopingFileSource::QorLoopingFileSource (juce::AudioFormatManager& formats, const juce::File& fileToPlay,
                                            const juce::String& threadName, int readAheadSamples)
    : QorLoopingFileSource (openByContent (formats, fileToPlay), fileToPlay, threadName, readAheadSamples)
{
}

// Whatever read-ahead is asked for, the ring holds at least two chunks, 16384 samples. A null
// reader is allowed and makes prepare return early.
QorLoopingFileSource::QorLoopingFileSource (std::unique_ptr<juce::AudioFormatReader> openedReader, const juce::File& fileToPlay,
                                            const juce::String& threadName, int readAheadSamples)
    : file (fileToPlay), reader (std::move (openedReader)),
      capacity (juce::jmax (2 * produceChunkSamples, readAheadSamples)), thread (threadName, *this)
{
}

QorLoopingFileSource::~QorLoopingFileSource()
{
    thread.stopThread (readerStopTimeoutMs);
}

void QorLoopingFileSource::prepare (double deviceSampleRate, std::int64_t loopLengthInFileFrames, bool loop)
{
    // The thread must be stopped before the plain, non-atomic fields below are written, since it
    // uses them without a lock.
    release();
    if (reader == nullptr || ! (deviceSampleRate > 0.0))
        return;

    looping = loop;
    // A 44100 Hz file on a 48000 Hz device gives 0.91875, so a loop of 88200 file frames lasts
    // 96000 device samples. The lead is an eighth of a second, here 6000 samples, but at least
    // 4096.
    ratio = reader->sampleRate / deviceSampleRate;
    loopLengthInFile = (loopLengthInFileFrames > 0 && loopLengthInFileFrames <= reader->lengthInSamples)
                           ? loopLengthInFileFrames
                           : reader->lengthInSamples;
    loopLength = juce::jmax<std::int64_t> (1, std::llround ((double) loopLengthInFile / ratio));
    lead = juce::jmax (4096, (int) (deviceSampleRate / 8.0));

    for (auto& channel : ring)
        channel.assign ((size_t) capacity, 0.0f);
    // Room for the largest input produce asks for, which is the converted chunk plus 8 frames.
    fileBlock.setSize (2, (int) std::ceil (produceChunkSamples * ratio) + 16);
    for (auto& interpolator : interpolators)
        interpolator.reset();

    // Equal generations on both sides mean that no reposition is pending, so the first read
    // follows the ring from position 0.
    producePosition = 0;
    fileReadPosition = 0;
    servedRequest = 0;
    writeIndex.store (0);
    readIndex.store (0);
    publishedStartIndex.store (0);
    publishedStartPosition.store (0);
    publishedGeneration.store (0);
    requestedGeneration.store (0);
    requestedPosition.store (0);
    readPosition = 0;
    wantedGeneration = 0;
    targetPosition = 0;
    following = true;

    // Ready from the start before anyone reads.
    fill();
    prepared = true;
    thread.startThread();
}

void QorLoopingFileSource::release()
{
    thread.stopThread (readerStopTimeoutMs);
    prepared = false;
}

// C++ keeps the sign in %, hence the correction: in a loop of 1000, position 2500 becomes 500 and
// -1 becomes 999. Without looping the position stays as it is.
std::int64_t QorLoopingFileSource::wrapPosition (std::int64_t position) const noexcept
{
    if (! looping || loopLength <= 0)
        return position;
    position %= loopLength;
    return position < 0 ? position + loopLength : position;
}

// After a reposition the samples before the published start are stale, though readIndex still
// points at them until the next read. Taking the later index frees them at once: with writeIndex
// 50000, readIndex 10000 and start 48000, 2000 samples count.
int QorLoopingFileSource::available() const noexcept
{
    const auto base = std::max (readIndex.load (std::memory_order_acquire), publishedStartIndex.load (std::memory_order_relaxed));
    return (int) (writeIndex.load (std::memory_order_relaxed) - base);
}

//==============================================================================
// Reader thread.

void QorLoopingFileSource::run()
{
    // The reader converts the file's rate: DSP, so no denormal slows it down.
    cmn::FlushToZero::enableForCurrentThread();
    while (! thread.threadShouldExit())
    {
        // Requests come before filling, so that new samples belong to the wanted position. The
        // thread sleeps only when a pass did neither.
        const bool served = serveRequest();
        const bool filled = fill() > 0;
        passDone.signal();
        if (! served && ! filled)
            thread.wait (readerPollMs);
    }
}

bool QorLoopingFileSource::serveRequest()
{
    // The acquire pairs with the release in requestPosition, so the position read next is at least
    // as new as this generation. Should it belong to a still newer request, read ignores the
    // result, because the generations differ, and a later pass serves again.
    const auto generation = requestedGeneration.load (std::memory_order_acquire);
    if (generation == servedRequest)
        return false;

    const auto position = requestedPosition.load (std::memory_order_relaxed);
    servedRequest = generation;
    producePosition = position;
    fileReadPosition = std::llround ((double) position * ratio);
    // The interpolators still hold history from the old place in the file.
    for (auto& interpolator : interpolators)
        interpolator.reset();

    // writeIndex is not rewound: the new run starts at the next free index. The generation is
    // stored last, with release, so a consumer that sees it also sees the matching index and
    // position.
    publishedStartIndex.store (writeIndex.load (std::memory_order_relaxed), std::memory_order_relaxed);
    publishedStartPosition.store (position, std::memory_order_relaxed);
    publishedGeneration.store (generation, std::memory_order_release);
    return true;
}

// Produces chunk by chunk until less than 1024 samples are free, and returns the number made.
int QorLoopingFileSource::fill()
{
    int produced = 0;
    for (;;)
    {
        // A new request makes further samples useless, so it waits for one chunk at most.
        if (requestedGeneration.load (std::memory_order_relaxed) != servedRequest)
            break;
        const auto freeSpace = capacity - available();
        if (freeSpace < minimumFillSamples)
            break;
        auto count = juce::jmin (freeSpace, produceChunkSamples);
        // A chunk never crosses the loop point: at 90112 in a loop of 96000 only 5888 samples are
        // made, and the next chunk starts at file frame 0.
        if (looping)
            count = (int) juce::jmin<std::int64_t> (count, loopLength - producePosition);
        produced += produce (count);
        if (looping && producePosition >= loopLength)
        {
            producePosition = 0;
            fileReadPosition = 0;
            for (auto& interpolator : interpolators)
                interpolator.reset();
        }
        if (thread.threadShouldExit())
            break;
    }
    return produced;
}

void QorLoopingFileSource::readFileFrames (std::int64_t start, int count)
{
    // Cleared first, so that a start beyond the file's end gives silence; this is how playback
    // without looping runs on.
    fileBlock.clear();
    if (start < reader->lengthInSamples)
        reader->read (&fileBlock, 0, count, start, true, true);
}

// Writes count samples at writeIndex, in two parts when they cross the end of the ring. Count must
// fit the free space, which fill sees to.
int QorLoopingFileSource::produce (int count)
{
    if (count <= 0)
        return 0;

    const auto w = writeIndex.load (std::memory_order_relaxed);
    const auto start = fileReadPosition;
    const float* source[2] {};
    int consumed = count;
    if (ratio == 1.0)
    {
        readFileFrames (start, count);
        source[0] = fileBlock.getReadPointer (0);
        source[1] = fileBlock.getReadPointer (1);
    }
    else
    {
        // The few extra frames give the interpolator enough input whatever fraction it carries
        // over.
        const auto needed = juce::jmin (fileBlock.getNumSamples(), (int) std::ceil (count * ratio) + 8);
        readFileFrames (start, needed);
        // The converted samples go to the ring directly below; the interpolators keep their
        // history between calls, so the input runs on from where the last call stopped.
        const auto at = (size_t) (w % (std::uint64_t) capacity);
        // With capacity 131072 and slot 126976, a chunk of 8192 puts 4096 samples at the end and
        // 4096 at the start.
        const auto first = juce::jmin (count, capacity - (int) at);
        for (int c = 0; c < 2; ++c)
        {
            auto& interpolator = interpolators[c];
            const auto* in = fileBlock.getReadPointer (c);
            consumed = interpolator.process (ratio, in, ring[c].data() + at, first);
            if (first < count)
                consumed += interpolator.process (ratio, in + consumed, ring[c].data(), count - first);
        }
        // Advances by the frames really consumed, not by count times ratio, so rounding never adds
        // up to a drift; the fraction stays in the interpolators.
        fileReadPosition += consumed;
        producePosition += count;
        writeIndex.store (w + (std::uint64_t) count, std::memory_order_release);
        return count;
    }

    for (int c = 0; c < 2; ++c)
    {
        const auto at = (size_t) (w % (std::uint64_t) capacity);
        const auto first = juce::jmin (count, capacity - (int) at);
        std::copy_n (source[c], first, ring[c].data() + at);
        std::copy_n (source[c] + first, count - first, ring[c].data());
    }
    fileReadPosition += consumed;
    producePosition += count;
    // The release makes the copied samples visible before the index that announces them.
    writeIndex.store (w + (std::uint64_t) count, std::memory_order_release);
    return count;
}

//==============================================================================
// Audio thread.

void QorLoopingFileSource::requestPosition (std::int64_t position) noexcept
{
    targetPosition = wrapPosition (position);
    ++wantedGeneration;
    // From here read leaves the old samples alone, which is why the reader thread may overwrite
    // them.
    following = false;
    requestedPosition.store (targetPosition, std::memory_order_relaxed);
    // Stored after the position, with release, so that serveRequest never pairs this generation
    // with an older position.
    requestedGeneration.store (wantedGeneration, std::memory_order_release);
}

bool QorLoopingFileSource::isReadyAt (std::int64_t position, int n) const noexcept
{
    if (! prepared)
        return false;
    position = wrapPosition (position);
    auto ringPosition = readPosition;
    auto ringIndex = readIndex.load (std::memory_order_relaxed);
    if (! following)
    {
        // A served reposition that read has not yet adopted counts as well, so its published start
        // is used in place of readIndex.
        if (publishedGeneration.load (std::memory_order_acquire) != wantedGeneration)
            return false;
        ringPosition = publishedStartPosition.load (std::memory_order_relaxed);
        ringIndex = publishedStartIndex.load (std::memory_order_relaxed);
    }
    return ringPosition == position && writeIndex.load (std::memory_order_acquire) - ringIndex >= (std::uint64_t) n;
}

int QorLoopingFileSource::read (float* const* dest, int numChannels, int n, std::int64_t position) noexcept
{
    if (! prepared || n <= 0)
        return juce::jmax (0, n);

    position = wrapPosition (position);
    // With a lead of 6000 and a block of 512 the limit is 12512. In a loop of 96000, a ring at 100
    // and a block at 200 are 95900 apart: the ring was just passed, so it is repositioned. In a
    // loop shorter than the limit the position simply comes round again.
    const auto passedLimit = 2 * (std::int64_t) lead + n;
    // How far the ring's next sample lies ahead of position, or a large number once passed.
    const auto distanceTo = [&] (std::int64_t ringPosition) -> std::int64_t
    {
        auto d = ringPosition - position;
        if (looping && loopLength > 0)
            d = ((d % loopLength) + loopLength) % loopLength;
        return d < 0 ? std::numeric_limits<std::int64_t>::max() : d;
    };

    if (! following)
    {
        if (publishedGeneration.load (std::memory_order_acquire) != wantedGeneration)
        {
            // The request is still open. If its target falls inside this block or was passed, it
            // comes too late and a later one replaces it; otherwise the caller keeps waiting.
            const auto d = distanceTo (targetPosition);
            if (d < n || d > passedLimit)
                requestPosition (position + n + lead);
            return n;
        }
        // Adopts the served reposition by skipping whatever was left of the old run.
        readIndex.store (publishedStartIndex.load (std::memory_order_relaxed), std::memory_order_release);
        readPosition = publishedStartPosition.load (std::memory_order_relaxed);
        following = true;
    }

    const auto d = distanceTo (readPosition);
    if (d >= n)
    {
        // A start slightly ahead is waited for; one too far off is replaced by a target lead
        // samples after this block, which gives the disk time.
        if (d > passedLimit)
            requestPosition (position + n + lead);
        return n;
    }

    // With the ring at 16512 and a block of 512 at 16200, the offset is 312 and 200 samples are
    // needed.
    const auto offset = (int) d;
    const auto need = n - offset;
    const auto ri = readIndex.load (std::memory_order_relaxed);
    const auto got = (int) juce::jmin<std::uint64_t> ((std::uint64_t) need, writeIndex.load (std::memory_order_acquire) - ri);
    const auto at = (int) (ri % (std::uint64_t) capacity);
    const auto first = juce::jmin (got, capacity - at);
    for (int c = 0; c < juce::jmin (2, numChannels); ++c)
    {
        if (dest[c] == nullptr)
            continue;
        std::copy_n (ring[c].data() + at, first, dest[c] + offset);
        std::copy_n (ring[c].data(), got - first, dest[c] + offset + first);
        std::fill_n (dest[c] + offset + got, need - got, 0.0f);
    }
    // Released only after the copy, since the producer may reuse these slots as soon as it sees
    // the new index.
    readIndex.store (ri + (std::uint64_t) got, std::memory_order_release);
    readPosition = wrapPosition (readPosition + got);
    if (got < need)
        requestPosition (position + n + lead);
    return offset;
}

bool QorLoopingFileSource::waitForReaderPass (int timeoutMs)
{
    // Drops a signal left by an earlier pass. Idle passes signal too, so success does not mean
    // that new samples arrived; with the thread stopped this times out.
    passDone.reset();
    return passDone.wait (timeoutMs);
}
} // namespace qor
