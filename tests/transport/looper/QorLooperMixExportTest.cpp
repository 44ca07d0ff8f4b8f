// The looper's mix export: one loop of every layer rendered apart from the audio thread and
// written to a file, for layers in memory and in their loop files, with the file handling around
// it (the format from the extension, an existing longer file, refusals and failing writes).
#include "tests/support/FakeAudioIODevice.h"
#include "tests/transport/looper/LooperTestSupport.h"
#include "transport/looper/QorLooper.h"
#include "transport/looper/QorLooperMixExport.h"
#include "transport/looper/QorLooperRules.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

using namespace qor;

namespace
{
/** Distinct values per channel and frame, never silent over a block. */
float mixSignal (int channel, std::int64_t frame)
{
    // Swings between -0.15 and 0.25 with a period of about 363 frames, less than the blocks of 441
    // and 480 used here, so no such block of it is digital silence.
    return 0.2f * std::sin (0.0173f * (float) frame + 0.7f * (float) channel) + 0.05f;
}

/** A second layer's signal, unlike the first. */
float mixOverdubSignal (int channel, std::int64_t frame)
{
    return 0.15f * std::sin (0.0041f * (float) frame + (float) channel);
}

// Returns an empty buffer and leaves rate and formatName untouched when no format can read the
// file. Callers rely on this: a length check fails on an unreadable file, and a rate still at 0
// tells it from a valid file without samples.
juce::AudioBuffer<float> readMixFile (const juce::File& file, double* rate = nullptr, juce::String* formatName = nullptr)
{
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    juce::AudioBuffer<float> audio;
    // By content: the loop files hold WAV data under their ".aiff" names.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));
    if (reader == nullptr)
        return audio;
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    if (formatName != nullptr)
        *formatName = reader->getFormatName();
    return audio;
}

/** A format that refuses every writer, registered under ".refuse". */
class RefusingFormat : public juce::AudioFormat
{
public:
    // It claims stereo, mono, 48000 Hz and 16 bits, so that a refusal can come from
    // createWriterFor alone.
    RefusingFormat() : juce::AudioFormat ("Refusing", ".refuse") {}
    juce::Array<int> getPossibleSampleRates() override { return { 44100, 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool) override { return nullptr; }
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};

/** A writer whose stream fails from its third block on. */
class FailingWriter : public juce::AudioFormatWriter
{
public:
    FailingWriter() : juce::AudioFormatWriter (nullptr, "Failing", 48000.0, 2, 16) {}
    // Blocks 1 and 2 succeed and the third returns false. The count includes the failed attempt,
    // so a caller that stops at once leaves it at 3.
    bool write (const int**, int) override { return ++blocks < 3; }
    int blocks = 0;
};

// Plays host to one looper: startDevice() fixes the block size, cycle() runs a callback and
// records one block of signal, and recordTwoLayers() builds a two-layer loop from these.
// exportTo() then writes the mix, and expectedMix() works out from the layers themselves what the
// file must contain.
struct MixExportRig : public ::testing::Test
{
    // Declared first, so the folder and its services are destroyed after the looper and the
    // device.
    qor::test::LooperFolder data;
    std::unique_ptr<QorLooper> looper;
    std::unique_ptr<qor::test::FakeAudioIODevice> device;
    // cycle() fills the first block frames of processed, so a block size must not exceed 4096.
    juce::AudioBuffer<float> in { 2, 4096 }, out { 2, 4096 }, processed { 2, 4096 };
    // Counts on through both layers and is not reset, so an overdub does not begin at frame 0 of
    // its signal.
    std::int64_t fed = 0;
    int block = 480;
    std::function<float (int, std::int64_t)> signal = mixSignal;

    void SetUp() override { looper = std::make_unique<QorLooper> (nullptr); }
    // The looper is stopped and destroyed here while the device it was started with still exists.
    void TearDown() override
    {
        if (looper != nullptr)
            looper->audioDeviceStopped();
        looper.reset();
    }

