#include "transport/looper/QorLooperLayer.h"

#include "common/audio/AudioFormats.h"
#include "common/core/WriteDataToFile.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "transport/looper/QorLooperRules.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr double layerRampSeconds = 0.05;
constexpr int takeOverPollMs = 100;
constexpr int writePieceFrames = 65536;
constexpr int removeJobTimeoutMs = 10000;

juce::int64 systemFreeSpace (const juce::File& file)
{
    return file.getBytesFreeOnVolume();
}

std::atomic<QorLooperLayer::WriteToFileTask::FreeSpaceQuery> freeSpaceQuery { &systemFreeSpace };

juce::AudioFormatManager* installedFormats()
{
    auto* services = QorEngineServices::getInstalled();
    return services != nullptr ? &services->getAudioFormats() : nullptr;
}

/** The loop file's reader, by its content: the program's formats, or the same formats
    registered here when no services are installed. */
std::unique_ptr<juce::AudioFormatReader> openLoopFile (const juce::File& file)
{
    if (auto* formats = installedFormats())
        return QorLoopingFileSource::openByContent (*formats, file);
    juce::AudioFormatManager own;
    cmn::registerAudioFormats (own);
    return QorLoopingFileSource::openByContent (own, file);
}

juce::File loopFileAt (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

//==============================================================================
QorLooperLayer::LoopFileReader::LoopFileReader (const juce::String& path)
    : QorLoopingFileSource (openLoopFile (loopFileAt (path)), loopFileAt (path))
{
}

//==============================================================================
QorLooperLayer::QorLooperLayer (Owner& layerOwner, const juce::String& loopFile)
    : owner (layerOwner), levelWatcher (std::make_shared<cmn::LevelWatcher> ("Layer Level", 2))
{
    if (loopFile.isNotEmpty())
    {
        auto opened = std::make_unique<LoopFileReader> (loopFile);
        if (opened->isValid())
            installReader (std::move (opened), loopFile);
    }
}

QorLooperLayer::~QorLooperLayer()
{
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

    const auto steps = (int) (layerRampSeconds * newSampleRate);
    gainLeft.setRampLength (steps);
    gainRight.setRampLength (steps);
    updateGains (false);
    gainLeft.setCurrentAndTarget (targetGainLeft.load());
    gainRight.setCurrentAndTarget (targetGainRight.load());
    jumpGains.store (false);

    levelWatcher->setSampleRate (newSampleRate);
    levelWatcher->setBlockSize (newBlockSize);

    const juce::ScopedLock sl (fileLock);
    blockSize = newBlockSize;
    sampleRate = newSampleRate;
    if (ownedReader != nullptr && newSampleRate > 0.0)
        ownedReader->prepare (newSampleRate, loopLength);
}

void QorLooperLayer::setLoopLength (std::int64_t frames)
{
    const juce::ScopedLock sl (fileLock);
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
    const auto on = audible.load() ? 1.0f : 0.0f;
    targetGainLeft.store (left * on);
    targetGainRight.store (right * on);
    if (! smoothly)
        jumpGains.store (true);
}

void QorLooperLayer::setMute (bool shouldMute)
{
    mute.store (shouldMute);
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

    const auto steps = (int) (layerRampSeconds * setup.sampleRate);
    if (steps < 1)
        fadeIn.setCurrentAndTarget (1.0f);
    else
    {
        fadeIn.setCurrentAndTarget (0.0f);
        fadeIn.setTarget (1.0f, steps);
    }

    const auto maxLength = setup.loopLength > 0 ? setup.loopLength
                                                : (setup.maxLength > 0 ? setup.maxLength : (std::int64_t) sampleRateInt * 3600);
    recordBuffer.prepare (setup.pool, juce::jmax (maxLength, setup.writePosition) + sampleRateInt);
    recordBuffer.setLength (setup.writePosition + sampleRateInt);
}

void QorLooperLayer::appendInputData (const float* const* channels, int n) noexcept
{
    if (n <= 0)
        return;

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
        const auto growth = firstLayerLength + blockSize - writePosition;
        if (growth > 0)
            recordBuffer.setLength (recordBuffer.getNumFrames() + growth);
    }
    else
    {
        recordBuffer.setLength (loopLength);
        if (wrapped)
            writePosition = loopLength;
    }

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
        const auto at = (position + done) % length;
        const auto count = (int) juce::jmin<std::int64_t> (n - done, length - at);
        float* const part[2] { dest[0] + done, dest[1] + done };
        recordBuffer.read (part, 2, at, count);
        done += count;
    }
}

