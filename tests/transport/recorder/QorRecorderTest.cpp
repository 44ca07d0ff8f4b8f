// The ideas recorder as the transport's player, on the real transport with the other players'
// stand-ins: starting needs a running device, each format writes its own file, a refusing
// encoder is reported, the post flags drive the other players, and the elapsed seconds reach
// the transport's listeners.
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"
#include "tests/transport/player/PlayerTestSupport.h"
#include "tests/transport/recorder/RecorderTestSupport.h"
#include "transport/QorTransport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qor;
using namespace qor::test;

namespace
{
/** What the writer doubles were asked for. */
struct WriterRequests
{
    // One entry per call to a double, refused calls included, because the quality is stored before
    // the refusal is decided.
    std::vector<int> qualities;
    // Looked at on each call, so a test can let one recording start and refuse the next. Only the
    // FLAC and Ogg-Vorbis doubles obey it; WAV and AIFF are registered as the real formats.
    bool refuse = false;
};

// A real format with only the writer creation intercepted. Names, extensions and reading stay
// those of the base class, so files written through the double can be read back and checked as
// usual.
template <typename Format>
class RecordingFormat : public Format
{
public:
    explicit RecordingFormat (WriterRequests& r) : requests (r) {}
    using juce::AudioFormat::createWriterFor;
    // The using line above keeps the base class's other overloads visible, which this override
    // would otherwise hide.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* stream, double rate, unsigned channels, int bits,
                                              const juce::StringPairArray& metadata, int quality) override
    {
        requests.qualities.push_back (quality);
        // A null writer is how a format reports that it can't encode. The stream then still
        // belongs to the caller.
        if (requests.refuse)
            return nullptr;
        return Format::createWriterFor (stream, rate, channels, bits, metadata, quality);
    }

private:
    // Held by reference, so the requests must outlive the format. PlayerRig declares them before
    // its format manager for that reason.
    WriterRequests& requests;
};

/** Transport events as text. */
struct TransportLog : QorTransport::Listener
{
    void rhythmPlaybackStarted() override { events.add ("rhythm started"); }
    void rhythmPlaybackStopped() override { events.add ("rhythm stopped"); }
    void audioPlaybackStarted() override { events.add ("track started"); }
    void audioPlaybackStopped() override { events.add ("track stopped"); }
    void recordingStarted() override { events.add ("recording started"); }
    void recordingStopped() override { events.add ("recording stopped"); }
    void recordingTimeChanged (int s) override { events.add ("recording time " + juce::String (s)); }
    // Kept in order of arrival, so tests compare whole lists and thereby also check order and the
    // absence of extra events.
    juce::StringArray events;
};

// The members are built in declaration order and torn down in reverse, with the destructor body
// doing the steps that need a stricter order first.
struct PlayerRig
{
    PlayerRig()
    {
        // The format manager takes ownership of each format. The flag marks WAV as the default
        // format.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new RecordingFormat<juce::FlacAudioFormat> (requests), false);
        formats.registerFormat (new RecordingFormat<juce::OggVorbisAudioFormat> (requests), false);
        properties = std::make_unique<juce::PropertiesFile> (home.folder.getChildFile ("_app.cfg"), RecorderRig::propertyOptions());
        // Install takes ownership, so a plain pointer is kept for reading the recorded errors. The
        // services are in place before the transport is built.
        auto own = std::make_unique<RecorderEngineServices> (*properties, formats, home.folder.getChildFile ("data"));
        services = own.get();
        QorEngineServices::install (std::move (own));
        transport = std::make_unique<QorTransport> (chain);
        transport->addListener (&log);
    }

    ~PlayerRig()
    {
        // The device stops first, so no audio cycle runs through the chain while the transport is
        // being destroyed.
        device.stop();
        transport->removeListener (&log);
        transport.reset();
        // Messages still queued are delivered here, after the transport is gone but before the
        // services are removed, so none is left over for the next test.
        deliverPosted();
        QorEngineServices::install (nullptr);
    }

    QorRecorder& recorder() { return *transport->getRecorder(); }
    // Lies inside the temporary home, because ScopedHome points HOME there while the rig lives.
    juce::File folder() const { return home.folder.getChildFile ("Music/QOR Recordings"); }

    void startDevice (double rate = 44100.0)
    {
        // Bits 0 and 1 are set, and the same mask serves inputs and outputs: two channels each
        // way, in blocks of 441 samples.
        juce::BigInteger channels;
        channels.setRange (0, 2, true);
        device.open (channels, channels, rate, 441);
        device.start (&chain);
    }

