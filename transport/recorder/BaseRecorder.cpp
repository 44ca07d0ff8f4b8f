/*
 * Sums the blocks of the chosen sources into a cycle buffer, passes each sum to a file writer at
 * the next device callback, and takes the finished file through naming, copying and history. Audio
 * flows from addSourceData through the accumulation buffer to the callback. Control flows from
 * startWriting to finishRecording, then directly or through the file dialog to completeFinishing.
 * Both threads use the plain cycle fields, so the message thread changes them only while no writer
 * is published, with detachWriter as the barrier. Elapsed time reaches the listeners through an
 * atomic that the timer polls.
 */
#include "transport/recorder/BaseRecorder.h"

#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "engine/QorFileDialogService.h"

#include <thread>

namespace cmn
{
namespace
{
juce::String recorderText (const char* text)
{
    return qor::QorTranslation::translate (text);
}

// Copies the recording onto the chosen file through a hidden sibling that replaces the target
// only once it is complete, so a failed copy leaves a file already there as it was.
// (juce::File::copyFileTo does not see a write that fails when its buffer is flushed.)
bool copyRecordingTo (const juce::File& recording, const juce::File& target)
{
    // The size is the yardstick for the copy: both the count of bytes written and the sibling's
    // final size must equal it, or the target is not replaced.
    const auto size = recording.getSize();
    if (! recording.existsAsFile())
        return false;
    juce::TemporaryFile sibling (target, juce::TemporaryFile::useHiddenFile);
    {
        // The streams live in this inner block so that both are closed before the sibling's size
        // is read and it replaces the target.
        juce::FileInputStream in (recording);
        juce::FileOutputStream out (sibling.getFile());
        if (in.failedToOpen() || out.failedToOpen() || out.writeFromInputStream (in, -1) != size)
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return sibling.getFile().getSize() == size && sibling.overwriteTargetFileWithTemporary();
}
} // namespace

BaseRecorder::BaseRecorder (std::shared_ptr<BaseRecorderSettings> settingsToUse,
                            std::shared_ptr<BaseRecorderHistory> historyToUse)
    : settings (std::move (settingsToUse)),
      history (std::move (historyToUse)),
      levelWatcher (std::make_shared<LevelWatcher> ("Level", numChannels))
{
    if (settings != nullptr)
        settings->load();
    if (history != nullptr)
        history->load();
    writerThread.startThread (juce::Thread::Priority::normal);
}

BaseRecorder::~BaseRecorder()
{
    // Clearing the weak references first makes a file dialog that answers later find no recorder.
    // The writer is detached before it is deleted, so the audio thread cannot still be writing
    // through it. Unlike finishRecording, this path tells no listener, asks for no name and adds
    // no history item.
    masterReference.clear();
    stopTimer();
    detachWriter();
    writer.reset();
    // Its only client is gone, so the thread just has to see the request; a time limit would
    // kill it by force on a loaded machine, which ends the process.
    writerThread.stopThread (-1);
    if (settings != nullptr)
        settings->save();
    if (history != nullptr)
        history->save();
}

//==============================================================================
void BaseRecorder::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                     int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // The device manager sums the other callbacks into this one's outputs.
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    const ScopedUse use (audioInUse);
    auto* const w = activeWriter.load (std::memory_order_seq_cst);
    if (w == nullptr)
        return;

    // Hand over the previous cycle's sum.
    if (cycleSamples > 0)
    {
        const float* channels[numChannels] = { accumulation.getReadPointer (0), accumulation.getReadPointer (1) };
        // The meters are fed the same sum as the file, one cycle late, and stay untouched when the
        // recording takes no source.
        if (sourceMask != 0)
            for (int c = 0; c < numChannels; ++c)
                levelWatcher->pushChannelSamples (channels[c], cycleSamples, c);
        w->write (channels, cycleSamples);
        samplesHandedOver.fetch_add (cycleSamples, std::memory_order_relaxed);
    }

