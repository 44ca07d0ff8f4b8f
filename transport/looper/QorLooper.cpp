#include "transport/looper/QorLooper.h"

#include "effects/model/QorTranslation.h"
#include "transport/QorTransport.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace qor
{
namespace
{
/** Free chunks of one second each kept ready for the audio thread while a layer records. */
constexpr int chunkReserve = 4;

bool isWaitingState (int s) noexcept
{
    return s == QorLooperRules::waitingForSignal || s == QorLooperRules::waitingToOverdub;
}

bool isRecordingState (int s) noexcept
{
    return s == QorLooperRules::recording || s == QorLooperRules::overdubbing;
}
} // namespace

//==============================================================================
QorLooper::QorLooper (QorTransport* owner) : QorBasePlayer (owner), transport (owner)
{
    live = new HandOver();
    readConfiguration();
    inputStage.updateInputGains (false);
    startTimer (pollIntervalMs);
}

QorLooper::~QorLooper()
{
    // The transport has taken the looper out of the device chain: no callback runs any more.
    stopTimer();
    deviceRunning = false;
    if (auto* waiting = mailbox.exchange (nullptr))
        take (waiting);
    stop();
    settle (0);
    releaseTakenHandOvers();
    // A layer finished moments ago has its file written now, so that the list below holds it.
    for (auto& l : layers)
        l->finishPendingWrite();
    deleteLoopFile (nextLoopFile);
    writeConfiguration();
    stopTimer();   // the stop above restarted the poll with its hand-over
    delete live;
    live = nullptr;
    endedLayer.reset();
    recordingLayer.reset();
    layers.clear();
}

//==============================================================================
// Hand-overs.

void QorLooper::publish()
{
    auto next = std::make_unique<HandOver>();
    next->layers = layers;
    next->recording = recordingLayer;
    next->loopLength = loopLengthSamples;
    next->running = running;
    next->positionSerial = positionSerial;
    next->position = positionToSet;
    next->recordingSerial = recordingSerial;
    next->serial = ++serial;
    keepPolling();

    if (! deviceRunning)
    {
        // No callback runs: the hand-over is taken here, as the audio thread would take it.
        if (auto* waiting = mailbox.exchange (nullptr))
            take (waiting);
        take (next.release());
        releaseTakenHandOvers();
        return;
    }
    // A hand-over still waiting was never seen by the audio thread: the new one replaces it.
    delete mailbox.exchange (next.release(), std::memory_order_acq_rel);
}

void QorLooper::take (HandOver* next) noexcept
{
    auto* previous = live;
    live = next;

    if (next->positionSerial != livePositionSerial)
    {
        livePositionSerial = next->positionSerial;
        position = next->position;
        audioLastSecond = sampleRate > 0.0 ? (int) ((double) position / sampleRate) : 0;
        secondShown.store (audioLastSecond);
        positionShown.store (position);
    }
    if (next->recordingSerial != liveRecordingSerial)
    {
        liveRecordingSerial = next->recordingSerial;
        if (auto* layer = next->recording.get())
            layer->setWritePosition (next->loopLength > 0 ? position : 0);
        recordedSamples = 0;
        recordedShown.store (0);
        pendingCount = 0;
    }
    if (next->recording == nullptr && pendingCount > 0)
    {
        // The recording ended: the block kept since the last callback is not appended.
        pendingCount = 0;
        inputStage.getLevelWatcher()->resetLevels();
    }

    if (previous != nullptr)
    {
        previous->nextReleased = released.load (std::memory_order_relaxed);
        while (! released.compare_exchange_weak (previous->nextReleased, previous, std::memory_order_release,
                                                 std::memory_order_relaxed))
        {
        }
    }
    takenSerial.store (next->serial, std::memory_order_release);
}

void QorLooper::releaseTakenHandOvers()
{
    auto* h = released.exchange (nullptr, std::memory_order_acquire);
    while (h != nullptr)
    {
        auto* next = h->nextReleased;
        delete h; // the last holder of a removed layer lets it go here, on the message thread
        h = next;
    }
}

int QorLooper::handOverWaitMs() const noexcept
{
    // Two blocks and a margin: the audio thread takes a hand-over at its next block start.
    const auto blockMs = sampleRate > 0.0 ? 1000.0 * blockSize / sampleRate : 0.0;
    return juce::jlimit (5, 100, (int) std::ceil (2.0 * blockMs) + 5);
}

bool QorLooper::settle (int waitMs)
{
    if (endedLayer == nullptr && endedSerial == 0)
        return true;
    if (deviceRunning && takenSerial.load (std::memory_order_acquire) < endedSerial)
    {
        const auto until = juce::Time::getMillisecondCounterHiRes() + waitMs;
        while (takenSerial.load (std::memory_order_acquire) < endedSerial)
        {
            if (juce::Time::getMillisecondCounterHiRes() >= until)
                return false;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    }
    completeFinishedLayer();
    return true;
}

//==============================================================================
// The record/play control.

void QorLooper::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! settle (handOverTimeoutMs))
        return; // the device has stalled with a recording still in its hands

    const int current = state.load();
    const int next = QorLooperRules::nextState (current, ! layers.empty(), startOnSignal.load());
    if (next == current)
        return;

    if (next == State::playing)
    {
        if (isRecordingState (current))
            finishRecordingLayer();
        if (! running)
        {
            waitForRhythmNote();
            running = true;
        }
        state.store (next);
        publish();
        notifyAboutTimePosChanged (juce::jmax (0, lastReportedSecond), true);
    }
    else if (isWaitingState (next))
    {
        state.store (next);
    }
    else
    {
        if (! layers.empty() && ! running)
        {
            waitForRhythmNote();
            running = true;
        }
        if (layers.empty())
            running = false;
        if (recordingLayer != nullptr)
            finishRecordingLayer();
        if (sampleRate > 0.0 && settle (handOverTimeoutMs))
            startRecording();
        state.store (next);
        publish();
    }

    watchingInput.store (isWaitingState (state.load()));
    keepPolling();
    notifyAboutStarted();
    notifyAboutDataHasChanged();
}

