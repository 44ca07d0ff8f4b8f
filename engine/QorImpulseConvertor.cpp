/*
 * Turns an audio file into a small in-memory block holding an impulse: a short header with a
 * playback gain, followed by a FLAC or WAV file. convert() runs the stages in order: decode at
 * most ten seconds, resample to the target rate, measure the energy, encode, check that the result
 * opens again, then wrap it. The stages share member state, so each needs the one before it:
 * decode sets the frame count, channel count and source rate that the later ones read. Cancelling
 * is polled between blocks, and listeners hear of the end through threadComplete.
 */
#include "engine/QorImpulseConvertor.h"

#include "common/audio/AudioFormats.h"
#include "common/dsp/FastResampler.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace qor
{
// The format manager is kept as a plain pointer and not owned; null is allowed and leaves the
// choice to getFormats().
QorImpulseConvertor::QorImpulseConvertor (int targetSlot, const juce::String& path, juce::AudioFormatManager* f)
    : sourcePath (path), slot (targetSlot), formats (f)
{
}

QorImpulseConvertor::~QorImpulseConvertor() = default;

// Prefers the manager given at construction, then the one of the installed services, and last a
// private one that is built on first need and kept for later calls.
juce::AudioFormatManager& QorImpulseConvertor::getFormats()
{
    if (formats != nullptr)
        return *formats;
    if (auto* services = QorEngineServices::getInstalled())
        return services->getAudioFormats();
    if (ownFormats == nullptr)
    {
        ownFormats = std::make_unique<juce::AudioFormatManager>();
        cmn::registerAudioFormats (*ownFormats);
    }
    return *ownFormats;
}

// Rounds to the nearest frame: 1000 frames from 44100 to 48000 Hz give 1088.4, so 1088. No frames
// or a source rate of zero or less give 0, which resample() treats as failure.
std::int64_t QorImpulseConvertor::convertedLength (std::int64_t frames, double sourceRate, double targetRate)
{
    if (frames <= 0 || sourceRate <= 0.0)
        return 0;
    return (std::int64_t) std::llround ((double) frames * targetRate / sourceRate);
}

// Divides by the root of the energy but never amplifies, then halves, so the result stays at or
// below 0.5. Energy 4 gives 0.5 * 0.5 = 0.25; energy 0.25 would give a scale of 2, is held to 1,
// and yields 0.5.
float QorImpulseConvertor::gainForEnergy (double energy)
{
    // Silence has no energy: 1 / sqrt(0) is infinite and is held to 1.
    const double scale = energy > 0.0 ? juce::jmin (1.0, 1.0 / std::sqrt (energy)) : 1.0;
    return (float) (0.5 * scale);
}

void QorImpulseConvertor::run()
{
    const juce::ScopedNoDenormals noDenormals;
    setProgress (-1.0);
    setStatusMessage (QorTranslation::translate ("Converting the audio data..."));
    // The result is not passed on: an empty data block is what tells a listener that the
    // conversion failed.
    convert();
}

// Walks a copy of the list, and looks each listener up in the live list first, so one removed by
// an earlier callback is not called.
void QorImpulseConvertor::threadComplete (bool userPressedCancel)
{
    if (userPressedCancel)
        data.reset();
    // A listener may remove itself (or another) while it is told.
    const auto toTell = listeners;
    for (auto* l : toTell)
        if (std::find (listeners.begin(), listeners.end(), l) != listeners.end())
            l->impulseConverted (userPressedCancel, *this);
}

void QorImpulseConvertor::addListener (Listener* l)
{
    if (l != nullptr && std::find (listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.push_back (l);
}

void QorImpulseConvertor::removeListener (Listener* l)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), l), listeners.end());
}

// Clears the previous result first and fills data only through makeBlock() at the very end, so
// every false return leaves it empty.
bool QorImpulseConvertor::convert()
{
    const juce::ScopedNoDenormals noDenormals;
    data.reset();
    encodedBitsPerSample = 0;
    encodedAsWav = false;

    juce::AudioBuffer<float> audio;
    if (! decode (audio) || threadShouldExit())
        return false;

    if (! resample (audio) || threadShouldExit() || audio.getNumSamples() <= 0)
    {
        data.reset();
        return false;
    }

    // Only the first channel is measured, after resampling, so the energy belongs to the samples
    // that get stored. The samples are not scaled; the gain travels in the block's header.
    double energy = 0.0;
    const auto* first = audio.getReadPointer (0);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        energy += (double) first[i] * (double) first[i];
    gain = gainForEnergy (energy);

    // The FLAC writer takes 16 or 24 bits; WAV gets the same depth.
    encodedBitsPerSample = bitsPerSample <= 16 ? 16 : 24;

    juce::MemoryBlock encoded;
    if (! flacEncodingDisabled)
    {
        juce::FlacAudioFormat flac;
        if (! encode (flac, audio, 5, encoded))
            return false; // a cancel, or no FLAC writer at all
        // A FLAC file that does not open again is dropped, and the same audio is tried as WAV.
        if (readsBack (encoded))
        {
            makeBlock (encoded);
            return true;
        }
    }

    if (threadShouldExit())
        return false;

    juce::WavAudioFormat wav;
    encoded.reset();
    if (encode (wav, audio, 0, encoded) && readsBack (encoded))
    {
        encodedAsWav = true;
        makeBlock (encoded);
        return true;
    }
    data.reset();
    return false;
}

