/*
 * Records one pass into memory, plays it back from there, and moves playback to the loop file once
 * a reader can supply the position. beginRecording sizes the memory, appendInputData fills it
 * block by block, and finishRecording trims it, fades its end and creates the write task. For
 * output, addLoopToBuffer asks renderSource for the raw audio, applies the gains and adds the
 * result to the outputs. The write position and the wrapped flag pass from one recording stage to
 * the next, so those three calls must run in that order.
 */
#include "transport/looper/QorLooperLayer.h"

#include "effects/model/QorTranslation.h"
#include "transport/looper/QorLooperRules.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr double layerRampSeconds = 0.05;
} // namespace

//==============================================================================
QorLooperLayer::QorLooperLayer (Owner& layerOwner, const juce::String& loopFile)
    : owner (layerOwner), levelWatcher (std::make_shared<cmn::LevelWatcher> ("Layer Level", 2))
{
    if (loopFile.isNotEmpty())
    {
        // No rate is known yet, so the reader is installed unprepared and prepareToPlay prepares
        // it later. The memory is empty too, so the layer renders silence until the reader
        // supplies the position. A file that does not open leaves the stored path empty.
        auto opened = std::make_unique<LoopFileReader> (loopFile);
        if (opened->isValid())
            installReader (std::move (opened), loopFile);
    }
}

QorLooperLayer::~QorLooperLayer()
{
    // The task goes first because it refers to this layer: a running write reads recordBuffer and
    // may still install a reader. The atomic pointer is cleared before the reader it points to is
    // deleted.
    writeTask.reset();
    reader.store (nullptr);
    ownedReader.reset();
    recordBuffer.release();
}

juce::String QorLooperLayer::getFile() const
{
    const juce::ScopedLock sl (fileLock);
    return file;
}

void QorLooperLayer::prepareToPlay (int newBlockSize, double newSampleRate)
{
    workBuffer.setSize (2, juce::jmax (1, newBlockSize));
    workBuffer.clear();

    updateGains (false);
    gains.prepare (newSampleRate);

    levelWatcher->setSampleRate (newSampleRate);
    levelWatcher->setBlockSize (newBlockSize);

    const juce::ScopedLock sl (fileLock);
    blockSize = newBlockSize;
    sampleRate = newSampleRate;
    // A rate of 0 is stored but leaves the reader alone, as a reader can only be prepared for a
    // positive rate.
    if (ownedReader != nullptr && newSampleRate > 0.0)
        ownedReader->prepare (newSampleRate, loopLength);
}

void QorLooperLayer::setLoopLength (std::int64_t frames)
{
    const juce::ScopedLock sl (fileLock);
    // The length is stored even while no device runs. The next prepareToPlay then hands it to the
    // reader.
    loopLength = juce::jmax<std::int64_t> (0, frames);
    if (ownedReader != nullptr && sampleRate > 0.0)
        ownedReader->prepare (sampleRate, loopLength);
}

void QorLooperLayer::deviceStopped()
{
    {
        const juce::ScopedLock sl (fileLock);
        if (ownedReader != nullptr)
            ownedReader->release();
        // With a rate of 0, setLoopLength and installReader no longer prepare a reader, until
        // prepareToPlay brings a positive rate.
        sampleRate = 0.0;
        blockSize = 0;
    }
    levelWatcher->resetLevels();
}

//==============================================================================
// Gains.

void QorLooperLayer::setLevelDb (double dB) noexcept
{
    levelDb = juce::jlimit (-100.0, 12.0, dB);
}

void QorLooperLayer::setPan (double newPan) noexcept
{
    pan = juce::jlimit (-1.0, 1.0, newPan);
}

void QorLooperLayer::updateGains (bool smoothly)
{
    const auto [left, right] = QorLooperRules::balanceGains (levelDb, pan);
    // An inaudible layer gets targets of 0 but keeps its level and pan, so they return unchanged
    // when it is audible again.
    const auto on = audible.load() ? 1.0f : 0.0f;
    gains.setTargets (left * on, right * on, smoothly);
}