void QorLooper::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int current = state.load();
    if (current == State::stopped)
        return;
    if (isRecordingState (current))
        finishRecordingLayer();
    lastReportedSecond = 0;
    running = false;
    state.store (State::stopped);
    rewind();
    notifyAboutTimePosChanged (0, true);
    watchingInput.store (false);
    notifyAboutStopped();
}

void QorLooper::rewind()
{
    ++positionSerial;
    positionToSet = 0;
    publish();
}

void QorLooper::waitForRhythmNote()
{
    auto* t = transport.get();
    if (t == nullptr || ! t->isRhythmPlaybackStarted())
        return;
    // Starts on the rhythm player's next note; plays anyway when none comes within the wait.
    auto& beat = t->getBeatEvent();
    beat.reset();
    beat.wait (rhythmWaitMs);
}

std::int64_t QorLooper::roundUpToBeat (std::int64_t samples) const
{
    if (auto* t = transport.get())
        return t->roundUpToRhythmBeat (samples, sampleRate).first;
    return samples;
}

//==============================================================================
// Recording.

void QorLooper::startRecording()
{
    // The name prepared after the last recording may not have arrived yet (two presses handled
    // in one go): the folder is known, so a name is drawn here.
    if (nextLoopFile.isEmpty() && loopsFolder.isNotEmpty() && juce::File (loopsFolder).isDirectory())
        nextLoopFile = makeUniqueLoopFile (juce::File (loopsFolder));
    auto layer = std::make_shared<QorLooperLayer> (*this, juce::String());
    layer->prepareToPlay (blockSize, sampleRate);

    QorLooperLayer::RecordingSetup setup;
    setup.pool = chunkPool;
    setup.writePosition = loopLengthSamples > 0 ? juce::jlimit<std::int64_t> (0, loopLengthSamples, positionShown.load()) : 0;
    setup.loopLength = loopLengthSamples;
    setup.numChannels = numChannels;
    setup.targetFile = nextLoopFile;
    setup.sampleRate = sampleRate;
    layer->beginRecording (setup);

    recordingLayer = std::move (layer);
    ++recordingSerial;
    currentRecordingFile = nextLoopFile;
    nextLoopFile.clear();
    postNextLoopFile();
}

