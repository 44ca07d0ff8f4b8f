#include "transport/QorTransport.h"

#include "common/audio/MicrophoneName.h"
#include "engine/QorEngineServices.h"
#include "engine/device/QorDeviceManager.h"
#include "transport/QorRhythmPatterns.h"

#include <cmath>

#if JUCE_LINUX
 #include <unistd.h>
#endif

namespace qor
{
namespace
{
// MIDI bytes a cycle can take without growing the incoming buffer: far more than a second of a
// busy controller stream between two blocks.
constexpr size_t reservedMidiBytes = 16384;
constexpr double defaultCollectorRate = 44100.0;
#if JUCE_LINUX
// The device node of the ALSA sequencer, through which every MIDI input is listed.
constexpr const char* midiSequencerNode = "/dev/snd/seq";
#endif
} // namespace

QorTransport::QorTransport (cmn::DeviceCallbackChain& chainToUse)
    : chain (&chainToUse), deviceManager (chainToUse.getDeviceManager())
{
    // The weak-reference master exists before any other thread can post through it.
    [[maybe_unused]] const juce::WeakReference<QorTransport> self (this);
    incomingMidi.ensureSize (reservedMidiBytes);
    midiCollector.ensureStorageAllocated (reservedMidiBytes);
    // MIDI may arrive before the first device start.
    midiCollector.reset (defaultCollectorRate);
    // The play head starts at 120 bpm in 4/4; building the rhythm player sets its pattern's.
    positionTimeSignature.store ((4u << 16) | 4u);
    buildPlayers();

    midiDeviceLister = [this] { return listSystemMidiInputs(); };
    midiInputEnabler = [this] (const juce::String& identifier)
    {
        if (deviceManager != nullptr && chain != nullptr)
            deviceManager->setMidiInputDeviceEnabled (identifier, true);
    };

    // The transport starts muted without telling anyone; the editor unmutes it after a device
    // start once it knows the input is not a built-in microphone.
    setOutputMute (true, false);
}

QorTransport::QorTransport() : QorTransport (*QorEngineServices::getInstalled()->getDeviceCallbackChain())
{
}

void QorTransport::buildPlayers()
{
    // The library exists before any player reads it, and lives to the end of the process.
    QorRhythmPatterns::getInstance();
    auto* c = chain.get();

    recorder = std::make_shared<QorRecorder> (this);
    if (c != nullptr)
        c->addCallback (&recorder->getDeviceCallback());
    recorder->addListener (this);

    // Registered for good while it is built, so that its tails sound after a stop.
    rhythmPlayer = std::make_shared<QorRhythmPlayer> (this);
    setPositionFromPattern (rhythmPlayer->getPattern());
    rhythmPlayer->updateOutputGains (rhythmPlayer->isStarted());
    if (c != nullptr)
        c->addCallback (rhythmPlayer.get());
    rhythmPlayer->addListener (this);

    audioPlayer = std::make_shared<QorAudioPlayer> (this);
    if (c != nullptr)
        c->addCallback (&audioPlayer->getSourcePlayer());
    audioPlayer->updateOutputGains (audioPlayer->isStarted());
    audioPlayer->addListener (this);

    looper = std::make_shared<QorLooper> (this);
    looper->updateInputGains (false);
    if (c != nullptr)
        c->addCallback (looper.get());
    looper->addListener (this);
}

QorTransport::~QorTransport()
{
    setProcessor (nullptr);
    stopTimer();
    auto* c = chain.get();
    if (registered)
    {
        // The manager goes with its chain: a chain that is gone means no manager to leave.
        if (deviceManager != nullptr && c != nullptr)
            deviceManager->removeMidiInputDeviceCallback ({}, this);
        if (c != nullptr)
            c->removeCallback (this);
    }

    // The players leave the chain and the transport leaves their listener lists, one by one.
    if (rhythmPlayer != nullptr)
    {
        if (c != nullptr)
            c->removeCallback (rhythmPlayer.get());
        rhythmPlayer->removeListener (this);
        rhythmPlayer.reset();
    }
    if (audioPlayer != nullptr)
    {
        if (c != nullptr)
            c->removeCallback (&audioPlayer->getSourcePlayer());
        audioPlayer->removeListener (this);
        audioPlayer.reset();
    }
    if (recorder != nullptr)
    {
        if (c != nullptr)
            c->removeCallback (&recorder->getDeviceCallback());
        recorder->removeListener (this);
        recorder.reset();
    }
    if (looper != nullptr)
    {
        if (c != nullptr)
            c->removeCallback (looper.get());
        looper->removeListener (this);
        looper.reset();
    }
    // Notifications still queued find the transport gone.
    masterReference.clear();
}

void QorTransport::registerDeviceCallbacks()
{
    auto* c = chain.get();
    if (c == nullptr || registered)
        return;
    registered = true;
    c->addCallback (this);
    if (deviceManager != nullptr)
        deviceManager->addMidiInputDeviceCallback ({}, this);
}

// ---- Device cycle ----

void QorTransport::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                     int numOutputs, int numSamples,
                                                     const juce::AudioIODeviceCallbackContext&)
{
    const bool mutedNow = outputMute.load() || outputHeld.load();
    numSamples = juce::jmax (0, numSamples);
    numInputs = inputs != nullptr ? juce::jmax (0, numInputs) : 0;
    numOutputs = outputs != nullptr ? juce::jmax (0, numOutputs) : 0;

    incomingMidi.clear();
    if (numSamples > 0)
        midiCollector.removeNextBlockOfMessages (incomingMidi, numSamples);

    bool played = false;
    int keptOutputs = 0; // outputs the processor wrote and that are kept
    {
        const juce::ScopedLock sl (callbackLock);
        // A cycle never uses more channels than the last device start made room for.
        const int capacity = (int) channels.size();
        const int outCount = juce::jmin (numOutputs, capacity);
        int inCount = juce::jmin (numInputs, capacity);

        auto copyInput = [&] (int c, int offset, int n, float* dest) noexcept
        {
            const float* src = inputs[c] != nullptr ? inputs[c] + offset : nullptr;
            if (src == nullptr)
                juce::FloatVectorOperations::clear (dest, n);
            else if (src != dest)
                juce::FloatVectorOperations::copy (dest, src, n);
        };

        if (inCount > outCount)
        {
            // Inputs beyond the outputs go to scratch channels; a block longer than the scratch
            // room runs in pieces (the MIDI goes with the first).
            const int extra = juce::jmin (inCount - outCount, scratch.getNumChannels());
            inCount = outCount + extra;
            const int room = scratch.getNumSamples();
            for (int offset = 0; offset < numSamples;)
            {
                const int len = juce::jmin (room, numSamples - offset);
                for (int c = 0; c < outCount; ++c)
                {
                    channels[(size_t) c] = outputs[c] + offset;
                    copyInput (c, offset, len, channels[(size_t) c]);
                }
                for (int c = outCount; c < inCount; ++c)
                {
                    channels[(size_t) c] = scratch.getWritePointer (c - outCount);
                    copyInput (c, offset, len, channels[(size_t) c]);
                }
                played = processChannels (inCount, len);
                incomingMidi.clear();
                offset += len;
            }
        }
        else
        {
            for (int c = 0; c < outCount; ++c)
            {
                channels[(size_t) c] = outputs[c];
                if (c < inCount)
                    copyInput (c, 0, numSamples, outputs[c]);
                else
                    juce::FloatVectorOperations::clear (outputs[c], numSamples);
            }
            played = processChannels (outCount, numSamples);
        }
        keptOutputs = played && ! mutedNow ? outCount : 0;
    }

    for (int c = keptOutputs; c < numOutputs; ++c)
        juce::FloatVectorOperations::clear (outputs[c], numSamples);
}

