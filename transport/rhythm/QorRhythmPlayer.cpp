/*
 * Plays a rhythm pattern as a looping track and renders it in the audio callback. A pattern change
 * is planned against the current state, then applied; a change of groove rebuilds the track, and
 * start() loads it into the sequencer and launches a thread that follows the position and restarts
 * the loop. The player's lock guards the sequencer, tracks and start bookkeeping and is taken
 * before the sequencer's lock. A separate channel lock guards the channel list and device
 * settings, while the audio thread sees channels only through published slots and takes neither
 * lock itself.
 */
#include "transport/rhythm/QorRhythmPlayer.h"

#include "transport/QorRhythmPatterns.h"
#include "transport/QorTransport.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "transport/rhythm/RhythmChannelAssignment.h"
#include "transport/rhythm/RhythmTracks.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace qor
{
QorRhythmPattern QorRhythmPattern::fromPlayer (const QorRhythmPlayer* player)
{
    return player != nullptr ? player->getPattern() : QorRhythmPatterns::getDefaultPattern();
}

QorRhythmPlayer::QorRhythmPlayer (QorTransport* ownerToUse) : QorRhythmPlayer (ownerToUse, Options {})
{
}

QorRhythmPlayer::QorRhythmPlayer (QorTransport* ownerToUse, Options optionsToUse)
    : QorBasePlayer (ownerToUse),
      juce::Thread ("Rhythm player"),
      options (std::move (optionsToUse)),
      pattern (QorRhythmPatterns::getDefaultPattern())
{
    // A feed given in the options wins over the transport's recorder. The recorder and the beat
    // event are held as plain pointers, so both must outlive their use here.
    recorder = options.recorderFeed;
    if (ownerToUse != nullptr)
    {
        if (recorder == nullptr)
            recorder = ownerToUse->getRecorder().get();
        beatEvent = &ownerToUse->getBeatEvent();
    }
    publishPattern();
    collector.reserveBlockBuffer (incomingMidi);
    levelWatcher = std::make_shared<cmn::LevelWatcher> ("Rhythm player", 2);
    updateOutputGains (isStarted());

    // The sequencer, with the router behind its transmitter.
    auto newSequencer = std::make_shared<MidiSequencer> (options.sequencerClock);
    releaseSequencer();
    {
        const juce::ScopedLock sl (lock);
        sequencer = newSequencer;
    }
    // Fetched before the sequencer's lock is taken below: the call takes the player's lock first
    // and the sequencer's inside it, and the reverse order could deadlock with start().
    const auto output = getMidiTransmitter();
    {
        const juce::ScopedLock sl (newSequencer->getLock());
        newSequencer->setTransmitter (output);
        newSequencer->getTickPlayer().setTempoFactor (tempoFactorFor (pattern.bpm));
    }

    if (isStarted())
        stop();
    // The player is its own synthesizer, so channel creation and removal come back to the methods
    // at the end of this class.
    setSynthesizer (this);

    if (isStarted())
        stop();
    {
        const juce::ScopedLock sl (lock);
        startCount = 0;
        currentTick = startTick;
    }
    rebuildRhythmTrack();
}

// Teardown runs from the producers to the consumers: the sequencer stops, the pass ends, the
// sequencer goes, and only then are the channels removed. Clearing started first also keeps
// releaseSequencer() from calling stop() and sending its notification.
QorRhythmPlayer::~QorRhythmPlayer()
{
    {
        const juce::ScopedLock sl (lock);
        if (sequencer != nullptr && sequencer->isPlaying())
            sequencer->stop();
        currentTick = startTick;
        started = false;
    }
    // Called without the player's lock, because run() needs that lock to reach its end.
    stopThread (threadStopTimeoutMs);
    releaseSequencer();
    if (started.load())
        stop();
    setSynthesizer (nullptr);
}

// ---- Playback ----

bool QorRhythmPlayer::sequencerPlaying() const
{
    return sequencer != nullptr && sequencer->isPlaying();
}

bool QorRhythmPlayer::isStarted()
{
    return started.load() || quiet.load() || sequencerPlaying();
}

void QorRhythmPlayer::start()
{
    // A pass that plays goes on: while the player counts as started its pass has not decided to
    // end (it clears `started` under the lock when it does). A pass on its way out after a stop
    // ends first, so that the thread started below is a new pass and never the tail of the old.
    bool passPlays = false;
    {
        const juce::ScopedLock sl (lock);
        passPlays = isThreadRunning() && started.load();
    }
    // Waits outside the lock for the same reason as the destructor: the old pass takes the lock
    // before it can finish.
    if (! passPlays)
        stopThread (threadStopTimeoutMs);

    {
        const juce::ScopedLock sl (lock);
        mode.loop = true;
        notifyStartFromThread = ! (started.load() || quiet.load() || sequencerPlaying());
        if (! passPlays && sequencerPlaying())
            sequencer->stop();
        // Without a ready synthesizer started keeps its value; if nothing else counts as playing,
        // the new pass finds nothing to play, ends at once and reports the stop.
        if (synthesizer != nullptr && synthesizer->isReady())
        {
            started = true;
            startTickOfTrack = startTick;
        }

        // The channels: those no track uses go, each track without one gets the lowest free
        // number and its channel object.
        if (router != nullptr && synthesizer != nullptr)
        {
            rhythm_channels::removeUnusedChannels (*router, *synthesizer, tracks);
            rhythm_channels::createTrackChannels (*router, *synthesizer, tracks);
        }
        // A track that found no channel number is not played.
        std::vector<std::shared_ptr<MidiTrack>> playable;
        for (const auto& track : tracks)
            if (track != nullptr && track->channelNumber >= rhythm_channels::lowestChannel)
                playable.push_back (track);

        if (sequencer != nullptr)
        {
            // Held through the whole reload, so that a playing updater never sees half a list.
            const juce::ScopedLock ssl (sequencer->getLock());
            std::vector<int> ids;
            // Read after the channels were created above, so that the list loaded into the
            // sequencer can include the new ones.
            if (router != nullptr)
                router->getChannelIds (ids);
            rhythm_tracks::loadSequence (*sequencer, ids, playable);
            if (transmitter != nullptr)
            {
                rhythm_tracks::sendChannelSetUp (*transmitter, playable);
                rhythm_tracks::sendPitchBendRange (*transmitter, playable);
            }
        }
        applyStartPosition();
        ++startCount;
    }

    reverbResetPending = true;
    startThread();
    notifyAboutStarted();
}

// Chooses where a pass begins and moves the tick player there. The first start of a looped track
// goes to the track's start; later ones keep currentTick unless it lies before that start. With a
// track start of 0 and currentTick 500, a startCount of 0 gives 0 and a startCount of 1 gives 500.
// Callers hold the player's lock.
void QorRhythmPlayer::applyStartPosition()
{
    if (mode.loop && startCount < 1 && ! quiet.load())
        currentTick = startTickOfTrack;
    currentTick = std::max (currentTick.load(), startTickOfTrack);
    if (sequencer != nullptr)
    {
        const juce::ScopedLock ssl (sequencer->getLock());
        sequencer->requestReset();
        sequencer->getTickPlayer().setPosition (currentTick.load());
    }
}

// Called by run() with the player's lock held. The loop start is taken from the tick player's
// position, so applyStartPosition() must have run before.
void QorRhythmPlayer::startSequencer (MidiSequencer& seq)
{
    {
        const juce::ScopedLock ssl (seq.getLock());
        auto& ticks = seq.getTickPlayer();
        seq.setLoopStartTick (ticks.getPosition());
        // Set here, ahead of the updater, because run() tests isPlaying() straight afterwards and
        // would leave its follow loop at once if it were still false.
        seq.setPlaying (true);
        // The base tempo is fixed at 120 to match tempoFactorFor(); the pattern's own tempo enters
        // through the factor alone.
        ticks.setBpm (120.0);
        seq.requestReset();
        ticks.setPosition (ticks.getPosition());
    }
    // The updater starts only after the position, tempo and playing flag are in place.
    seq.startUpdater();
}

// Does not wait for the thread: it only clears the state and wakes the pass. Code that needs the
// pass to be over calls stopThread() as well. The quiet flag is left as it is.
void QorRhythmPlayer::stop()
{
    {
        const juce::ScopedLock sl (lock);
        if (sequencerPlaying())
            sequencer->stop();
        currentTick = startTick;
        started = false;
    }
    notify(); // the pass sees the stop at once
    notifyAboutStopped();
}

void QorRhythmPlayer::run()
{
    if (notifyStartFromThread.load())
        notifyAboutStarted();

    for (;;)
    {
        // This copy keeps the sequencer alive for the rest of the turn even if releaseSequencer()
        // clears the member meanwhile.
        std::shared_ptr<MidiSequencer> seq;
        {
            const juce::ScopedLock sl (lock);
            seq = sequencer;
            if (seq == nullptr)
                break;
            if (started.load() || quiet.load() || seq->isPlaying())
                startSequencer (*seq);
            const juce::ScopedLock ssl (seq->getLock());
            endTick = seq->getTickPlayer().getEndTick();
            currentTick = seq->getTickPlayer().getPosition();
        }

        // Follow the position while it plays.
        while (seq->isPlaying() && (started.load() || quiet.load()) && ! threadShouldExit())
        {
            std::int64_t end = 0;
            {
                const juce::ScopedLock ssl (seq->getLock());
                currentTick = seq->getTickPlayer().getPosition();
                end = seq->getTickPlayer().getEndTick();
            }
            // Polls faster once less than a quarter note is left, so that the end of the track is
            // noticed soon. With the end at 3840, position 2880 still has 960 ticks left and waits
            // the slow interval, while 2881 waits the fast one.
            wait (end - currentTick.load() < MidiTickPlayer::ticksPerQuarterNote ? followFastMs : followSlowMs);
        }

        bool passEnded = false;
        {
            // The decision to end or repeat is made under the player's lock, so start() sees
            // either a pass that goes on or one that has already cleared started.
            const juce::ScopedLock sl (lock);
            const bool playing = seq->isPlaying();
            if (! started.load() && ! quiet.load() && ! playing)
            {
                passEnded = true; // the normal end after a stop
            }
            else if (currentTick.load() < endTick - loopRestartTicks)
            {
                // Stopped well before the end while still counting as started.
                if (playing)
                    seq->stop();
                currentTick = startTick;
                started = false;
                passEnded = true;
            }
            else
            {
                // Stopped in the track's last half beat: play it again from the start.
                notifyStartFromThread = false;
                started = true;
                if (playing)
                    seq->stop();
                currentTick = startTick;
                startTickOfTrack = startTick;
                // Counted before applyStartPosition() runs, so that the repeat is not taken for a
                // first start.
                ++startCount;
                notifyAboutLoopRestarted();
                // Moves the tick player back as well; the next turn's startSequencer() reads its
                // loop start from there.
                applyStartPosition();
            }
        }
        // Checked after a repeat was prepared too, so that a thread asked to exit does not begin
        // another turn.
        if (passEnded || threadShouldExit())
            break;
    }

    if (! started.load() && ! quiet.load() && ! sequencerPlaying())
        notifyAboutStopped();
}

// ---- Pattern ----

double QorRhythmPlayer::tempoFactorFor (int bpm) noexcept
{
    // The factor relative to 120 bpm, rounded to hundredths: 90 gives 0.75, and 100 gives 83.33,
    // so 0.83. The tick player rounds the product again, so 0.83 x 120 = 99.6 plays as 100.
    return (double) std::lrint (bpm * 100.0 / 120.0) / 100.0;
}

void QorRhythmPlayer::publishPattern() noexcept
{
    playingBpm = pattern.bpm;
    playingDenominator = pattern.denominator;
}

QorRhythmPattern QorRhythmPlayer::getPattern() const
{
    return pattern;
}

// The snapshot a new pattern is compared with. Tone levels are converted back from the equaliser's
// linear gains, and a band that does not exist leaves the state's initial level in place.
QorRhythmPlayerState QorRhythmPlayer::getState() const
{
    QorRhythmPlayerState state;
    state.pattern = pattern;
    state.pan = balance;
    if (const auto* band = drumsEq.getBand (QorRhythmEq::bassBand))
        state.bassLevelDb = QorPatternChange::levelDbOfGain (band->getGain());
    if (const auto* band = drumsEq.getBand (QorRhythmEq::trebleBand))
        state.trebleLevelDb = QorPatternChange::levelDbOfGain (band->getGain());
    // The cast is needed because isStarted() is not a const method; it only reads flags.
    state.started = const_cast<QorRhythmPlayer*> (this)->isStarted();
    state.quiet = quiet.load();
    state.hasSequencer = sequencer != nullptr;
    state.sequencerRunning = sequencerPlaying();
    return state;
}

void QorRhythmPlayer::setPattern (const QorRhythmPattern& newPattern)
{
    applyPatternChange (QorPatternChange::plan (getState(), newPattern));
}

// Carries out a finished plan, touching only what the plan marks as changed. The pattern is stored
// first because creating channels and rebuilding the track both read it.
void QorRhythmPlayer::applyPatternChange (const QorPatternChange& change)
{
    // A plan that does not apply leaves everything as it was and notifies nobody.
    if (! change.applies)
        return;

    pattern = change.pattern;
    publishPattern();

    if (change.tempo && sequencer != nullptr)
        sequencer->getTickPlayer().setTempoFactor (change.tempoFactor); // playback goes on from the same tick

    if (change.gain)
    {
        gain = change.linearGain;
        updateOutputGains (false); // both sides at once
    }
    if (change.pan)
    {
        balance = change.newPan;
        updateOutputGains (change.smoothPan);
    }

    if (change.reverb)
    {
        {
            const juce::ScopedLock sl (channelLock);
            reverbParameters = change.reverbParameters;
        }
        {
            // Handed over: the audio thread applies them at the start of its next block.
            const juce::SpinLock::ScopedLockType sl (reverbHandOverLock);
            pendingReverbParameters = change.reverbParameters;
            reverbParametersPending = true;
        }
        reverbOn = change.reverbOn ? 1 : 0;
        // A drums channel that does not exist yet misses nothing, since createChannel() sets the
        // kick from reverbOn.
        if (change.drumsChannelsReverb && drumsChannel != nullptr)
            drumsChannel->setAlternateKick (change.reverbOn);
    }

    // A missing metronome channel can be skipped for the same reason: createChannel() gives it the
    // accent and sound of the stored pattern.
    if (metronomeChannel != nullptr)
    {
        if (change.channelsAccent)
            metronomeChannel->setAccentOn (pattern.accent);
        if (change.channelsSound)
            metronomeChannel->setSoundIndex (change.soundIndex);
    }

    if (change.equaliser)
    {
        drumsEq.setBandGainDb (QorRhythmEq::bassBand, change.bassDb);
        drumsEq.setBandGainDb (QorRhythmEq::trebleBand, change.trebleDb);
    }

    // Comes after the other settings because it stops playback and queues the restart, which
    // should find them all in place.
    if (change.rebuildTrack)
        rebuildRhythmTrack();
    if (change.notify)
        notifyAboutDataHasChanged();
}

void QorRhythmPlayer::rebuildRhythmTrack()
{
    // Read before stop(), which clears the flags that tell whether to start again below.
    const bool wasPlaying = started.load() || quiet.load() || sequencerPlaying();
    if (isStarted())
        stop();
    {
        const juce::ScopedLock sl (lock);
        startCount = 0;
        currentTick = startTick;
    }
    // The old pass must be over before the tracks are swapped, and the wait is made without the
    // lock that pass needs.
    stopThread (threadStopTimeoutMs);

    drumsEq.setActive (pattern.typeId == QorRhythmPattern::drumsType);
    // Unreadable groove data gives no track: the pattern plays silence.
    std::shared_ptr<MidiTrack> track = rhythm_tracks::buildPatternTrack (pattern);
    {
        const juce::ScopedLock sl (lock);
        tracks.clear();
        if (track != nullptr)
            tracks.push_back (std::move (track));
    }

    if (wasPlaying)
    {
        // The restart runs later on the message thread, by which time the player may be gone; the
        // weak reference then yields null and the call does nothing.
        const juce::WeakReference<QorBasePlayer> self (this);
        juce::MessageManager::callAsync ([self]
        {
            if (auto* player = dynamic_cast<QorRhythmPlayer*> (self.get()))
                player->start();
        });
    }
}

// ---- Sequencer and channels ----

std::shared_ptr<MidiTransmitter> QorRhythmPlayer::getMidiTransmitter()
{
    const juce::ScopedLock sl (lock);
    // Router and transmitter are created on first use and then kept, so a new sequencer gets the
    // same output as the one before.
    if (router == nullptr)
        router = std::make_shared<MidiChannelRouter>();
    if (transmitter == nullptr)
        transmitter = std::make_shared<MidiTransmitter>();

    const auto& receivers = transmitter->getReceivers();
    // Looked up first, because a router registered twice would receive every event twice.
    if (std::find (receivers.begin(), receivers.end(), router) == receivers.end())
    {
        if (sequencer != nullptr)
        {
            // The updater walks the receiver list under this lock while it sends, so the list must
            // not grow without it.
            const juce::ScopedLock ssl (sequencer->getLock());
            transmitter->addReceiver (router);
        }
        else
        {
            transmitter->addReceiver (router);
        }
    }
    return transmitter;
}

void QorRhythmPlayer::releaseSequencer()
{
    if (started.load())
        stop();
    std::shared_ptr<MidiSequencer> old;
    {
        const juce::ScopedLock sl (lock);
        if (sequencer != nullptr && sequencer->isPlaying())
            sequencer->setPlaying (false);
        old = std::move (sequencer);
        // A pass that takes the lock after this finds no sequencer and leaves its loop.
        sequencer = nullptr;
    }
    // The sequencer waits for its updater as it goes, outside the player's lock.
    old.reset();
}

void QorRhythmPlayer::removeAllChannels()
{
    const juce::ScopedLock sl (lock);
    if (router != nullptr && synthesizer != nullptr)
        rhythm_channels::removeAllChannels (*router, *synthesizer);
}

void QorRhythmPlayer::setSynthesizer (MidiSynthesizer* newSynthesizer)
{
    const juce::ScopedLock sl (lock);
    if (synthesizer != nullptr)
    {
        // Takes the player's lock a second time on the same thread, which works because
        // juce::CriticalSection is re-entrant. Channels go while the old synthesizer is still set,
        // since their removal needs it.
        removeAllChannels();
        synthesizer->detach();
        synthesizer = nullptr;
    }
    synthesizer = newSynthesizer;
    if (synthesizer != nullptr)
        synthesizer->attach();
}

std::shared_ptr<MidiSequencer> QorRhythmPlayer::getSequencer() const
{
    const juce::ScopedLock sl (lock);
    return sequencer;
}

std::shared_ptr<MidiChannelRouter> QorRhythmPlayer::getRouter() const
{
    const juce::ScopedLock sl (lock);
    return router;
}

std::vector<std::shared_ptr<MidiTrack>> QorRhythmPlayer::getTracks() const
{
    const juce::ScopedLock sl (lock);
    // The list is copied but the tracks in it are shared with the player.
    return tracks;
}

std::shared_ptr<MidiChannelMetronome> QorRhythmPlayer::getMetronomeChannel() const
{
    return metronomeChannel;
}

std::shared_ptr<MidiChannelDrums> QorRhythmPlayer::getDrumsChannel() const
{
    return drumsChannel;
}

int QorRhythmPlayer::getStartCount() const
{
    const juce::ScopedLock sl (lock);
    return startCount;
}

// ---- Output ----

void QorRhythmPlayer::updateOutputGains (bool smooth)
{
    // Pan only lowers the side it moves away from, so the centre keeps full gain on both. With
    // gain 0.8 and pan 0.25 the left is 0.8 x 0.75 = 0.6 and the right stays 0.8; at pan -1 the
    // right is 0.
    const float g = gain.load(), pan = balance.load();
    outputGains.left = g * (pan > 0.0f ? std::max (0.0f, 1.0f - pan) : 1.0f);
    outputGains.right = g * (pan < 0.0f ? std::max (0.0f, 1.0f - std::abs (pan)) : 1.0f);
    outputGains.smooth = smooth;
    leftGain.setTarget (outputGains.left);
    rightGain.setTarget (outputGains.right);
    // Raised after the targets are stored, so that a block seeing the new count also finds the new
    // targets.
    if (! smooth)
        ++gainJumps;
}

juce::Reverb::Parameters QorRhythmPlayer::getReverbParameters() const
{
    const juce::ScopedLock sl (channelLock);
    return reverbParameters;
}

double QorRhythmPlayer::getSampleRate() const
{
    const juce::ScopedLock sl (channelLock);
    return sampleRate;
}

// ---- Device callback ----

void QorRhythmPlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                        int numOutputs, int numSamples,
                                                        const juce::AudioIODeviceCallbackContext&)
{
    const juce::ScopedNoDenormals noDenormals;
    numSamples = juce::jmax (0, numSamples);
    numOutputs = outputs != nullptr ? juce::jmax (0, numOutputs) : 0;
    // Marks the block as in progress before any channel slot is read; removeChannel() relies on
    // this. Every way out must pass the matching decrement, or waitForAudioBlockEnd() would never
    // return.
    ++audioInBlock;

    incomingMidi.clear();
    if (numSamples > 0)
        collector.removeNextBlockOfMessages (incomingMidi, numSamples);

    // What the message thread handed over since the last block.
    if (gainJumps.load() != gainJumpsSeen)
    {
        gainJumpsSeen = gainJumps.load();
        leftGain.setCurrentAndTarget (leftGain.getRequestedTarget());
        rightGain.setCurrentAndTarget (rightGain.getRequestedTarget());
    }
    else
    {
        leftGain.update();
        rightGain.update();
    }
    if (reverbParametersPending.load())
    {
        // Only tries the lock, so the audio thread never waits for the setter. If it fails, the
        // pending flag stays set and the next block tries again.
        const juce::SpinLock::ScopedTryLockType tl (reverbHandOverLock);
        if (tl.isLocked())
        {
            reverbProcessor.setParameters (pendingReverbParameters);
            reverbParametersPending = false;
        }
    }
    // The exchange reads and clears the request in one step, so each start resets the reverb once
    // and a request arriving later is kept for the next block.
    if (reverbResetPending.exchange (false))
        reverbProcessor.reset();

    // The block is the device's outputs: surplus inputs never reach them, and every channel
    // clears the buffer before it renders.
    juce::AudioBuffer<float> buffer (outputs, numOutputs, numSamples);
    bool rendered = false;
    for (auto& slot : renderedChannels)
    {
        if (auto* channel = slot.load(); channel != nullptr && numOutputs > 0 && ! channel->isSuspended())
        {
            channel->processBlock (buffer, incomingMidi);
            rendered = true;
        }
    }

    if (numOutputs > 0)
    {
        // With no channel rendered, nothing has written to the device's memory yet, and its old
        // contents would be heard.
        if (! rendered)
            buffer.clear();
        // Gain and pan apply to the first two outputs; a mono device gets the left gain.
        for (int side = 0; side < juce::jmin (2, numOutputs); ++side)
        {
            auto& ramp = side == 0 ? leftGain : rightGain;
            auto* samples = buffer.getWritePointer (side);
            if (ramp.isRamping())
                ramp.applyGain (samples, numSamples);
            else
                juce::FloatVectorOperations::multiply (samples, ramp.getCurrent(), numSamples);
        }

        drumsEq.process (buffer);
        if (reverbOn.load() > 0)
        {
            if (numOutputs == 1)
                reverbProcessor.processMono (buffer.getWritePointer (0), numSamples);
            else
                reverbProcessor.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
        }

        // Read once so that recording and silencing agree within the block. The level meter is fed
        // before the buffer is cleared and goes on moving while muted, whereas the recorder gets
        // nothing.
        const bool mutedNow = muted.load();
        if (recorder != nullptr && ! mutedNow && recorder->isRecording())
            recorder->addSourceData (buffer, recordSource);
        levelWatcher->pushSamples (buffer);
        if (mutedNow)
            buffer.clear();
    }
    --audioInBlock;
}

void QorRhythmPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;
    const auto rate = device->getCurrentSampleRate();
    const auto size = device->getCurrentBufferSizeSamples();
    const auto ins = device->getActiveInputChannels().countNumberOfSetBits();
    const auto outs = device->getActiveOutputChannels().countNumberOfSetBits();

    juce::Array<std::shared_ptr<MidiChannel>> toPrepare;
    {
        const juce::ScopedLock sl (channelLock);
        sampleRate = rate;
        blockSize = size;
        numInputChannels = ins;
        numOutputChannels = outs;
        // No block runs while the device starts: the ramps, the reverb and the equaliser are
        // set here.
        leftGain.setRampLength (rate, 0.05);
        rightGain.setRampLength (rate, 0.05);
        drumsEq.setSampleRate (rate);
        levelWatcher->setSampleRate (rate);
        levelWatcher->setBlockSize (size);
        reverbProcessor.setSampleRate (rate);
        // The collector needs a rate above zero to time its messages, hence the fallback when the
        // device reports none.
        collector.reset (rate > 0.0 ? rate : 44100.0);

        for (auto& channel : channels)
        {
            if (channel->isPrepared())
                channel->releaseResources();
            // Marked as unprepared so that addChannel() prepares the channel again with the new
            // rate and block size.
            channel->setPrepared (false);
        }
        toPrepare = channels;
        // The list must be empty before the channels are added again, because addChannel() ignores
        // one it already holds.
        channels.clear();
        publishChannels();
    }
    for (auto& channel : toPrepare)
        addChannel (channel);
}