    void startDevice (double rate, int blockSize)
    {
        block = blockSize;
        device = std::make_unique<qor::test::FakeAudioIODevice> (qor::test::FakeDeviceShape { .sampleRate = rate, .blockSize = blockSize });
        device->openWith (2, 2);
        looper->audioDeviceAboutToStart (device.get());
    }

    void cycle()
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                processed.setSample (c, i, signal (c, fed + i));
        looper->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, block, {});
        // Refers to the memory of processed without copying, with its length cut to one block, so
        // the looper does not see the unused rest of the 4096 frames.
        juce::AudioBuffer<float> b (processed.getArrayOfWritePointers(), 2, block);
        looper->addRecordInput (b);
        fed += block;
        if ((fed / block) % 16 == 0)
            looper->pollAudioThread(); // keeps the chunk reserve topped up, as its timer does
    }
    void cycles (std::int64_t frames)
    {
        // Rounds up to whole blocks: 1000 frames at a block of 480 run three cycles, 0 run none.
        for (std::int64_t done = 0; done < frames; done += block)
            cycle();
    }
    void press()
    {
        // Runs one block after start(), then polls, then runs another, so the callback and the
        // polling side have both had their turn before the test goes on. These two blocks advance
        // fed as well.
        looper->start();
        cycle();
        looper->pollAudioThread();
        cycle();
    }

    /** A first layer of `frames` (a multiple of the block) and an overdub of `overdubFrames`,
        the second at -6 dB panned right. */
    void recordTwoLayers (std::int64_t frames, std::int64_t overdubFrames)
    {
        looper->start();
        // One block more than the loop is fed before the press that ends it. The assertion below
        // checks that neither it nor the blocks of press() count, so a loop of 48000 stays 48000.
        cycles (frames + block);
        press();
        ASSERT_EQ (looper->getLoopLengthSamples(), frames);
        // Switched only after the first layer is closed, so that the overdub alone carries the
        // second signal.
        signal = mixOverdubSignal;
        looper->start();
        cycles (overdubFrames);
        press();

        looper->stop();
        looper->pollAudioThread();
        ASSERT_EQ (looper->getLayers().size(), 2u) << data.services->errors.joinIntoString (" | ");
        ASSERT_TRUE (data.services->errors.isEmpty()) << data.services->errors.joinIntoString (" | ");
        auto& second = *looper->getLayers()[1];
        second.setLevelDb (-6.0);
        second.setPan (0.5);
        second.updateGains (false);
    }

    /** Each layer's audio at loop positions [0, n), read from its loop file once written (when
        fromFiles), else from its memory. */
    std::vector<juce::AudioBuffer<float>> layerAudio (std::int64_t n, bool fromFiles) const
    {
        // A layer with no loop file yet falls back to its memory, so one call can cover a mix of
        // both. Reading the same source as the export keeps any rounding in the files out of the
        // comparison.
        std::vector<juce::AudioBuffer<float>> result;
        for (const auto& layer : looper->getLayers())
        {
            juce::AudioBuffer<float> audio (2, (int) n);
            audio.clear();
            if (fromFiles && layer->getFile().isNotEmpty())
            {
                const auto file = readMixFile (juce::File (layer->getFile()));
                // The buffer was cleared, so a file shorter than n leaves silence at the end; a
                // longer one is cut at n.
                for (int c = 0; c < 2; ++c)
                    audio.copyFrom (c, 0, file, c, 0, (int) juce::jmin<std::int64_t> (n, file.getNumSamples()));
            }
            else
            {
                layer->readMemory (audio.getArrayOfWritePointers(), 0, (int) n);
            }
            result.push_back (std::move (audio));
        }
        return result;
    }