bool QorTransport::processChannels (int numChannels, int numSamples) noexcept
{
    if (processor == nullptr || ! prepared)
        return false;

    const juce::ScopedLock sl (processor->getCallbackLock());
    if (processor->isSuspended())
        return false;

    juce::AudioBuffer<float> buffer (channels.data(), numChannels, numSamples);
    processor->processBlock (buffer, incomingMidi);
    return true;
}

// ---- Device start and stop ----

void QorTransport::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    const int ins = device->getActiveInputChannels().countNumberOfSetBits();
    const int outs = device->getActiveOutputChannels().countNumberOfSetBits();
    const int newBlockSize = device->getCurrentBufferSizeSamples();
    const double newRate = device->getCurrentSampleRate();

    {
        const juce::ScopedLock sl (callbackLock);
        sampleRate = newRate;
        blockSize = newBlockSize;
        numInputChannels = ins;
        numOutputChannels = outs;
        midiCollector.reset (newRate > 0.0 ? newRate : defaultCollectorRate);
        channels.assign ((size_t) (juce::jmax (ins, outs) + 2), nullptr);
        scratch.setSize (juce::jmax (1, ins - outs), juce::jmax (1, newBlockSize));

        // Re-attach for the new figures, still under the lock: no cycle sees a half-prepared
        // processor. It is released once, here, not again by the detach.
        if (auto* p = processor)
        {
            if (prepared)
                p->releaseResources();
            prepared = false;
            setProcessor (nullptr);
            setProcessor (p);
        }
    }

    inputNotMicrophone.store (! runMicrophoneTest (*device));
    post ([] (Listener& l) { l.deviceAboutToStart(); });
}

