/*
 * Plays one in-memory track through a pull chain: a reader source, buffering served by a data
 * thread, an optional resampler to the device's rate and, at rates other than 1.0, a time
 * stretcher that reads the chain ahead on the data thread. Control methods build and swap these
 * parts under playerLock, while the audio callback reaches them through atomic pointers without
 * taking that lock. A part is replaced by changing its pointer, waiting for a callback already
 * running to leave, and only then freeing the old one. Loading checks the new copy first, then
 * tears down the old chain and builds the next.
 */
#include "transport/player/QorAudioPlayer.h"

#include "common/audio/AudioFormats.h"
#include "common/audio/DeviceCallbackChain.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "engine/QorFileDialogService.h"
#include "engine/device/QorAudioSeams.h"
#include "transport/QorTransport.h"

#include <cmath>
#include <mutex>
#include <thread>

namespace qor
{
namespace
{
constexpr int stopChecks = 500;
constexpr int stopCheckMs = 2;
constexpr int endOfTrackPollMs = 20;
constexpr int minimumReadAhead = 32768;
constexpr int equalizerBands = 10;
constexpr int playedChannels = 2; // channels 0 and 1 carry the track; any further stays silent

/** Marks a callback in progress for the publish-and-acknowledge handshake. [audio] */
struct CallbackScope
{
    CallbackScope (std::atomic<bool>& flag, std::atomic<std::uint64_t>& done) noexcept : inCallback (flag), callbacksDone (done)
    {
        inCallback.store (true);
    }
    ~CallbackScope()
    {
        // Counted as well as flagged: with two callbacks back to back, a waiter could happen to
        // sample the flag only while it is set, and the changed count still tells it that the
        // first one has ended.
        callbacksDone.fetch_add (1);
        inCallback.store (false);
    }
    std::atomic<bool>& inCallback;
    std::atomic<std::uint64_t>& callbacksDone;
};

cmn::DeviceCallbackChain* chainOf (QorTransport* transport)
{
    return transport != nullptr ? transport->getDeviceCallbackChain() : nullptr;
}
} // namespace

// ---- The device callback ----

void QorAudioPlayer::SourcePlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                                     int numOutputs, int numSamples,
                                                                     const juce::AudioIODeviceCallbackContext&)
{
    if (outputs == nullptr || numSamples <= 0)
        return;
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    // Only the channels the track can fill are handed on: the others stay cleared, and a buffer
    // of two channel pointers allocates nothing.
    const int channels = juce::jmin (numOutputs, playedChannels);
    // A missing pointer among the first two silences the whole block, since the buffer below needs
    // a valid pointer for each of its channels. The player is not called then, so the track does
    // not advance.
    for (int c = 0; c < channels; ++c)
        if (outputs[c] == nullptr)
            return;
    if (channels < 1)
        return;
    juce::AudioBuffer<float> buffer (outputs, channels, numSamples);
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
}

void QorAudioPlayer::SourcePlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device != nullptr)
        player.prepareToPlay (device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate());
}

void QorAudioPlayer::SourcePlayer::audioDeviceStopped()
{
    player.releaseResources();
}

// ---- Construction ----

QorAudioPlayer::QorAudioPlayer (QorTransport* owner)
    : QorAudioPlayer (owner, owner != nullptr ? owner->getRecorder().get() : nullptr)
{
}

QorAudioPlayer::QorAudioPlayer (QorTransport* owner, QorRecorderFeed* recorder)
    : QorBasePlayer (owner), ideasRecorder (recorder)
{
    cmn::registerAudioFormats (formats);
    levelWatcher = std::make_shared<cmn::LevelWatcher> ("Level", 2);
    waveform = std::make_shared<QorAudioWaveform> (formats);
    // Set without smoothing, so that the first block starts at its level instead of ramping up to
    // it.
    updateOutputGains (false);
    dataThread.startThread();
}

// Takes things down from the consumers to the data: playback, waveform, chain, data thread, and
// the encoded file last, because the reader and the waveform use its bytes in place and hold no
// copy.
QorAudioPlayer::~QorAudioPlayer()
{
    stopTimer();
    stop();
    if (waveform != nullptr)
        waveform->setSource (nullptr, 0);
    waveform.reset();
    releaseResources();
    {
        const std::scoped_lock sl (playerLock);
        // The buffering reads the reader source through a plain pointer, so the chain has to let
        // go of it before the source is deleted. setSource() takes playerLock again here, which
        // therefore has to be a recursive lock.
        setSource (nullptr, 0, 0, 0.0);
        readerSource.reset();
        destroyStretcher();
    }
    setEqualizer (nullptr);
    dataThread.stopThread (2000);
    audioFile.reset();
}