    juce::AudioBuffer<float> expectedMix (std::int64_t n, bool fromFiles) const
    {
        const auto audio = layerAudio (n, fromFiles);
        juce::AudioBuffer<float> mix (2, (int) n);
        mix.clear();
        // layerAudio() returns the layers in getLayers() order, so index i pairs a buffer with its
        // own gains. The result reflects level, pan and audibility at the time of the call.
        for (size_t i = 0; i < audio.size(); ++i)
        {
            const auto& layer = *looper->getLayers()[i];
            const auto [left, right] = QorLooperRules::balanceGains (layer.getLevelDb(), layer.getPan());
            const auto on = layer.isAudible() ? 1.0f : 0.0f;
            mix.addFrom (0, 0, audio[i], 0, 0, (int) n, left * on);
            mix.addFrom (1, 0, audio[i], 1, 0, (int) n, right * on);
        }
        return mix;
    }

    /** Exports the looper's mix to the file, as the page does; returns the error text. */
    juce::String exportTo (const juce::File& file, std::function<bool()> shouldStop = {})
    {
        // The render comes first because the writer takes its sample rate. An error from
        // createWriter ends the export before a block is rendered; on success the writer is
        // destroyed on return, which completes the file, so callers may read it at once.
        QorLooperMixRender render (*looper);
        juce::String error;
        auto writer = QorLooperMixExport::createWriter (file, render.getSampleRate(), 2, data.services->getAudioFormats(), error);
        if (writer == nullptr)
            return error;
        QorLooperMixExport::Hooks hooks;
        hooks.shouldStop = std::move (shouldStop);
        return QorLooperMixExport::writeMix (render, *writer, hooks);
    }

    juce::File exportFile (const juce::String& name) const { return data.folder.getChildFile (name); }

    /** A loop file of `frames` of the signal at the rate (WAV data, as the looper writes). */
    juce::File writeLoopFile (const juce::String& name, int frames, double rate, float (*source) (int, std::int64_t)) const
    {
        const auto folder = data.folder.getChildFile ("LooperFiles");
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> audio (2, frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, source (c, i));
        juce::WavAudioFormat wav;
        // The writer takes over the released stream and completes the WAV header when it is
        // destroyed at the end of this function, so the returned file can be read at once.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
        return file;
    }

    /** A "looper.cfg" with a loop of the seconds over the loop files, the second at -6 dB
        panned right; then a new looper restores it. */
    void restoreLayers (const juce::String& seconds, const juce::Array<juce::File>& files)
    {
        // The old looper goes first, then looper.cfg is saved and its PropertiesFile closed, and
        // only then is the new looper built: its constructor restores the layers, so a later save
        // would come too late.
        if (looper != nullptr)
            looper->audioDeviceStopped();
        looper.reset();
        juce::XmlElement layers ("looper.layers");
        for (int i = 0; i < files.size(); ++i)
        {
            auto* e = layers.createNewChildElement ("layer");
            e->setAttribute ("name", juce::String (i + 1));
            e->setAttribute ("file", files[i].getFullPathName());
            e->setAttribute ("level", i == 1 ? -6.0 : 0.0);
            e->setAttribute ("pan", i == 1 ? 0.5 : 0.0);
        }
        {
            juce::PropertiesFile::Options options;
            options.storageFormat = juce::PropertiesFile::storeAsXML;
            juce::PropertiesFile config (data.folder.getChildFile ("looper.cfg"), options);
            config.setValue ("looper.loop.len", seconds);
            config.setValue ("looper.layers", &layers);
            config.save();
        }
        looper = std::make_unique<QorLooper> (nullptr);
    }
};

/** The largest difference between the file and the expected mix, in 16-bit steps, and the
    number of blocks of the file that are digital silence. */
std::pair<double, int> compareMix (const juce::AudioBuffer<float>& file, const juce::AudioBuffer<float>& expected, int block)
{
    // expected must have two channels and at least the file's length, because the file sets the
    // range. A difference of 1/32768 counts as 1.0, the margin the tests allow for rounding to 16
    // bits.
    double worst = 0.0;
    int silentBlocks = 0;
    for (int start = 0; start < file.getNumSamples(); start += block)
    {
        const auto n = juce::jmin (block, file.getNumSamples() - start);
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            peak = juce::jmax (peak, file.getMagnitude (c, start, n));
            for (int i = start; i < start + n; ++i)
                worst = juce::jmax (worst, std::abs ((double) file.getSample (c, i) - (double) expected.getSample (c, i)) * 32768.0);
        }
        // Counts just the blocks whose peak is exactly zero in both channels, so a quiet block is
        // not mistaken for a gap.
        silentBlocks += peak == 0.0f ? 1 : 0;
    }
    return { worst, silentBlocks };
}
} // namespace