    int samples = juce::jmax (numSamples, 1);
    if (samples > accumulation.getNumSamples())
    {
        // A cycle longer than the buffer is cut, as the audio thread must not resize it. With a
        // capacity of 4096, a cycle of 5000 samples counts 904 as lost, which finishRecording
        // reports.
        truncatedSamples.fetch_add (samples - accumulation.getNumSamples(), std::memory_order_relaxed);
        samples = accumulation.getNumSamples();
    }
    cycleSamples = samples;
    // Clearing is skipped when nothing was added since the last clear, because addSourceData
    // resets clearedSamples to 0 before it mixes. A run of silent cycles of equal length therefore
    // clears the buffer once.
    if (clearedSamples < cycleSamples)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (accumulation.getWritePointer (c), cycleSamples);
        clearedSamples = cycleSamples;
    }

    // Truncation gives whole seconds: 100000 samples at 48000 Hz store 2. Without a rate the last
    // value stays, which also avoids a division by zero.
    if (const auto rate = sampleRate.load (std::memory_order_relaxed); rate > 0.0)
        recordedSecond.store ((int) ((double) samplesHandedOver.load (std::memory_order_relaxed) / rate),
                              std::memory_order_relaxed);
}

void BaseRecorder::addSourceData (const juce::AudioBuffer<float>& block, unsigned sourceFlag) noexcept
{
    const ScopedUse use (audioInUse);
    // A cycle length of 0 means the writer was published but no callback has opened a cycle yet,
    // so the buffer is not prepared and the block is ignored.
    if (activeWriter.load (std::memory_order_seq_cst) == nullptr || cycleSamples <= 0)
        return;
    const auto flags = sourceFlag & sourceMask;
    if (flags == 0)
        return;

    clearedSamples = 0;
    // A block shorter than the cycle leaves the rest of the sum unchanged, and a longer one is cut
    // to the cycle.
    const int n = juce::jmin (cycleSamples, block.getNumSamples());
    for (int c = 0; c < numChannels; ++c)
    {
        // The mapping may name a channel the block lacks, and that recorded channel then gets
        // nothing. With the default mapping, a mono block feeds channel 0 only.
        const int s = mapSourceChannel (c, flags, sourceMask);
        if (s >= 0 && s < block.getNumChannels())
            juce::FloatVectorOperations::add (accumulation.getWritePointer (c), block.getReadPointer (s), n);
    }
}

void BaseRecorder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;
    deviceBlockSize = device->getCurrentBufferSizeSamples();
    sampleRate.store (device->getCurrentSampleRate());
    levelWatcher->setSampleRate (device->getCurrentSampleRate());
    levelWatcher->setBlockSize (deviceBlockSize);
    // The device is not running: the audio thread is not in the buffer.
    ensureCapacity (deviceBlockSize);
}

void BaseRecorder::audioDeviceStopped()
{
    // A rate of 0 stops the callback from updating the elapsed second; the recording itself is not
    // ended here.
    sampleRate.store (0.0);
}

void BaseRecorder::ensureCapacity (int blockSize)
{
    // A device block of 1024 keeps the minimum of 4096, while one of 4096 gives 8192. The buffer
    // is never made smaller.
    const int capacity = juce::jmax (minimumCycleCapacity, 2 * blockSize);
    if (accumulation.getNumChannels() != numChannels || accumulation.getNumSamples() < capacity)
    {
        accumulation.setSize (numChannels, capacity, false, true, false);
        // The new buffer is allocated zeroed, so its whole length counts as cleared.
        clearedSamples = capacity;
    }
}

//==============================================================================
RecorderFileWriter* BaseRecorder::detachWriter() noexcept
{
    // The returned pointer does not own anything: the writer member still does, so it stays valid
    // until that is reset. Null tells the caller that no recording was running.
    auto* const previous = activeWriter.exchange (nullptr, std::memory_order_seq_cst);
    // The audio thread raises the count before it looks at the pointer, so once the count is 0
    // after the pointer was cleared, no cycle can still be using the writer or the buffer.
    while (audioInUse.load (std::memory_order_acquire) != 0)
        std::this_thread::yield();
    return previous;
}

