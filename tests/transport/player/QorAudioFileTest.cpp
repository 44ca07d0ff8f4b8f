/*
 * Checks how an audio file becomes an encoded copy held in memory, with its name, URL and digest.
 * The tests write sine files into a temporary folder and take one of two ways in: copyFile runs
 * copyFromStream directly with chosen formats and controls, while load goes through
 * AsyncAudioLoader and pumps messages until the completion arrives. DecodedCopy then turns the
 * copy back into samples, which are compared with the sines or with the source file. Replacement
 * Ogg Vorbis formats make the first copy attempt fail, so that the WAV fallback and the error
 * results can be observed.
 */
#include "transport/player/QorAudioFile.h"

#include "common/audio/AudioFormats.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <unistd.h>

namespace
{
using qor::QorAudioFile;
using Loader = qor::QorAudioFile::AsyncAudioLoader;

/** Channel c holds a sine of 110 × (c + 1) Hz at half scale, so every channel is told apart. */
juce::AudioBuffer<float> sines (int channels, int frames, double rate)
{
    // Half scale leaves headroom: the digest test raises single samples by one 16-bit step, and no
    // sample may clip when it does.
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * (c + 1) * i / rate));
    return buffer;
}

/** Writes the buffer to file with the format named by the file's extension. */
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    // A failed ASSERT returns from this helper only, so the calling test carries on and then meets
    // a missing or incomplete file.
    ASSERT_NE (format, nullptr);
    // An output stream on an existing file starts at its end, so without the delete a second write
    // under the same name, as with edited.wav, would append to the old audio.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    // The last argument is an index into the format's quality options. Formats that offer none get
    // 0, the others get option 4.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(),
                                                                              bits, {}, format->getQualityOptions().isEmpty() ? 0 : 4));
    ASSERT_NE (writer, nullptr) << file.getFileName();
    // A writer that was created owns the stream and deletes it. The release has to come after the
    // null check, because when no writer is made the stream still belongs to this function.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

/** The Ogg Vorbis format with a broken encoder: its writer takes every block and writes
    nothing, so its copy never reads back. Remembers what it was asked to encode. */
struct SilentOggFormat : juce::OggVorbisAudioFormat
{
    // The base class takes ownership of the output stream and deletes it with the writer, just as
    // a real writer would, so the copying code needs no special case for this one.
    struct NothingWriter : juce::AudioFormatWriter
    {
        NothingWriter (juce::OutputStream* out, double rate, unsigned int channels, unsigned int bits)
            : juce::AudioFormatWriter (out, "Ogg-Vorbis file", rate, channels, bits) {}
        // Returning true makes the encoding look successful. The failure can therefore only be
        // noticed when the finished copy is read back, which is the case the fallback tests need.
        bool write (const int**, int) override { return true; }
    };

    // Notes the channel count and bit depth before handing out the writer, so a test can tell how
    // often an Ogg Vorbis copy was tried and with which layout.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* out, double rate, unsigned int channels, int bits,
                                              const juce::StringPairArray&, int) override
    {
        requested.push_back ({ (int) channels, bits });
        return new NothingWriter (out, rate, channels, (unsigned int) bits);
    }

    std::vector<std::pair<int, int>> requested; // channels, bits
};

/** The application's formats with the Ogg Vorbis encoder replaced by SilentOggFormat. */
struct FormatsWithoutOgg
{
    // The manager owns each format registered here. The ogg member is only a borrowed pointer into
    // it, valid until the formats are cleared or destroyed.
    FormatsWithoutOgg()
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);
        formats.registerFormat (ogg = new SilentOggFormat(), false);
    }
    juce::AudioFormatManager formats;
    SilentOggFormat* ogg = nullptr;
};

/** The copy's audio as floats, read through the application's formats. */
struct DecodedCopy
{
    // The stream reads file.data in place without copying it, so the QorAudioFile must outlive the
    // reader. The audio member is decoded in full here and stays usable on its own.
    explicit DecodedCopy (const QorAudioFile& file)
    {
        juce::AudioFormatManager formats;
        cmn::registerAudioFormats (formats);
        reader.reset (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (file.data, false)));
        // Data that no format recognises leaves reader null and audio empty, so tests check the
        // reader before they look at any samples.
        if (reader != nullptr)
        {
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
        }
    }
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> audio;
};