void QorLooperLayer::setMute (bool shouldMute)
{
    mute.store (shouldMute);
    // Mute and solo exclude each other when switched on; switching one off leaves the other as it
    // is. The flags must be set before the owner is called, since it works out audibility from
    // them for all layers.
    if (shouldMute)
        solo.store (false);
    owner.updateLayersAudibility();
}

void QorLooperLayer::setSolo (bool shouldSolo)
{
    solo.store (shouldSolo);
    if (shouldSolo)
        mute.store (false);
    owner.updateLayersAudibility();
}

//==============================================================================
// Recording.

void QorLooperLayer::beginRecording (const RecordingSetup& setup)
{
    {
        const juce::ScopedLock sl (fileLock);
        sampleRate = setup.sampleRate;
        loopLength = setup.loopLength;
    }
    numChannels = setup.numChannels;
    sampleRateInt = juce::roundToInt (setup.sampleRate);
    writePosition = setup.writePosition;
    targetFile = setup.targetFile;
    wrapped = false;

    // At 48000 Hz this is 2400 steps. Below 20 Hz it would be 0, so the recording then starts at
    // full gain without a ramp.
    const auto steps = (int) (layerRampSeconds * setup.sampleRate);
    if (steps < 1)
        fadeIn.setCurrentAndTarget (1.0f);
    else
    {
        fadeIn.setCurrentAndTarget (0.0f);
        fadeIn.setTarget (1.0f, steps);
    }

    // An overdub reserves one loop and a first layer its maximum, or 3600 seconds when none is
    // given. One second is added on top: an overdub of 96000 frames at 48000 Hz starting at 24000
    // prepares 144000 frames and sets a length of 72000.
    const auto maxLength = setup.loopLength > 0 ? setup.loopLength
                                                : (setup.maxLength > 0 ? setup.maxLength : (std::int64_t) sampleRateInt * 3600);
    recordBuffer.prepare (setup.pool, juce::jmax (maxLength, setup.writePosition) + sampleRateInt);
    recordBuffer.setLength (setup.writePosition + sampleRateInt);
}

void QorLooperLayer::appendInputData (const float* const* channels, int n) noexcept
{
    if (n <= 0)
        return;

    // A block that crosses the loop end is split in two by recursion. With a loop of 1000, a write
    // position of 900 and 256 frames, 100 go to the end and 156 to the start. A block that ends
    // exactly at 1000 does not wrap; the next one does, with a first part of 0 frames.
    if (loopLength > 0 && writePosition + n > loopLength)
    {
        wrapped = true;
        const auto first = (int) juce::jmax<std::int64_t> (0, loopLength - writePosition);
        appendInputData (channels, first);
        writePosition = 0;
        const float* rest[2] {};
        for (int c = 0; c < juce::jmin (2, numChannels); ++c)
            rest[c] = channels != nullptr && channels[c] != nullptr ? channels[c] + first : nullptr;
        appendInputData (rest, n - first);
        return;
    }

    recordBuffer.write (channels, channels != nullptr ? numChannels : 0, writePosition, n);
    if (fadeIn.isRamping())
        recordBuffer.applyRamp (writePosition, n, fadeIn);
    writePosition += n;
}

