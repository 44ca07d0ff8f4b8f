#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qor
{
/** One decoded sample: up to two channels at the rate it was recorded at. */
struct RhythmSample
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

/** Reads a built-in sample by resource number, at most maxSeconds of it; false leaves the note
    silent. The channels use loadRhythmSample; tests hand in generated tones. [message] */
using RhythmSampleLoader = std::function<bool (int resource, double maxSeconds, RhythmSample& out)>;

/** Loads a built-in resource and decodes it with the program's audio formats, asked in their
    registered order (the installed engine services' formats; without them the formats the
    program registers). False when the resource is missing or no format reads it. [message] */
bool loadRhythmSample (int resource, double maxSeconds, RhythmSample& out);

/**
    The sampler the drum and metronome channels play on: one-shot sounds, each answering exactly
    one MIDI note at its own pitch, on a fixed pool of voices.

    Everything is owned and sized at construction (sounds) or prepare (nothing grows later), so
    the audio-thread calls never allocate, lock or touch a file. A voice plays its sound at the
    ratio source rate / device rate with linear interpolation, through an envelope of attack
    0.1 s, decay 0.1 s, sustain 1.0 and release 0.1 s at the device rate, at its note-on gain on
    both outputs. A note-on of a note that still sounds releases the old voice and starts a new
    one. When every voice sounds, the oldest releasing voice is taken, else the oldest voice.
*/
class RhythmSampler
{
public:
    struct Row
    {
        int note = 0;
        int resource = 0;
    };

    /** Loads every row in order (a row the loader refuses stays silent) and makes numVoices
        voices. [message] */
    RhythmSampler (const std::vector<Row>& rows, double maxSampleSeconds, int numVoices,
                   const RhythmSampleLoader& loader);

    /** Sets the device rate and silences every voice. Not while rendering. [message] */
    void prepare (double deviceSampleRate) noexcept;

    /** [audio] */
    void noteOn (int note, float gain) noexcept;
    /** Releases (with allowTailOff) or cuts every voice playing the note. [audio] */
    void noteOff (int note, bool allowTailOff) noexcept;
    /** Releases or cuts every voice. [audio] */
    void allNotesOff (bool allowTailOff) noexcept;

    /** Adds the voices' output to channels 0 and 1 of buffer (their average to a mono buffer)
        over numSamples samples from startSample. [audio] */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    bool hasSoundFor (int note) const noexcept;
    int getNumSounds() const noexcept { return static_cast<int> (sounds.size()); }
    int getNumVoices() const noexcept { return static_cast<int> (voices.size()); }
    /** Voices that sound now (attack to end of release). [audio, tests] */
    int getNumActiveVoices() const noexcept;
    /** Bytes of decoded sample data held. */
    size_t getSampleMemoryBytes() const noexcept;

    static constexpr float attackSeconds = 0.1f;
    static constexpr float decaySeconds = 0.1f;
    static constexpr float sustainLevel = 1.0f;
    static constexpr float releaseSeconds = 0.1f;

private:
    struct Sound
    {
        int note = 0;
        int length = 0;                  // frames; the buffer holds 4 more frames of silence
        double sourceRate = 44100.0;
        juce::AudioBuffer<float> data;
    };

    struct Voice
    {
        const Sound* sound = nullptr;    // null while free
        double position = 0.0;
        double ratio = 1.0;
        float gain = 0.0f;
        bool releasing = false;
        std::uint64_t startOrder = 0;
        juce::ADSR envelope;
    };

    void startVoice (Voice& voice, const Sound& sound, float gain) noexcept;
    void stopVoice (Voice& voice, bool allowTailOff) noexcept;
    Voice& findVoiceFor() noexcept;
    void renderVoice (Voice& voice, juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    std::vector<Sound> sounds;
    std::array<int, 128> soundByNote {};   // index into sounds, -1 for none
    std::vector<Voice> voices;
    double deviceRate = 44100.0;
    std::uint64_t nextStartOrder = 1;

    JUCE_DECLARE_NON_COPYABLE (RhythmSampler)
};
} // namespace qor