// ---- Start and stop ----

void QorAudioPlayer::start()
{
    // Does nothing when already playing or without a source, so a start is reported only when one
    // happens. The timer and the notification follow after playerLock is released.
    JUCE_ASSERT_MESSAGE_THREAD
    {
        const std::scoped_lock sl (playerLock);
        if (playing.load() || masterSource == nullptr)
            return;

        const double rate = validRate (playbackRate.load());
        playbackRate.store (rate);
        if (rate == 1.0)
        {
            destroyStretcher();
        }
        else if (stretcher == nullptr || stretcherRate != rate)
        {
            // The chain may have run ahead of what was heard (a stretcher reads ahead): start
            // from the position the player reports.
            destroyStretcher();
            // The order matters: the new stretcher fills itself from the chain while it is
            // constructed, so the chain must already stand at the right place.
            repositionChain (getNextReadPosition());
            buildStretcher (rate);
        }
        endOfTrack.store (false);
        playing.store (true);
    }
    startTimer (endOfTrackPollMs);
    notifyAboutStarted();
}

// Clearing playing does not silence the output at once: the next callback still renders one block,
// fades it and sets stopped, and the loop waits for that, for 500 checks of 2 ms or about one
// second at most. When stopped is already true, as after setSource() with no block played since,
// the loop ends immediately.
void QorAudioPlayer::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (playing.exchange (false))
    {
        // The audio thread fades the next block out and then marks itself stopped.
        for (int i = 0; i < stopChecks && ! stopped.load(); ++i)
            juce::Thread::sleep (stopCheckMs);
        notifyAboutStopped();
    }
    const std::scoped_lock sl (playerLock);
    destroyStretcher();
}

void QorAudioPlayer::timerCallback()
{
    pollEndOfTrack();
}

// Does on the message thread what the callback must not do at the end of a track: free the
// stretcher and report the stop. The exchange clears the flag, so one end is not reported twice.
void QorAudioPlayer::pollEndOfTrack()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (endOfTrack.exchange (false))
    {
        {
            const std::scoped_lock sl (playerLock);
            destroyStretcher();
        }
        notifyAboutStopped();
    }
    if (! playing.load())
        stopTimer();
}

// ---- Positions ----

juce::int64 QorAudioPlayer::getTotalLength() const
{
    return lengthForAudio.load();
}

juce::int64 QorAudioPlayer::getNextReadPosition() const
{
    const auto total = lengthForAudio.load();
    if (total <= 0)
        return 0;
    // samplesPlayed counts output samples, and each of them covers rate samples of the track: from
    // base 10000, 48000 samples at rate 1.5 give 10000 + 72000 = 82000. The result is capped at
    // the length, because the last block can run past the end.
    const auto position = basePosition.load() + (juce::int64) ((double) samplesPlayed.load() * validRate (playbackRate.load()));
    return juce::jmin (position, total);
}

// Must run while playbackRate still holds the rate the samples were played at. With base 0, 48000
// samples at 1.5 stand at 72000, but read with a new rate of 0.5 they would stand at 24000;
// folding them into the base fixes the position first.
void QorAudioPlayer::rebasePosition()
{
    basePosition.store (getNextReadPosition());
    samplesPlayed.store (0);
}

void QorAudioPlayer::updateLengthForAudio()
{
    const double device = deviceSampleRate.load(), track = sourceSampleRate.load();
    if (bufferingSource == nullptr)
    {
        lengthForAudio.store (0);
        return;
    }
    // Lengths and positions are in samples at the device's rate: a 48 kHz track of 480000 frames
    // on a 96 kHz device has a factor of 2 and a length of 960000. While either rate is unknown,
    // frames count one to one.
    const double factor = device > 0.0 && track > 0.0 ? device / track : 1.0;
    lengthForAudio.store ((juce::int64) ((double) bufferingSource->getTotalLength() * factor));
}