// Leaves two filled channels of numFrames frames, and sets the source format fields that the later
// stages read.
bool QorImpulseConvertor::decode (juce::AudioBuffer<float>& audio)
{
    // The reader is chosen by the file's content, whatever its extension.
    const juce::File file (sourcePath);
    if (! file.existsAsFile())
        return false;
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatReader> reader (getFormats().createReaderFor (std::move (stream)));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return false;

    // The file may have changed since it was checked: a rate that makes no sense stops here,
    // and never more than 10 s are taken, so the converted length stays bounded.
    if (! (reader->sampleRate > 0.0) || ! std::isfinite (reader->sampleRate))
        return false;

    sourceSampleRate = reader->sampleRate;
    bitsPerSample = (int) reader->bitsPerSample;
    usesFloatingPointData = reader->usesFloatingPointData;
    // Sources with more than two channels are cut down to their first two.
    numChannels = reader->numChannels == 1 ? 1 : 2;

    // Taking the smaller value while still in floating point keeps an absurdly high rate from
    // overflowing the integer cast. At 48000 Hz ten seconds are 480000 frames, unless maxFrames is
    // lower; at 0.05 Hz the floor gives 0 and the file is refused below.
    const auto tenSeconds = (std::int64_t) std::floor (juce::jmin (maxSeconds * sourceSampleRate, (double) maxFrames));
    numFrames = juce::jmin ((std::int64_t) reader->lengthInSamples, (std::int64_t) maxFrames, tenSeconds);
    if (numFrames <= 0)
        return false;

    audio.setSize (2, (int) numFrames);
    audio.clear();
    for (std::int64_t pos = 0; pos < numFrames; pos += blockFrames)
    {
        if (threadShouldExit())
            return false;
        const int count = (int) juce::jmin ((std::int64_t) blockFrames, numFrames - pos);
        if (! reader->read (&audio, (int) pos, count, pos, true, numChannels > 1))
            return false;
    }
    if (numChannels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, (int) numFrames);
    return true;
}

bool QorImpulseConvertor::resample (juce::AudioBuffer<float>& audio)
{
    // Drops the copied second channel of a mono source: from here on the buffer has exactly
    // numChannels channels, as encode() expects.
    juce::AudioBuffer<float> in (numChannels, (int) numFrames);
    for (int ch = 0; ch < numChannels; ++ch)
        in.copyFrom (ch, 0, audio, ch, 0, (int) numFrames);

    if (sourceSampleRate == targetSampleRate)
    {
        audio = std::move (in);
        return true;
    }

    const auto outFrames = convertedLength (numFrames, sourceSampleRate, targetSampleRate);
    if (outFrames <= 0 || outFrames > std::numeric_limits<int>::max())
        return false;

    juce::AudioBuffer<float> out (numChannels, (int) outFrames);
    out.clear();
    // False means either that no table fits the two rates or that the thread was asked to stop;
    // only the first goes on to the general resampler.
    if (! resampleWithTable (in, out))
    {
        if (threadShouldExit())
            return false;
        resampleGeneral (in, out);
    }
    audio = std::move (out);
    return ! threadShouldExit();
}

bool QorImpulseConvertor::resampleWithTable (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out)
{
    cmn::FastResampler resampler (targetSampleRate);
    if (! resampler.prepare (true, resamplerTaps, blockFrames, sourceSampleRate))
        return false; // no table for this pair of rates

    const auto outFrames = (unsigned) out.getNumSamples();
    const auto inFrames = (unsigned) in.getNumSamples();
    // Half the filter's length sets the lead-in: an input size of 96 gives 48, so 47 silent frames
    // go in before the audio.
    const unsigned halfLength = (unsigned) resampler.inpsize() / 2;

    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        // The live priming would delay the impulse by the filter's length; start from an empty
        // history instead, led by half the filter less one sample, so that the first output
        // frame lines up with the first input frame.
        resampler.Resampler::reset();
        auto* dest = out.getWritePointer (ch);
        unsigned written = 0;

        const auto feed = [&] (const float* src, unsigned count)
        {
            resampler.inp_data = const_cast<float*> (src);
            resampler.inp_count = count;
            resampler.out_data = dest + written;
            resampler.out_count = outFrames - written;
            resampler.process();
            // The resampler counts out_count down as it writes: with 1000 frames wanted and 900
            // left, 100 are written and the next call continues there.
            written = outFrames - resampler.out_count;
        };

        feed (nullptr, halfLength - 1);
        for (unsigned pos = 0; pos < inFrames && written < outFrames; pos += (unsigned) blockFrames)
        {
            if (threadShouldExit())
                return false;
            feed (in.getReadPointer (ch) + pos, juce::jmin ((unsigned) blockFrames, inFrames - pos));
        }
        // The tail: silence until every output frame is out.
        for (int pass = 0; written < outFrames && pass < 1000; ++pass)
            feed (nullptr, juce::jmax (halfLength * 2, (unsigned) blockFrames));
    }
    // The limit on tail passes prevents an endless loop; frames it leaves unwritten stay silent,
    // because the caller cleared the buffer.
    return true;
}

