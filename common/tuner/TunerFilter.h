#pragma once

#include "common/tuner/PitchCalculator.h"
#include "common/tuner/TunerDecimator.h"
#include "common/tuner/TunerInterface.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace cmn
{
/**
    The tuner's analysis engine. The device manager owns one, feeds the raw input into its FIFO on
    the audio thread while it runs and fades the output while it asks for a muted output. Its own
    thread, "TunerThread", takes frames of 4096 samples at the analysis rate from the FIFO every
    20 ms, finds note and cents (PitchCalculator) and posts every change to the attached display
    on the message thread.

    Memory: the FIFO is allocated with the filter and lives as long as it does. prepare and
    setTunerInterface lower the running flag, wait until no push is in flight (a push counts
    itself in before it tests the flag) and only then reset the indices or stop the thread, so
    the audio thread never writes into a buffer that is being reset or freed. The analysis objects
    are replaced only while the thread is stopped, and the thread is always stopped by waiting for
    it to leave its loop, never by killing it.
*/
class TunerFilter : public juce::ChangeListener, public juce::Thread
{
public:
    static constexpr int fifoSize = 64001; // one slot always stays free
    static constexpr int pollMs = 20;

    TunerFilter();
    ~TunerFilter() override;

    TunerFilter (const TunerFilter&) = delete;
    TunerFilter& operator= (const TunerFilter&) = delete;

    /** Attaches a display (listening to its change messages and starting the analysis) or, with
        null, detaches: the flags are cleared, the thread is stopped and the analysis objects are
        freed. Attaching the display already attached changes nothing. [message] */
    void setTunerInterface (TunerInterface* display);
    TunerInterface* getTunerInterface() const noexcept { return display.get(); } // [message]

    /** (Re)starts the analysis for the stored device rate: a fresh empty FIFO, a new pitch
        calculator, the mute flag and note tables from the display (440 Hz without one), then the
        thread, then the running flag. History and last reading stay. [message or device start] */
    void prepare();

    /** What the audio device's stop does: clears the running and mute flags, stops the thread and
        frees the analysis objects; the display stays attached. [message or device stop] */
    void release();

    /** The device's own rate and block size (before any conversion); sizes the mono work buffer
        to the block size and clears it. Takes effect with the next prepare. [while no block runs] */
    void setDeviceFormat (double sampleRate, int blockSize);
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    /** One channel of the block size, where the audio thread sums a stereo input. [audio] */
    juce::AudioBuffer<float>& getMonoBuffer() noexcept { return monoBuffer; }

    /** Appends what fits of count samples to the FIFO while the analysis runs; the rest is
        dropped. [audio] */
    void pushSamples (const float* samples, int count) noexcept;
    bool isRunning() const noexcept { return running.load() != 0; }        // [audio]
    bool isOutputMuted() const noexcept { return muteOutput.load() != 0; } // [audio]

    /** Samples waiting in the FIFO. [any] */
    int getNumPending() const noexcept;
    /** Frames the thread has analysed (and posted, when due) since construction. [any] */
    int getNumFramesAnalysed() const noexcept { return framesAnalysed.load(); }
    /** The device samples per analysed sample of the running analysis (1, 2 or 4). [message] */
    int getDecimation() const noexcept { return decimation; }

    // Copies taken under the analysis lock, for the display's owner and tests. [any]
    float getReferenceFrequency() const;
    PitchCalculator::NoteTables getNoteTables() const;
    PitchCalculator::History getHistory() const;
    PitchCalculator::Reading getReading() const;

    /** A change message of the attached display: new reference (tables rebuilt, history cleared)
        and mute setting. Messages of any other broadcaster are ignored. [message] */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Posts the last reading to the attached display; dropped when the message system is not
        running or the display has gone by the time it is delivered. [tuner thread] */
    void notifyAboutChanges();

    /** The analysis loop. [tuner thread] */
    void run() override;

private:
    /** Lowers the running flag, waits out a push in flight, stops the thread. [lifecycle] */
    void stopAnalysis();
    void analyseFrame(); // [tuner thread] one frame waiting in frameBuffer

    // Serialises the lifecycle calls, which the message thread and the thread that starts and
    // stops the audio device both make. Neither the audio thread nor the tuner thread takes it.
    std::recursive_mutex lifecycleLock;
    // Guards the note tables, the history and the reading between the tuner thread and the
    // message thread's reference changes (never the audio thread).
    mutable std::mutex analysisLock;

    std::atomic<int> running { 0 };     // [audio] reads, [lifecycle] writes
    std::atomic<int> muteOutput { 0 };  // [audio] reads, [message] writes
    std::atomic<int> pushesInFlight { 0 };
    std::atomic<int> framesAnalysed { 0 };
    double sampleRate = 0.0;            // [lifecycle]
    int blockSize = 0;                  // [lifecycle]
    juce::AudioBuffer<float> monoBuffer { 1, 0 };

    std::vector<float> fifo;            // fifoSize floats for the filter's whole life
    std::atomic<int> writeIndex { 0 }, readIndex { 0 };

    // Analysis objects: replaced only while the thread is stopped.
    std::unique_ptr<PitchCalculator> calculator;
    TunerDecimator decimator;
    int decimation = 1;
    std::vector<float> frameBuffer;     // PitchCalculator::frameSize * decimation device samples
    std::vector<float> analysisFrame;   // PitchCalculator::frameSize analysis samples

    // [analysisLock]
    float referenceFrequency = 440.0f;
    PitchCalculator::NoteTables tables = PitchCalculator::makeNoteTables (440.0f);
    PitchCalculator::History history;
    PitchCalculator::Reading reading;

    juce::WeakReference<TunerInterface> display; // written only while the thread is stopped
};
} // namespace cmn