void BaseRecorder::startWriting (std::unique_ptr<juce::AudioFormatWriter> formatWriter, const juce::File& file,
                                 unsigned newSourceMask)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isWriting())
        finishRecording();
    // A recording that was running has already been finished by now, even when the new writer is
    // null.
    if (formatWriter == nullptr)
    {
        jassertfalse; // the owner reports a writer it could not make
        return;
    }

    filePath = file.getFullPathName();
    sourceMask = newSourceMask;
    samplesHandedOver.store (0);
    truncatedSamples.store (0);
    recordedSecond.store (-1);
    lastPostedSecond = -1;
    writer = std::make_unique<RecorderFileWriter> (std::move (formatWriter), writerThread, writerFifoSamples);
    cycleSamples = 0;
    ensureCapacity (deviceBlockSize);
    if (settings != nullptr)
        settings->getSourceFlags(); // checks the format and the sources again

    // This store must come after the assignments above: sourceMask and cycleSamples are not
    // atomic, and the audio thread reads them once it sees a writer.
    activeWriter.store (writer.get(), std::memory_order_seq_cst);
    startTimer (timePollMs);
    listeners.call ([this] (Listener& l) { l.recorderStarted (this); });
}

void BaseRecorder::timerCallback()
{
    const auto second = recordedSecond.load (std::memory_order_relaxed);
    // Starting from -1 lets second 0 be announced too. Several polls see the same second and only
    // the first tells the listeners; a late poll can jump from 3 to 5 with a single call.
    if (second < 0 || second == lastPostedSecond)
        return;
    lastPostedSecond = second;
    listeners.call ([this] (Listener& l) { l.recorderTimeChanged (this); });
}

void BaseRecorder::finishRecording()
{
    // When idle, the listeners, the custom action and the stop action are still called; the loss
    // message, naming and history are skipped.
    JUCE_ASSERT_MESSAGE_THREAD
    const bool wasWriting = detachWriter() != nullptr;
    stopTimer();

    // Two losses are added up: samples cut from long cycles and those the writer reports. The
    // writer is closed before it is asked and asked before it is deleted.
    std::int64_t lost = truncatedSamples.exchange (0);
    if (writer != nullptr)
    {
        writer->close(); // writes what is left and completes the file
        lost += writer->getLostSamples();
        writer.reset();
    }
    cycleSamples = 0;
    // The buffer may still hold the last sum; 0 makes the first cycle of the next recording clear
    // it.
    clearedSamples = 0;
    levelWatcher->resetLevels();

    listeners.call ([this] (Listener& l) { l.recorderStopped (this); });

    if (wasWriting && lost > 0)
        showRecordingError (recorderText ("Some audio could not be written in time and is missing from the recording."));

    const int post = settings != nullptr ? settings->getPostFlags() : 0;
    if ((post & postCustomAction) != 0)
        finishCustomAction (post);
    if ((post & postStopPlayback) != 0)
        stopAnyPlayback (post);

    // These values are taken before the reset below and passed on by value, so a recording started
    // while the dialog is open cannot change them. Asking requires settings, which is why
    // askForFile uses them without a null check.
    const juce::File file = filePath.isNotEmpty() ? juce::File (filePath) : juce::File();
    const bool askName = settings != nullptr && ! settings->getCurrent().naming;
    const auto extension = settings != nullptr ? settings->getFormatExtension() : juce::String();

    // Idle again: a new recording may start while the name is being asked for.
    filePath = {};
    sourceMask = 0;
    samplesHandedOver.store (0);
    recordedSecond.store (-1);
    lastPostedSecond = -1;

    if (! wasWriting || file == juce::File() || ! file.existsAsFile())
        return;
    if (askName)
        askForFile (file, extension, post);
    else
        completeFinishing (file, post);
}