    /** Runs whole device cycles of 441 samples until at least that many samples passed. */
    void play (int samples)
    {
        // Rounds up to whole cycles: 4410 gives exactly 10, while 24000 gives 55 cycles, or 24255
        // samples.
        for (int done = 0; done < samples; done += 441)
            device.pump (441);
    }

    // Lists the recordings folder itself without subfolders. The name filter lets everything
    // through, so a stray file of another type would be noticed too.
    juce::Array<juce::File> recordings() const { return folder().findChildFiles (juce::File::findFiles, false, "*"); }

    /** Loads a second of a generated track into the backing-track player. */
    void loadTrack()
    {
        const auto file = qor::test::writeWav (home.folder.getChildFile ("track.wav"),
                                               qor::test::sineTrack (2, 44100, 44100.0, 440.0), 44100.0);
        // A fatal assertion in a helper ends only the helper; the calling test carries on with a
        // failure recorded.
        ASSERT_TRUE (qor::test::loadTrack (*transport->getAudioPlayer(), file));
    }

    // Declared first so that it is destroyed last: the folder must exist until the settings file
    // and the transport are finished with it.
    ScopedHome home;
    WriterRequests requests;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::PropertiesFile> properties;
    RecorderEngineServices* services = nullptr;
    // Must come before the chain, which is constructed with it.
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::unique_ptr<QorTransport> transport;
    FakeAudioIODevice device;
    TransportLog log;
};

// The rig's device is never opened here. The refusal is silent: no file, no event and no error
// box.
TEST (QorRecorder, WithTheDeviceStoppedStartDoesNothing)
{
    PlayerRig rig;
    rig.recorder().start();
    deliverPosted();
    EXPECT_FALSE (rig.recorder().isStarted());
    EXPECT_FALSE (rig.recorder().getEngine().isWriting());
    EXPECT_TRUE (rig.recordings().isEmpty());
    EXPECT_TRUE (rig.log.events.isEmpty());
    EXPECT_TRUE (rig.services->errors.isEmpty());
}

// One row of the format table. The chosen and written names differ where the stored setting can't
// be used as it stands.
struct FormatCase
{
    const char* chosen;   // as stored in the settings
    const char* written;  // the format the file is in
    const char* extension;
    int bits;             // 0: not checked (lossy)
    int quality;          // -1: not a double
    // The setting is expected to be corrected to the format really used, so "MP3 file" ends up as
    // "WAV file".
    const char* settingAfter;
};

class QorRecorderFormats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (QorRecorderFormats, EachFormatWritesItsOwnStereoFileAtTheDeviceRate)
{
    const auto param = GetParam();
    PlayerRig rig;
    // Differs from the rig's default of 44100, so a writer that ignored the device's rate would be
    // caught below.
    rig.startDevice (48000.0);
    rig.recorder().getSettings()->getCurrent().format = param.chosen;
    rig.recorder().getSettings()->getCurrent().post = 0;
    rig.recorder().start();
    ASSERT_TRUE (rig.recorder().isStarted());
    rig.play (24000); // within the writer's FIFO: the test runs faster than the writer drains
    rig.recorder().stop();

    const auto files = rig.recordings();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileExtension(), param.extension);
    std::unique_ptr<juce::AudioFormatReader> reader (rig.formats.createReaderFor (files[0]));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), param.written);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    if (param.bits != 0)
    {
        EXPECT_EQ (reader->bitsPerSample, (unsigned) param.bits);
    }
    // 24255 samples were played. The looser bound leaves room for samples at the edges that don't
    // reach the file.
    EXPECT_GT (reader->lengthInSamples, 20000);
    EXPECT_TRUE (rig.services->errors.isEmpty());
    if (param.quality >= 0)
    {
        // Comparing the whole list also shows that the encoder was asked exactly once.
        EXPECT_EQ (rig.requests.qualities, std::vector<int> { param.quality });
    }
    EXPECT_EQ (rig.recorder().getSettings()->getCurrent().format, param.settingAfter);
}

// The last two rows cover names that match no registered format exactly: an unregistered one and
// one in the wrong case. Both must give a WAV file and leave the proper name in the settings.
INSTANTIATE_TEST_SUITE_P (
    Formats, QorRecorderFormats,
    ::testing::Values (FormatCase { "WAV file", "WAV file", ".wav", 16, -1, "WAV file" },
                       FormatCase { "AIFF file", "AIFF file", ".aiff", 16, -1, "AIFF file" },
                       FormatCase { "FLAC file", "FLAC file", ".flac", 16, 5, "FLAC file" },
                       FormatCase { "Ogg-Vorbis file", "Ogg-Vorbis file", ".ogg", 0, 6, "Ogg-Vorbis file" },
                       FormatCase { "MP3 file", "WAV file", ".wav", 16, -1, "WAV file" },
                       FormatCase { "wav file", "WAV file", ".wav", 16, -1, "WAV file" }));