void QorRhythmPlayer::audioDeviceStopped()
{
    const juce::ScopedLock sl (channelLock);
    for (auto& channel : channels)
    {
        if (channel->isPrepared())
            channel->releaseResources();
        channel->setPrepared (false);
    }
    // A zero rate makes addChannel() leave new channels unprepared until a device starts; the
    // channels already listed stay and are prepared again then.
    sampleRate = 0.0;
    blockSize = 0;
    levelWatcher->resetLevels();
    reverbProcessor.reset();
}

void QorRhythmPlayer::publishChannels() noexcept
{
    // Slots beyond the end of the list are set to null. They hold plain pointers, valid because
    // the list owns the channels and removeChannel() empties the slot and waits before letting one
    // go.
    for (int i = 0; i < maxRenderedChannels; ++i)
        renderedChannels[i].store (i < channels.size() ? channels.getReference (i).get() : nullptr);
}

void QorRhythmPlayer::waitForAudioBlockEnd() const
{
    // Blocks are short: the audio thread leaves the one in progress within a block's time.
    while (audioInBlock.load() > 0)
        std::this_thread::yield();
}

// ---- Synthesizer ----

void QorRhythmPlayer::attach()
{
    attached = true;
}

void QorRhythmPlayer::detach()
{
    attached = false;
}