/** Sum of squared differences between a channel of the copy and the source's sines over
    [from, to), relative to the sines' own energy there. */
double relativeError (const juce::AudioBuffer<float>& copy, int channel, int from, int to, double rate)
{
    // Builds channel + 1 channels because sines gives channel c its own frequency, and the one
    // wanted is the last of them.
    const auto expected = sines (channel + 1, to, rate);
    double error = 0.0, signal = 0.0;
    for (int i = from; i < to; ++i)
    {
        error += juce::square (copy.getSample (channel, i) - expected.getSample (channel, i));
        signal += juce::square (expected.getSample (channel, i));
    }
    // A result of 0.01 means the error has one hundredth of the signal's energy, about a tenth of
    // its amplitude. The range must hold some signal: an empty one would divide zero by zero.
    return error / signal;
}

// Gives each test its own temporary folder, created before the test and removed with everything in
// it afterwards. Tests can reuse plain names such as a.wav without meeting each other's files.
class QorAudioFileTest : public ::testing::Test
{
protected:
    QorAudioFileTest() { folder.createDirectory(); }
    ~QorAudioFileTest() override { folder.deleteRecursively(); }

    // The content depends only on the channel count, length and rate, so relativeError can rebuild
    // the same sines later without opening the file.
    juce::File makeFile (const juce::String& name, int channels, int frames, double rate, int bits)
    {
        auto file = folder.getChildFile (name);
        writeAudio (file, sines (channels, frames, rate), rate, bits);
        return file;
    }

    /** Runs the core on a file with the given formats. */
    static juce::Result copyFile (const juce::File& file, juce::AudioFormatManager& formats, QorAudioFile& target,
                                  const QorAudioFile::CopyControl& control = {})
    {
        // The path is passed separately because a stream does not know its file. It is the text
        // that ends up in the "Unable to read the audio file" messages.
        return QorAudioFile::copyFromStream (file.createInputStream(), formats, QorAudioFile::defaultEncodingQuality,
                                             file.getFullPathName(), target, control);
    }

    // The result starts as a failure, so a load whose completion never arrives cannot be taken for
    // a success.
    struct Outcome
    {
        std::shared_ptr<QorAudioFile> file;
        juce::Result result = juce::Result::fail ("no completion");
        bool completed = false;
    };

    /** Loads through the task runner as the player does, and waits for the completion. */
    Outcome load (const cmn::FileURL& url)
    {
        Outcome outcome;
        Loader::launch (url, QorAudioFile::defaultEncodingQuality, [&outcome] (const auto& file, const auto& result) {
            outcome.file = file;
            outcome.result = result;
            outcome.completed = true;
        });
        // The completion is delivered through the message loop, so this thread has to keep pumping
        // messages. Simply blocking here would keep the completion from ever running.
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return outcome.completed; }, 20000));
        return outcome;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_audio_file", "");
};