void QorLooper::finishRecordingLayer()
{
    settle (handOverTimeoutMs);
    if (recordingLayer == nullptr)
    {
        // Nothing was recorded (no device): the loop is fixed as an empty one would be.
        if (layers.empty())
            resetLoop();
        currentRecordingFile.clear();
        return;
    }
    // The audio thread lets the layer go at its next block start; only then is its buffer
    // finished, here, on the message thread.
    endedLayer = std::move (recordingLayer);
    recordingLayer.reset();
    publish();
    endedSerial = serial;
    settle (handOverWaitMs());
}

void QorLooper::completeFinishedLayer()
{
    auto layer = std::move (endedLayer);
    endedLayer.reset();
    endedSerial = 0;
    if (layer == nullptr)
        return;

    const auto recorded = recordedShown.load (std::memory_order_acquire);
    const bool firstLayer = layer->getLoopLength() <= 0;
    layer->finishRecording (firstLayer ? roundUpToBeat (layer->getWritePosition()) : 0);

    if (layers.empty())
    {
        loopLengthSamples = firstLayer ? roundUpToBeat (recorded) : layer->getLoopLength();
        loopLengthSeconds = sampleRate > 0.0 ? (double) loopLengthSamples / sampleRate : 0.0;
        lastReportedSecond = 0;
        ++positionSerial;
        positionToSet = 0;
        notifyAboutTimePosChanged (0, true);
    }
    currentRecordingFile.clear();

    if (firstLayer)
        layer->setLoopLength (loopLengthSamples);
    if (sampleRate > 0.0)
        layer->prepareToPlay (blockSize, sampleRate);
    layer->name = juce::String (++layerCounter);
    std::vector<juce::uint32> inUse;
    for (auto& l : layers)
        inUse.push_back (l->colour);
    layer->colour = QorLooperRules::chooseLayerColour (inUse);
    layer->setAudible (true);
    layers.push_back (std::move (layer));
    updateLayersAudibility();
    publish();
    sendChangeMessage();
    // The list changed; when the audio thread was slow to let the layer go, this comes after the
    // press's own reports.
    notifyAboutDataHasChanged();
}

void QorLooper::resetLoop()
{
    loopLengthSamples = 0;
    loopLengthSeconds = 0.0;
    layerCounter = 0;
    lastReportedSecond = -1;
    ++positionSerial;
    positionToSet = 0;
    recordedShown.store (0);
    publish();
}

void QorLooper::postNextLoopFile()
{
    juce::WeakReference<QorBasePlayer> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (auto* looper = dynamic_cast<QorLooper*> (self.get()))
            if (! juce::File (looper->nextLoopFile).existsAsFile())
                looper->nextLoopFile = looper->prepareNextLoopFile();
    });
}

//==============================================================================
// Layers.

void QorLooper::updateLayersAudibility()
{
    bool anySolo = false;
    for (auto& l : layers)
        anySolo = anySolo || l->isSoloed();
    const bool smoothly = isStarted();
    for (auto& l : layers)
    {
        l->setAudible ((! anySolo || l->isSoloed()) && ! l->isMuted());
        l->updateGains (smoothly);
    }
}

void QorLooper::deleteLoopFile (const juce::String& path) const
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || loopsFolder.isEmpty())
        return;
    const juce::File file (path);
    if (QorLooperRules::isLoopFileOf (juce::File (loopsFolder), file))
        file.deleteFile();
}

void QorLooper::removeLayer (const std::shared_ptr<QorLooperLayer>& layer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    settle (handOverTimeoutMs);
    const auto before = layers.size();
    layers.erase (std::remove (layers.begin(), layers.end(), layer), layers.end());
    if (layer == nullptr || layers.size() == before)
        return;
    publish();
    deleteLoopFile (layer->getFile());
    if (layers.empty())
    {
        stop();
        // An overdub that the stop ended is a layer of its own: then the loop stays.
        if (layers.empty())
            resetLoop();
    }
    updateLayersAudibility();
    sendChangeMessage();
}