TEST_F (MixExportRig, TheMixIsTheSumOfItsLayersFromMemoryAndFromFilesAlike)
{
    startDevice (48000.0, 480);
    recordTwoLayers (48000, 9600);
    // A failed ASSERT inside recordTwoLayers() leaves that helper alone, so the test has to stop
    // itself here if the recording went wrong.
    ASSERT_FALSE (HasFailure());

    // Memory has to come first: finishPendingWrite() in the second pass gives both layers their
    // loop files, after which the render counts them as file layers.
    for (const bool fromFiles : { false, true })
    {
        SCOPED_TRACE (fromFiles ? "file-backed layers" : "memory-backed layers");
        if (fromFiles)
            for (const auto& layer : looper->getLayers())
            {
                layer->finishPendingWrite();
                ASSERT_TRUE (juce::File (layer->getFile()).existsAsFile());
            }
        {
            QorLooperMixRender render (*looper);
            EXPECT_EQ (render.getNumFileLayers(), fromFiles ? 2 : 0);
            EXPECT_EQ (render.getBlockSize(), 480);
        }
        const auto file = exportFile (fromFiles ? "files.wav" : "memory.wav");
        ASSERT_EQ (exportTo (file), "");
        double rate = 0.0;
        const auto audio = readMixFile (file, &rate);
        EXPECT_EQ (rate, 48000.0);
        ASSERT_EQ (audio.getNumChannels(), 2);
        ASSERT_EQ (audio.getNumSamples(), 48000);
        const auto [worst, silentBlocks] = compareMix (audio, expectedMix (48000, fromFiles), 480);
        EXPECT_LE (worst, 1.0) << "within one 16-bit step";
        EXPECT_EQ (silentBlocks, 0);
    }
}

TEST_F (MixExportRig, AnEightSecondLoopAt48kHzGivesExactlyItsFramesWithNoSilentBlock)
{
    // Far longer than a layer reader's read-ahead: the export reads the files itself.
    const juce::Array<juce::File> files { writeLoopFile ("loop_a.aiff", 400000, 48000.0, mixSignal),
                                          writeLoopFile ("loop_b.aiff", 400000, 48000.0, mixOverdubSignal) };
    restoreLayers ("8.0", files);
    ASSERT_EQ (looper->getLayers().size(), 2u);
    startDevice (48000.0, 480);
    // The stored 8.0 s become 384000 frames once the device gives a rate. The files hold 400000,
    // so the export must stop 16000 frames before their end.
    ASSERT_EQ (looper->getLoopLengthSamples(), 384000);

    const auto file = exportFile ("eight.wav");
    ASSERT_EQ (exportTo (file), "");
    const auto audio = readMixFile (file);
    ASSERT_EQ (audio.getNumSamples(), 384000);
    const auto [worst, silentBlocks] = compareMix (audio, expectedMix (384000, true), 480);
    EXPECT_LE (worst, 1.0);
    EXPECT_EQ (silentBlocks, 0);
}

