// The layer's loop file: the reader that plays it and the task that writes it.
#include "transport/looper/QorLooperLayer.h"

#include "common/audio/AudioFormats.h"
#include "common/core/WriteDataToFile.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"

namespace qor
{
namespace
{
// Also sets how often a running write notices a request to stop: once before each piece.
constexpr int writePieceFrames = 65536;
constexpr int removeJobTimeoutMs = 10000;

juce::int64 systemFreeSpace (const juce::File& file)
{
    return file.getBytesFreeOnVolume();
}

// Atomic because the query can be replaced on one thread while the job reads it on the pool
// thread.
std::atomic<QorLooperLayer::WriteToFileTask::FreeSpaceQuery> freeSpaceQuery { &systemFreeSpace };

juce::AudioFormatManager* installedFormats()
{
    auto* services = QorEngineServices::getInstalled();
    return services != nullptr ? &services->getAudioFormats() : nullptr;
}

juce::File loopFileAt (const juce::String& path)
{
    // JUCE expects an absolute path when a File is built from a string, so an empty or relative
    // one gives the invalid File instead.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> QorLooperLayer::openLoopFile (const juce::String& path)
{
    const auto file = loopFileAt (path);
    if (auto* formats = installedFormats())
        return QorLoopingFileSource::openByContent (*formats, file);
    juce::AudioFormatManager own;
    cmn::registerAudioFormats (own);
    return QorLoopingFileSource::openByContent (own, file);
}

//==============================================================================
QorLooperLayer::LoopFileReader::LoopFileReader (const juce::String& path)
    : QorLoopingFileSource (QorLooperLayer::openLoopFile (path), loopFileAt (path))
{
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
    // Prepared before it is published, so the audio thread meets a reader that is ready to use. At
    // a rate of 0 it is published unprepared, and renderSource passes over it until prepareToPlay
    // has run.
    if (sampleRate > 0.0)
        newReader->prepare (sampleRate, loopLength);
    ownedReader = std::move (newReader);
    // The release store pairs with the acquire load in renderSource: an audio thread that sees the
    // pointer also sees the finished reader.
    reader.store (ownedReader.get(), std::memory_order_release);
}

bool QorLooperLayer::releaseMemoryIfFilePlays()
{
    // Pairs with the release store in renderSource, so the audio thread's last read of the memory
    // is over before the memory is freed.
    if (! playingFromFile.load (std::memory_order_acquire))
        return false;
    // A reader holds it: the write timer asks again until the hold is dropped.
    if (memoryHolds->load() > 0)
        return false;
    // Calling again after the memory has gone is allowed and still returns true.
    if (recordBuffer.isPrepared())
        recordBuffer.release();
    return true;
}

std::shared_ptr<void> QorLooperLayer::holdMemory()
{
    // The counter is shared with the token, so a token may outlive the layer.
    auto holds = memoryHolds;
    // Each call counts separately: two tokens make 2, and the memory can go only once both are
    // dropped. The token's deleter frees nothing; it only lowers the count, and its own copy of
    // the shared pointer keeps the counter alive.
    holds->fetch_add (1);
    return std::shared_ptr<void> (holds.get(), [holds] (void*) { holds->fetch_sub (1); });
}

//==============================================================================
void QorLooperLayer::WriteToFileTask::setFreeSpaceQuery (FreeSpaceQuery query) noexcept
{
    freeSpaceQuery.store (query != nullptr ? query : &systemFreeSpace);
}

// Rate and channels are copied now because the write starts later, and deviceStopped may have set
// the layer's rate to 0 by then.
QorLooperLayer::WriteToFileTask::WriteToFileTask (Owner& taskOwner, QorLooperLayer& taskLayer, const juce::String& filePath)
    : juce::ThreadPoolJob ("Write loop data to file"), owner (taskOwner), layer (taskLayer), path (filePath),
      fileRate (taskLayer.sampleRate), channels (taskLayer.numChannels),
      timer (delayMs, [this] { queue(); }, [this] { return layer.releaseMemoryIfFilePlays(); })
{
}

QorLooperLayer::WriteToFileTask::~WriteToFileTask()
{
    // Stopped first, so that the delay cannot queue the job once the destructor has begun.
    timer.stop();
    cancelPendingUpdate();
    // Passing true asks a running job to stop. writeFile sees this before its next piece, so the
    // wait is normally far shorter than the timeout.
    if (pool != nullptr)
        pool->removeJob (this, true, removeJobTimeoutMs);
}

void QorLooperLayer::WriteToFileTask::runNow()
{
    timer.stop();
    if (pool != nullptr)
    {
        // Not interrupted: a running write ends with its file.
        pool->removeJob (this, false, removeJobTimeoutMs);
        pool = nullptr;
    }
    // Taking a queued job out of the pool marks it as asked to stop; here it runs to its end.
    runningOnCaller.store (true);
    // A write that finished in the pool is not repeated, even if it failed.
    if (! ran.load())
        runJob();
}

void QorLooperLayer::finishPendingWrite()
{
    if (writeTask != nullptr)
        writeTask->runNow();
}

void QorLooperLayer::WriteToFileTask::queue()
{
    if (pool != nullptr)
        return;
    auto* services = QorEngineServices::getInstalled();
    // Without services or a pool the task stays unqueued, and finishPendingWrite can still write
    // it on the calling thread.
    pool = services != nullptr ? services->getJobPool() : nullptr;
    if (pool != nullptr)
        pool->addJob (this, false);
}

void QorLooperLayer::WriteToFileTask::report (const juce::String& message)
{
    {
        // Several triggers can arrive as a single callback, so the messages are collected in a
        // list rather than kept one at a time.
        const juce::ScopedLock sl (reportLock);
        reports.add (message);
    }
    triggerAsyncUpdate();
}

void QorLooperLayer::WriteToFileTask::handleAsyncUpdate()
{
    juce::StringArray toReport;
    {
        // The list is swapped out under the lock, so the owner is called without it and a report
        // from the pool thread does not wait for the owner.
        const juce::ScopedLock sl (reportLock);
        toReport.swapWith (reports);
    }
    if (lowDisk.exchange (false))
        toReport.add (QorTranslation::translate ("Disk space is getting dangerously low!"));
    for (const auto& message : toReport)
        owner.reportError (message);

    // Waiting for the take-over makes sense only with a reader in place; without one the layer
    // goes on playing from memory.
    if (readerInstalled.load())
        timer.watchTakeOver();
}

// Encodes the whole recording in memory as 16-bit audio and then writes it to disk in one step.
// Returns false on failure, which is reported, and also when asked to stop, which is not.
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
    // A recording of 150000 frames is encoded in pieces of 65536, 65536 and 18928 frames. An empty
    // one skips the loop and gives a file without audio.
    for (std::int64_t at = 0; at < length; at += writePieceFrames)
    {
        if (stopAsked())
            return false;
        const auto count = (int) juce::jmin<std::int64_t> (writePieceFrames, length - at);
        recording.read (piece.getArrayOfWritePointers(), channels, at, count);
        if (! writer->writeFromAudioSampleBuffer (piece, 0, count))
        {
            report (QorTranslation::translate ("Unable to save loop data"));
            return false;
        }
    }
    // Deleting the writer completes the header and flushes its stream into data, so this must come
    // before data is written out.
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
        // Set on failure too, so that runNow does not try the write a second time.
        ran.store (true);
        return jobHasFinished;
    }

    const auto freeBytes = freeSpaceQuery.load() (target);
    // JUCE returns 0 when the free space cannot be found out, so 0 gives no warning. The flag
    // waits for the update triggered at the end of the job.
    if (freeBytes > 0 && freeBytes < lowDiskBytes)
        lowDisk.store (true);

    // Asked to stop (the layer is going): nothing will refer to the file.
    if (stopAsked())
    {
        target.deleteFile();
        ran.store (true);
        return jobHasFinished;
    }

    auto opened = std::make_unique<LoopFileReader> (path);
    // If the written file does not open, no reader is installed and the layer keeps its memory.
    if (opened->isValid())
    {
        layer.installReader (std::move (opened), path);
        readerInstalled.store (true);
    }
    ran.store (true);
    // Needed even without a message: the callback delivers the low-disk warning and starts the
    // watch for the take-over.
    triggerAsyncUpdate();
    return jobHasFinished;
}
} // namespace qor
