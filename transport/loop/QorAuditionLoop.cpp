/*
 * Holds one phrase and renders it from one of two sources, chunked memory or a read-ahead file,
 * behind a single position-based call. Recording runs from beginRecording through appendInputData
 * to endRecording and scheduleWrite. Two atomics carry the hand-over: reader publishes the file to
 * the audio thread, and playingFromFile tells the message thread that the memory is no longer
 * read. prepareToPlay has to come first, since it sets the rate and the scratch size.
 */
#include "transport/loop/QorAuditionLoop.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr double fadeSeconds = 0.05;
/** The longest recording kept (four hours); the chunk table is sized for it before recording. */
constexpr std::int64_t maxRecordingSeconds = 4 * 3600;
} // namespace

//==============================================================================
QorAuditionLoop::QorAuditionLoop (QorAuditionHost& loopHost, const juce::String& file) : host (loopHost)
{
    if (file.isNotEmpty())
    {
        auto opened = std::make_unique<LoopFileReader> (host.getAudioFormats(), file);
        if (opened->isValid())
        {
            recordedRate = opened->getFileSampleRate();
            // The device rate is still 0 here, so the reader stays unprepared until prepareToPlay
            // brings a positive one.
            installReader (std::move (opened), file);
        }
    }
}

QorAuditionLoop::~QorAuditionLoop()
{
    // The task holds a reference to this loop, so it has to go before the members it works with.
    // The raw pointer is cleared before the reader behind it is freed.
    writeTask.reset();
    reader.store (nullptr);
    ownedReader.reset();
    recordBuffer.release();
}

juce::String QorAuditionLoop::getLoopFile() const
{
    const juce::ScopedLock sl (fileLock);
    return loopFile;
}

void QorAuditionLoop::prepareToPlay (int newBlockSize, double newSampleRate)
{
    scratchBuffer.setSize (numChannels, juce::jmax (1, newBlockSize));
    scratchBuffer.clear();

    const juce::ScopedLock sl (fileLock);
    blockSize = newBlockSize;
    sampleRate = newSampleRate;
    if (ownedReader != nullptr && newSampleRate > 0.0)
        ownedReader->prepare (newSampleRate, 0);
}

std::int64_t QorAuditionLoop::getLengthAt (double rate) const
{
    std::int64_t frames = 0;
    double frameRate = 0.0;
    {
        const juce::ScopedLock sl (fileLock);
        if (ownedReader != nullptr)
        {
            frames = ownedReader->getFileLengthInSamples();
            frameRate = ownedReader->getFileSampleRate();
        }
        else
        {
            frames = recordBuffer.getNumFrames();
            frameRate = recordedRate;
        }
    }
    // The negated comparisons also reject NaN. 96000 frames recorded at 48000 Hz give 88200
    // samples on a 44100 Hz device; a phrase that rounds to 0 still counts as 1, which leaves 0 to
    // mean no audio.
    if (frames <= 0 || ! (frameRate > 0.0) || ! (rate > 0.0))
        return 0;
    // The same expression the reader wraps at, so that memory and file agree on the loop point.
    return juce::jmax<std::int64_t> (1, std::llround ((double) frames / (frameRate / rate)));
}

//==============================================================================
// Recording.

void QorAuditionLoop::beginRecording (std::shared_ptr<QorRecordChunkPool> pool, const juce::String& path)
{
    writeTask.reset();
    writePath = path;
    writePosition = 0;
    {
        const juce::ScopedLock sl (fileLock);
        // Fixed here, so that a later prepareToPlay at another rate changes neither the fade-out
        // nor the phrase's duration.
        recordedRate = sampleRate;
    }

    const auto steps = (int) (fadeSeconds * sampleRate);
    fadeIn.setCurrentAndTarget (steps < 1 ? 1.0f : 0.0f);
    if (steps >= 1)
        fadeIn.setTarget (1.0f, steps);

    // Read before the pool is moved away. The capacity needs 64 bits: 192000 frames x 14400
    // seconds is 2764800000, too large for an int.
    const auto oneSecond = pool != nullptr ? pool->getFramesPerChunk() : 0;
    recordBuffer.prepare (std::move (pool), (std::int64_t) oneSecond * maxRecordingSeconds);
    recordBuffer.setLength (oneSecond);
}

void QorAuditionLoop::appendInputData (const float* const* channels, int n) noexcept
{
    if (n <= 0)
        return;
    recordBuffer.write (channels, channels != nullptr ? numChannels : 0, writePosition, n);
    if (fadeIn.isRamping())
        recordBuffer.applyRamp (writePosition, n, fadeIn);
    writePosition += n;
}