void QorAudioPlayer::setNextReadPosition (juce::int64 position)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::scoped_lock sl (playerLock);
    if (masterSource == nullptr)
        return;
    position = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, getTotalLength()), position);
    basePosition.store (position);
    samplesPlayed.store (0);
    repositionChain (position);
}

void QorAudioPlayer::repositionChain (juce::int64 position)
{
    if (bufferingSource == nullptr)
        return;
    const double device = deviceSampleRate.load(), track = sourceSampleRate.load();
    // The inverse of the factor in updateLengthForAudio(): position 960000 on a 96 kHz device is
    // frame 48000 * 960000 / 96000 = 480000 of a 48 kHz track.
    const auto trackPosition = device > 0.0 && track > 0.0 ? (juce::int64) (track * (double) position / device) : position;

    // No read-ahead or stretching work runs while the slice lock is held, and the audio thread
    // plays silence from the moment it acknowledges the seek.
    const juce::ScopedLock pass (dataThread.getPassLock());
    seeking.store (true);
    waitForAudioThread();
    bufferingSource->setNextReadPosition (juce::jmax ((juce::int64) 0, trackPosition));
    bufferingSource->refillFromPlayPosition();
    // The resampler and the stretcher may still hold audio from the old position, which would be
    // heard after the jump. They are emptied after the buffering has moved, so what they read next
    // comes from the new place.
    if (resamplerSource != nullptr)
        resamplerSource->flushBuffers();
    if (stretcher != nullptr)
        stretcher->reset();
    seeking.store (false);
}

void QorAudioPlayer::setLooping (bool shouldLoop)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::scoped_lock sl (playerLock);
    if (bufferingSource == nullptr)
        return;
    looping.store (shouldLoop);
    // The reader's flag is read by the data thread's chunk reads.
    const juce::ScopedLock pass (dataThread.getPassLock());
    bufferingSource->setLooping (shouldLoop);
}

bool QorAudioPlayer::isLooping() const
{
    return lengthForAudio.load() > 0 && looping.load();
}

// ---- Device start and stop ----

void QorAudioPlayer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const std::scoped_lock sl (playerLock);
    // No block runs meanwhile: the ramps are the audio thread's, and jump to their targets.
    const int rampLength = (int) std::floor (rampSeconds * sampleRate);
    leftGain.setRampLength (rampLength);
    rightGain.setRampLength (rampLength);
    gainSerialSeen = gainSerial.load();
    leftGain.setCurrentAndTarget (leftTarget.load());
    rightGain.setCurrentAndTarget (rightTarget.load());

    const bool hadStretcher = stretcher != nullptr;
    destroyStretcher(); // it reads the chain, which is prepared again below

    deviceSampleRate.store (sampleRate);
    blockSize.store (juce::jmax (1, samplesPerBlockExpected));
    levelWatcher->setSampleRate (sampleRate);
    levelWatcher->setBlockSize (samplesPerBlockExpected);

    if (resamplerSource != nullptr && sourceSampleRate.load() > 0.0 && sampleRate > 0.0)
        resamplerSource->setResamplingRatio (sourceSampleRate.load() / sampleRate);
    if (masterSource != nullptr)
        masterSource->prepareToPlay (blockSize.load(), sampleRate);
    if (equalizer != nullptr)
        equalizer->setSampleRate (sampleRate);
    updateLengthForAudio();
    prepared.store (true);

    // Rebuilt last, because the stretcher takes the block size, the device rate and an already
    // prepared chain when it is constructed.
    const double rate = validRate (playbackRate.load());
    if (rate != 1.0 && (hadStretcher || playing.load()))
        buildStretcher (rate);
}

void QorAudioPlayer::releaseResources()
{
    const std::scoped_lock sl (playerLock);
    destroyStretcher();
    if (masterSource != nullptr)
    {
        // A device that stops runs no more blocks; a caller on another path may still run one.
        audioMaster.store (nullptr);
        waitForAudioThread();
        masterSource->releaseResources();
        // Published again although released: the chain stays in place, and the next
        // prepareToPlay() prepares it without another setSource().
        audioMaster.store (masterSource);
    }
    prepared.store (false);
}

// ---- The chain ----

