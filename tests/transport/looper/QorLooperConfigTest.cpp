// The looper's "looper.cfg": written when the looper goes, read when the next one is built.
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MessagePump.h"
#include "tests/transport/looper/LooperTestSupport.h"
#include "transport/looper/QorLooper.h"

#include <sys/stat.h>

#include <cmath>
#include <utility>
#include <vector>
#include <thread>

using namespace qor;

namespace
{
constexpr double configRate = 44100.0;
// At this rate a block of 441 frames lasts exactly 10 ms, so the cycle counts below read as time:
// cycles (40) is 0.4 s of audio.
constexpr int configBlock = 441;
using ConfigValues = std::vector<std::pair<juce::String, juce::String>>;

/** A 16-bit stereo WAV loop file of `seconds` of a tone, under a loop file's name. */
juce::File writeLoopFile (const juce::File& folder, const juce::String& name, double seconds, float frequency = 220.0f)
{
    // Fixture files are written before a looper has been built, so the folder may not be there
    // yet.
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    const int frames = (int) (seconds * configRate);
    juce::AudioBuffer<float> audio (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.3f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / (float) configRate));
    // The samples go out as WAV whatever the ending of the name. The tests pass .aiff names, so a
    // restore has to recognise such a file by its content.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), configRate, 2, 16, {}, 0));
    // Once a writer has been made it owns the stream, hence the release() before its first use;
    // without a writer the unique_ptr keeps the stream and closes it. The writer goes at the
    // return, which completes the WAV header before the caller uses the file.
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return file;
}

// Builds loopers one after another over the same data folder and plays both the audio device and
// the message thread from the test's own thread, so audio advances only through cycle(). data is
// declared first and so outlives the looper, which still needs the services and the folder when
// its end writes the configuration.
struct LooperConfig : public ::testing::Test
{
    qor::test::LooperFolder data;
    std::unique_ptr<QorLooper> looper;
    std::unique_ptr<qor::test::FakeAudioIODevice> device;
    juce::AudioBuffer<float> in { 2, configBlock }, out { 2, configBlock }, processed { 2, configBlock };
    // Frames fed so far. The count runs on through the whole test, so the tone made in cycle()
    // continues from block to block without a jump.
    std::int64_t fed = 0;

    juce::File configFile() const { return data.folder.getChildFile ("looper.cfg"); }
    juce::File loops() const { return data.folder.getChildFile ("LooperFiles"); }

    // The constructor reads looper.cfg, so a configuration under test has to be in place before
    // this call.
    void build() { looper = std::make_unique<QorLooper> (nullptr); }
    void destroy()
    {
        // A looper that had a device is told of the stop while the device object still exists;
        // reset() then runs the destructor, which writes looper.cfg. With no looper left nothing
        // happens, so TearDown() may follow a test that has already called this.
        if (looper != nullptr && device != nullptr)
            looper->audioDeviceStopped();
        looper.reset();
    }
    void TearDown() override { destroy(); }

    void startDevice()
    {
        // A later call replaces the device of the previous looper, which destroy() has stopped by
        // then.
        device = std::make_unique<qor::test::FakeAudioIODevice> (qor::test::FakeDeviceShape { .sampleRate = configRate, .blockSize = configBlock });
        device->openWith (2, 2);
        looper->audioDeviceAboutToStart (device.get());
    }
    void cycle()
    {
        // The recorded signal comes from processed by way of addRecordInput(), while the device
        // inputs are cleared to silence. The right channel runs one radian ahead of the left, so
        // swapped channels would show.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < configBlock; ++i)
                processed.setSample (c, i, 0.2f * std::sin (0.01f * (float) (fed + i) + (float) c));
        in.clear();
        looper->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, configBlock, {});
        // This buffer refers to the channels of processed without copying them. Changes made to
        // the block in place land there, which does no harm because the next cycle fills it again.
        juce::AudioBuffer<float> block (processed.getArrayOfWritePointers(), 2, configBlock);
        looper->addRecordInput (block);
        fed += configBlock;
    }
    void cycles (int count)
    {
        for (int i = 0; i < count; ++i)
            cycle();
    }
    /** One press that ends a recording, finished on the message thread. */
    void endRecording()
    {
        // The order matters: start() is the press, the first cycle lets the audio callback meet
        // it, pollAudioThread() does the message thread's share, and the last cycle runs a block
        // with the recording finished.
        looper->start();
        cycle();
        looper->pollAudioThread();
        cycle();
    }

    /** A configuration written by JUCE's properties file, as the looper writes it. */
    void writeConfig (const ConfigValues& values, const juce::XmlElement* layers)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A PropertiesFile loads what already stands at its path, so keys of an older file would
        // stay beside the new ones. Tests that write more than one configuration delete the old
        // file first.
        juce::PropertiesFile file (configFile(), options);
        for (auto& [key, value] : values)
            file.setValue (key, value);
        // With null the key is left out, or keeps the plain text given for it in values, which is
        // how a test stores a layer list that is not XML.
        if (layers != nullptr)
            file.setValue ("looper.layers", layers);
        // Saved explicitly so that a failed write fails the test here; the save made by the
        // destructor would give no result to check.
        ASSERT_TRUE (file.save());
    }
};
} // namespace

