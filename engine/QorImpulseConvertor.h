#pragma once

#include "engine/QorProgressTask.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace qor
{
/**
    Turns an audio file into an impulse block for a slot of the impulse store: decodes at most
    10 s (and at most 960000 frames), brings it to the effects' rate of 44100 Hz, measures its
    energy for the head gain, encodes it as FLAC (as WAV when the FLAC attempt fails), reads
    the encoding back, and wraps it: "VNIR", the version byte 4, the gain as a little-endian
    float, then the audio file.

    Runs as a progress task; run() works only on the convertor's own buffers and a private
    reader. threadComplete() tells the listeners on the message thread. The conversion is also
    callable directly (convert()) on any thread, stopping at requestExit() between blocks.
*/
class QorImpulseConvertor : public QorProgressTask
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** [message] The conversion ended; data is empty after a failure or a cancel. */
        virtual void impulseConverted (bool userPressedCancel, QorImpulseConvertor& convertor) = 0;
    };

    static constexpr std::int64_t maxFrames = 960000;
    static constexpr double maxSeconds = 10.0;
    static constexpr int blockFrames = 16384;
    static constexpr unsigned resamplerTaps = 96;
    static constexpr std::uint8_t blockVersion = 4;

    /** formats: where readers and writers come from; null uses the application's formats (or,
        without an application, the basic WAV, AIFF, FLAC and Ogg Vorbis). It must outlive the
        convertor. */
    QorImpulseConvertor (int slot, const juce::String& sourcePath, juce::AudioFormatManager* formats = nullptr);
    ~QorImpulseConvertor() override;

    void run() override;                                // [task thread]
    void threadComplete (bool userPressedCancel) override; // [message]

    /** The whole conversion on the calling thread; true when data holds the block. */
    bool convert();

    void addListener (Listener* l);    // [message]
    void removeListener (Listener* l); // [message]

    /** Output frames for a source of numFrames at sourceRate: round(numFrames x 44100 / rate). */
    static std::int64_t convertedLength (std::int64_t numFrames, double sourceRate, double targetRate = 44100.0);

    /** The head gain of an impulse from the energy of its first channel: 0.5 x min(1, 1/sqrt(E)). */
    static float gainForEnergy (double energy);

    juce::String sourcePath;
    int slot;
    juce::MemoryBlock data;                 // the finished block; empty after any failure

    // Taken from the decoder. [task thread, read after completion]
    double sourceSampleRate = 0.0;
    int numChannels = 0;                    // 1 or 2
    int bitsPerSample = 0;
    bool usesFloatingPointData = false;
    std::int64_t numFrames = 0;             // frames read

    double targetSampleRate = 44100.0;
    float gain = 1.0f;
    int encodedBitsPerSample = 0;           // the depth the audio was encoded with
    bool encodedAsWav = false;              // the FLAC attempt failed and WAV was used

    /** [before launch] Makes the FLAC attempt fail, so that the WAV fallback is taken. */
    bool flacEncodingDisabled = false;

private:
    juce::AudioFormatManager& getFormats();
    bool decode (juce::AudioBuffer<float>& audio);
    bool resample (juce::AudioBuffer<float>& audio);
    bool resampleWithTable (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out);
    void resampleGeneral (juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out);
    bool encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, int qualityIndex,
                 juce::MemoryBlock& encoded);
    bool readsBack (const juce::MemoryBlock& encoded);
    void makeBlock (const juce::MemoryBlock& encoded);

    juce::AudioFormatManager* formats;
    std::unique_ptr<juce::AudioFormatManager> ownFormats;
    std::vector<Listener*> listeners; // [message]

    JUCE_DECLARE_NON_COPYABLE (QorImpulseConvertor)
};
} // namespace qor
