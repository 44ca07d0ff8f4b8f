#pragma once

#include "common/core/Ramp.h"
#include "common/level/LevelWatcher.h"
#include "engine/device/QorAudioSeams.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

namespace qor
{
/** Seam for the audition's loop: a two-channel phrase recorded into a buffer of fixed capacity
    and played back at the host rate. The audition's own work replaces it. */
class QorAuditionLoopSeam
{
public:
    /** Playback rate of the loop (the host rate). [while no block runs] */
    void prepareToPlay (int /*blockSize*/, double rate) noexcept { sampleRate = rate; }

    /** Sizes the recording buffer for at most capacity samples and empties it. [message, while
        the audition neither plays nor records] */
    void prepareRecording (int capacity)
    {
        samples.setSize (2, std::max (1, capacity));
        samples.clear();
        recorded = 0;
        length = 0;
    }

    /** Appends what fits into the prepared capacity; returns the samples taken. [audio] */
    int appendInputData (const float* left, const float* right, int count) noexcept
    {
        const int take = std::clamp (samples.getNumSamples() - recorded, 0, std::max (0, count));
        if (take > 0)
        {
            samples.copyFrom (0, recorded, left, take);
            samples.copyFrom (1, recorded, right, take);
            recorded += take;
        }
        return take;
    }

    /** Ends a recording: what was recorded becomes the loop. [message, while not recording] */
    void finishRecording() noexcept { length = recorded; }

    /** Adds (does not replace) count samples of the loop, read from positionSeconds, into the
        channels; a one-channel loop read beyond its end adds nothing there. [audio] */
    void addLoopToBuffer (float* const* channels, int numChannels, int count, double positionSeconds) const noexcept
    {
        const int start = (int) std::llround (positionSeconds * sampleRate);
        const int avail = std::clamp (length - start, 0, std::max (0, count));
        if (start < 0 || avail == 0)
            return;
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::add (channels[c], samples.getReadPointer (std::min (c, 1), start), avail);
    }

    /** Makes the given two channels the loop (for a phrase restored from elsewhere). [message,
        while the audition neither plays nor records] */
    void setLoop (const juce::AudioBuffer<float>& loop)
    {
        prepareRecording (loop.getNumSamples());
        for (int c = 0; c < 2; ++c)
            samples.copyFrom (c, 0, loop, std::min (c, loop.getNumChannels() - 1), 0, loop.getNumSamples());
        recorded = length = loop.getNumSamples();
    }

    int getCapacity() const noexcept { return samples.getNumSamples(); }
    int getNumRecorded() const noexcept { return recorded; }
    int getLength() const noexcept { return length; }
    const juce::AudioBuffer<float>& getSamples() const noexcept { return samples; }

private:
    juce::AudioBuffer<float> samples;
    double sampleRate = 44100.0;
    int recorded = 0, length = 0;
};

/** Seam for the audition player and recorder that the device manager owns: its state, its loop,
    the play position and its one-channel level watcher. The audition's own work replaces it. */
class QorAuditionSeam : public juce::ChangeBroadcaster
{
public:
    static constexpr int idle = 0, playing = 1, recording = 2;

    std::atomic<int> state { idle };
    QorAuditionLoopSeam loop;
    double hostSampleRate = 0.0;
    int blockLength = 0;
    std::atomic<std::int64_t> recordedCount { 0 }, loopLength { 0 }, playPosition { 0 };
    std::atomic<double> playPositionSeconds { 0.0 };
    /** The audition's one-channel meter, shared with the meters that show it. */
    const std::shared_ptr<cmn::LevelWatcher> level = std::make_shared<cmn::LevelWatcher> ("Level", 1);
    /** 1 while the audio thread works with the loop; stop() waits for it to end. */
    std::atomic<int> inUse { 0 };

    /** Plays the loop from its start; false when there is none. [message] */
    bool startPlaying()
    {
        stop();
        if (loopLength.load() <= 0)
            return false;
        playPosition.store (0);
        playPositionSeconds.store (0.0);
        state.store (playing);
        sendChangeMessage();
        return true;
    }

    /** Records a new phrase of at most capacity samples; the buffer is sized here, never on the
        audio thread. [message] */
    void startRecording (int capacity)
    {
        stop();
        loop.prepareRecording (capacity);
        recordedCount.store (0);
        loopLength.store (0);
        state.store (recording);
        sendChangeMessage();
    }

    /** Makes the given phrase the loop (a phrase restored from elsewhere). [message] */
    void restoreLoop (const juce::AudioBuffer<float>& phrase)
    {
        stop();
        loop.setLoop (phrase);
        recordedCount.store (loop.getLength());
        loopLength.store (loop.getLength());
    }

    /** Ends playing or recording; a recording becomes the loop. Waits for a block that may still
        use the loop. [message] */
    void stop()
    {
        const int was = state.exchange (idle);
        while (inUse.load() != 0)
            std::this_thread::yield();
        if (was == recording)
        {
            loop.finishRecording();
            loopLength.store (loop.getLength());
        }
        if (was != idle)
        {
            playPosition.store (0);
            playPositionSeconds.store (0.0);
            sendChangeMessage();
        }
    }
};
} // namespace qor