// Goes once round: record three layers, change every setting that is stored, keep one block of the
// sound, let the looper write its file, then compare a second looper built from that file with the
// values and the sound of the first.
TEST_F (LooperConfig, SettingsAndLayersComeBackAndPlayTheSame)
{
    build();
    startDevice();
    looper->start();
    cycles (40);
    endRecording();
    for (int i = 0; i < 2; ++i)
    {
        // With the first layer in place a press starts an overdub. Its 45 blocks are more than the
        // 40 recorded at first, so each overdub runs past the loop's end before the press that
        // ends it.
        looper->start();
        cycles (45);
        endRecording();
    }
    ASSERT_EQ (looper->getLayers().size(), 3u);

    struct LayerLook
    {
        juce::uint32 colour;
        double level, pan;
        bool mute, solo;
    };
    // The values are picked for their edges: a colour with leading zeros and no alpha, levels on
    // both sides of 0 dB, pans left, right and centre. The third layer is soloed, so it alone is
    // heard in the comparison of the sound.
    const LayerLook looks[] { { 0xFF123456, -3.5, -0.25, false, false }, { 0x0000ABCD, 2.0, 0.5, true, false }, { 0xFFFFFFFF, -12.0, 0.0, false, true } };
    for (int i = 0; i < 3; ++i)
    {
        auto& l = *looper->getLayers()[(size_t) i];
        l.colour = looks[i].colour;
        l.setLevelDb (looks[i].level);
        l.setPan (looks[i].pan);
        l.setMute (looks[i].mute);
        l.setSolo (looks[i].solo);
    }
    looper->startOnSignal = true;
    looper->rhythmSync = true;
    looper->threshold = 0.0042f;
    looper->getInputStage().setLevelDb (-7.25);
    looper->getInputStage().setPan (0.125);
    const auto loopSeconds = looper->getLoopLengthSeconds();

    // What the loop sounds like from its start, with the gains in place.
    looper->stop();
    // The mute and solo flags were set on the layers directly, so the looper is asked to work out
    // again which of them sound before the reference block is played.
    looper->updateLayersAudibility();
    // Switched off for this one press, so that playback does not depend on a signal, and on again
    // before the looper goes, because the file must hold true for the check after the rebuild.
    looper->startOnSignal = false;
    looper->start();
    cycle();
    looper->startOnSignal = true;
    // A deep copy: out is overwritten by the next cycle, and the comparison comes only after the
    // second looper has been built.
    const juce::AudioBuffer<float> before (out);
    looper->stop();
    destroy();

    const auto stored = juce::parseXML (configFile());
    ASSERT_NE (stored, nullptr);
    // The keys in their order, and the colours in lower-case hex without leading zeros.
    juce::StringArray keys;
    // Read from the XML itself, because a PropertiesFile looks values up by key and would not show
    // their order.
    for (auto* v : stored->getChildIterator())
        keys.add (v->getStringAttribute ("name"));
    EXPECT_EQ (keys.joinIntoString (","),
               "looper.loop.len,looper.start.on.signal,looper.threshold,looper.rhythm.sync,looper.in.level,looper.in.pan,looper.layers");
    const auto* list = stored->getChildByAttribute ("name", "looper.layers")->getFirstChildElement();
    ASSERT_NE (list, nullptr);
    // The second layer's 0x0000ABCD is stored as abcd, its four leading zeros dropped; the first
    // layer's ff123456 has none to drop.
    EXPECT_EQ (list->getChildElement (1)->getStringAttribute ("colour"), "abcd");
    EXPECT_EQ (list->getChildElement (0)->getStringAttribute ("colour"), "ff123456");

    build();
    // No device has started for this looper yet, so the length is compared in seconds, which need
    // no sample rate.
    EXPECT_NEAR (looper->getLoopLengthSeconds(), loopSeconds, 1e-9);
    EXPECT_TRUE (looper->startOnSignal.load());
    EXPECT_TRUE (looper->rhythmSync.load());
    EXPECT_NEAR (looper->threshold.load(), 0.0042f, 1e-7f);
    EXPECT_NEAR (looper->getInputStage().getLevelDb(), -7.25, 1e-9);
    EXPECT_NEAR (looper->getInputStage().getPan(), 0.125, 1e-9);
    ASSERT_EQ (looper->getLayers().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& l = *looper->getLayers()[(size_t) i];
        EXPECT_EQ (l.name, juce::String (i + 1));
        EXPECT_EQ (l.colour, looks[i].colour);
        EXPECT_NEAR (l.getLevelDb(), looks[i].level, 1e-9);
        EXPECT_NEAR (l.getPan(), looks[i].pan, 1e-9);
        EXPECT_EQ (l.isMuted(), looks[i].mute);
        EXPECT_EQ (l.isSoloed(), looks[i].solo);
        EXPECT_TRUE (juce::File (l.getFile()).existsAsFile());
    }
    EXPECT_EQ (looper->getLayerCounter(), 3);

    // The restored loop plays the same audio from its start, to 16-bit precision.
    startDevice();
    // The restored layers read their files in the background. Without this wait the first block
    // could be asked for before its audio has been loaded, and the comparison would fail by
    // chance.
    for (auto& l : looper->getLayers())
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return l->getReader()->isReadyAt (0, configBlock); }));
    looper->startOnSignal = false;
    looper->start();
    cycle();
    EXPECT_GT (before.getMagnitude (0, configBlock), 0.0f) << "the solo layer sounds";
    // The tolerance is three steps of 16 bits, since the restored audio has been through a 16-bit
    // file.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < configBlock; ++i)
            ASSERT_NEAR (out.getSample (c, i), before.getSample (c, i), 3.0f / 32768.0f) << c << " " << i;
}