// The six-channel case expects two channels, and each must match the source channel of the same
// index, 110 and 220 Hz. That shows the first two channels are kept as they are, not a mix of all
// six.
TEST_F (QorAudioFileTest, LoadsEveryFormatIntoAnOggVorbisCopyWithNameUrlAndDigest)
{
    struct Case { const char* name; int channels; double rate; int bits; int copyChannels; };
    const Case cases[] = {
        { "stereo16.wav", 2, 44100.0, 16, 2 }, { "mono24.aiff", 1, 48000.0, 24, 1 }, { "stereo.flac", 2, 48000.0, 16, 2 },
        { "stereo.ogg", 2, 44100.0, 16, 2 },   { "eight.wav", 2, 44100.0, 8, 2 },    { "float.wav", 2, 48000.0, 32, 2 },
        { "six.wav", 6, 44100.0, 16, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cast applies to the rate before the division, giving half a second of audio: 22050
        // frames at 44.1 kHz and 24000 at 48 kHz.
        const int frames = (int) c.rate / 2;
        const auto source = makeFile (c.name, c.channels, frames, c.rate, c.bits);
        const auto outcome = load (cmn::FileURL (source));
        ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
        ASSERT_NE (outcome.file, nullptr);
        EXPECT_EQ (outcome.file->name, source.getFileNameWithoutExtension());
        EXPECT_EQ (outcome.file->url.getLocalFile(), source);
        EXPECT_TRUE (outcome.file->md5.containsOnly ("0123456789abcdef") && outcome.file->md5.length() == 32) << outcome.file->md5;

        const DecodedCopy copy (*outcome.file);
        ASSERT_NE (copy.reader, nullptr);
        EXPECT_EQ (copy.reader->getFormatName(), "Ogg-Vorbis file");
        EXPECT_EQ (copy.reader->sampleRate, c.rate);
        EXPECT_EQ ((int) copy.reader->numChannels, c.copyChannels);
        // The copy must have exactly as many frames as the source. Padding or a delay added by the
        // lossy encoder would show up here or in the sine comparison below.
        EXPECT_EQ (copy.reader->lengthInSamples, frames);

        // A lossy copy: each channel follows its own source channel's sine closely.
        for (int ch = 0; ch < c.copyChannels; ++ch)
            EXPECT_LT (relativeError (copy.audio, ch, frames / 10, frames, c.rate), 0.01) << "channel " << ch;
    }
}

// With an Ogg Vorbis encoder whose copy does not read back, the WAV copy is made and used.
TEST_F (QorAudioFileTest, CopyThatDoesNotReadBackFallsBackToAnExactWavCopy)
{
    // The expected depth is the source's, but at least 16 bits: 8 becomes 16, while 24 and 32
    // stay. Channels are capped at two, so six become two.
    struct Case { const char* name; int channels; int bits; int copyChannels; int copyBits; };
    const Case cases[] = {
        { "stereo16.wav", 2, 16, 2, 16 }, { "mono16.flac", 1, 16, 1, 16 }, { "six16.wav", 6, 16, 2, 16 },
        { "eight.wav", 1, 8, 1, 16 },     { "float.wav", 2, 32, 2, 32 },   { "int24.aiff", 2, 24, 2, 24 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 20000 frames take more than one block, 16384 and then 3616, so the sample comparison
        // also covers the join between two blocks.
        const auto source = makeFile (c.name, c.channels, 20000, 44100.0, c.bits);
        FormatsWithoutOgg doubles;
        QorAudioFile target;
        const auto result = copyFile (source, doubles.formats, target);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // Exactly one Ogg Vorbis attempt is made before the fallback, and it is asked for the same
        // channels and bits that the WAV copy ends up with.
        ASSERT_EQ (doubles.ogg->requested.size(), 1u);
        EXPECT_EQ (doubles.ogg->requested[0], std::make_pair (c.copyChannels, c.copyBits));

        const DecodedCopy copy (target);
        ASSERT_NE (copy.reader, nullptr);
        EXPECT_EQ (copy.reader->getFormatName(), "WAV file");
        EXPECT_EQ ((int) copy.reader->bitsPerSample, c.copyBits);
        ASSERT_EQ (copy.audio.getNumChannels(), c.copyChannels);
        ASSERT_EQ (copy.audio.getNumSamples(), 20000);

        // The source is read through the same formats, so both sides pass through the same
        // conversion to float and can be compared for equality. For the six-channel file only the
        // first two channels are looked at.
        std::unique_ptr<juce::AudioFormatReader> original (doubles.formats.createReaderFor (source));
        juce::AudioBuffer<float> expected ((int) original->numChannels, 20000);
        original->read (&expected, 0, 20000, 0, true, true);
        for (int ch = 0; ch < c.copyChannels; ++ch)
            for (int i = 0; i < 20000; ++i)
                ASSERT_EQ (copy.audio.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " frame " << i;
    }
}

// The encoded copy's memory runs out while it grows.
TEST_F (QorAudioFileTest, AllocationFailureGivesMemoryErrorAndNoTrack)
{
    // The exception leaves the writer in the middle of the copy, and copyFromStream has to turn it
    // into a result. A working WAV format is registered as well, so the expected message also
    // shows that running out of memory ends the load and does not start the fallback.
    struct FullOggFormat : juce::OggVorbisAudioFormat
    {
        struct ThrowingWriter : SilentOggFormat::NothingWriter
        {
            using NothingWriter::NothingWriter;
            bool write (const int**, int) override { throw std::bad_alloc(); }
        };
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream* out, double rate, unsigned int channels, int bits,
                                                  const juce::StringPairArray&, int) override
        {
            return new ThrowingWriter (out, rate, channels, (unsigned int) bits);
        }
    };
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new FullOggFormat(), false);

    const auto source = makeFile ("a.wav", 2, 1000, 44100.0, 16);
    QorAudioFile target;
    EXPECT_EQ (copyFile (source, formats, target).getErrorMessage(), "Memory error!");
    EXPECT_TRUE (target.data.isEmpty());
    EXPECT_TRUE (target.md5.isEmpty());
}

TEST_F (QorAudioFileTest, NeitherCopyReadingBackFailsToRead)
{
    FormatsWithoutOgg doubles;
    // Clearing deletes the formats the manager owns, including the one doubles.ogg points to, so
    // the pointer is set again on the next line. FLAC is then there to read the source, and no WAV
    // format is left for the second attempt.
    doubles.formats.clearFormats(); // readers but no writer that works: only the silent Ogg Vorbis one
    doubles.formats.registerFormat (doubles.ogg = new SilentOggFormat(), true);
    doubles.formats.registerFormat (new juce::FlacAudioFormat(), false);
    const auto source = makeFile ("a.flac", 2, 1000, 44100.0, 16);
    QorAudioFile target;
    const auto result = copyFile (source, doubles.formats, target);
    EXPECT_EQ (result.getErrorMessage(), "Unable to read the audio file: " + source.getFullPathName());
    EXPECT_TRUE (target.data.isEmpty());
    EXPECT_TRUE (target.md5.isEmpty());
}

// Each damaged file gives its clear message and no track, or a copy of the header's length whose
// intact frames follow the source. A header claiming more audio than the file holds is refused
// before a frame is read, and so is a track longer than two hours.
TEST_F (QorAudioFileTest, BadFilesGiveTheirMessageOrACopyOfTheIntactAudio)
{
    juce::MemoryBlock wavBytes, oggBytes, flacBytes, oneFrame;
    makeFile ("good.wav", 2, 20000, 44100.0, 16).loadFileAsData (wavBytes);
    makeFile ("good.ogg", 2, 44100, 44100.0, 16).loadFileAsData (oggBytes);
    makeFile ("good.flac", 2, 44100, 44100.0, 16).loadFileAsData (flacBytes);
    makeFile ("good1.wav", 2, 1, 44100.0, 16).loadFileAsData (oneFrame);

    // The rate field sits 12 bytes into the format chunk.
    const auto* wavStart = static_cast<const char*> (wavBytes.getData());
    // A search that finds nothing returns the end of the range, which gives an offset of 200. The
    // check below rejects that before the offset is used to overwrite bytes.
    const auto fmtOffset = (size_t) (std::search (wavStart, wavStart + 200, "fmt ", "fmt " + 4) - wavStart);
    ASSERT_LT (fmtOffset, 200u);
    auto rateZero = wavBytes;
    // The 12 bytes before the rate are the chunk's name and size, 4 each, then the format tag and
    // the channel count, 2 each. The rate itself is 4 bytes long.
    std::memset ((char*) rateZero.getData() + fmtOffset + 12, 0, 4);

    // The fixed seed gives the same damage in every run. The Ogg garbage takes the first 4000
    // values and the FLAC damage the next 64, so changing one count changes the bytes of both.
    juce::Random random (5);
    // Keeps the first 200 bytes of a real Ogg file, so the data begins like the format and only
    // then turns into noise.
    juce::MemoryBlock oggGarbage (oggBytes.getData(), 200);
    for (int i = 0; i < 4000; ++i)
    {
        const auto b = (char) random.nextInt (256);
        oggGarbage.append (&b, 1);
    }

    auto flacBroken = flacBytes;
    for (size_t i = flacBytes.getSize() / 2; i < flacBytes.getSize() / 2 + 64; ++i)
        flacBroken[(int) i] = (char) random.nextInt (256);

    juce::MemoryBlock kilobyte (1000);
    // A patterned payload of 1000 bytes, or 250 frames of 16-bit stereo, far less than the headers
    // built around it claim.
    for (size_t i = 0; i < kilobyte.getSize(); ++i)
        kilobyte[(int) i] = (char) (i * 37);
    const auto flacTone = qor::test::flacTone (1.0);
    // Makes sure that cut.flac, which keeps only 100 bytes, really loses most of its audio.
    ASSERT_GT (flacTone.getSize(), 1000u);
    const auto damaged = "Audio file import failed: the file is damaged, its header claims more audio than it holds!\n";
    const auto tooLong = "Audio file import failed: the track is too long! Backing tracks may last up to 2 hours.\n";
    // 2 hours and a second of 16-bit stereo at 44.1 kHz, all its zeros there (a sparse file).
    constexpr juce::int64 overTwoHours = (2 * 3600 + 1) * 44100 * 4;

    struct Case
    {
        const char* name;
        std::optional<juce::MemoryBlock> bytes; // none: no file at all
        const char* message;                    // "" for a copy
        bool withPath = false;                  // the message ends with the file's full path
        int length = 0, intactFrames = 0;       // of a copy
        juce::int64 sparseSize = 0;             // the file extended to this size with a hole
    };
    // The two FLAC totals sit at the edges of that format's 36-bit sample count: 2^36 - 1 is the
    // largest it can hold, and 2^32 would become 0 if it were cut to 32 bits. The too long file
    // really has the size its header claims, so it gets past the damage check and is refused for
    // its length.
    const Case cases[] = {
        { "missing.wav", std::nullopt, "Unable to open the audio file: ", true },
        { "empty.wav", juce::MemoryBlock(), "Unknown audio file format" },
        { "text.wav", juce::MemoryBlock ("just some words, not audio\n", 27), "Unknown audio file format" },
        { "header.wav", juce::MemoryBlock (wavBytes.getData(), 30), "Unknown audio file format" },
        { "rate0.wav", rateZero, "Unknown audio file format" },
        { "garbage.ogg", oggGarbage, "Unknown audio file format" },
        // The data chunk ends 10000 frames early.
        { "short.wav", juce::MemoryBlock (wavBytes.getData(), wavBytes.getSize() - 40000), damaged, true },
        { "header only.wav", qor::test::wavClaiming (8 * 44100 * 4, false), damaged, true },
        { "ffffffff.wav", qor::test::wavClaiming (0xffffffffu, false, kilobyte), damaged, true },
        { "rf64 2^62.wav", qor::test::wavClaiming (juce::uint64 (1) << 62, true, kilobyte), damaged, true },
        { "flac 2^36.flac", qor::test::withFlacSampleTotal (flacTone, (juce::uint64 (1) << 36) - 1), damaged, true },
        { "flac 2^32.flac", qor::test::withFlacSampleTotal (flacTone, juce::uint64 (1) << 32), damaged, true },
        { "cut.flac", juce::MemoryBlock (flacTone.getData(), 100), damaged, true },
        { "too long.wav", qor::test::wavClaiming ((juce::uint64) overTwoHours, true), tooLong, true, 0, 0, 80 + overTwoHours },
        // Frames after the damage may be lost; the first third is before it.
        { "broken.flac", flacBroken, "", false, 44100, 15000 },
        { "one.wav", oneFrame, "", false, 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        if (c.bytes)
        {
            // replaceWithData deletes the file when it is given no bytes, so the empty case has to
            // go through create() to exist at all.
            ASSERT_TRUE (c.bytes->isEmpty() ? file.create().wasOk() : file.replaceWithData (c.bytes->getData(), c.bytes->getSize()));
        }
        if (c.sparseSize > 0)
        {
            // Extends the file to about 1.27 GB, 7201 s × 44100 frames × 4 bytes, without writing
            // those zeros.
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) c.sparseSize), 0);
        }
        const auto outcome = load (cmn::FileURL (file));
        // The completion receives a file object even when the load fails. The failure shows in the
        // result and in the empty data and digest.
        ASSERT_NE (outcome.file, nullptr);
        if (*c.message != 0)
        {
            EXPECT_EQ (outcome.result.getErrorMessage(), juce::String (c.message) + (c.withPath ? file.getFullPathName() : juce::String()));
            EXPECT_TRUE (outcome.file->data.isEmpty());
            EXPECT_TRUE (outcome.file->md5.isEmpty());
            continue;
        }

        ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
        const DecodedCopy copy (*outcome.file);
        ASSERT_NE (copy.reader, nullptr);
        ASSERT_EQ (copy.audio.getNumSamples(), c.length);
        // Skips the comparison for one.wav, whose intactFrames is 0 and which leaves no range to
        // measure. For broken.flac it covers frames 1500 to 14999.
        for (int ch = 0; ch < 2 && c.intactFrames > 0; ++ch)
            EXPECT_LT (relativeError (copy.audio, ch, c.intactFrames / 10, c.intactFrames, 44100.0), 0.01) << "channel " << ch;
    }
}
TEST_F (QorAudioFileTest, DigestFollowsEverySampleAndNothingElse)
{
    // Each call makes a new copy with a new format manager, so equal digests can only come from
    // equal audio and not from state carried over.
    auto digestOf = [this] (const juce::File& file) {
        juce::AudioFormatManager formats;
        cmn::registerAudioFormats (formats);
        QorAudioFile target;
        const auto result = copyFile (file, formats, target);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return target.md5;
    };

    const int frames = 20000; // a full block and one of 3616 frames
    const auto audio = sines (2, frames, 44100.0);
    const auto original = folder.getChildFile ("track.wav");
    writeAudio (original, audio, 44100.0, 16);
    const auto md5 = digestOf (original);
    ASSERT_EQ (md5.length(), 32);
    EXPECT_TRUE (md5.containsOnly ("0123456789abcdef")) << md5;

    // The same audio under another name, in another folder.
    const auto elsewhere = folder.getChildFile ("sub").getChildFile ("other name.wav");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (original.copyFileTo (elsewhere));
    EXPECT_EQ (digestOf (elsewhere), md5);

    // One sample up by one 16-bit step: in the first quarter of a block's words, in the other
    // three quarters, in the second channel, in the last block.
    struct Change { int channel, frame; };
    for (const auto change : { Change { 0, 100 }, Change { 0, 10000 }, Change { 1, 16000 }, Change { 1, 19000 }, Change { 0, 19999 } })
    {
        SCOPED_TRACE (juce::String (change.channel) + ":" + juce::String (change.frame));
        auto edited = audio;
        // 1/32768 is the smallest change that a 16-bit file can hold, so the edited file differs
        // from the first one in a single sample value.
        edited.setSample (change.channel, change.frame, audio.getSample (change.channel, change.frame) + 1.0f / 32768.0f);
        const auto file = folder.getChildFile ("edited.wav");
        writeAudio (file, edited, 44100.0, 16);
        EXPECT_NE (digestOf (file), md5);
    }
}

