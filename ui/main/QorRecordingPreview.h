#pragma once

#include "transport/loop/QorLoopingFileSource.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <vector>

namespace cmn
{
class DeviceCallbackChain;
}

namespace qor
{
/**
    Plays one recording beside the live signal: a device callback that joins the end of the
    device callback chain for its own lifetime and adds the file, read ahead on a thread of its
    own and converted to the device rate, to the outputs.

    Hand-over without locks: the message thread publishes a source (or none) with a new sequence
    number; the audio thread takes the published source at the start of each block and
    acknowledges the sequence number it saw. A replaced source is kept until the audio thread has
    acknowledged a later sequence number (or no device runs), then destroyed on the message
    thread. A seek is a position the audio thread takes over at the start of its next block.

    Threads: everything is [message] except the device callback [audio].
*/
class QorRecordingPreview : public juce::AudioIODeviceCallback, private juce::Timer
{
public:
    static constexpr int readAheadSamples = 32768;

    /** Joins the chain (none: the preview loads but never plays). */
    explicit QorRecordingPreview (cmn::DeviceCallbackChain* chain);
    /** Leaves the chain, then destroys every source. */
    ~QorRecordingPreview() override;

    /** Replaces the preview with the file from its start; false (and nothing loaded) when no
        format reads it or it holds no samples. */
    bool play (juce::AudioFormatManager& formats, const juce::File& file);
    /** Unloads the preview. */
    void stop();
    bool isLoaded() const noexcept { return current != nullptr; }

    /** The loaded preview's length and the position the audio thread has reached, in seconds
        (0 without a device or before the audio thread took the preview over). */
    double getLengthInSeconds() const noexcept;
    double getPositionInSeconds() const noexcept;
    /** True once the audio thread has played the loaded preview to its end. */
    bool hasFinished() const noexcept;
    /** Moves the preview to a time from its start (clamped to the file). */
    void setPositionInSeconds (double seconds);

    /** Sources replaced but not yet released (tests look at the hand-over). */
    int getNumRetiredSources() const noexcept { return (int) retired.size(); }

    // ---- juce::AudioIODeviceCallback ----
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override; // [audio]
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    void publish (std::unique_ptr<QorLoopingFileSource> source);
    void releaseRetired();
    void timerCallback() override;
    double playbackRate() const noexcept;

    struct Retired
    {
        std::unique_ptr<QorLoopingFileSource> source;
        std::uint64_t replacedAt = 0;
    };

    juce::WeakReference<cmn::DeviceCallbackChain> chain;
    std::unique_ptr<QorLoopingFileSource> current; // [message] the published source's owner
    std::uint64_t currentSequence = 0;             // [message]
    std::vector<Retired> retired;                  // [message]

    std::atomic<QorLoopingFileSource*> published { nullptr };
    std::atomic<std::uint64_t> publishedSequence { 0 };
    std::atomic<std::uint64_t> acknowledgedSequence { 0 };
    std::atomic<std::int64_t> seekRequest { -1 };
    std::atomic<std::int64_t> playedPosition { 0 }; // device samples of the acknowledged source
    std::atomic<double> deviceRate { 0.0 };
    std::atomic<bool> running { false };

    // [audio]
    std::uint64_t seenSequence = 0;
    std::int64_t position = 0;

    JUCE_DECLARE_NON_COPYABLE (QorRecordingPreview)
};
} // namespace qor