void QorAudioPlayer::setSource (juce::PositionableAudioSource* newSource, int newReadAheadSize, int maxChannels,
                                double newSourceRate)
{
    // Takes the chain out of the callback's reach, replaces it and publishes the new one at the
    // end. newSource is not owned: the caller keeps it alive until another setSource() has
    // replaced it. With a rate of 0 the track is played without a resampler.
    const std::scoped_lock sl (playerLock);
    if (newSource == source && newSource == nullptr)
        return;
    // The same source again gets a fresh chain, but the old one must stop reading it first, or two
    // bufferings would pull from one source.
    if (newSource == source)
        setSource (nullptr, 0, 0, 0.0);

    destroyStretcher();
    playing.store (false);
    audioMaster.store (nullptr);
    waitForAudioThread();
    stopped.store (true); // no block plays the chain any more

    // The old parts outlive the swap and are released only after the new master is published; the
    // resampler then goes before the buffering it reads from.
    auto oldBuffering = std::move (bufferingSource);
    auto oldResampler = std::move (resamplerSource);
    auto* oldMaster = masterSource;

    readAheadSize = newReadAheadSize;
    sourceSampleRate.store (newSource != nullptr ? newSourceRate : 0.0);
    numChannels = newSource != nullptr ? maxChannels : 0;
    masterSource = nullptr;
    source = newSource;

    if (newSource != nullptr)
    {
        bufferingSource = std::make_unique<cmn::AudioDataBuffering> (newSource, &dataThread, juce::jmax (newReadAheadSize, 1024),
                                                                     maxChannels);
        samplesPlayed.store (0);
        basePosition.store (0);
        if (newSourceRate > 0.0)
        {
            resamplerSource = std::make_unique<cmn::AudioDataResampler> (bufferingSource.get(), maxChannels);
            masterSource = resamplerSource.get();
        }
        else
        {
            masterSource = bufferingSource.get();
        }
        updateConsumers();
        if (prepared.load())
        {
            if (resamplerSource != nullptr && deviceSampleRate.load() > 0.0)
                resamplerSource->setResamplingRatio (newSourceRate / deviceSampleRate.load());
            masterSource->prepareToPlay (blockSize.load(), deviceSampleRate.load());
        }
    }

    // Channel count and length are stored before the master, so a block that finds the new master
    // also finds the values that belong to it.
    audioNumChannels.store (numChannels);
    updateLengthForAudio();
    audioMaster.store (masterSource);

    if (oldMaster != nullptr)
        oldMaster->releaseResources();
    oldResampler.reset();
    oldBuffering.reset();
}

// Tells the chain which thread pulls from it: the data thread when a stretcher reads ahead,
// otherwise the callback. The choice goes by the stretcher member, which must be up to date before
// the call.
void QorAudioPlayer::updateConsumers()
{
    const auto consumer = stretcher != nullptr ? cmn::AudioDataConsumer::DataThread : cmn::AudioDataConsumer::AudioThread;
    if (bufferingSource != nullptr)
        bufferingSource->setConsumer (consumer);
    if (resamplerSource != nullptr)
        resamplerSource->setConsumer (consumer);
}

void QorAudioPlayer::buildStretcher (double rate)
{
    if (masterSource == nullptr || numChannels < 1)
        return;

    // The stretcher primes itself from the chain on this thread: no block may read the chain
    // meanwhile.
    audioMaster.store (nullptr);
    waitForAudioThread();
    {
        // Set directly and not through updateConsumers(), which would still choose the audio
        // thread because the stretcher does not exist yet. The pass lock keeps the data thread's
        // work off the chain while its consumer changes.
        const juce::ScopedLock pass (dataThread.getPassLock());
        if (bufferingSource != nullptr)
            bufferingSource->setConsumer (cmn::AudioDataConsumer::DataThread);
        if (resamplerSource != nullptr)
            resamplerSource->setConsumer (cmn::AudioDataConsumer::DataThread);
    }
    stretcher = std::make_unique<cmn::AudioTimeStretcher> (masterSource, &dataThread, blockSize.load(), numChannels, rate,
                                                           deviceSampleRate.load());
    stretcherRate = rate;
    // The stretcher is published before the master, and the callback loads them in the opposite
    // order: a block that sees the master again also sees the stretcher, and does not pull from
    // the chain alongside it.
    audioStretcher.store (stretcher.get());
    audioMaster.store (masterSource);
}

