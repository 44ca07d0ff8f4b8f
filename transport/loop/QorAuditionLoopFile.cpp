// The audition loop's file: the reader that plays it and the task that writes it.
#include "transport/loop/QorAuditionLoop.h"

#include "common/core/WriteDataToFile.h"

namespace qor
{
namespace
{
// Frames encoded per writer call, which also fixes the size of the float buffer in writeFile.
constexpr int writePieceFrames = 65536;
constexpr int removeJobTimeoutMs = 10000;

// An empty or relative path gives an empty juce::File, which writeFile refuses and the reader's
// open turns into a null reader.
juce::File loopFileAt (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

//==============================================================================
QorAuditionLoop::LoopFileReader::LoopFileReader (juce::AudioFormatManager& formats, const juce::String& path)
    : QorLoopingFileSource (openByContent (formats, loopFileAt (path)), loopFileAt (path))
{
}

//==============================================================================
QorAuditionLoop::WriteToFileTask::WriteToFileTask (QorAuditionLoop& owner, const juce::String& filePath)
    : juce::ThreadPoolJob ("Write audition loop data to a file"), loop (owner), path (filePath),
      timer (delayMs, [this] { queue(); }, [this] { return loop.releaseMemoryIfFilePlays(); })
{
}

QorAuditionLoop::WriteToFileTask::~WriteToFileTask()
{
    // The timer goes first so that no tick can still queue the job. A null pool means the job was
    // never handed over; otherwise it is told to stop and waited for, as the pool holds a bare
    // pointer to this object.
    timer.stop();
    cancelPendingUpdate();
    if (pool != nullptr)
        pool->removeJob (this, true, removeJobTimeoutMs);
}

void QorAuditionLoop::WriteToFileTask::queue()
{
    // A set pool marks the job as handed over and ran marks it as done, so a second call does
    // nothing.
    if (pool != nullptr || ran.load())
        return;
    pool = loop.host.getJobPool();
    // With false the pool does not delete the job; the task's owner does.
    if (pool != nullptr)
        pool->addJob (this, false);
    else
        runJob();
}

// Brings the write forward. A job already queued is waited for, at most 10 s; otherwise the timer
// is stopped, so that it cannot fall due later, and the write runs on the calling thread.
void QorAuditionLoop::WriteToFileTask::completeNow()
{
    if (ran.load())
        return;
    if (pool != nullptr)
    {
        pool->waitForJobToFinish (this, removeJobTimeoutMs);
        return;
    }
    timer.stop();
    runJob();
}

// Does the message-thread part of runJob, which may have run on a pool thread. The exchange clears
// the flag, so one low-disk finding shows one message.
void QorAuditionLoop::WriteToFileTask::handleAsyncUpdate()
{
    if (lowDisk.exchange (false))
        loop.host.showErrorMessage (juce::translate ("Audition: disk space is getting dangerously low!"));

    if (readerInstalled.load())
        timer.watchTakeOver();
}

// Encodes the whole recording into memory before the target is touched, so an encoder error leaves
// nothing on disk. Each failure shows its message here and returns false.
bool QorAuditionLoop::WriteToFileTask::writeFile (const juce::File& target)
{
    auto* format = loop.host.getAudioFormats().getDefaultFormat();
    const auto cannotCreate = juce::translate ("Unable to create the audition file '_FNAME_'.").replace ("_FNAME_", path);
    if (format == nullptr || target == juce::File())
    {
        loop.host.showErrorMessage (cannotCreate);
        return false;
    }

    const auto rate = loop.recordedRate;
    const auto& recording = loop.getRecording();
    juce::MemoryBlock data;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (new juce::MemoryOutputStream (data, false), rate, (unsigned int) numChannels, 16, {}, 0));
    if (writer == nullptr)
    {
        loop.host.showErrorMessage (
            juce::translate ("Unable to create audition '_ENC_' encoder: Sample rate - '_SR_', Channels - '_CNL_', Bits - '_BTS_'")
                .replace ("_ENC_", format->getFormatName())
                .replace ("_SR_", juce::String ((juce::int64) std::nearbyint (rate)))
                .replace ("_CNL_", juce::String (numChannels))
                .replace ("_BTS_", "16"));
        return false;
    }

    // The recording is read in pieces: it lives in one-second chunks, not one buffer.
    juce::AudioBuffer<float> piece (numChannels, writePieceFrames);
    const auto length = recording.getNumFrames();
    for (std::int64_t at = 0; at < length; at += writePieceFrames)
    {
        // The last piece is shorter: 150000 frames go out as 65536, 65536 and 18928.
        const auto count = (int) juce::jmin<std::int64_t> (writePieceFrames, length - at);
        recording.read (piece.getArrayOfWritePointers(), numChannels, at, count);
        if (! writer->writeFromAudioSampleBuffer (piece, 0, count))
        {
            loop.host.showErrorMessage (juce::translate ("Unable to save the audition loop data"));
            return false;
        }
    }
    // Must come before data is used: destroying the writer completes the encoded output and
    // deletes its stream, which trims the block to the bytes written.
    writer.reset();

    if (! cmn::writeDataToFile (target, data.getData(), data.getSize()))
    {
        loop.host.showErrorMessage (cannotCreate);
        return false;
    }
    return true;
}

juce::ThreadPoolJob::JobStatus QorAuditionLoop::WriteToFileTask::runJob()
{
    const auto target = loopFileAt (path);
    if (! writeFile (target))
    {
        // Nothing refers to a partial file.
        if (target != juce::File() && target.existsAsFile())
            target.deleteFile();
        // A failure counts as run too, so neither queue nor completeNow tries again.
        ran.store (true);
        return jobHasFinished;
    }

    const auto freeBytes = loop.host.getBytesFreeOnVolume (target);
    if (freeBytes > 0 && freeBytes < lowDiskBytes)
        lowDisk.store (true);

    // Reopening the file proves that it can be read back. If it can't, readerInstalled stays false
    // and the take-over watch never starts, so the timer does not let the memory copy go.
    auto opened = std::make_unique<LoopFileReader> (loop.host.getAudioFormats(), path);
    if (opened->isValid())
    {
        loop.installReader (std::move (opened), path);
        readerInstalled.store (true);
    }
    // Both flags are set before the update is triggered, so handleAsyncUpdate sees the finished
    // state.
    ran.store (true);
    triggerAsyncUpdate();
    return jobHasFinished;
}
} // namespace qor