// Keeps one metronome and one drums channel and reuses them, so their settings are refreshed on
// each call to match the current pattern and track. Any track type other than Drums gets the
// metronome. A null track gives a null channel.
std::shared_ptr<MidiChannel> QorRhythmPlayer::createChannel (std::shared_ptr<MidiTrack> track)
{
    if (track == nullptr)
        return {};

    std::shared_ptr<MidiChannel> channel;
    if (track->trackType != MidiTrack::Drums)
    {
        if (metronomeChannel == nullptr)
            metronomeChannel = std::make_shared<MidiChannelMetronome> (options.sampleLoader);
        metronomeChannel->setSoundIndex (QorPatternChange::soundIndexForCategory (pattern.categoryId));
        metronomeChannel->setAccentOn (pattern.accent);
        channel = metronomeChannel;
    }
    else
    {
        if (drumsChannel == nullptr)
            drumsChannel = std::make_shared<MidiChannelDrums> (options.sampleLoader);
        drumsChannel->setVelocityRange (track->velocityMin, track->velocityMax);
        drumsChannel->setAlternateKick (reverbOn.load() != 0);
        channel = drumsChannel;
    }
    channel->setChannelNumber (track->channelNumber);
    channel->setCollector (&collector);
    channel->setBeatEvent (beatEvent);
    addChannel (channel);
    return channel;
}