// The stored number is a percentage of the range from 0.0001 to 0.01 and not the threshold itself.
// For the initial 0.001 that is (0.001 - 0.0001) / 0.0099 * 100 = 9.0909; the loop below checks
// both ends in the other direction, 100 giving 0.01 and 0 giving 0.0001.
TEST_F (LooperConfig, ThresholdStoredForm)
{
    // A looper built without a configuration and destroyed at once writes its initial values.
    build();
    destroy();
    juce::PropertiesFile written (configFile(), {});
    EXPECT_NEAR (written.getDoubleValue ("looper.threshold"), 9.0909, 1e-3) << "the initial 0.001";

    // The threshold is stored along with a usable loop length and a playable layer, because a
    // configuration with an unusable loop length does not restore its threshold either.
    const auto file = writeLoopFile (loops(), "loop_1.aiff", 1.0);
    for (const auto& [stored, expected] : { std::pair { "100", 0.01f }, std::pair { "0", 0.0001f } })
    {
        juce::XmlElement layers ("looper.layers");
        layers.createNewChildElement ("layer")->setAttribute ("file", file.getFullPathName());
        writeConfig ({ { "looper.loop.len", "1.0" }, { "looper.threshold", stored } }, &layers);
        build();
        EXPECT_NEAR (looper->threshold.load(), expected, 1e-7f) << stored;
        // The looper writes looper.cfg again as it goes, so the file is deleted after the reset
        // and not before; otherwise the next writeConfig() would start from the old keys.
        looper.reset();
        configFile().deleteFile();
    }
}

