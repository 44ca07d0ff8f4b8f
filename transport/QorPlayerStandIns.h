#pragma once

#include "transport/QorBasePlayer.h"
#include "transport/QorRhythmPattern.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <vector>

namespace qor
{
/** A device callback that writes silence into its outputs: the audio side of a player whose
    real engine is not built yet. [audio] */
class QorSilentCallback : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

/** What every player stand-in shares: started state with its reports, the muted flag and a
    record of the gain updates the transport asks for. The players' own issues replace the
    bodies, not these interfaces. */
class QorStandInPlayer : public QorBasePlayer
{
public:
    using QorBasePlayer::QorBasePlayer;

    void start() override
    {
        started = true;
        notifyAboutStarted (true);
    }
    bool isStarted() override { return started.load(); }
    void stop() override
    {
        started = false;
        notifyAboutStopped (true);
    }

    std::atomic<bool> muted { false };
    /** The ramp flag of every gain update so far. [message] */
    std::vector<bool> gainUpdates;

protected:
    std::atomic<bool> started { false };
};

/** The rhythm player (stand-in): holds the pattern it would play (the library's default at
    first) and plays silence. */
class QorRhythmPlayer : public QorStandInPlayer, public QorSilentCallback
{
public:
    explicit QorRhythmPlayer (QorTransport* owner);
    /** A copy of the pattern it holds. [any] */
    QorRhythmPattern getPattern() const;
    void setPattern (const QorRhythmPattern& pattern);
    void updateOutputGains (bool ramp) { gainUpdates.push_back (ramp); }

private:
    mutable juce::SpinLock patternLock;
    QorRhythmPattern pattern;
};

/** The backing-track player (stand-in): its device callback is a juce::AudioSourcePlayer with
    no source, which plays silence. */
class QorAudioPlayer : public QorStandInPlayer
{
public:
    using QorStandInPlayer::QorStandInPlayer;
    juce::AudioSourcePlayer& getSourcePlayer() noexcept { return sourcePlayer; }
    void updateOutputGains (bool ramp) { gainUpdates.push_back (ramp); }

    // ---- Playback position, rate and loading: what the tools panel drives ----
    juce::int64 getNextReadPosition() const noexcept { return readPosition; }
    void setNextReadPosition (juce::int64 position) noexcept { readPosition = position; }
    /** The loaded audio's sample rate; 0 with nothing loaded. */
    double getSourceSampleRate() const noexcept { return sourceSampleRate; }
    /** The loaded audio's length in samples; 0 with nothing loaded. */
    juce::int64 getAudioLengthInSamples() const noexcept { return audioLength; }
    /** 1.0 for normal speed. [message] */
    double playbackRate = 1.0;
    /** The time stretcher's rate, 0 while there is none (normal speed). [message] */
    double getTimeStretcherRate() const noexcept { return stretcherRate; }
    void createTimeStretcher (double rate) { stretcherRate = rate; }
    void deleteTimeStretcher() noexcept { stretcherRate = 0.0; }
    /** Opens the "Load audio file" chooser in that folder (stand-in: remembers the folder). */
    void browseForOpenAudioFile (const juce::File& initialDir) { lastBrowseFolder = initialDir; }
    /** Loads the file (stand-in: an existing file counts as loaded: 10 s at 44.1 kHz, from the
        start). Returns whether it was taken. */
    bool tryToLoadAudioFile (const juce::URL& url)
    {
        const auto file = url.getLocalFile();
        if (! file.existsAsFile())
            return false;
        loadedFile = file;
        setLoadedAudio (44100.0, 441000);
        return true;
    }
    /** Installs loaded audio of that rate and length (the loader's last step), from the start. */
    void setLoadedAudio (double sampleRate, juce::int64 lengthInSamples) noexcept
    {
        sourceSampleRate = sampleRate;
        audioLength = lengthInSamples;
        readPosition = 0;
    }
    juce::File loadedFile, lastBrowseFolder; // [message]

private:
    juce::AudioSourcePlayer sourcePlayer;
    juce::int64 readPosition = 0, audioLength = 0; // [message]
    double sourceSampleRate = 0.0, stretcherRate = 0.0; // [message]
};

} // namespace qor