void QorRhythmPlayer::addChannel (std::shared_ptr<MidiChannel> channel)
{
    if (channel == nullptr)
        return;
    const juce::ScopedLock sl (channelLock);
    if (channels.contains (channel))
        return;
    // Prepared before it is published, so the audio thread does not meet a half-configured
    // channel. Without a running device this is left to audioDeviceAboutToStart().
    if (sampleRate > 0.0 && blockSize > 0 && ! channel->isPrepared())
    {
        channel->setPlayConfigDetails (numInputChannels, numOutputChannels, sampleRate, blockSize);
        channel->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
        channel->prepareToPlay (sampleRate, blockSize);
        channel->setPrepared (true);
    }
    // The audio thread renders only the published slots; the player owns at most two channels.
    if (channels.size() < maxRenderedChannels)
    {
        channels.add (channel);
        publishChannels();
    }
}

void QorRhythmPlayer::removeChannel (std::shared_ptr<MidiChannel> channel)
{
    const juce::ScopedLock sl (channelLock);
    if (channel != nullptr && channels.contains (channel))
    {
        channels.removeFirstMatchingValue (channel);
        // The order matters: once the slot is empty no new block can pick the channel up, the wait
        // lets a current one finish, and only then are its resources released.
        publishChannels();
        waitForAudioBlockEnd(); // the channel may be rendering the block in progress
        channel->releaseResources();
        channel->setPrepared (false);
    }
}

bool QorRhythmPlayer::hasChannel (std::shared_ptr<MidiChannel> channel)
{
    const juce::ScopedLock sl (channelLock);
    return channel != nullptr && channels.contains (channel);
}
} // namespace qor