// Names are compared as text, so 10 comes between 1 and 2. The counter nevertheless has to end at
// the highest number, 10, and not at the 9 of the last name in the list.
TEST_F (LooperConfig, LayersAreSortedByNameAndCountOnFromTheHighest)
{
    juce::XmlElement layers ("looper.layers");
    // Written from 10 down to 1, so the order expected below cannot come from the order in the
    // file.
    for (int i = 10; i >= 1; --i)
    {
        auto* e = layers.createNewChildElement ("layer");
        e->setAttribute ("name", juce::String (i));
        e->setAttribute ("file", writeLoopFile (loops(), "loop_" + juce::String (i) + ".aiff", 0.5).getFullPathName());
    }
    writeConfig ({ { "looper.loop.len", "0.5" } }, &layers);
    build();
    juce::StringArray names;
    for (auto& l : looper->getLayers())
        names.add (l->name);
    EXPECT_EQ (names.joinIntoString (" "), "1 10 2 3 4 5 6 7 8 9");
    EXPECT_EQ (looper->getLayerCounter(), 10);

    // The next recording is layer 11, one loop long.
    startDevice();
    looper->start(); // plays the restored loop
    cycle();
    looper->start(); // overdubs
    // 30 blocks are 0.3 s, less than the loop of 0.5 s, yet the overdub must leave the loop's
    // length at 0.5 * 44100 = 22050 frames.
    cycles (30);
    endRecording();
    ASSERT_EQ (looper->getLayers().size(), 11u);
    EXPECT_EQ (looper->getLayers().back()->name, "11");
    EXPECT_EQ (looper->getLoopLengthSamples(), (std::int64_t) (0.5 * configRate));
}

// The three elements carry fewer attributes from one to the next: the first has them all but level
// and pan, the second only a name and a file, the third a file alone.
TEST_F (LooperConfig, MissingAttributesTakeTheirDefaults)
{
    juce::XmlElement layers ("looper.layers");
    for (int i = 0; i < 3; ++i)
    {
        auto* e = layers.createNewChildElement ("layer");
        e->setAttribute ("file", writeLoopFile (loops(), "loop_" + juce::String (i) + ".aiff", 1.0).getFullPathName());
        if (i < 2)
            e->setAttribute ("name", "a" + juce::String (i));
        if (i == 0)
        {
            // Muted and soloed at once, to show which of the two the restore lets win.
            e->setAttribute ("mute", 1);
            e->setAttribute ("solo", 1);
            e->setAttribute ("colour", "ff00ff00");
        }
    }
    // An element with another tag makes no layer, which the count of three confirms.
    layers.createNewChildElement ("other")->setAttribute ("name", "skipped");
    writeConfig ({ { "looper.loop.len", "1.0" } }, &layers);
    build();
    ASSERT_EQ (looper->getLayers().size(), 3u);
    const auto& soloed = *looper->getLayers()[1]; // sorted: "3", "a0", "a1"
    EXPECT_EQ (looper->getLayers()[0]->name, "3") << "the element's place, counting from 1";
    // The colour of a layer whose element has no colour attribute.
    EXPECT_EQ (looper->getLayers()[0]->colour, 0xFFFF4500u);
    EXPECT_EQ (soloed.name, "a0");
    EXPECT_TRUE (soloed.isSoloed());
    EXPECT_FALSE (soloed.isMuted()) << "solo wins";
    EXPECT_EQ (soloed.colour, 0xFF00FF00u);
    EXPECT_FALSE (looper->getLayers()[2]->isAudible()) << "another layer is soloed";
    EXPECT_EQ (looper->getLayerCounter(), 3);
}