void QorLooperLayer::finishRecording (std::int64_t firstLayerLength)
{
    if (loopLength <= 0)
    {
        // With a first layer of 96000 frames, a block of 512 and the write position at 96256, the
        // memory grows by 256 frames. At 96512 or beyond it does not grow.
        const auto growth = firstLayerLength + blockSize - writePosition;
        if (growth > 0)
            recordBuffer.setLength (recordBuffer.getNumFrames() + growth);
    }
    else
    {
        recordBuffer.setLength (loopLength);
        // After a wrap the write position only tells where the last pass stopped, while the whole
        // loop has been recorded over.
        if (wrapped)
            writePosition = loopLength;
    }

    // Frames are rounded and steps truncated, so the ramp is never longer than the stretch it
    // covers. At 22050 Hz that gives 1103 frames and 1102 steps. A recording no longer than the
    // fade is left unfaded.
    const auto fadeFrames = (std::int64_t) std::llround (layerRampSeconds * sampleRate);
    const auto fadeSteps = (int) (layerRampSeconds * sampleRate);
    const auto length = recordBuffer.getNumFrames();
    if (fadeFrames > 0 && fadeFrames < length && fadeSteps > 0)
    {
        cmn::LinearRamp fadeOut { 1.0f };
        fadeOut.setTarget (0.0f, fadeSteps);
        recordBuffer.applyRamp (length - fadeFrames, (int) fadeFrames, fadeOut);
    }

    if (const auto missing = recordBuffer.getMissingFrames(); missing > 0)
        owner.reportError (QorTranslation::translate ("The recording lost _NUM_ samples: the memory reserve ran out.")
                               .replace ("_NUM_", juce::String (missing)));

    if (targetFile.isNotEmpty())
    {
        // The old task is destroyed before the new one is built, so two tasks for this layer never
        // exist at once.
        writeTask.reset();
        writeTask = std::make_unique<WriteToFileTask> (owner, *this, targetFile);
    }
}

//==============================================================================
// Playback.

void QorLooperLayer::readMemory (float* const* dest, std::int64_t position, int n) const noexcept
{
    const auto length = recordBuffer.getNumFrames();
    if (length <= 0)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::clear (dest[c], n);
        return;
    }
    int done = 0;
    while (done < n)
    {
        // Expects a position of 0 or more, as the remainder keeps the sign. With a length of 1000,
        // position 2900 and 256 frames, the first pass copies 100 frames from 900 and the second
        // 156 from 0.
        const auto at = (position + done) % length;
        const auto count = (int) juce::jmin<std::int64_t> (n - done, length - at);
        float* const part[2] { dest[0] + done, dest[1] + done };
        recordBuffer.read (part, 2, at, count);
        done += count;
    }
}

void QorLooperLayer::renderSource (float* const* dest, std::int64_t position, int n) noexcept
{
    // Read once, before the block is filled: while it is false the memory cannot be let go, so
    // readMemory below may use it.
    const bool memoryPlays = ! playingFromFile.load (std::memory_order_relaxed);
    int fromFile = n;
    // The result counts the frames at the front of the block that the file could not supply. For
    // 512 frames and a result of 200, frames 0 to 199 come from memory and the rest from the file.
    if (auto* r = reader.load (std::memory_order_acquire); r != nullptr && r->isPrepared())
        fromFile = r->read (dest, 2, n, position);

    if (fromFile > 0)
    {
        if (memoryPlays)
            readMemory (dest, position, fromFile);
        else
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::clear (dest[c], fromFile);
    }
    // Set only after the memory has been read for this block, because releaseMemoryIfFilePlays may
    // free it as soon as it sees the flag. From then on, frames the file lacks are silent.
    if (fromFile < n && memoryPlays)
        playingFromFile.store (true, std::memory_order_release);
}

void QorLooperLayer::addLoopToBuffer (float* const* outputs, int numOutputs, int n, bool feedMeter,
                                      double positionSeconds) noexcept
{
    const auto capacity = workBuffer.getNumSamples();
    if (n <= 0 || capacity <= 0 || workBuffer.getNumChannels() < 2)
        return;

    gains.beginBlock();

    const auto start = (std::int64_t) std::llround (positionSeconds * sampleRate);
    auto* const* work = workBuffer.getArrayOfWritePointers();
    // A block larger than the prepared size is rendered in pieces: 700 frames with a capacity of
    // 512 become 512 and 188. The position runs on past the loop end, and the sources wrap it.
    for (int done = 0; done < n;)
    {
        const auto count = juce::jmin (n - done, capacity);
        renderSource (work, start + done, count);
        gains.apply (work[0], work[1], count);

        if (feedMeter)
            levelWatcher->pushSamples (juce::AudioBuffer<float> (work, 2, count));

        for (int c = 0; c < juce::jmin (2, numOutputs); ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::add (outputs[c] + done, work[c], count);
        done += count;
    }
}
} // namespace qor