void BaseRecorder::askForFile (const juce::File& temporary, const juce::String& extension, int post)
{
    auto* const service = qor::QorFileDialogService::getInstalled();
    if (service == nullptr)
        return; // the temporary recording stays where it is

    qor::QorFileDialogService::Request request;
    request.forOpening = false;
    request.title = recorderText ("Choose a file for saving the recording");
    const auto proposal = settings->makeOutputFile (false);
    request.startFile = proposal != juce::File() ? proposal : settings->getRecordingFolder();
    // The dot is removed first, so "wav" and ".wav" both give "*.wav;".
    request.wildcard = "*." + extension.removeCharacters (".") + ";";
    request.flags = qor::QorFileDialogService::saveMode | qor::QorFileDialogService::canSelectFiles
                    | qor::QorFileDialogService::warnAboutOverwriting;

    // The dialog may answer after the recorder is gone; the callback then returns and leaves the
    // temporary file in place.
    juce::WeakReference<BaseRecorder> weak (this);
    service->launch (request, [weak, temporary, extension, post] (std::optional<cmn::FileURL> chosen)
    {
        auto* const self = weak.get();
        if (self == nullptr)
            return;
        if (! chosen.has_value())
        {
            // Cancelling the dialog discards the recording, with no history item and no finish
            // actions.
            temporary.deleteFile();
            return;
        }

        auto target = chosen->getLocalFile();
        // A name typed without an extension gets the recording's own: "take" becomes "take.wav"
        // for ".wav".
        if (target.getFileExtension().isEmpty() && extension.isNotEmpty())
            target = target.withFileExtension (extension);

        const auto folder = target.getParentDirectory();
        if (folder.isDirectory() && ! folder.getFullPathName().equalsIgnoreCase (self->settings->getRecentFolder()))
            self->settings->setRecentFolder (folder.getFullPathName());

        // Choosing the temporary file itself keeps it in place; copying and then deleting it would
        // remove the recording.
        if (target != temporary)
        {
            if (! copyRecordingTo (temporary, target))
            {
                // The path is inserted after translation, so the lookup text stays constant. After
                // a failed copy neither the history nor the finish actions run.
                auto message = recorderText ("Unable to copy the recording to the file '_FNAME_'.")
                                   .replace ("_FNAME_", target.getFullPathName());
                if (temporary.existsAsFile())
                    message << "\n"
                            << recorderText ("The recording is kept in '_FNAME_'.")
                                   .replace ("_FNAME_", temporary.getFullPathName());
                showRecordingError (message);
                return;
            }
            temporary.deleteFile();
        }
        self->completeFinishing (target, post);
    });
}

void BaseRecorder::completeFinishing (const juce::File& file, int post)
{
    if (history != nullptr)
    {
        if (file.existsAsFile())
            if (const auto time = BaseRecorderHistory::getCreationTime (file); time > 0)
                if (history->addOrUpdate (file, time))
                    history->save();
        // Saves changes still pending, whether or not this file was added, before the listeners
        // are told.
        if (history->isModified())
            history->save();
        notifyHistoryChanged();
    }

    // The flags are independent bits: a value of 0x9 shows the history and copies the path, but
    // neither reveals nor opens the file. The history is updated first, so the window shown
    // already has the new item available.
    if ((post & postShowHistory) != 0)
        showHistory();
    if ((post & postRevealFile) != 0)
        revealFile (file);
    if ((post & postCopyPath) != 0)
        if (auto* services = qor::QorEngineServices::getInstalled())
            services->copyTextToClipboard (file.getFullPathName());
    if ((post & postOpenFile) != 0)
        openFile (file);
}

void BaseRecorder::notifyHistoryChanged()
{
    listeners.call ([this] (Listener& l) { l.recorderHistoryChanged (this); });
}

//==============================================================================
void BaseRecorder::showRecordingError (const juce::String& detail)
{
    // Without installed engine services the message is dropped.
    if (auto* services = qor::QorEngineServices::getInstalled())
        services->showErrorMessage (juce::Result::fail (recorderText ("Recording error:") + " " + detail));
}

void BaseRecorder::showCreateFolderError (const juce::String& folderPath, const juce::String& systemError)
{
    showRecordingError (recorderText ("Unable to create folder _FLDNAME_").replace ("_FLDNAME_", folderPath) + "\n"
                        + systemError);
}
} // namespace cmn