void QorLooper::clearLayers()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stop();
    settle (handOverTimeoutMs);
    juce::StringArray files;
    for (auto& l : layers)
        files.add (l->getFile());
    layers.clear();
    publish();
    for (auto& f : files)
        deleteLoopFile (f);
    resetLoop();
    sendChangeMessage();
}

juce::String QorLooper::getStateText() const
{
    return QorTranslation::translate (QorLooperRules::getStateText (state.load()));
}

double QorLooper::getPositionSeconds() const noexcept
{
    return sampleRate > 0.0 ? (double) positionShown.load() / sampleRate : 0.0;
}

void QorLooper::updateInputGains (bool smoothly)
{
    inputStage.updateInputGains (smoothly);
}

//==============================================================================
// The poll.

void QorLooper::pollAudioThread()
{
    JUCE_ASSERT_MESSAGE_THREAD
    releaseTakenHandOvers();
    if (endedLayer != nullptr)
        settle (0);

    if (crossingSeen.exchange (false) && isWaitingState (state.load()))
        start();

    // Only once the audio thread has taken every hand-over: before that the seconds it shows
    // may belong to a position that has been reset since.
    const auto second = secondShown.load();
    if (takenSerial.load() >= serial && (running || recordingLayer != nullptr) && second >= 0
        && second != lastReportedSecond)
    {
        lastReportedSecond = second;
        notifyAboutTimePosChanged (second, true);
    }

    // A stopped looper with nothing in the audio thread's hands has nothing to take over: the poll
    // rests until the next hand-over or start wakes it, so an unused looper costs no wake-ups.
    if (! running && recordingLayer == nullptr && endedLayer == nullptr && ! isWaitingState (state.load())
        && takenSerial.load() >= serial && released.load() == nullptr && mailbox.load() == nullptr)
        stopTimer();
}

void QorLooper::keepPolling()
{
    if (! isTimerRunning())
        startTimer (pollIntervalMs);
}

//==============================================================================
// Device.

void QorLooper::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (device == nullptr)
        return;
    deviceRunning = false;
    sampleRate = device->getCurrentSampleRate();
    blockSize = juce::jmax (1, device->getCurrentBufferSizeSamples());
    silentBuffer.setSize (2, blockSize);
    silentBuffer.clear();
    pendingInput.setSize (2, blockSize);
    pendingInput.clear();
    pendingCount = 0;

    // A loop keeps its duration across a rate change: its layers' files carry their own rate.
    if (loopLengthSeconds > 0.0)
        loopLengthSamples = (std::int64_t) (loopLengthSeconds * sampleRate);
    else if (loopLengthSamples > 0)
        loopLengthSeconds = (double) loopLengthSamples / sampleRate;

    inputStage.prepare (sampleRate, blockSize);
    for (auto& l : layers)
    {
        l->prepareToPlay (blockSize, sampleRate);
        // A file's reader loops over the loop's duration in the file's own frames.
        const auto* reader = l->getReader();
        l->setLoopLength (reader != nullptr && reader->getFileSampleRate() > 0.0
                              ? (std::int64_t) (loopLengthSeconds * reader->getFileSampleRate())
                              : loopLengthSamples);
    }
    detector.prepare (sampleRate, blockSize);
    chunkPool = std::make_shared<QorRecordChunkPool>();
    chunkPool->prepare (numChannels, juce::roundToInt (sampleRate), chunkReserve);

    ++positionSerial;
    positionToSet = 0;
    publish();

    if (! juce::File (nextLoopFile).existsAsFile())
        nextLoopFile = prepareNextLoopFile();
    deviceRunning = true;
}

void QorLooper::audioDeviceStopped()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // No callback runs any more: what it held comes back here.
    deviceRunning = false;
    if (auto* waiting = mailbox.exchange (nullptr))
        take (waiting);
    stop();
    settle (0);
    sampleRate = 0.0;
    inputStage.getLevelWatcher()->resetLevels();
    for (auto& l : layers)
        l->deviceStopped();
    detector.release();
    releaseTakenHandOvers();
}