TEST_F (MixExportRig, MutedLayersAndLayersBesideASoloAreSilent)
{
    startDevice (44100.0, 441);
    recordTwoLayers (44100, 44100);
    ASSERT_FALSE (HasFailure());
    const auto& first = looper->getLayers()[0];
    const auto& second = looper->getLayers()[1];
    // Leaves out isAudible(), unlike expectedMix(), so a wrong audible flag cannot hide by being
    // on both sides of the comparison.
    const auto secondAlone = [this, &second]
    {
        juce::AudioBuffer<float> mix (2, 44100);
        mix.clear();
        juce::AudioBuffer<float> audio (2, 44100);
        second->readMemory (audio.getArrayOfWritePointers(), 0, 44100);
        const auto [left, right] = QorLooperRules::balanceGains (second->getLevelDb(), second->getPan());
        mix.addFrom (0, 0, audio, 0, 0, 44100, left);
        mix.addFrom (1, 0, audio, 1, 0, 44100, right);
        return mix;
    };

    const struct
    {
        const char* name;
        std::function<void()> set;
    } cases[] = {
        { "first muted", [&] { first->setMute (true); } },
        { "second soloed", [&] { first->setMute (false); second->setSolo (true); } },
    };
    // The cases build on each other: the second clears the mute set by the first, so there the
    // solo alone silences the first layer.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.set();
        const auto file = exportFile (juce::String (c.name).replace (" ", "_") + ".wav");
        ASSERT_EQ (exportTo (file), "");
        const auto audio = readMixFile (file);
        ASSERT_EQ (audio.getNumSamples(), 44100);
        EXPECT_LE (compareMix (audio, secondAlone(), 441).first, 1.0);
    }
}

TEST_F (MixExportRig, ACancelledExportKeepsTheBlocksWrittenInAValidFile)
{
    startDevice (48000.0, 480);
    recordTwoLayers (48000, 4800);
    ASSERT_FALSE (HasFailure());
    int checks = 0;
    const auto file = exportFile ("cancelled.wav");
    // Stopping at the third check leaves three blocks, 1440 frames, so the check comes after a
    // block has been written. A cancel is no error: the returned text stays empty.
    ASSERT_EQ (exportTo (file, [&checks] { return ++checks == 3; }), "");
    const auto audio = readMixFile (file);
    ASSERT_EQ (audio.getNumSamples(), 3 * 480) << "the three blocks written before the cancel";
    EXPECT_LE (compareMix (audio, expectedMix (3 * 480, false), 480).first, 1.0);

    // A loop of length 0 (no layer): a valid file with no samples.
    looper->clearLayers();
    ASSERT_EQ (looper->getLoopLengthSamples(), 0);
    const auto empty = exportFile ("empty.wav");
    ASSERT_EQ (exportTo (empty), "");
    // Stays 0 if the file cannot be read, which would also give no samples.
    double rate = 0.0;
    EXPECT_EQ (readMixFile (empty, &rate).getNumSamples(), 0);
    EXPECT_EQ (rate, 48000.0) << "read back as a valid file";
}

TEST_F (MixExportRig, TheFormatFollowsAWrittenExtensionAndOthersGetWav)
{
    auto& formats = data.services->getAudioFormats();
    const struct
    {
        const char* chosen;
        const char* target;
    } names[] = { { "take.flac", "take.flac" }, { "take.ogg", "take.ogg" }, { "take.aif", "take.aif" }, { "take.AIFF", "take.AIFF" },
                  { "take.bwf", "take.bwf" },   { "take", "take.wav" },     { "take.mp3", "take.mp3.wav" } };
    // An extension with a matching format is kept as written, even in capitals. Another one gets
    // .wav added and is not replaced, so take.mp3 becomes take.mp3.wav.
    for (const auto& n : names)
        EXPECT_EQ (QorLooperMixExport::targetFor (exportFile (n.chosen), formats).getFileName(), juce::String (n.target)) << n.chosen;

    startDevice (48000.0, 480);
    recordTwoLayers (24000, 4800);
    ASSERT_FALSE (HasFailure());
    const struct
    {
        const char* name;
        const char* format;
    } written[] = { { "take.flac", "FLAC file" }, { "take.ogg", "Ogg-Vorbis file" }, { "take.aiff", "AIFF file" }, { "take.wav", "WAV file" } };
    for (const auto& w : written)
    {
        SCOPED_TRACE (w.name);
        const auto file = exportFile (w.name);
        ASSERT_EQ (exportTo (file), "");
        juce::String format;
        const auto audio = readMixFile (file, nullptr, &format);
        EXPECT_EQ (format, juce::String (w.format));
        EXPECT_GE (audio.getNumSamples(), 24000);
        if (format != "Ogg-Vorbis file") // lossy: only its length is checked
        {
            EXPECT_LE (compareMix (audio, expectedMix (24000, false), 480).first, 1.0);
        }
    }
}