bool QorTransport::runMicrophoneTest (juce::AudioIODevice& device) const
{
    if (deviceManager != nullptr && cmn::isMicrophoneName (deviceManager->getAudioDeviceSetup().inputDeviceName))
        return true;

    const auto names = device.getInputChannelNames();
    const auto active = device.getActiveInputChannels();
    for (int i = 0; i < names.size(); ++i)
        if (active[i] && cmn::isMicrophoneName (names[i]))
            return true;
    return false;
}

void QorTransport::audioDeviceStopped()
{
    const juce::ScopedLock sl (callbackLock);
    if (processor != nullptr && prepared)
        processor->releaseResources();
    prepared = false;
    sampleRate = 0.0;
    blockSize = 0;
    scratch.setSize (1, 1);
}

void QorTransport::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    midiCollector.addMessageToQueue (message);
}

// ---- Processor ----

void QorTransport::setProcessor (juce::AudioProcessor* newProcessor)
{
    double rate = 0.0;
    int block = 0, ins = 0, outs = 0;
    {
        const juce::ScopedLock sl (callbackLock);
        if (newProcessor == processor)
            return;
        rate = sampleRate;
        block = blockSize;
        ins = numInputChannels;
        outs = numOutputChannels;
    }

    bool preparedNow = false;
    if (newProcessor != nullptr && rate > 0.0 && block > 0)
    {
        // A processor that refuses this channel layout keeps its own buses.
        newProcessor->setPlayConfigDetails (ins, outs, rate, block);
        newProcessor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
        newProcessor->prepareToPlay (rate, block);
        preparedNow = true;
    }

    juce::AudioProcessor* toRelease = nullptr;
    {
        const juce::ScopedLock sl (callbackLock);
        toRelease = prepared ? processor : nullptr;
        processor = newProcessor;
        prepared = preparedNow;
    }
    if (toRelease != nullptr)
        toRelease->releaseResources();
}

void QorTransport::releaseProcessor()
{
    auto* old = getProcessor();
    if (old == nullptr)
        return;
    setProcessor (nullptr);
    if (auto* manager = dynamic_cast<QorDeviceManager*> (old))
        manager->setRecorder (nullptr, nullptr);
}

juce::AudioProcessor* QorTransport::getProcessor() const
{
    const juce::ScopedLock sl (callbackLock);
    return processor;
}

double QorTransport::getSampleRate() const
{
    const juce::ScopedLock sl (callbackLock);
    return sampleRate;
}

int QorTransport::getBlockSize() const
{
    const juce::ScopedLock sl (callbackLock);
    return blockSize;
}

// ---- Master level and mute ----