void QorImpulseConvertor::resampleGeneral (juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out)
{
    // Reads straight from the input buffer without copying or looping, so that buffer must outlive
    // the source.
    juce::MemoryAudioSource source (in, false, false);
    juce::ResamplingAudioSource resampler (&source, false, in.getNumChannels());
    // The ratio is input frames used per output frame: 96000 to 48000 Hz gives 2.
    resampler.setResamplingRatio (sourceSampleRate / targetSampleRate);
    resampler.prepareToPlay (blockFrames, targetSampleRate);

    for (int pos = 0; pos < out.getNumSamples(); pos += blockFrames)
    {
        if (threadShouldExit())
            return;
        const int count = juce::jmin (blockFrames, out.getNumSamples() - pos);
        juce::AudioSourceChannelInfo info (&out, pos, count);
        resampler.getNextAudioBlock (info);
    }
    resampler.releaseResources();
}

bool QorImpulseConvertor::encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, int qualityIndex,
                                  juce::MemoryBlock& encoded)
{
    auto stream = std::make_unique<juce::MemoryOutputStream> (encoded, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), targetSampleRate, (unsigned) numChannels, encodedBitsPerSample, {}, qualityIndex));
    if (writer == nullptr)
        return false;
    // Ownership passes only when a writer was made; on the failure return above, the stream is
    // still freed here.
    stream.release(); // the writer owns it now

    const int total = audio.getNumSamples();
    juce::HeapBlock<int> ints ((size_t) numChannels * (size_t) blockFrames);
    // The writer expects a list of channel pointers ended by null, so mono ends it one place
    // earlier.
    const int* channels[3] = { ints.get(), ints.get() + blockFrames, nullptr };
    if (numChannels == 1)
        channels[1] = nullptr;

    for (int pos = 0; pos < total; pos += blockFrames)
    {
        if (threadShouldExit())
            return false;
        const int count = juce::jmin (blockFrames, total - pos);
        bool ok;
        if (writer->isFloatingPoint())
        {
            ok = writer->writeFromAudioSampleBuffer (audio, pos, count);
        }
        else
        {
            // Integer writers take samples scaled to the full 32-bit range, whatever depth they
            // store. Clamping first keeps overshoot from resampling within range, and the product
            // is made in double because float would round 2147483647 up past the largest int.
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto* src = audio.getReadPointer (ch, pos);
                auto* dst = ints.get() + ch * blockFrames;
                for (int i = 0; i < count; ++i)
                    dst[i] = (int) std::lround ((double) juce::jlimit (-1.0f, 1.0f, src[i]) * 2147483647.0);
            }
            ok = writer->write (channels, count);
        }
        if (! ok)
            return false;
        setProgress ((double) (pos + count) / (double) total);
    }

    // Must happen before the caller reads the encoded bytes, since destroying the writer flushes
    // it and completes the header and block size.
    writer.reset(); // finishes the file
    return true;
}

// The first known format that opens the bytes decides, and only the length is checked, not the
// samples. The stream refers to the encoded block without copying it, and is deleted if opening
// fails.
bool QorImpulseConvertor::readsBack (const juce::MemoryBlock& encoded)
{
    auto& known = getFormats();
    for (int i = 0; i < known.getNumKnownFormats(); ++i)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            known.getKnownFormat (i)->createReaderFor (new juce::MemoryInputStream (encoded, false), true));
        if (reader != nullptr)
            return reader->lengthInSamples >= 1;
    }
    return false;
}

// The header takes 9 bytes: 4 for the tag, 1 for the version and 4 for the gain. The encoded file
// starts at offset 9, so 1000 encoded bytes make a block of 1009.
void QorImpulseConvertor::makeBlock (const juce::MemoryBlock& encoded)
{
    juce::MemoryOutputStream out (data, false);
    out.write ("VNIR", 4);
    out.writeByte ((char) blockVersion);
    out.writeFloat (gain); // little-endian
    out.write (encoded.getData(), encoded.getSize());
}
} // namespace qor