void QorAudioPlayer::destroyStretcher()
{
    if (stretcher == nullptr)
        return;
    // Withdrawn first, so that after the wait no block still holds the pointer that is about to be
    // freed.
    audioStretcher.store (nullptr);
    waitForAudioThread();
    stretcher.reset(); // leaves the data thread, waiting for a running slice
    stretcherRate = 0.0;
    updateConsumers();
}

void QorAudioPlayer::createTimeStretcher (double rate)
{
    JUCE_ASSERT_MESSAGE_THREAD
    rate = validRate (rate);
    if (rate != validRate (playbackRate.load()))
        rebasePosition();
    playbackRate.store (rate);
    const bool wasPlaying = playing.load();
    const bool wasQuiet = quiet.exchange (true);
    if (wasPlaying)
        stop();
    {
        const std::scoped_lock sl (playerLock);
        destroyStretcher();
        if (rate != 1.0)
            buildStretcher (rate);
    }
    if (wasPlaying)
        start();
    quiet.store (wasQuiet);
}

void QorAudioPlayer::deleteTimeStretcher()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::scoped_lock sl (playerLock);
    destroyStretcher();
}

// Callers store their change first and wait afterwards; the other way round, a new callback could
// still pick up the old part. It must not be called from within a callback, which would then wait
// for its own end.
void QorAudioPlayer::waitForAudioThread() const
{
    // A callback that began before the caller's change may still use what it replaced; one
    // that begins afterwards sees the change. Wait for the first kind to end.
    const auto done = callbacksDone.load();
    for (int spins = 0; inCallback.load() && callbacksDone.load() == done; ++spins)
    {
        if (spins < 100)
            std::this_thread::yield();
        else
            juce::Thread::sleep (1);
    }
}

// ---- Gains and equaliser ----

void QorAudioPlayer::updateOutputGains (bool smoothly)
{
    // A balance: the side being turned away from gets quieter and the other keeps its level. With
    // gain 0.8 and pan 0.25 the left gets 0.8 * 0.75 = 0.6 and the right 0.8.
    const float p = pan.load(), g = gain.load();
    const float leftFactor = p > 0.0f ? juce::jmax (0.0f, 1.0f - p) : 1.0f;
    const float rightFactor = p < 0.0f ? juce::jmax (0.0f, 1.0f - std::abs (p)) : 1.0f;
    leftTarget.store (g * leftFactor);
    rightTarget.store (g * rightFactor);
    gainJump.store (! smoothly);
    // Raised last: the callback compares this number first, so when it sees a new one the targets
    // are already in place.
    gainSerial.fetch_add (1);
}

const std::shared_ptr<cmn::MultiBandEQ>& QorAudioPlayer::getEqualizer (bool create)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (equalizer == nullptr && create)
    {
        auto eq = std::make_shared<cmn::MultiBandEQ> (equalizerBands);
        if (prepared.load())
            eq->setSampleRate (deviceSampleRate.load());
        setEqualizer (std::move (eq));
    }
    return equalizer;
}

void QorAudioPlayer::setEqualizer (std::shared_ptr<cmn::MultiBandEQ> newEqualizer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::shared_ptr<cmn::MultiBandEQ> old;
    {
        const std::scoped_lock sl (playerLock);
        if (newEqualizer == equalizer)
            return;
        if (newEqualizer != nullptr && prepared.load() && newEqualizer->getSampleRate() != deviceSampleRate.load())
            newEqualizer->setSampleRate (deviceSampleRate.load());
        // Blocks that start during the swap skip the equaliser altogether, and one that was
        // already inside it is waited for before the old pointer is moved out.
        equalizerBusy.fetch_add (1);
        audioEqualizer.store (newEqualizer.get());
        waitForAudioThread();
        old = std::exchange (equalizer, std::move (newEqualizer));
        equalizerBusy.fetch_sub (1);
    }
    // old goes here, on this thread, after the audio thread has left it.
}

// ---- The audio callback ----

int QorAudioPlayer::produceBlock (const juce::AudioSourceChannelInfo& info, juce::AudioSource* master,
                                  cmn::AudioTimeStretcher* stretch) noexcept
{
    if (seeking.load())
    {
        info.clearActiveBufferRegion();
        return info.numSamples;
    }
    if (stretch != nullptr)
    {
        // Cleared first because the stretcher returns how many frames it delivered, and frames it
        // leaves unwritten must be silent.
        info.clearActiveBufferRegion();
        return stretch->read (*info.buffer, info.startSample, info.numSamples);
    }
    master->getNextAudioBlock (info);
    return info.numSamples;
}