TEST_F (QorAudioFileTest, CopiesInBlocksOf16384FramesReportingProgressBeforeEach)
{
    // One frame more than a block is the shortest source that needs a second block, and that block
    // holds a single frame.
    const auto source = makeFile ("blocks.wav", 1, QorAudioFile::blockFrames + 1, 44100.0, 16);
    FormatsWithoutOgg doubles; // the exact WAV copy
    QorAudioFile target;
    std::vector<double> progress;
    QorAudioFile::CopyControl control;
    control.setProgress = [&] (double p) { progress.push_back (p); };
    ASSERT_TRUE (copyFile (source, doubles.formats, target, control).wasOk());
    // Both attempts, each in two blocks: 16384 frames, then 1.
    const std::vector<double> expected { 0.0, 16384.0 / 16385.0, 0.0, 16384.0 / 16385.0 };
    EXPECT_EQ (progress, expected);
    EXPECT_EQ (DecodedCopy (target).audio.getNumSamples(), QorAudioFile::blockFrames + 1);
}

TEST_F (QorAudioFileTest, StopRequestDuringTheCopyFailsWithoutATrack)
{
    const auto source = makeFile ("long.wav", 2, 3 * QorAudioFile::blockFrames, 44100.0, 16);
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    QorAudioFile target;
    int blocks = 0;
    QorAudioFile::CopyControl control;
    // The question is asked once per block. The first two calls let the copy go on and the third
    // stops it, so a later attempt would push the count past 3.
    control.shouldStop = [&] { return ++blocks > 2; };
    const auto result = copyFile (source, formats, target, control);
    EXPECT_EQ (result.getErrorMessage(), "Unable to read the audio file: " + source.getFullPathName());
    EXPECT_EQ (blocks, 3); // no WAV attempt after a stop
    EXPECT_TRUE (target.data.isEmpty());
    EXPECT_TRUE (target.md5.isEmpty());
}

