#include "transport/player/QorAudioFile.h"

#include "common/audio/AudioFormats.h"
#include "common/core/MD5Generator.h"
#include "effects/model/QorTranslation.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace qor
{
namespace
{
juce::String openFailure (const juce::String& pathName)
{
    return QorTranslation::translate ("Unable to open the audio file: _FN_").replace ("_FN_", pathName);
}

juce::String readFailure (const juce::String& pathName)
{
    return QorTranslation::translate ("Unable to read the audio file: _FN_").replace ("_FN_", pathName);
}

juce::String damagedFile (const juce::String& pathName)
{
    return QorTranslation::translate (cmn::damagedAudioFileText) + "\n" + pathName;
}

juce::String tooLong (const juce::String& pathName)
{
    return QorTranslation::translate ("Audio file import failed: the track is too long! Backing tracks may last up to 2 hours.")
           + "\n" + pathName;
}

juce::String unknownFormat() { return QorTranslation::translate ("Unknown audio file format"); }
juce::String canceledByUser() { return QorTranslation::translate ("Loading was canceled by user"); }
juce::String memoryError() { return QorTranslation::translate ("Memory error!"); }

/** A reader for the stream from the first format that accepts its content, or null; a reader
    without a single frame counts as none. The stream is deleted when no format takes it. */
std::unique_ptr<juce::AudioFormatReader> findReader (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream)
{
    std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (std::move (stream)) };
    if (reader != nullptr && reader->lengthInSamples < 1)
        reader.reset();
    return reader;
}

/** Converts raw sample words in place between the reader's and the writer's kind: floats, or
    left-justified 32-bit integers. */
void convertWords (int* words, int numWords, bool toFloat) noexcept
{
    if (toFloat)
    {
        for (int i = 0; i < numWords; ++i)
        {
            const auto x = (float) ((double) words[i] * (1.0 / 2147483647.0));
            std::memcpy (words + i, &x, sizeof (x));
        }
        return;
    }

    for (int i = 0; i < numWords; ++i)
    {
        float x;
        std::memcpy (&x, words + i, sizeof (x));
        if (x <= -1.0f)
            words[i] = std::numeric_limits<int>::min();
        else if (x >= 1.0f)
            words[i] = std::numeric_limits<int>::max();
        else if (std::isnan (x))
            words[i] = 0;
        else
            words[i] = (int) std::lround ((double) x * 2147483647.0);
    }
}

enum class Encoding { OggVorbis, Wav };

struct EncodingParameters
{
    double sampleRate;
    int numChannels;
    int bitsPerSample;
    int oggQuality;
};

/** A writer of the encoding on a stream into encoded, or null when the format is missing or
    refuses the parameters. */
std::unique_ptr<juce::AudioFormatWriter> makeWriter (juce::AudioFormatManager& formats, Encoding encoding,
                                                     const EncodingParameters& p, juce::MemoryBlock& encoded)
{
    auto* format = formats.findFormatForFileExtension (encoding == Encoding::OggVorbis ? ".ogg" : ".wav");
    if (format == nullptr)
        return nullptr;

    auto stream = std::make_unique<juce::MemoryOutputStream> (encoded, false);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (encoding == Encoding::OggVorbis)
        writer.reset (format->createWriterFor (stream.get(), p.sampleRate, (unsigned int) p.numChannels, p.bitsPerSample, {}, p.oggQuality));
    else
        writer.reset (format->createWriterFor (stream.get(), p.sampleRate, juce::AudioChannelSet::canonicalChannelSet (p.numChannels),
                                               p.bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now; on failure the format leaves it to us
    return writer;
}

enum class Attempt { Verified, Unverified, Failed };

/** One pass over the whole source: every block read as raw words, digested, converted and
    written; then the copy is read back. On Verified, encoded holds the copy and digest its MD5. */
Attempt copyOnce (juce::AudioFormatReader& reader, juce::AudioFormatManager& formats, Encoding encoding,
                  const EncodingParameters& p, const QorAudioFile::CopyControl& control,
                  juce::MemoryBlock& encoded, cmn::MD5Generator::Digest& digest)
{
    encoded.reset();
    auto writer = makeWriter (formats, encoding, p, encoded);
    if (writer == nullptr)
        return Attempt::Failed;

    const auto numChannels = p.numChannels;
    juce::HeapBlock<int> words ((size_t) numChannels * QorAudioFile::blockFrames, true);
    int* channels[2] = { words.get(), numChannels > 1 ? words.get() + QorAudioFile::blockFrames : nullptr };
    cmn::MD5Generator md5;

    const auto total = reader.lengthInSamples;
    const bool convert = reader.usesFloatingPointData != writer->isFloatingPoint();
    for (juce::int64 done = 0; done < total;)
    {
        if (control.setProgress)
            control.setProgress ((double) done / (double) total);
        if (control.shouldStop && control.shouldStop())
            return Attempt::Failed;

        const auto n = (int) std::min<juce::int64> (total - done, QorAudioFile::blockFrames);
        if (! reader.read (channels, numChannels, done, n, false))
            return Attempt::Failed;

        // Every word of the block, channel by channel, as the reader gave it, in the machine's
        // byte order (little-endian on every platform we build for).
        for (int c = 0; c < numChannels; ++c)
            md5.addBytes (channels[c], (size_t) n * sizeof (int));

        if (convert)
            for (int c = 0; c < numChannels; ++c)
                convertWords (channels[c], n, writer->isFloatingPoint());

        if (! writer->write (const_cast<const int**> (channels), n))
            return Attempt::Failed;
        done += n;
    }

    writer.reset(); // completes the encoded stream

    auto copy = findReader (formats, std::make_unique<juce::MemoryInputStream> (encoded, false));
    if (copy == nullptr)
        return Attempt::Unverified;

    digest = md5.finish();
    return Attempt::Verified;
}
} // namespace

juce::Result QorAudioFile::copyFromStream (std::unique_ptr<juce::InputStream> stream, juce::AudioFormatManager& formats,
                                           int encodingQuality, const juce::String& pathName, QorAudioFile& target,
                                           const CopyControl& control)
{
    try
    {
        const auto sourceBytes = stream != nullptr ? stream->getTotalLength() : (juce::int64) -1;
        auto reader = findReader (formats, std::move (stream));
        if (reader == nullptr)
            return juce::Result::fail (unknownFormat());

        if (! (reader->sampleRate > 0.0) || reader->numChannels < 1)
            return juce::Result::fail (readFailure (pathName));

        // Checked before a single frame is read: what a header claims beyond the file would be
        // copied as silence, for hours when the claim is large.
        if (! cmn::holdsDeclaredAudio (*reader, sourceBytes))
            return juce::Result::fail (damagedFile (pathName));
        if ((double) reader->lengthInSamples > maxSeconds * reader->sampleRate
            || reader->lengthInSamples > std::numeric_limits<int>::max())
            return juce::Result::fail (tooLong (pathName));

        const EncodingParameters parameters { reader->sampleRate, reader->numChannels == 1 ? 1 : 2,
                                              juce::jlimit (16, 32, (int) reader->bitsPerSample), encodingQuality };

        for (auto encoding : { Encoding::OggVorbis, Encoding::Wav })
        {
            juce::MemoryBlock encoded;
            cmn::MD5Generator::Digest digest;
            const auto attempt = copyOnce (*reader, formats, encoding, parameters, control, encoded, digest);
            if (attempt == Attempt::Failed)
                break;
            if (attempt == Attempt::Verified)
            {
                target.data = std::move (encoded);
                target.md5 = cmn::MD5Generator::toHex (digest).data();
                return juce::Result::ok();
            }
        }
        return juce::Result::fail (readFailure (pathName));
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail (memoryError());
    }
}

//==============================================================================
QorAudioFile::AsyncAudioLoader::AsyncAudioLoader (const cmn::FileURL& location, int quality, Completion completion)
    : onComplete (std::move (completion)), url (location), encodingQuality (quality), result (juce::Result::fail (memoryError()))
{
    cmn::registerAudioFormats (formats);
}

QorProgressTaskRunner::Options QorAudioFile::AsyncAudioLoader::windowOptions()
{
    QorProgressTaskRunner::Options options;
    options.title = QorTranslation::translate ("Checking the audio file...");
    options.hasProgressBar = true;
    options.hasCancelButton = true;
    options.cancelTimeoutMs = 10000;
    return options;
}

void QorAudioFile::AsyncAudioLoader::launch (const cmn::FileURL& url, int encodingQuality, Completion onComplete)
{
    JUCE_ASSERT_MESSAGE_THREAD
    QorProgressTaskRunner::launch (std::make_unique<AsyncAudioLoader> (url, encodingQuality, std::move (onComplete)), windowOptions());
}

void QorAudioFile::AsyncAudioLoader::run()
{
    try
    {
        setProgress (-1.0);
        audioFile = std::make_shared<QorAudioFile>();
    }
    catch (const std::bad_alloc&)
    {
        return; // the preset result says so
    }

    const auto canceled = juce::Result::fail (canceledByUser());
    if (threadShouldExit())
    {
        result = canceled;
        return;
    }

    // Every caller hands over a local file (chooser, recent list, drop): nothing else is fetched.
    std::unique_ptr<juce::InputStream> stream;
    if (url.isLocalFile() && url.getLocalFile().existsAsFile())
        stream = url.getLocalFile().createInputStream();
    if (stream == nullptr)
    {
        result = juce::Result::fail (openFailure (url.getFullPathName()));
        return;
    }

    if (threadShouldExit())
    {
        result = canceled;
        return;
    }

    CopyControl control;
    // The exit check of each block goes through pause (0), which a test can hold.
    control.shouldStop = [this] { return pause (0); };
    control.setProgress = [this] (double p) { setProgress (p); };
    result = copyFromStream (std::move (stream), formats, encodingQuality, url.getFullPathName(), *audioFile, control);
    if (result.failed())
        return;

    if (threadShouldExit())
    {
        result = canceled;
        return;
    }

    // Moved in from a copy: a URL's copy assignment copies its empty post data with a null
    // memcpy, which the undefined-behaviour checks stop at.
    audioFile->url = cmn::FileURL (url);
    audioFile->name = url.getFileNameWithoutExtension();
}

void QorAudioFile::AsyncAudioLoader::threadComplete (bool cancelled)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! cancelled && onComplete)
        onComplete (audioFile, result);
}
} // namespace qor