void QorAudioPlayer::applyGains (float* left, float* right, int numSamples) noexcept
{
    const auto serial = gainSerial.load();
    if (serial != gainSerialSeen)
    {
        gainSerialSeen = serial;
        const float l = leftTarget.load(), r = rightTarget.load();
        if (gainJump.load())
        {
            leftGain.setCurrentAndTarget (l);
            rightGain.setCurrentAndTarget (r);
        }
        else
        {
            leftGain.setTarget (l);
            rightGain.setTarget (r);
        }
    }
    // A missing channel still moves its ramp on, so both sides stay in step.
    if (left != nullptr)
        leftGain.applyGain (left, numSamples);
    else
        leftGain.skip (numSamples);
    if (right != nullptr)
        rightGain.applyGain (right, numSamples);
    else
        rightGain.skip (numSamples);
}

void QorAudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Must come before the atomic pointers are loaded: a pointer taken before the flag is up would
    // not be covered by waitForAudioThread().
    const CallbackScope scope (inCallback, callbacksDone);
    const int n = info.numSamples;
    if (info.buffer == nullptr || n <= 0)
        return;

    const bool mutedNow = muted.load();
    auto* master = audioMaster.load();
    auto* stretch = audioStretcher.load();
    auto& buffer = *info.buffer;
    const int s = info.startSample;
    const int channels = juce::jmin (buffer.getNumChannels(), playedChannels);

    // The first two channels of the block's region, as a buffer of their own (two pointers
    // fit the buffer's own room, so nothing is allocated).
    float* regionChannels[playedChannels] = {};
    for (int ch = 0; ch < channels; ++ch)
        regionChannels[ch] = buffer.getWritePointer (ch, s);
    juce::AudioBuffer<float> region (regionChannels, channels, n);

    const bool play = playing.load();
    if (master == nullptr || (! play && stopped.load()))
    {
        info.clearActiveBufferRegion();
        stopped.store (true);
    }
    else
    {
        const int delivered = produceBlock (info, master, stretch);

        // A one-channel track is heard in both ears; channels from 2 on stay silent.
        if (audioNumChannels.load() == 1 && channels > 1)
            juce::FloatVectorOperations::copy (regionChannels[1], regionChannels[0], n);
        for (int ch = playedChannels; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, s, n);

        // fetch_add returns the count before this block, so delivered is added again to include
        // the block in the end test. At rate 1 from base 0 with a length of 480000, blocks of 512
        // pass 480001 at the 938th, where played is 480256.
        const auto played = samplesPlayed.fetch_add (delivered) + delivered;

        bool nowPlaying = play;
        if (! play)
        {
            // A stop: fade over m = min(256, n) samples with 1, 1 - 1/m, ..., 1/m, then silence.
            const int m = juce::jmin (fadeOutSamples, n);
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* d = regionChannels[ch];
                for (int i = 0; i < m; ++i)
                    d[i] *= 1.0f - (float) i / (float) m;
                if (n > m)
                    juce::FloatVectorOperations::clear (d + m, n - m);
            }
        }
        else if (! looping.load()
                 && (double) basePosition.load() + validRate (playbackRate.load()) * (double) played
                        > (double) (lengthForAudio.load() + 1))
        {
            // The end of the track: stopped without a fade; the message thread reports it.
            playing.store (false);
            endOfTrack.store (true);
            nowPlaying = false;
        }
        // False while playing, which is what makes stop() wait for the faded block; after a fade
        // or the end of the track the next block takes the silent branch.
        stopped.store (! nowPlaying);

        if (equalizerBusy.load() == 0)
            if (auto* eq = audioEqualizer.load())
                eq->process (region);

        applyGains (channels > 0 ? regionChannels[0] : nullptr, channels > 1 ? regionChannels[1] : nullptr, n);
    }

    // The recorder and the level watcher get the signal after equaliser and gains. A muted player
    // keeps moving through the track: the recorder gets nothing, the level watcher still sees the
    // signal, and the output is cleared last, after both have read it.
    if (ideasRecorder != nullptr && ! mutedNow && ideasRecorder->isRecording())
        ideasRecorder->addSourceData (region, recorderSourceFlags);
    if (levelWatcher != nullptr)
        levelWatcher->pushSamples (region);
    if (mutedNow)
        region.clear();
}