TEST_F (QorAudioFileTest, WebAddressesAreNotFetched)
{
    const cmn::FileURL address ("https://example.invalid/tracks/song.wav");
    const auto outcome = load (address);
    EXPECT_EQ (outcome.result.getErrorMessage(), "Unable to open the audio file: " + address.getFullPathName());
    // The literal pins down what getFullPathName gives for a web address: host and path without
    // the scheme.
    EXPECT_EQ (outcome.result.getErrorMessage(), "Unable to open the audio file: example.invalid/tracks/song.wav");
}

TEST_F (QorAudioFileTest, LoaderAsksForItsWindowAndShowsActivityFirst)
{
    auto runner = std::make_unique<qor::test::RecordingTaskRunner>();
    // The runner moves into the installed slot, so this pointer and the options taken from it are
    // only good while that runner is installed. That is why they are checked before install
    // (nullptr).
    auto* recording = runner.get();
    qor::QorProgressTaskRunner::install (std::move (runner));
    const auto outcome = load (cmn::FileURL (makeFile ("a.wav", 2, 1000, 44100.0, 16)));
    ASSERT_EQ (recording->launched.size(), 1u);
    const auto& options = recording->launched[0];
    EXPECT_EQ (options.title, "Checking the audio file...");
    EXPECT_TRUE (options.hasProgressBar);
    EXPECT_TRUE (options.hasCancelButton);
    EXPECT_EQ (options.cancelTimeoutMs, 10000);
    qor::QorProgressTaskRunner::install (nullptr);
    EXPECT_TRUE (outcome.result.wasOk());
}

