#pragma once

#include "common/core/AppTimeSliceThread.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qor
{
/**
    The level overview of one backing track: a list of level points, each the minimum and maximum
    of a 2 ms block of the track mixed to mono, computed in the background from the track's
    encoded file data held in memory.

    The work runs on a time-slice thread of the overview's own ("wf reader"); listeners hear on
    the message thread how far it got and when it is done. The calls cross threads only as posted
    messages guarded by a weak reference, so one still queued when the waveform is destroyed does
    nothing.
*/
class QorAudioWaveform
{
public:
    /** The minimum and maximum of a block of samples. */
    struct LevelPair
    {
        float low = 0.0f;
        float high = 0.0f;
        bool operator== (const LevelPair& other) const noexcept { return low == other.low && high == other.high; }
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Another percent of the track was analysed. [message] */
        virtual void calculationProgress (QorAudioWaveform* waveform, int percent) = 0;
        /** Every sample of the track is in the points. [message] */
        virtual void calculationComplete (QorAudioWaveform* waveform) = 0;
    };

    /** The milliseconds the level source measures its reader's idle time with; tests replace it. */
    using MillisecondCounter = std::function<juce::uint32()>;

    class LevelDataSource;

    /** An empty overview; the formats are tried on the data in their registration order. The
        counter defaults to juce::Time::getMillisecondCounter. */
    explicit QorAudioWaveform (juce::AudioFormatManager& formats, MillisecondCounter counter = {});
    virtual ~QorAudioWaveform();

    /** Starts a new calculation on encoded audio file data, stopping any previous one first. The
        data is not copied: the caller keeps it valid and unchanged until the waveform is
        destroyed or given another source. Data that no format reads, or with no samples or no
        sample rate, leaves the waveform empty. [message] */
    void setSource (const void* data, juce::int64 size);

    void addListener (Listener* listener);    // [message]
    void removeListener (Listener* listener); // [message]

    juce::int64 getLengthInSamples() const;
    int getNumChannels() const;
    double getSampleRate() const;
    bool isCalculationDone() const noexcept { return calculationDone.load(); } // [any]

    /** The current level source; null before the first setSource. [message] */
    LevelDataSource* getLevelSource() const noexcept { return levelSource.get(); }

    /** Post the listener calls to the message thread. ["wf reader"] */
    void notifyListenersAboutCalculationProgress (int percent);
    void notifyListenersAboutCalculationComplete();

private:
    friend class LevelDataSource;

    juce::AudioFormatManager& formats;
    juce::CriticalSection lock;
    std::unique_ptr<LevelDataSource> levelSource;
    juce::int64 lengthInSamples = 0;
    int numChannels = 0;
    double sampleRate = 0.0;
    std::atomic<bool> calculationDone { false };
    juce::ListenerList<Listener> listeners;
    MillisecondCounter millisecondCounter;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorAudioWaveform)
    // Made at construction so that the worker thread only copies it.
    juce::WeakReference<QorAudioWaveform> self;

    JUCE_DECLARE_NON_COPYABLE (QorAudioWaveform)
};

/**
    Computes the level points of one source on its own "wf reader" thread, 1000 points (2 s of
    audio) per time slice. Its lock guards the reader and the points: the worker holds it for a
    whole slice, the painter for each column it reads. The reader stays open 3 s after the last
    read, polled every 200 ms, then the source leaves its thread; the points stay.
*/
class QorAudioWaveform::LevelDataSource : public cmn::AppTimeSliceClient
{
public:
    LevelDataSource (QorAudioWaveform& owner, std::unique_ptr<juce::InputSource> source, MillisecondCounter counter);
    ~LevelDataSource() override;

    /** Opens the reader, sizes the points, registers with the thread and starts it; false (and
        no thread) when the data gives no reader, no samples or no sample rate. [message] */
    bool start();

    int useTimeSlice() override; // ["wf reader"]

    /** trunc(rate x 2 ms), plus 1 when rate x 2 is not a whole multiple of 1000. */
    static juce::int64 samplesPerPointFor (double sampleRate) noexcept;

    /** Guards the reader and the points. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    // Stream facts, fixed once start() returned.
    juce::int64 getLengthInSamples() const noexcept { return lengthInSamples; }
    double getLengthSeconds() const noexcept { return lengthSeconds; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    juce::int64 getSamplesPerPoint() const noexcept { return samplesPerPoint; }
    juce::int64 getPointCapacity() const noexcept { return pointCapacity; }
    LevelPair getSilentPair() const noexcept { return silentPair; }

    // Progress: [any]; read the points under the lock.
    juce::int64 getSamplesDone() const noexcept { return samplesDone.load(); }
    int getNumPoints() const noexcept { return numPoints.load(); }
    const LevelPair& getPoint (juce::int64 index) const noexcept { return points[(size_t) index]; }

    bool hasReader() const;                                                   // [any, locks]
    bool isOnThread() const { return thread.getNumClients() > 0; }           // [any]

private:
    bool openReader(); // lock held
    void readNextPoints(); // lock held

    QorAudioWaveform& owner;
    std::unique_ptr<juce::InputSource> source;
    std::unique_ptr<juce::AudioFormatReader> reader;
    cmn::AppTimeSliceThread thread { "wf reader" };
    juce::CriticalSection lock;
    juce::int64 lengthInSamples = 0;
    double lengthSeconds = 0.0;
    double sampleRate = 0.0;
    int numChannels = 0;
    static constexpr double msPerPoint = 2.0;
    juce::int64 samplesPerPoint = 0;
    juce::int64 pointCapacity = 0;
    std::atomic<int> numPoints { 0 };
    std::atomic<juce::int64> samplesDone { 0 };
    int lastPercent = 0;
    std::vector<LevelPair> points;
    juce::uint32 lastReadTime = 0;
    const LevelPair silentPair { -0.001f, 0.001f };
    MillisecondCounter millisecondCounter;
    juce::AudioBuffer<float> readBuffer; // ["wf reader"]

    JUCE_DECLARE_NON_COPYABLE (LevelDataSource)
};
} // namespace qor
