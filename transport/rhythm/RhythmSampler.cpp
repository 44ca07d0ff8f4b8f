/*
 * Plays short samples, one per MIDI note, on a fixed set of voices. The constructor loads and
 * copies the sounds up front; a note then only points a voice at its sound, and render mixes the
 * active voices into the caller's buffer until the sound or its envelope ends. Voices hold
 * pointers into sounds, so that vector must not change while a voice plays. Notes, prepare and
 * render change the same voices without a lock here, so their callers must not overlap.
 */
#include "transport/rhythm/RhythmSampler.h"

#include "common/audio/AudioFormats.h"
#include "common/core/ResourceStore.h"
#include "engine/QorEngineServices.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace qor
{
namespace
{
// Frames of silence after a sound, so that the interpolation may read one frame past its end.
constexpr int samplerGuardFrames = 4;

juce::AudioFormatManager& rhythmSampleFormats()
{
    if (auto* services = QorEngineServices::getInstalled())
        return services->getAudioFormats();

    // Without installed services a private manager is used; the static flag makes its formats
    // register once, on the first call.
    static juce::AudioFormatManager ownFormats;
    static const bool registered = [] { cmn::registerAudioFormats (ownFormats); return true; }();
    juce::ignoreUnused (registered);
    return ownFormats;
}
} // namespace

bool loadRhythmSample (int resource, double maxSeconds, RhythmSample& out)
{
    juce::MemoryBlock bytes;
    if (! cmn::loadResource (resource, bytes))
        return false;

    auto& formats = rhythmSampleFormats();
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        // The stream reads bytes without copying them, so bytes must outlive the reader, which
        // owns the stream once it has opened.
        auto* stream = new juce::MemoryInputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.getKnownFormat (i)->createReaderFor (stream, true));
        if (reader == nullptr)
            continue; // the format deleted the stream; the next one reads from the start

        // The shorter of the file and the limit: at 44100 Hz a limit of 2 seconds keeps at most
        // 88200 frames.
        const auto frames = static_cast<int> (std::min (reader->lengthInSamples,
                                                        static_cast<juce::int64> (maxSeconds * reader->sampleRate)));
        const auto channels = static_cast<int> (juce::jlimit (1u, 2u, reader->numChannels));
        out.audio.setSize (channels, juce::jmax (0, frames));
        out.sampleRate = reader->sampleRate;
        // The first format that opens the data decides the result, and no other is tried after a
        // failed read. On failure out may already be resized.
        return frames > 0 && reader->read (&out.audio, 0, frames, 0, true, channels > 1);
    }
    return false;
}

RhythmSampler::RhythmSampler (const std::vector<Row>& rows, double maxSampleSeconds, int numVoices,
                              const RhythmSampleLoader& loader)
    : voices (static_cast<size_t> (juce::jmax (1, numVoices)))
{
    soundByNote.fill (-1);
    sounds.reserve (rows.size());

    for (const auto& row : rows)
    {
        // A row that fails to load is skipped and the others still load; its note stays at -1
        // unless another row supplies it.
        RhythmSample sample;
        if (! loader || ! loader (row.resource, maxSampleSeconds, sample) || sample.sampleRate <= 0.0
            || sample.audio.getNumSamples() < 1 || sample.audio.getNumChannels() < 1)
            continue;

        Sound sound;
        sound.note = row.note & 0x7f;
        sound.sourceRate = sample.sampleRate;
        // Cut again here, because a supplied loader need not keep to the limit.
        sound.length = juce::jmin (sample.audio.getNumSamples(),
                                   static_cast<int> (maxSampleSeconds * sample.sampleRate));
        const auto channels = juce::jmin (2, sample.audio.getNumChannels());
        sound.data.setSize (channels, sound.length + samplerGuardFrames);
        // setSize leaves the contents undefined, and the guard frames must be silent.
        sound.data.clear();
        for (int c = 0; c < channels; ++c)
            sound.data.copyFrom (c, 0, sample.audio, c, 0, sound.length);

        // When two rows share a note the later one plays; the earlier sound stays in memory but
        // can't be reached.
        soundByNote[static_cast<size_t> (sound.note)] = static_cast<int> (sounds.size());
        sounds.push_back (std::move (sound));
    }

    prepare (deviceRate);
}

// Cuts every voice at once, because a voice's ratio is worked out only when it starts and would
// give the wrong pitch at a new rate.
void RhythmSampler::prepare (double deviceSampleRate) noexcept
{
    deviceRate = deviceSampleRate > 0.0 ? deviceSampleRate : 44100.0;
    for (auto& voice : voices)
    {
        // The rate comes before the parameters, since the envelope's step sizes are computed from
        // it when the parameters are set.
        voice.envelope.setSampleRate (deviceRate);
        voice.envelope.setParameters ({ attackSeconds, decaySeconds, sustainLevel, releaseSeconds });
        stopVoice (voice, false);
    }
}

bool RhythmSampler::hasSoundFor (int note) const noexcept
{
    return soundByNote[static_cast<size_t> (note & 0x7f)] >= 0;
}