TEST_F (MixExportRig, OverALongerFileTheResultIsByteEqualToAFreshExport)
{
    startDevice (48000.0, 480);
    recordTwoLayers (24000, 4800);
    ASSERT_FALSE (HasFailure());
    const auto fresh = exportFile ("fresh.wav");
    ASSERT_EQ (exportTo (fresh), "");
    const auto over = exportFile ("over.wav");
    // Three times the length of the fresh export, so old bytes left behind the new data would show
    // in the size comparison.
    juce::MemoryBlock junk ((size_t) fresh.getSize() * 3);
    junk.fillWith (0x5a);
    ASSERT_TRUE (over.replaceWithData (junk.getData(), junk.getSize()));
    ASSERT_EQ (exportTo (over), "");

    juce::MemoryBlock a, b;
    ASSERT_TRUE (fresh.loadFileAsData (a));
    ASSERT_TRUE (over.loadFileAsData (b));
    EXPECT_EQ (a.getSize(), b.getSize());
    EXPECT_TRUE (a == b);
}

TEST_F (MixExportRig, RefusalsAndFailedWritesAreReportedAndAnExistingFileStaysWhole)
{
    startDevice (48000.0, 480);
    recordTwoLayers (24000, 4800);
    ASSERT_FALSE (HasFailure());

    // A folder at the chosen path, and a folder that cannot be written.
    const auto folder = exportFile ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_EQ (exportTo (folder), "Unable to create the file '" + folder.getFullPathName() + "'.");
    // A parent that is a file: no stream opens, whoever runs the test.
    const auto plainFile = exportFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    const auto underFile = plainFile.getChildFile ("take.wav");
    EXPECT_EQ (exportTo (underFile), "Unable to create the file '" + underFile.getFullPathName() + "'.");
    EXPECT_FALSE (underFile.exists());

    // A format that refuses the parameters leaves the file that was there.
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    // The manager owns the format from here on. Using a manager local to the test keeps the format
    // out of the shared one in data.services.
    formats.registerFormat (new RefusingFormat(), false);
    const auto refused = exportFile ("take.refuse");
    ASSERT_TRUE (refused.replaceWithText ("kept"));
    juce::String error;
    // The file must not be touched until an encoder exists, so its text is still there after the
    // refusal.
    EXPECT_EQ (QorLooperMixExport::createWriter (refused, 48000.0, 2, formats, error), nullptr);
    EXPECT_EQ (error, "Unable to create 'Refusing' encoder: Sample rate - '48000', Channels - '2', Bits - '16'");
    EXPECT_EQ (refused.loadFileAsString(), "kept");

    // A block that cannot be written ends the render.
    QorLooperMixRender render (*looper);
    FailingWriter failing;
    EXPECT_EQ (QorLooperMixExport::writeMix (render, failing, {}), "Unable to save mix data");
    EXPECT_EQ (failing.blocks, 3);
    // The position already includes the block whose write failed: it moves on when a block is
    // rendered, not when it is written.
    EXPECT_EQ (render.getPosition(), 3 * 480);
}

TEST_F (MixExportRig, WithoutADeviceARestoredLoopExportsAtTheRateItWasRecordedAt)
{
    // A stored loop of 2 s over a loop file of 2.5 s at 44100 Hz; no device ever runs.
    restoreLayers ("2.0", { writeLoopFile ("loop_1.aiff", 110250, 44100.0, mixSignal) });
    ASSERT_EQ (looper->getLayers().size(), 1u);
    // Without a device the looper has neither a rate nor a length in samples. The render has to
    // take 44100 from the loop file, and the stored 2.0 s then give 88200 of its 110250 frames.
    ASSERT_EQ (looper->getSampleRate(), 0.0);
    ASSERT_EQ (looper->getLoopLengthSamples(), 0);

    const auto file = exportFile ("restored.wav");
    ASSERT_EQ (exportTo (file), "");
    double rate = 0.0;
    const auto audio = readMixFile (file, &rate);
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (audio.getNumSamples(), 88200);
    EXPECT_LE (compareMix (audio, expectedMix (88200, true), 4096).first, 1.0);
}