// FLAC is chosen because its double obeys the refusal switch. One failed start must give one error
// and no start event.
TEST (QorRecorder, RefusingEncoderIsReportedAndNothingStarts)
{
    PlayerRig rig;
    rig.startDevice (44100.0);
    rig.requests.refuse = true;
    rig.recorder().getSettings()->getCurrent().format = "FLAC file";
    rig.recorder().start();
    deliverPosted();
    EXPECT_FALSE (rig.recorder().isStarted());
    EXPECT_FALSE (rig.recorder().getEngine().isWriting());
    ASSERT_EQ (rig.services->errors.size(), 1);
    EXPECT_EQ (rig.services->errors[0],
               "Recording error: Unable to create 'FLAC file' encoder: Sample rate - '44100', Channels - '2', Bits - '16'");
    EXPECT_FALSE (rig.log.events.contains ("recording started"));
}

// The second start first closes the running recording and then fails to open its own, so listeners
// must see one start and one stop, not a second start.
TEST (QorRecorder, FailedRestartEndsAsAStop)
{
    PlayerRig rig;
    rig.startDevice (44100.0);
    rig.recorder().getSettings()->getCurrent().post = 0;
    rig.recorder().start();
    rig.play (4410);
    // Taken before the second start, since the engine's path moves on to the new file when a
    // restart succeeds.
    const juce::File first (rig.recorder().getEngine().getFilePath());

    rig.requests.refuse = true;
    rig.recorder().getSettings()->getCurrent().format = "FLAC file";
    rig.recorder().start();
    deliverPosted();
    EXPECT_FALSE (rig.recorder().isStarted());
    EXPECT_FALSE (rig.recorder().getEngine().isWriting());
    EXPECT_EQ (rig.log.events, (juce::StringArray { "recording started", "recording stopped" }));
    EXPECT_EQ (rig.services->errors.size(), 1);
    // Only the finished first recording enters the history; the refused one leaves no entry.
    ASSERT_EQ (rig.recorder().getHistory()->getItems().size(), 1u);
    EXPECT_EQ (rig.recorder().getHistory()->getItems()[0]->path, first.getFullPathName());
}

struct PostCase
{
    int post;
    bool trackHasAudio;
    // The complete lists of transport events expected after start and after stop, in order.
    juce::StringArray atStart, atStop;
};

class QorRecorderPostFlags : public ::testing::TestWithParam<PostCase>
{
};

TEST_P (QorRecorderPostFlags, DriveTheOtherPlayers)
{
    const auto param = GetParam();
    PlayerRig rig;
    rig.startDevice();
    if (param.trackHasAudio)
        rig.loadTrack();
    rig.recorder().getSettings()->getCurrent().post = param.post;

    rig.recorder().start();
    deliverPosted();
    EXPECT_EQ (rig.log.events, param.atStart);
    // Cleared so that the second comparison sees only what stopping caused.
    rig.log.events.clear();
    rig.play (4410);
    rig.recorder().stop();
    deliverPosted();
    EXPECT_EQ (rig.log.events, param.atStop);
}

// 0x50 starts both players along with the recording but leaves them running at the end. 0x70 adds
// 0x20, which also stops them, the track first and the recording last. A track player without
// audio is skipped, and 0 touches neither player.
INSTANTIATE_TEST_SUITE_P (
    Flags, QorRecorderPostFlags,
    ::testing::Values (PostCase { 0x50, true, { "rhythm started", "track started", "recording started" },
                                  { "recording stopped" } },
                       PostCase { 0x50, false, { "rhythm started", "recording started" }, { "recording stopped" } },
                       PostCase { 0x70, true, { "rhythm started", "track started", "recording started" },
                                  { "track stopped", "rhythm stopped", "recording stopped" } },
                       PostCase { 0, true, { "recording started" }, { "recording stopped" } }));