void RhythmSampler::noteOn (int note, float gain) noexcept
{
    const auto index = soundByNote[static_cast<size_t> (note & 0x7f)];
    if (index < 0)
        return;

    const auto& sound = sounds[static_cast<size_t> (index)];
    for (auto& voice : voices)
        if (voice.sound == &sound)
            stopVoice (voice, true); // a note hit again while it rings: the old one fades out

    // Runs after the release above, so that with all voices busy an earlier hit of this note can
    // be the one taken over.
    startVoice (findVoiceFor(), sound, gain);
}

void RhythmSampler::noteOff (int note, bool allowTailOff) noexcept
{
    for (auto& voice : voices)
        if (voice.sound != nullptr && voice.sound->note == (note & 0x7f))
            stopVoice (voice, allowTailOff);
}

void RhythmSampler::allNotesOff (bool allowTailOff) noexcept
{
    for (auto& voice : voices)
        if (voice.sound != nullptr)
            stopVoice (voice, allowTailOff);
}

int RhythmSampler::getNumActiveVoices() const noexcept
{
    // Voices that are fading out count too, as they keep their sound until the envelope ends.
    return static_cast<int> (std::count_if (voices.begin(), voices.end(), [] (const Voice& v) { return v.sound != nullptr; }));
}

size_t RhythmSampler::getSampleMemoryBytes() const noexcept
{
    size_t bytes = 0;
    // Guard frames are included: a stereo sound of 44100 frames takes 2 * 44104 * 4 = 352832
    // bytes.
    for (const auto& sound : sounds)
        bytes += static_cast<size_t> (sound.data.getNumChannels() * sound.data.getNumSamples()) * sizeof (float);
    return bytes;
}

// Prefers a free voice, then the oldest one fading out, then the oldest of all: if orders 4
// (held), 5 and 7 (both fading) are in use, 5 is taken. The result exists because the constructor
// makes at least one voice.
RhythmSampler::Voice& RhythmSampler::findVoiceFor() noexcept
{
    Voice* oldestReleasing = nullptr;
    Voice* oldest = nullptr;
    for (auto& voice : voices)
    {
        if (voice.sound == nullptr)
            return voice;
        if (voice.releasing && (oldestReleasing == nullptr || voice.startOrder < oldestReleasing->startOrder))
            oldestReleasing = &voice;
        if (oldest == nullptr || voice.startOrder < oldest->startOrder)
            oldest = &voice;
    }
    return oldestReleasing != nullptr ? *oldestReleasing : *oldest;
}

void RhythmSampler::startVoice (Voice& voice, const Sound& sound, float gain) noexcept
{
    // Resets the envelope of a voice taken over, so that the new attack rises from zero and not
    // from the old level.
    stopVoice (voice, false);
    voice.sound = &sound;
    voice.position = 0.0;
    // Source frames per output sample: a 44100 Hz sound on a 48000 Hz device advances 0.91875 each
    // time.
    voice.ratio = sound.sourceRate / deviceRate; // each sound answers only its root note
    voice.gain = gain;
    voice.releasing = false;
    voice.startOrder = nextStartOrder++;
    voice.envelope.noteOn();
}

void RhythmSampler::stopVoice (Voice& voice, bool allowTailOff) noexcept
{
    // A fading voice keeps its sound, so render goes on with it and frees it when the envelope
    // ends.
    if (allowTailOff && voice.sound != nullptr)
    {
        voice.envelope.noteOff();
        voice.releasing = true;
        return;
    }
    voice.sound = nullptr;
    voice.releasing = false;
    voice.envelope.reset();
}

void RhythmSampler::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;
    // Voices add to what the buffer holds, so the caller decides what lies underneath.
    for (auto& voice : voices)
        if (voice.sound != nullptr)
            renderVoice (voice, buffer, startSample, numSamples);
}

void RhythmSampler::renderVoice (Voice& voice, juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto& sound = *voice.sound;
    const float* inL = sound.data.getReadPointer (0);
    const float* inR = sound.data.getNumChannels() > 1 ? sound.data.getReadPointer (1) : nullptr;
    float* outL = buffer.getWritePointer (0, startSample);
    float* outR = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto pos = static_cast<int> (voice.position);
        const auto alpha = static_cast<float> (voice.position - pos);
        const auto invAlpha = 1.0f - alpha;
        // Linear interpolation: position 10.25 takes 75% of frame 10 and 25% of frame 11.
        auto l = inL[pos] * invAlpha + inL[pos + 1] * alpha;
        auto r = inR != nullptr ? inR[pos] * invAlpha + inR[pos + 1] * alpha : l;

        const auto envelope = voice.envelope.getNextSample();
        l *= voice.gain * envelope;
        r *= voice.gain * envelope;

        if (outR != nullptr)
        {
            outL[i] += l;
            outR[i] += r;
        }
        else
        {
            // A single output gets the average of both sides, so a mono sound keeps its level.
            outL[i] += (l + r) * 0.5f;
        }

        voice.position += voice.ratio;
        // A position equal to the length is still rendered; it reads frames length and length + 1,
        // which are both guard frames.
        if (voice.position > sound.length || ! voice.envelope.isActive())
        {
            stopVoice (voice, false); // the sound ended, or its release did
            return;
        }
    }
}
} // namespace qor