TEST_F (MixExportRig, ALooperStartedDuringTheExportLeavesTheFileAsItWas)
{
    startDevice (48000.0, 480);
    recordTwoLayers (96000, 9600);
    ASSERT_FALSE (HasFailure());
    looper->getLayers()[0]->finishPendingWrite(); // one layer from its file, one from memory
    // Taken now, because clearLayers() below leaves no layers to compute it from.
    const auto reference = expectedMix (96000, true);

    QorLooperMixRender render (*looper);
    ASSERT_EQ (render.getNumFileLayers(), 1);
    juce::String error;
    auto writer = QorLooperMixExport::createWriter (exportFile ("raced.wav"), render.getSampleRate(), 2, data.services->getAudioFormats(), error);
    ASSERT_NE (writer, nullptr) << error;

    // The render runs on its own thread, block by block, while the looper plays, overdubs and
    // loses its layers here.
    std::atomic<int> blocksDone { 0 };
    // The render thread waits in the hook at its 20th call until mayGoOn is set, so the looper
    // changes below fall at that one point of a 200-block render. The loop must stay longer than
    // 20 blocks, or the wait for blocksDone would not end.
    std::atomic<bool> mayGoOn { false };
    juce::String renderError;
    std::thread renderThread ([&]
    {
        QorLooperMixExport::Hooks hooks;
        hooks.betweenBlocks = [&]
        {
            ++blocksDone;
            while (blocksDone.load() == 20 && ! mayGoOn.load())
                std::this_thread::yield();
        };
        renderError = QorLooperMixExport::writeMix (render, *writer, hooks);
    });
    while (blocksDone.load() < 20)
        std::this_thread::yield();
    signal = mixSignal;
    looper->start(); // plays
    cycles (4800);
    looper->start(); // overdubs
    cycles (9600);
    press();
    // The render was built before this, so it must keep hold of what it still has to read for the
    // remaining blocks.
    looper->clearLayers();
    looper->pollAudioThread();
    mayGoOn = true;
    // renderError and the writer belong to the render thread until the join; resetting the writer
    // then completes the file before it is read.
    renderThread.join();
    writer.reset();

    EXPECT_EQ (renderError, "");
    const auto audio = readMixFile (exportFile ("raced.wav"));
    ASSERT_EQ (audio.getNumSamples(), 96000);
    EXPECT_LE (compareMix (audio, reference, 480).first, 1.0);
}

TEST_F (MixExportRig, AHeldMemoryOutlastsTheFilesTakeOver)
{
    startDevice (48000.0, 480);
    recordTwoLayers (24000, 4800);
    ASSERT_FALSE (HasFailure());
    auto layer = looper->getLayers()[0];
    layer->finishPendingWrite();
    ASSERT_TRUE (layer->hasReader());
    // Play until the file has taken over from memory.
    looper->start();
    // 400 blocks are 192000 frames, eight times round the 24000-frame loop, so a takeover that
    // never comes fails the assertion below instead of looping for ever.
    for (int i = 0; i < 400 && ! layer->isPlayingFromFile(); ++i)
        cycle();
    ASSERT_TRUE (layer->isPlayingFromFile());

    // While the hold exists, a release is refused and returns false, even though the file is
    // already playing. Once it is dropped, the next call succeeds and leaves 0 frames.
    auto hold = layer->holdMemory();
    EXPECT_FALSE (layer->releaseMemoryIfFilePlays()) << "held: the memory stays";
    EXPECT_GT (layer->getRecording().getNumFrames(), 0);
    hold.reset();
    EXPECT_TRUE (layer->releaseMemoryIfFilePlays());
    EXPECT_EQ (layer->getRecording().getNumFrames(), 0);
}