// Each case puts one damaged or unusual configuration in place, builds a looper from it, compares
// what was restored, and then records with that looper to show that it still works. The audio
// files are checked too, since a failed restore must not remove what it could not use.
TEST_F (LooperConfig, BadFilesRestoreWhatTheyCanAndDeleteNothing)
{
    const auto good = writeLoopFile (loops(), "loop_a1.aiff", 1.0);
    const auto shortFile = writeLoopFile (loops(), "loop_b2.aiff", 0.5);
    const auto empty = loops().getChildFile ("loop_c3.aiff");
    empty.create();
    const auto notAudio = loops().getChildFile ("loop_d4.aiff");
    notAudio.replaceWithText ("not audio at all");
    const auto truncated = loops().getChildFile ("loop_e5.aiff");
    {
        juce::MemoryBlock whole;
        good.loadFileAsData (whole);
        // 30 bytes end inside the WAV header, which takes at least 44, so the file starts like a
        // good one but holds no samples.
        truncated.replaceWithData (whole.getData(), 30);
    }
    // What a configuration may name that is not the looper's own: a pipe (its open would block
    // the start) and a playable loop outside the data folder.
    const auto pipe = loops().getChildFile ("loop_p6.aiff");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto elsewhere = juce::File::createTempFile ("");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    const auto outside = writeLoopFile (elsewhere, "loop_g7.aiff", 1.0);
    // Returns a layer list with a single element that names f and leaves the other attributes to
    // their defaults.
    const auto layerOf = [] (const juce::File& f)
    {
        juce::XmlElement layers ("looper.layers");
        layers.createNewChildElement ("layer")->setAttribute ("file", f.getFullPathName());
        return layers;
    };

    // write puts the configuration in place; the remaining fields are the state expected of the
    // looper right after build().
    struct Case
    {
        const char* what;
        std::function<void()> write;
        std::size_t layers;
        float threshold;
        double level, pan;
        bool startOnSignal;
    };
    // The file and the values are captured by copy because the returned function runs later, in
    // the loop over the cases, when the arguments of this call are gone.
    const auto withLayer = [&] (const juce::File& f, ConfigValues values)
    {
        return [&, f, values]
        {
            auto layers = layerOf (f);
            writeConfig (values, &layers);
        };
    };
    // Writes the text as it stands, for contents that a PropertiesFile would not produce.
    const auto raw = [this] (const juce::String& text) { return [this, text] { configFile().replaceWithText (text); }; };
    // The numbers are layers, threshold, level and pan. A stored threshold of 50 would give about
    // 0.005, so the 0.001 expected beside a bad loop length shows that nothing was applied. Values
    // out of range are limited: level 20 to 12, level -200 to -100, pan 5 to 1. A bad colour does
    // not cost the layer, and the word true does not switch an option on.
    const Case cases[] = {
        { "no file", [] {}, 0, 0.001f, 0.0, 0.0, false },
        { "a folder in its place", [this] { configFile().createDirectory(); }, 0, 0.001f, 0.0, 0.0, false },
        { "not XML", raw ("looper.loop.len=2"), 0, 0.001f, 0.0, 0.0, false },
        { "another root", raw ("<OTHER><VALUE name=\"looper.loop.len\" val=\"1\"/></OTHER>"), 0, 0.001f, 0.0, 0.0, false },
        { "loop length abc", withLayer (good, { { "looper.loop.len", "abc" }, { "looper.threshold", "50" } }), 0, 0.001f, 0.0, 0.0, false },
        { "loop length 0", withLayer (good, { { "looper.loop.len", "0" }, { "looper.threshold", "50" } }), 0, 0.001f, 0.0, 0.0, false },
        { "layers not XML", [this] { writeConfig ({ { "looper.loop.len", "1" }, { "looper.layers", "<<nope" } }, nullptr); }, 0, 0.001f, 0.0, 0.0, false },
        { "missing file", withLayer (loops().getChildFile ("loop_ff.aiff"), { { "looper.loop.len", "1" } }), 0, 0.001f, 0.0, 0.0, false },
        { "empty file", withLayer (empty, { { "looper.loop.len", "1" } }), 0, 0.001f, 0.0, 0.0, false },
        { "not audio", withLayer (notAudio, { { "looper.loop.len", "1" } }), 0, 0.001f, 0.0, 0.0, false },
        { "truncated", withLayer (truncated, { { "looper.loop.len", "1" } }), 0, 0.001f, 0.0, 0.0, false },
        { "shorter than the loop", withLayer (shortFile, { { "looper.loop.len", "1" } }), 0, 0.001f, 0.0, 0.0, false },
        { "a pipe", withLayer (pipe, { { "looper.loop.len", "1" } }), 0, 0.001f, 0.0, 0.0, false },
        { "a loop outside the data folder", withLayer (outside, { { "looper.loop.len", "1" } }), 0, 0.001f, 0.0, 0.0, false },
        { "layers nested 30000 deep",
          raw ("<PROPERTIES><VALUE name=\"looper.loop.len\" val=\"1\"/><VALUE name=\"looper.layers\" val=\""
               + juce::String::repeatedString ("&lt;a&gt;", 30000) + juce::String::repeatedString ("&lt;/a&gt;", 30000) + "\"/></PROPERTIES>"),
          0, 0.001f, 0.0, 0.0, false },
        { "colour zz", [&] { auto l = layerOf (good); l.getChildElement (0)->setAttribute ("colour", "zz"); writeConfig ({ { "looper.loop.len", "1" } }, &l); }, 1, 0.001f, 0.0, 0.0, false },
        { "booleans written true", withLayer (good, { { "looper.loop.len", "1" }, { "looper.start.on.signal", "true" }, { "looper.rhythm.sync", "true" } }), 1, 0.001f, 0.0, 0.0, false },
        { "level and pan out of range", withLayer (good, { { "looper.loop.len", "1" }, { "looper.in.level", "20" }, { "looper.in.pan", "5" } }), 1, 0.001f, 12.0, 1.0, false },
        { "level far below", withLayer (good, { { "looper.loop.len", "1" }, { "looper.in.level", "-200" } }), 1, 0.001f, -100.0, 0.0, false },
    };
    const juce::File audio[] { good, shortFile, empty, notAudio, truncated };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Deletes recursively because one case makes a folder of this name; it also removes the
        // configuration written by the looper of the previous case.
        configFile().deleteRecursively();
        c.write();
        build();
        EXPECT_EQ (looper->getLayers().size(), c.layers);
        EXPECT_NEAR (looper->threshold.load(), c.threshold, 1e-7f);
        EXPECT_NEAR (looper->getInputStage().getLevelDb(), c.level, 1e-9);
        EXPECT_NEAR (looper->getInputStage().getPan(), c.pan, 1e-9);
        EXPECT_EQ (looper->startOnSignal.load(), c.startOnSignal);
        // Without a usable layer there is no loop either, so length and counter must be back at
        // zero, even where the file gave a valid length.
        if (c.layers == 0)
        {
            EXPECT_EQ (looper->getLoopLengthSamples(), 0);
            EXPECT_EQ (looper->getLoopLengthSeconds(), 0.0);
            EXPECT_EQ (looper->getLayerCounter(), 0);
        }
        // The looper works: a press records (with a restored layer: plays, then overdubs), the
        // next plays.
        startDevice();
        if (c.layers > 0)
        {
            looper->start();
            cycle();
        }
        looper->start();
        cycles (20);
        endRecording();
        EXPECT_EQ (looper->getState(), 2);
        EXPECT_EQ (looper->getLayers().size(), c.layers + 1);
        // What the restore could not use is left where it is.
        for (const auto& f : audio)
            EXPECT_TRUE (f.existsAsFile()) << f.getFileName();
        looper->clearLayers(); // the test's own recordings go; the fixtures stay
        for (const auto& f : audio)
            EXPECT_TRUE (f.existsAsFile() || f == good) << f.getFileName();
        destroy();
        // In the cases that restore a layer, its file is loop_a1.aiff, and clearLayers() may take
        // it away. That is why it is exempt from the check above and is written again here for the
        // cases that follow.
        if (! good.existsAsFile())
            writeLoopFile (loops(), "loop_a1.aiff", 1.0);
    }
    // This folder lies outside the fixture's data folder, so the fixture does not remove it.
    elsewhere.deleteRecursively();
}

// The file of a new layer is written after a delay. A looper that goes before then has to finish
// the write itself and name the file in its configuration, or the recording would be lost.
TEST_F (LooperConfig, ALayerFinishedJustBeforeShutDownIsKept)
{
    build();
    startDevice();
    looper->start();
    cycles (60);
    endRecording();
    // A plain sleep dispatches no messages and is shorter than the half second a write waits, so
    // the file is still pending when the looper goes.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    ASSERT_TRUE (looper->getLayers()[0]->getFile().isEmpty()) << "not written yet";
    destroy();

    build();
    ASSERT_EQ (looper->getLayers().size(), 1u);
    EXPECT_TRUE (juce::File (looper->getLayers()[0]->getFile()).existsAsFile());
    // Cuts the path at its last slash and compares the rest, so the file must lie directly in the
    // loops folder.
    EXPECT_EQ (looper->getLayers()[0]->getFile().upToLastOccurrenceOf ("/", false, false), loops().getFullPathName());
}