// ---- Loading ----

void QorAudioPlayer::browseForOpenAudioFile (const juce::File& folder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* dialogs = QorFileDialogService::getInstalled();
    if (dialogs == nullptr)
        return;

    QorFileDialogService::Request request;
    request.forOpening = true;
    request.title = QorTranslation::translate ("Load audio file");
    request.startFile = folder;
    request.wildcard = formats.getWildcardForAllFormats() + ";";
    request.flags = QorFileDialogService::openMode | QorFileDialogService::canSelectFiles;

    // The dialog answers later and the player may be deleted by then, so the callback holds a weak
    // reference. An empty choice leaves the current track as it is.
    juce::WeakReference<QorBasePlayer> self (this);
    dialogs->launch (request, [self] (std::optional<cmn::FileURL> chosen)
    {
        if (auto* player = dynamic_cast<QorAudioPlayer*> (self.get()); player != nullptr && chosen.has_value())
            player->tryToLoadAudioFile (*chosen);
    });
}

void QorAudioPlayer::tryToLoadAudioFile (const cmn::FileURL& url)
{
    // The current track is left alone until audioFileLoaded() accepts the new one; a cancelled
    // load does not call it.
    JUCE_ASSERT_MESSAGE_THREAD
    juce::WeakReference<QorBasePlayer> self (this);
    QorAudioFile::AsyncAudioLoader::launch (url, QorAudioFile::defaultEncodingQuality,
                                            [self] (const std::shared_ptr<QorAudioFile>& file, const juce::Result& result)
    {
        if (auto* player = dynamic_cast<QorAudioPlayer*> (self.get()))
            player->audioFileLoaded (file, result);
    });
}

void QorAudioPlayer::audioFileLoaded (const std::shared_ptr<QorAudioFile>& file, const juce::Result& result)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* services = QorEngineServices::getInstalled();
    // Nothing of the player is touched until the new reader has been accepted below, so a failed
    // load keeps the old track.
    if (result.failed())
    {
        if (services != nullptr)
            services->showErrorMessage (result);
        return;
    }
    if (file == nullptr || file->data.isEmpty())
        return;

    // The loader verified the copy; a copy no format reads now changes nothing.
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (file->data, false)));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return;

    // Both values are read before release() hands the reader to the new source, which deletes it
    // with itself.
    const double trackRate = reader->sampleRate;
    const int trackChannels = juce::jmin ((int) reader->numChannels, playedChannels);
    auto newReaderSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    newReaderSource->setLooping (false);

    auto* chain = chainOf (getOwner());
    if (chain != nullptr)
        chain->removeCallback (&sourcePlayer);

    stop();
    auto oldFile = audioFile; // the old waveform may read its data until it is given none
    {
        const std::scoped_lock sl (playerLock);
        // The chain goes first, then the reader it pulls from, and only then is the file replaced
        // whose bytes that reader uses in place.
        setSource (nullptr, 0, 0, 0.0);
        readerSource.reset();
        destroyStretcher();

        audioFile = file;
        playbackRate.store (1.0);
        looping.store (false);
        // Reads ahead one second of the track but not less than 32768 frames: 44100 frames at 44.1
        // kHz, and at 22.05 kHz the minimum of 32768, about 1.5 seconds.
        setSource (newReaderSource.get(), juce::jmax (minimumReadAhead, juce::roundToInt (trackRate)), trackChannels,
                   trackRate);
        readerSource = std::move (newReaderSource);
    }

    if (waveform != nullptr)
        waveform->setSource (nullptr, 0);
    auto newWaveform = std::make_shared<QorAudioWaveform> (formats);
    newWaveform->setSource (file->data.getData(), (juce::int64) file->data.getSize());
    waveform = std::move (newWaveform);
    oldFile.reset();

    if (services != nullptr)
        services->addRecentFile (recentFilesKey, file->url);
    notifyAboutDataHasChanged();
    if (chain != nullptr)
        chain->addCallback (&sourcePlayer);
}
} // namespace qor