// A cancel, before the file is opened or during the copy, calls no completion, and the loader
// (with the completion it holds) is deleted.
TEST_F (QorAudioFileTest, CancelReportsNothingAndDeletesTheLoader)
{
    const auto source = makeFile ("long.wav", 2, 3 * QorAudioFile::blockFrames, 44100.0, 16);
    for (const bool duringCopy : { false, true })
    {
        SCOPED_TRACE (duringCopy ? "during the copy" : "before opening");
        // The completion's capture holds a second reference to this token. After the reset below
        // it is the only one, so watch expires exactly when the completion, and with it the
        // loader, is gone.
        auto alive = std::make_shared<int> (0);
        std::weak_ptr<int> watch = alive;
        bool completed = false;
        auto loader = std::make_unique<Loader> (cmn::FileURL (source), QorAudioFile::defaultEncodingQuality,
                                                [&completed, alive] (const auto&, const auto&) { completed = true; });
        alive.reset();
        std::vector<double> progress;
        // The loader is moved into the runner further down, so the callback needs a plain pointer.
        // It is called by the loader itself, which is therefore still alive.
        auto* task = loader.get();
        if (duringCopy)
            loader->onProgress = [task, &progress] (double p) {
                progress.push_back (p);
                // Lets the first two reports pass, -1 before any progress is known and 0 before
                // the first block. The exit is requested at 16384/49152 = 1/3, before the second
                // block.
                if (p > 0.0)
                    task->requestExit();
            };
        else
            loader->requestExit();
        qor::QorProgressTaskRunner::runHeadless (std::move (loader));
        // Waiting for the deletion comes first: once the completion no longer exists nothing can
        // call it late, so the check that follows is final.
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return watch.expired(); }));
        EXPECT_FALSE (completed);
        if (duringCopy)
        {
            EXPECT_EQ (progress, (std::vector<double> { -1.0, 0.0, 1.0 / 3.0 }));
        }
    }
}

} // namespace