float QorTransport::getMasterLevelDb() const
{
    const auto* c = chain.get();
    if (c == nullptr)
        return 0.0f;
    const float g = c->getMasterGainTarget();
    return g > 0.0f ? juce::jmax (20.0f * std::log10 (g), minimumLevelDb) : minimumLevelDb;
}

void QorTransport::setMasterLevelDb (float dB)
{
    dB = juce::jmax (dB, minimumLevelDb);
    // The level read back from a gain can differ from the one set in the last float digit.
    if (std::abs (dB - getMasterLevelDb()) < 1.0e-4f)
        return;

    const float gain = dB > minimumLevelDb ? std::pow (10.0f, dB * 0.05f) : 0.0f;
    if (auto* c = chain.get())
        c->setMasterGainTarget (gain);

    const float now = getMasterLevelDb();
    post ([now] (Listener& l) { l.masterLevelChanged (now); });
}

void QorTransport::setOutputMute (bool mute, bool notify)
{
    if (mute == muted)
        return;
    muted = mute;
    outputMute.store (mute);
    if (rhythmPlayer != nullptr)
    {
        rhythmPlayer->muted = mute;
        rhythmPlayer->updateOutputGains (rhythmPlayer->isStarted());
    }
    if (audioPlayer != nullptr)
    {
        audioPlayer->muted = mute;
        audioPlayer->updateOutputGains (audioPlayer->isStarted());
    }
    if (looper != nullptr)
    {
        looper->muted = mute;
        looper->updateInputGains (looper->isStarted());
    }
    if (notify)
        post ([mute] (Listener& l) { l.outputMuteChanged (mute); });
}

// ---- Play head ----

juce::Optional<juce::AudioPlayHead::PositionInfo> QorTransport::getPosition() const
{
    PositionInfo info;
    info.setBpm (positionBpm.load (std::memory_order_relaxed));
    const auto signature = positionTimeSignature.load (std::memory_order_relaxed);
    info.setTimeSignature (TimeSignature { (int) (signature >> 16), (int) (signature & 0xffffu) });
    return info;
}

void QorTransport::setPositionFromPattern (const QorRhythmPattern& pattern) noexcept
{
    positionBpm.store ((double) pattern.bpm, std::memory_order_relaxed);
    positionTimeSignature.store (((std::uint32_t) (pattern.numerator & 0xffff) << 16)
                                     | (std::uint32_t) (pattern.denominator & 0xffff),
                                 std::memory_order_relaxed);
}

// ---- MIDI inputs ----

void QorTransport::setMidiInputAccess (MidiDeviceLister lister, MidiInputEnabler enabler)
{
    midiDeviceLister = std::move (lister);
    midiInputEnabler = std::move (enabler);
}

juce::Array<juce::MidiDeviceInfo> QorTransport::listSystemMidiInputs()
{
#if JUCE_LINUX
    // Listing the inputs opens the sequencer, and the sound library prints an error at every
    // failed open: without a usable sequencer node the poll looks only at the node, and says
    // once that there are no MIDI inputs.
    if (::access (midiSequencerNode, R_OK | W_OK) != 0)
    {
        if (! midiSequencerMissingSaid)
            juce::Logger::writeToLog (juce::String ("No MIDI inputs: the MIDI sequencer ") + midiSequencerNode
                                      + " cannot be opened; it is looked for again every half second.");
        midiSequencerMissingSaid = true;
        return {};
    }
    midiSequencerMissingSaid = false;
#endif
    return juce::MidiInput::getAvailableDevices();
}

void QorTransport::timerCallback()
{
    const auto devices = midiDeviceLister ? midiDeviceLister() : juce::Array<juce::MidiDeviceInfo>();
    juce::StringArray names;
    for (const auto& d : devices)
        names.add (d.name);
    if (names == knownMidiInputs)
        return;

    // A new name is enabled through the first device of that name; a device that went away is
    // only forgotten, so that it is enabled again when it comes back.
    for (const auto& name : names)
    {
        if (knownMidiInputs.contains (name))
            continue;
        for (const auto& d : devices)
        {
            if (d.name == name)
            {
                if (midiInputEnabler)
                    midiInputEnabler (d.identifier);
                break;
            }
        }
    }
    knownMidiInputs = names;
}