void QorLooper::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                  int numOutputs, int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);
    if (numSamples <= 0 || pendingInput.getNumSamples() <= 0)
        return;

    if (auto* next = mailbox.exchange (nullptr, std::memory_order_acq_rel))
        take (next);
    auto& h = *live;
    auto* recording = h.recording.get();

    if (recording != nullptr)
    {
        if (pendingCount > 0)
        {
            recording->appendInputData (pendingInput.getArrayOfReadPointers(), pendingCount);
            recordedSamples += pendingCount;
            recordedShown.store (recordedSamples, std::memory_order_release);
        }
        // The device fills this cycle's block in before the next callback.
        pendingCount = juce::jmin (juce::jmax (numSamples, 1), pendingInput.getNumSamples());
        pendingInput.clear (0, pendingCount);
    }
    else if (watchingInput.load() && numInputs > 0)
    {
        if (detector.detect (inputs, numInputs, numSamples, threshold.load()))
        {
            watchingInput.store (false);
            crossingSeen.store (true);
        }
    }

    const bool playing = h.running && h.loopLength > 0;
    if (playing)
        playLayers (outputs, numOutputs, numSamples);
    else
    {
        if (recording != nullptr)
            position = recordedSamples;
        feedSilentLayerMeters (numSamples);
    }
    positionShown.store (position);

    if ((recording != nullptr || playing) && sampleRate > 0.0)
    {
        const auto second = (int) ((double) position / sampleRate);
        if (second != audioLastSecond)
        {
            audioLastSecond = second;
            secondShown.store (second);
        }
    }
}

void QorLooper::playLayers (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    auto& h = *live;
    const auto first = (int) juce::jlimit<std::int64_t> (0, numSamples, h.loopLength - position);
    if (first > 0)
    {
        const double at = (double) position / sampleRate;
        for (auto& l : h.layers)
            l->addLoopToBuffer (outputs, numOutputs, first, true, at);
        position += first;
    }
    // Past the loop end the block goes on at the loop start; a loop shorter than the block wraps
    // as often as it needs.
    for (int done = first; done < numSamples;)
    {
        position = 0;
        const int part = (int) juce::jmin<std::int64_t> (numSamples - done, h.loopLength);
        float* shifted[2] {};
        const int k = juce::jmin (numOutputs, 2); // a layer plays on the first two outputs only
        for (int c = 0; c < k; ++c)
            shifted[c] = outputs[c] != nullptr ? outputs[c] + done : nullptr;
        for (auto& l : h.layers)
            l->addLoopToBuffer (shifted, k, part, true, 0.0);
        position += part;
        done += part;
    }

    if (muted.load())
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], numSamples);
}

void QorLooper::feedSilentLayerMeters (int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, silentBuffer.getNumSamples());
    if (n <= 0)
        return;
    const juce::AudioBuffer<float> silence (silentBuffer.getArrayOfWritePointers(), 2, n);
    auto& list = live->layers;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        auto& watcher = *(*it)->getLevelWatcher();
        double level = 0.0;
        for (int c = 0; c < watcher.getNumChannels(); ++c)
        {
            bool clipped = false;
            level += watcher.getLevel (c, clipped) + (clipped ? 0.1 : 0.0);
        }
        if (level > 0.0)
            watcher.pushSamples (silence);
        else
            watcher.resetLevels(); // once per silence
    }
}

void QorLooper::addRecordInput (juce::AudioBuffer<float>& block) noexcept
{
    inputStage.process (block);
    const int n = block.getNumSamples();
    if (live == nullptr || live->recording == nullptr || pendingCount <= 0 || n <= 0)
        return;
    const int count = juce::jmin (pendingCount, n);
    for (int c = 0; c < juce::jmin (2, block.getNumChannels()); ++c)
        if (const auto* src = block.getReadPointer (c); src != nullptr)
            pendingInput.addFrom (c, 0, src, count);
}
} // namespace qor
