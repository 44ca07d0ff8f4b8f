#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qor
{
class QorLooper;
class QorLooperLayer;

/**
    One loop of every layer of a looper, mixed as it sounds, rendered apart from the audio thread
    and faster than real time.

    The render takes the looper's layers as they are when it is made and, for each, its own hold
    on the layer's audio: the loop file, read by a reader of its own with the same rate
    conversion the layer plays it with, or else the layer's memory, whose release then waits for
    the render. Level, pan and audibility (mute and solo) become constant gains. So nothing the
    audio thread uses is touched, and a looper started while the render runs cannot change it.

    The rate is the looper's device rate; with no device running, the rate the first layer was
    recorded at (its file's rate), over the loop's duration at that rate. The blocks are the
    device's block size, or 4096 samples when no device ever ran.

    Threads: made and destroyed on the message thread; renderNext on one other thread at a time.
*/
class QorLooperMixRender
{
public:
    static constexpr int numChannels = 2;
    static constexpr int fallbackBlockSize = 4096;

    explicit QorLooperMixRender (const QorLooper& looper);
    ~QorLooperMixRender();

    double getSampleRate() const noexcept { return sampleRate; }
    std::int64_t getLengthInSamples() const noexcept { return length; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumLayers() const noexcept { return (int) sources.size(); }
    /** How many layers play from a file of their own (the others from memory, or silence). */
    int getNumFileLayers() const noexcept;
    /** The loop position the next block starts at. */
    std::int64_t getPosition() const noexcept { return position; }

    /** Replaces n samples (at most the block size) of both channels of dest with the mix of the
        next n loop positions. */
    void renderNext (float* const* dest, int n);

private:
    struct LayerSource;

    std::vector<std::unique_ptr<LayerSource>> sources;
    double sampleRate = 0.0;
    std::int64_t length = 0, position = 0;
    int blockSize = fallbackBlockSize;
    juce::AudioBuffer<float> work;

    JUCE_DECLARE_NON_COPYABLE (QorLooperMixRender)
};

/** The mix export's file handling and its writing loop. */
class QorLooperMixExport
{
public:
    static constexpr int bitsPerSample = 16;

    /** The file the export writes for the chosen one: kept when a registered format writes its
        extension, else with the default format's extension appended ("take" becomes
        "take.wav", "take.mp3" "take.mp3.wav"). */
    static juce::File targetFor (const juce::File& chosen, juce::AudioFormatManager& formats);

    /** The registered format whose extensions hold the file's extension; null when none. */
    static juce::AudioFormat* findFormatFor (const juce::File& file, juce::AudioFormatManager& formats);

    /** A 16-bit writer of the target's format (compressed formats with the recordings' quality
        option) over the file, emptied first; null with error set to the text to show. */
    static std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& target, double sampleRate, int channels,
                                                                  juce::AudioFormatManager& formats, juce::String& error);

    /** What the writing loop asks of its caller. */
    struct Hooks
    {
        std::function<bool()> shouldStop;          // checked after each block
        std::function<void (double)> progress;     // 0..1 after each block
        std::function<void()> betweenBlocks;       // a short pause that leaves the processor to others
    };

    /** Renders the whole loop block by block into the writer; stops after a block when asked.
        Returns "Unable to save mix data" when a block could not be written, else empty. */
    static juce::String writeMix (QorLooperMixRender& render, juce::AudioFormatWriter& writer, const Hooks& hooks);
};
} // namespace qor