TEST (QorRecorder, PlayersAlreadyStartedAreNotStartedAgain)
{
    PlayerRig rig;
    rig.startDevice();
    rig.loadTrack();
    rig.transport->getRhythmPlayer()->start();
    rig.transport->getAudioPlayer()->start();
    // The rhythm player's pass reports the start once more from its own thread before it starts
    // the sequencer: once the sequencer plays, that report is posted and is delivered here,
    // before the listener below is added.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.transport->getRhythmPlayer()->getSequencer()->isPlaying(); }));
    deliverPosted();

    // Counts start reports only. It is added after both players run, so any count comes from the
    // recorder's start.
    struct Starts : QorBasePlayer::Listener
    {
        void playerStarted (QorBasePlayer*) override { ++count; }
        void playerStopped (QorBasePlayer*) override {}
        void playerHasDataChanges (QorBasePlayer*) override {}
        void playerLoopRestarted (QorBasePlayer*) override {}
        void playerTimePosChanged (QorBasePlayer*, int) override {}
        int count = 0;
    } starts;
    rig.transport->getRhythmPlayer()->addListener (&starts);
    rig.transport->getAudioPlayer()->addListener (&starts);
    // The same flags that start both players when they are idle, as the flag table above shows.
    rig.recorder().getSettings()->getCurrent().post = 0x50;
    rig.recorder().start();
    deliverPosted();
    EXPECT_TRUE (rig.recorder().isStarted());
    EXPECT_EQ (starts.count, 0);
    // The listener is a local declared after the rig, so it is destroyed before the players and
    // must be removed by then.
    rig.transport->getRhythmPlayer()->removeListener (&starts);
    rig.transport->getAudioPlayer()->removeListener (&starts);
}

TEST (QorRecorder, StartWhileRecordingFinishesTheFirstFile)
{
    PlayerRig rig;
    rig.startDevice();
    auto settings = rig.recorder().getSettings();
    settings->getCurrent().post = 0x1; // shows the history: the first file's finish actions run
    int historyShown = 0;
    // The opener is static and captures a local by reference, so it is reset below before that
    // local goes out of scope.
    QorRecorder::setHistoryOpener ([&] (QorRecorder&) { ++historyShown; });

    rig.recorder().start();
    rig.play (4410);
    const auto first = juce::File (rig.recorder().getEngine().getFilePath());
    rig.recorder().start();
    const auto second = juce::File (rig.recorder().getEngine().getFilePath());
    // The first file's finish actions arrive through the message queue, so the test pumps until
    // the history has been shown.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return historyShown == 1; }));
    QorRecorder::setHistoryOpener (nullptr);

    EXPECT_NE (first, second);
    EXPECT_TRUE (rig.recorder().isStarted());
    EXPECT_TRUE (rig.recorder().getEngine().isWriting());
    ASSERT_EQ (rig.recorder().getHistory()->getItems().size(), 1u);
    EXPECT_EQ (rig.recorder().getHistory()->getItems()[0]->path, first.getFullPathName());
    std::unique_ptr<juce::AudioFormatReader> reader (rig.formats.createReaderFor (first));
    ASSERT_NE (reader, nullptr);
    // Ten cycles of 441 samples were played; one block may be missing, so at least 3969 are
    // required.
    EXPECT_GE (reader->lengthInSamples, 4410 - 441);
    rig.recorder().stop();
}

TEST (QorRecorder, ElapsedSecondsReachTheTransportsListeners)
{
    PlayerRig rig;
    rig.startDevice (44100.0);
    rig.recorder().getSettings()->getCurrent().post = 0;
    rig.recorder().start();
    for (int second = 0; second <= 2; ++second)
    {
        // One cycle is enough for second 0. Each later pass adds 100 cycles: 44541 samples in
        // total is just past one second, 88641 just past two.
        rig.play (second == 0 ? 441 : 44100);
        const auto expected = "recording time " + juce::String (second);
        // Waiting here lets each second be delivered before more audio is played.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.log.events.contains (expected); })) << second;
    }
    rig.recorder().stop();
    // Compared right after stopping, without delivering posted messages, so the stop event is not
    // in the list.
    EXPECT_EQ (rig.log.events, (juce::StringArray { "recording started", "recording time 0", "recording time 1",
                                                    "recording time 2" }));
}

TEST (QorRecorder, SettingsAndHistoryLiveInTheRecordersOwnFile)
{
    juce::File stored;
    {
        PlayerRig rig;
        rig.startDevice();
        rig.recorder().getSettings()->getCurrent().post = 0;
        rig.recorder().start();
        rig.play (4410);
        rig.recorder().stop();
        // The services build this path from their data folder, apart from the "_app.cfg" settings
        // the rig itself creates.
        stored = rig.home.folder.getChildFile ("data/recording.cfg");
        // Read while the rig is alive: this shows the file is written by the time stop returns,
        // and the folder is deleted with the rig.
        const auto xml = juce::parseXML (stored);
        ASSERT_NE (xml, nullptr);
        const auto text = xml->toString();
        EXPECT_TRUE (text.contains ("rec_history")) << text;
        EXPECT_TRUE (text.contains (rig.recordings()[0].getFileName())) << text;
    }
}
} // namespace