std::int64_t QorAuditionLoop::endRecording()
{
    // writePosition counts the frames offered, even past the capacity, so it is capped here.
    const auto length = juce::jmin (writePosition, recordBuffer.getMaxFrames());
    recordBuffer.setLength (length);

    const auto fadeFrames = (std::int64_t) std::nearbyint (fadeSeconds * recordedRate);
    const auto fadeSteps = (int) (fadeSeconds * recordedRate);
    // A phrase no longer than the fade keeps its end as recorded. At 48000 Hz, 96000 frames fade
    // from frame 93600; 2400 or fewer are left alone.
    if (fadeFrames > 0 && fadeFrames < length && fadeSteps > 0)
    {
        cmn::LinearRamp fadeOut { 1.0f };
        fadeOut.setTarget (0.0f, fadeSteps);
        recordBuffer.applyRamp (length - fadeFrames, (int) fadeFrames, fadeOut);
    }

    if (recordBuffer.getMissingFrames() > 0)
        host.showErrorMessage (juce::translate ("Audition: some audio could not be recorded in time."));
    return length;
}

void QorAuditionLoop::scheduleWrite()
{
    JUCE_ASSERT_MESSAGE_THREAD
    writeTask.reset();
    if (writePath.isNotEmpty() && recordBuffer.getNumFrames() > 0)
        writeTask = std::make_unique<WriteToFileTask> (*this, writePath);
}

void QorAuditionLoop::finishRecording()
{
    endRecording();
    scheduleWrite();
}

void QorAuditionLoop::completePendingWrite()
{
    if (writeTask != nullptr)
        writeTask->completeNow();
}

//==============================================================================
// File hand-over.

void QorAuditionLoop::installReader (std::unique_ptr<LoopFileReader> newReader, const juce::String& path)
{
    const juce::ScopedLock sl (fileLock);
    // One reader per loop: the audio thread may hold the first one at any time.
    if (ownedReader != nullptr)
        return;
    loopFile = path;
    if (sampleRate > 0.0)
        newReader->prepare (sampleRate, 0);
    ownedReader = std::move (newReader);
    // Published last and with release order, so that the acquire load in renderSource sees a
    // reader already set up.
    reader.store (ownedReader.get(), std::memory_order_release);
}

bool QorAuditionLoop::releaseMemoryIfFilePlays()
{
    // Pairs with the release store in renderSource: once true is seen here, the audio thread's
    // last read of the memory is over.
    if (! playingFromFile.load (std::memory_order_acquire))
        return false;
    if (recordBuffer.isPrepared())
        recordBuffer.release();
    return true;
}

//==============================================================================
// Playback.

void QorAuditionLoop::readMemory (float* const* dest, std::int64_t position, int n) const noexcept
{
    const auto length = recordBuffer.getNumFrames();
    // A phrase in memory plays only at its own rate; at another, the file takes over later.
    if (length <= 0 || recordedRate != sampleRate)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (dest[c], n);
        return;
    }
    for (int done = 0; done < n;)
    {
        // With a length of 1000, 256 frames from position 900 are read as 100 from 900, then 156
        // from 0.
        const auto at = (position + done) % length;
        const auto count = (int) juce::jmin<std::int64_t> (n - done, length - at);
        float* const part[numChannels] { dest[0] + done, dest[1] + done };
        recordBuffer.read (part, numChannels, at, count);
        done += count;
    }
}

void QorAuditionLoop::renderSource (float* const* dest, std::int64_t position, int n) noexcept
{
    const bool memoryPlays = ! playingFromFile.load (std::memory_order_relaxed);
    // The number of leading frames the file could not supply, n meaning all of them. If read
    // returns 200 of 512, frames 0 to 199 are filled below and the rest are the file's.
    int fromFile = n;
    if (auto* r = reader.load (std::memory_order_acquire); r != nullptr && r->isPrepared())
        fromFile = r->read (dest, numChannels, n, position);

    if (fromFile > 0)
    {
        if (memoryPlays)
            readMemory (dest, position, fromFile);
        else
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::clear (dest[c], fromFile);
    }
    // One frame from the file is enough to switch, and later gaps become silence because the
    // memory may be gone. The store follows readMemory, so the memory cannot be released while
    // this block still reads it.
    if (fromFile < n && memoryPlays)
        playingFromFile.store (true, std::memory_order_release);
}

void QorAuditionLoop::addLoopToBuffer (float* const* channels, int numBlockChannels, int numSamples,
                                       double positionSeconds) noexcept
{
    const auto capacity = scratchBuffer.getNumSamples();
    if (numSamples <= 0 || capacity <= 0 || scratchBuffer.getNumChannels() < numChannels || channels == nullptr)
        return;

    // The caller divided a sample position by the rate; rounding rather than truncating recovers
    // that position when the product lands just below it.
    const auto start = (std::int64_t) std::llround (positionSeconds * sampleRate);
    auto* const* scratch = scratchBuffer.getArrayOfWritePointers();
    for (int done = 0; done < numSamples;)
    {
        const auto count = juce::jmin (numSamples - done, capacity);
        renderSource (scratch, start + done, count);
        for (int c = 0; c < juce::jmin (numChannels, numBlockChannels); ++c)
            if (channels[c] != nullptr)
                juce::FloatVectorOperations::add (channels[c] + done, scratch[c], count);
        done += count;
    }
}
} // namespace qor