void QorLooperLayer::renderSource (float* const* dest, std::int64_t position, int n) noexcept
{
    const bool memoryPlays = ! playingFromFile.load (std::memory_order_relaxed);
    int fromFile = n;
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
    if (fromFile < n && memoryPlays)
        playingFromFile.store (true, std::memory_order_release);
}

void QorLooperLayer::addLoopToBuffer (float* const* outputs, int numOutputs, int n, bool feedMeter,
                                      double positionSeconds) noexcept
{
    const auto capacity = workBuffer.getNumSamples();
    if (n <= 0 || capacity <= 0 || workBuffer.getNumChannels() < 2)
        return;

    if (jumpGains.exchange (false))
    {
        gainLeft.setCurrentAndTarget (targetGainLeft.load());
        gainRight.setCurrentAndTarget (targetGainRight.load());
    }
    else
    {
        gainLeft.setTarget (targetGainLeft.load());
        gainRight.setTarget (targetGainRight.load());
    }

    const auto start = (std::int64_t) std::llround (positionSeconds * sampleRate);
    auto* const* work = workBuffer.getArrayOfWritePointers();
    for (int done = 0; done < n;)
    {
        const auto count = juce::jmin (n - done, capacity);
        renderSource (work, start + done, count);
        gainLeft.applyGain (work[0], count);
        gainRight.applyGain (work[1], count);

        if (feedMeter)
            levelWatcher->pushSamples (juce::AudioBuffer<float> (work, 2, count));

        for (int c = 0; c < juce::jmin (2, numOutputs); ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::add (outputs[c] + done, work[c], count);
        done += count;
    }
}

//==============================================================================
// File hand-over.

void QorLooperLayer::installReader (std::unique_ptr<LoopFileReader> newReader, const juce::String& path)
{
    const juce::ScopedLock sl (fileLock);
    file = path;
    // One reader per layer: the audio thread may hold the first one at any time.
    if (ownedReader != nullptr)
        return;
    if (sampleRate > 0.0)
        newReader->prepare (sampleRate, loopLength);
    ownedReader = std::move (newReader);
    reader.store (ownedReader.get(), std::memory_order_release);
}

bool QorLooperLayer::releaseMemoryIfFilePlays()
{
    if (! playingFromFile.load (std::memory_order_acquire))
        return false;
    if (recordBuffer.isPrepared())
        recordBuffer.release();
    return true;
}

//==============================================================================
void QorLooperLayer::WriteToFileTask::setFreeSpaceQuery (FreeSpaceQuery query) noexcept
{
    freeSpaceQuery.store (query != nullptr ? query : &systemFreeSpace);
}

QorLooperLayer::WriteToFileTask::WriteToFileTask (Owner& taskOwner, QorLooperLayer& taskLayer, const juce::String& filePath)
    : juce::ThreadPoolJob ("Write loop data to file"), owner (taskOwner), layer (taskLayer), path (filePath),
      fileRate (taskLayer.sampleRate), channels (taskLayer.numChannels)
{
    startTimer (delayMs);
}

QorLooperLayer::WriteToFileTask::~WriteToFileTask()
{
    stopTimer();
    cancelPendingUpdate();
    if (pool != nullptr)
        pool->removeJob (this, true, removeJobTimeoutMs);
}

void QorLooperLayer::WriteToFileTask::timerCallback()
{
    if (watchingTakeOver)
    {
        if (layer.releaseMemoryIfFilePlays())
            stopTimer();
        return;
    }

    stopTimer();
    if (pool != nullptr)
        return;
    auto* services = QorEngineServices::getInstalled();
    pool = services != nullptr ? services->getJobPool() : nullptr;
    if (pool != nullptr)
        pool->addJob (this, false);
}

void QorLooperLayer::WriteToFileTask::report (const juce::String& message)
{
    {
        const juce::ScopedLock sl (reportLock);
        reports.add (message);
    }
    triggerAsyncUpdate();
}

void QorLooperLayer::WriteToFileTask::handleAsyncUpdate()
{
    juce::StringArray toReport;
    {
        const juce::ScopedLock sl (reportLock);
        toReport.swapWith (reports);
    }
    if (lowDisk.exchange (false))
        toReport.add (QorTranslation::translate ("Disk space is getting dangerously low!"));
    for (const auto& message : toReport)
        owner.reportError (message);

    if (readerInstalled.load() && ! watchingTakeOver)
    {
        watchingTakeOver = true;
        if (! layer.releaseMemoryIfFilePlays())
            startTimer (takeOverPollMs);
    }
}

bool QorLooperLayer::WriteToFileTask::writeFile (const juce::File& target)
{
    auto* formats = installedFormats();
    auto* format = formats != nullptr ? formats->getDefaultFormat() : nullptr;
    const auto cannotCreate = QorTranslation::translate ("Unable to create the file '_FNAME_'.").replace ("_FNAME_", path);
    if (format == nullptr || path.isEmpty() || ! juce::File::isAbsolutePath (path))
    {
        report (cannotCreate);
        return false;
    }

    const auto& recording = layer.getRecording();
    juce::MemoryBlock data;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (new juce::MemoryOutputStream (data, false),
                                                                              fileRate, (unsigned int) channels, 16, {}, 0));
    if (writer == nullptr)
    {
        report (QorTranslation::translate ("Unable to create '_ENC_' encoder: Sample rate - '_SR_', Channels - '_CNL_', Bits - '_BTS_'")
                    .replace ("_ENC_", format->getFormatName())
                    .replace ("_SR_", juce::String (juce::roundToInt (fileRate)))
                    .replace ("_CNL_", juce::String (channels))
                    .replace ("_BTS_", "16"));
        return false;
    }

    juce::AudioBuffer<float> piece (channels, writePieceFrames);
    const auto length = recording.getNumFrames();
    for (std::int64_t at = 0; at < length; at += writePieceFrames)
    {
        if (shouldExit())
            return false;
        const auto count = (int) juce::jmin<std::int64_t> (writePieceFrames, length - at);
        recording.read (piece.getArrayOfWritePointers(), channels, at, count);
        if (! writer->writeFromAudioSampleBuffer (piece, 0, count))
        {
            report (QorTranslation::translate ("Unable to save loop data"));
            return false;
        }
    }
    writer.reset();

    if (! cmn::writeDataToFile (target, data.getData(), data.getSize()))
    {
        report (cannotCreate);
        return false;
    }
    return true;
}

juce::ThreadPoolJob::JobStatus QorLooperLayer::WriteToFileTask::runJob()
{
    const auto target = loopFileAt (path);
    if (! writeFile (target))
    {
        // Nothing refers to a partial file.
        if (target != juce::File() && target.existsAsFile())
            target.deleteFile();
        ran.store (true);
        return jobHasFinished;
    }

    const auto freeBytes = freeSpaceQuery.load() (target);
    if (freeBytes > 0 && freeBytes < lowDiskBytes)
        lowDisk.store (true);

    // Asked to stop (the layer is going): nothing will refer to the file.
    if (shouldExit())
    {
        target.deleteFile();
        ran.store (true);
        return jobHasFinished;
    }

    auto opened = std::make_unique<LoopFileReader> (path);
    if (opened->isValid())
    {
        layer.installReader (std::move (opened), path);
        readerInstalled.store (true);
    }
    ran.store (true);
    triggerAsyncUpdate();
    return jobHasFinished;
}
} // namespace qor