// ---- Players ----

std::pair<std::int64_t, double> QorTransport::roundUpToRhythmBeat (std::int64_t samplePosition, double sampleRate) const
{
    if (sampleRate <= 0.0 || rhythmPlayer == nullptr)
        return { samplePosition, 0.0 };
    // The published tempo and denominator: no copy of the pattern, no lock.
    const int bpm = rhythmPlayer->getPlayingBpm();
    const int denominator = rhythmPlayer->getPlayingDenominator();
    if (bpm <= 0 || denominator <= 0)
        return { samplePosition, 0.0 };
    const double beat = 240.0 / ((double) bpm * (double) denominator);
    const auto n = (std::int64_t) ((double) samplePosition / sampleRate / beat) + 1;
    return { (std::int64_t) ((double) n * beat * sampleRate), beat };
}

void QorTransport::setRhythmPlaybackStarted (bool started)
{
    if (started == rhythmPlaying)
        return;
    rhythmPlaying = started;
    if (started)
        post ([] (Listener& l) { l.rhythmPlaybackStarted(); });
    else
        post ([] (Listener& l) { l.rhythmPlaybackStopped(); });
}

void QorTransport::setAudioPlaybackStarted (bool started)
{
    if (started == audioPlaying)
        return;
    audioPlaying = started;
    if (started)
        post ([] (Listener& l) { l.audioPlaybackStarted(); });
    else
        post ([] (Listener& l) { l.audioPlaybackStopped(); });
}

void QorTransport::setRecordingStarted (bool started)
{
    if (started == recording)
        return;
    recording = started;
    if (started)
        post ([] (Listener& l) { l.recordingStarted(); });
    else
        post ([] (Listener& l) { l.recordingStopped(); });
}

void QorTransport::setLooperStarted (bool started)
{
    if (started == looperRunning)
        return;
    looperRunning = started;
    if (started)
        post ([] (Listener& l) { l.looperStarted(); });
    else
        post ([] (Listener& l) { l.looperStopped(); });
}

// Players are told apart by pointer, rhythm player first; a pointer that is none of them is
// ignored.
void QorTransport::playerStarted (QorBasePlayer* player)
{
    if (player == nullptr)
        return;
    if (player == rhythmPlayer.get())
        setRhythmPlaybackStarted (true);
    else if (player == audioPlayer.get())
        setAudioPlaybackStarted (true);
    else if (player == recorder.get())
        setRecordingStarted (true);
    else if (player == looper.get())
        setLooperStarted (true);
}

void QorTransport::playerStopped (QorBasePlayer* player)
{
    if (player == nullptr)
        return;
    if (player == rhythmPlayer.get())
        setRhythmPlaybackStarted (false);
    else if (player == audioPlayer.get())
        setAudioPlaybackStarted (false);
    else if (player == recorder.get())
        setRecordingStarted (false);
    else if (player == looper.get())
        setLooperStarted (false);
}

void QorTransport::playerHasDataChanges (QorBasePlayer* player)
{
    if (player == nullptr)
        return;
    if (player == rhythmPlayer.get())
        listeners.call ([] (Listener& l) { l.rhythmPlayerDataChanged(); });
    else if (player == audioPlayer.get())
        post ([] (Listener& l) { l.audioPlayerDataChanged(); });
    else if (player == looper.get())
        post ([] (Listener& l) { l.looperDataChanged(); });
}

void QorTransport::playerLoopRestarted (QorBasePlayer*)
{
}

void QorTransport::playerTimePosChanged (QorBasePlayer* player, int position)
{
    if (player == nullptr)
        return;
    if (player == recorder.get())
        post ([position] (Listener& l) { l.recordingTimeChanged (position); });
    else if (player == looper.get())
        post ([position] (Listener& l) { l.looperTimePosChanged (position); });
}

template <typename Call>
void QorTransport::post (Call&& call)
{
    juce::WeakReference<QorTransport> self (this);
    juce::MessageManager::callAsync ([self, call]
    {
        if (auto* t = self.get())
            t->listeners.call (call);
    });
}
} // namespace qor
