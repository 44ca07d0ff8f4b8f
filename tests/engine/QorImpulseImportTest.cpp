/*
 * Takes audio files into impulse slots, from a path or an open dialog's answer through checking
 * and conversion to the slot file. The fixture installs fakes for the dialog and task services and
 * hooks into the convertor before it is launched, where a test can cancel it, delete its source or
 * fill the disk. Results come back through the message queue, so tests wait for the probe and
 * drain the queue before looking at slots or alerts. A refused file gives an error box and starts
 * no task; a cancelled or failed conversion leaves the slot's old bytes and name.
 */
#include "engine/QorImpulseManager.h"

#include "common/core/DialogFolder.h"
#include "effects/amps/QorImpulseBlock.h"
#include "engine/QorProgressTaskRunner.h"

#include "tests/engine/AudioTestFiles.h"
#include "tests/engine/ImpulseTestFiles.h"
#include "tests/engine/RecordingServices.h"
#include "tests/engine/SmallDisk.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor;
using test::FakeDialogService;
using test::RecordingTaskRunner;

/** Notes that a conversion has been completed (after the store heard of it). */
struct CompletionProbe : QorImpulseConvertor::Listener
{
    void impulseConverted (bool cancelled, QorImpulseConvertor&) override
    {
        // Cancelled and failed runs are counted as well, so waitForConversion() also returns for
        // them.
        ++completed;
        wasCancelled = cancelled;
    }
    int completed = 0;
    bool wasCancelled = false;
};

bool noSamples (int, juce::MemoryBlock&) { return false; }

class ImpulseImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = test::TestApp::create();
        auto service = std::make_unique<FakeDialogService>();
        // Ownership moves into the service on the next line; this plain pointer stays usable until
        // TearDown() installs nullptr. The same holds for tasks.
        dialogs = service.get();
        QorFileDialogService::install (std::move (service));
        auto runner = std::make_unique<RecordingTaskRunner>();
        tasks = runner.get();
        QorProgressTaskRunner::install (std::move (runner));

        sources = app->getRoot().getChildFile ("my impulses");
        sources.createDirectory();
        makeStore (app->getRoot().getChildFile ("impulses_dravo"));
    }

    // The store goes first, then messages still queued are delivered while the fakes and the app
    // exist; the app goes last because the rest was set up on top of it.
    void TearDown() override
    {
        store.reset();
        test::pumpMessagesFor (20);
        QorFileDialogService::install (nullptr);
        QorProgressTaskRunner::install (nullptr);
        app.reset();
    }

    // Also called by a test that moves the store to another folder; that test must reset the old
    // store first.
    void makeStore (const juce::File& folder)
    {
        store = std::make_unique<QorImpulseManager> (folder, noSamples);
        store->prepareConvertor = [this] (QorImpulseConvertor& c) {
            // The probe is attached before beforeLaunch runs, so it also hears of a conversion
            // that the hook cancels. beforeLaunch is looked up at launch time, so a test may set
            // it after the store was made.
            c.addListener (&probe);
            if (beforeLaunch)
                beforeLaunch (c);
        };
    }

    juce::File source (const juce::String& name, const juce::AudioBuffer<float>& audio, int rate, int bits = 16)
    {
        const auto file = sources.getChildFile (name);
        const auto bytes = test::wavOf (audio, rate, bits);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // One channel at 440 Hz and half of full scale. The length is frames / rate: 4800 frames at
    // 48000 Hz are 0.1 s.
    juce::File sineFile (const juce::String& name, int frames, int rate)
    {
        return source (name, test::sineOf (1, frames, rate, 440.0, 0.5f), rate);
    }

    std::vector<test::RecordingAlertPresenter::Shown>& shown() { return app->alerts().shown; }

    /** Delivers everything posted so far (the message queue is first in, first out). */
    void drainMessages()
    {
        // Messages posted while the queue is being drained land behind this marker and are not
        // waited for.
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return reached; }));
    }

    /** Waits for the running conversion to finish and for what it posted. */
    void waitForConversion (int count = 1)
    {
        // The probe's counter is not reset between conversions, so count is the total since the
        // test began: waiting for a second conversion takes 2.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return probe.completed >= count; }, 30000));
        // Alerts and change messages posted by the conversion may still be queued when the probe
        // hears of its end.
        drainMessages();
    }

    /** A slot file's bytes (empty for a missing file); see test::bytesOf. */
    std::string slotBytes (int slot) const
    {
        juce::MemoryBlock data;
        store->getImpulseFilePath (slot).loadFileAsData (data);
        return test::bytesOf (data);
    }

    std::unique_ptr<test::TestApp> app;
    FakeDialogService* dialogs = nullptr;
    RecordingTaskRunner* tasks = nullptr;
    std::unique_ptr<QorImpulseManager> store;
    CompletionProbe probe;
    std::function<void (QorImpulseConvertor&)> beforeLaunch;
    juce::File sources;
};

TEST_F (ImpulseImportTest, AFileIsConvertedIntoTheSlotUnderItsName)
{
    int changes = 0;
    struct Counter : juce::ChangeListener
    {
        // Takes the count by reference, so the test reads the plain variable changes.
        explicit Counter (int& c) : count (c) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int& count;
    } counter (changes);
    store->addChangeListener (&counter);

    // Exactly ten seconds is still accepted.
    const auto file = sineFile ("Big Room.wav", 480000, 48000);
    store->importImpulse (12, file.getFullPathName());
    ASSERT_EQ (tasks->launched.size(), 1u);
    EXPECT_EQ (tasks->launched[0].title, "Audio Data Loading");
    EXPECT_TRUE (tasks->launched[0].hasProgressBar);
    EXPECT_TRUE (tasks->launched[0].hasCancelButton);
    EXPECT_EQ (tasks->launched[0].cancelTimeoutMs, 10000);

    waitForConversion();
    EXPECT_FALSE (probe.wasCancelled);
    EXPECT_TRUE (shown().empty());
    EXPECT_EQ (store->slots[12].name, "Big Room");
    // At least one, not exactly one: the number of deliveries depends on how change messages
    // merge.
    EXPECT_GE (changes, 1);
    // The counter is a local of this test and the store outlives it, so it has to be taken off the
    // list here.
    store->removeChangeListener (&counter);

    const auto bytes = slotBytes (12);
    const auto decoded = QorImpulseBlock::decode (bytes.data(), bytes.size());
    ASSERT_TRUE (decoded.readable);
    EXPECT_TRUE (decoded.head.hasGain);
    EXPECT_EQ (decoded.sampleRate, 44100.0);
    // The source is resampled: 480000 frames at 48000 Hz are 10 s, which at 44100 Hz makes 441000
    // frames.
    EXPECT_EQ (decoded.samples.getNumSamples(), 441000);

    const auto block = store->getImpulse (12);
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (block->getName(), "Big Room");
    EXPECT_EQ (test::bytesOf (block->getData()), bytes);
}

TEST_F (ImpulseImportTest, RefusedFilesGetAnErrorBoxAndStartNothing)
{
    const auto tooLong = "Audio file import failed due to the impulse is too long! " + app->getProductName()
                         + " allows impulses up to 10 sec.";
    const juce::String unknown = "Audio file import failed due to unknown audio file format!";

    const auto words = sources.getChildFile ("notes.wav");
    words.replaceWithText ("these are words, not audio");
    const auto zeroRate = sources.getChildFile ("zero rate.wav");
    {
        // The last argument is the sample rate. With a rate of 0 no length in seconds can be
        // worked out, and the file is reported as an unknown format.
        auto bytes = test::wavFile (100, 1000, 1, -1, 0);
        zeroRate.replaceWithData (bytes.getData(), bytes.getSize());
    }
    const auto noFrames = source ("no frames.wav", juce::AudioBuffer<float> (1, 0), 48000);
    const auto mp3 = sources.getChildFile ("song.mp3");
    // The length is given explicitly because the data contains zero bytes.
    mp3.replaceWithData ("\xff\xfb\x90\x64\x00\x00\x00\x00", 8);

    // 4800 bytes of audio under a header claiming 2^31 one-byte frames: damaged, not long.
    const auto truncated = sources.getChildFile ("truncated.wav");
    {
        // Eight bits and one channel make one byte per frame, so the data size written below is
        // also the claimed frame count.
        auto bytes = test::wavOf (test::sineOf (1, 4800, 48000, 440.0, 0.5f), 48000, 8);
        auto* header = static_cast<char*> (bytes.getData());
        const std::uint32_t claimed = 0x80000000u;
        // Offset 40 is where a plain 44-byte WAV header keeps the size of its data, low byte
        // first: 0x80000000 becomes 00 00 00 80.
        for (int i = 0; i < 4; ++i)
            header[40 + i] = (char) ((claimed >> (8 * i)) & 0xff);
        truncated.replaceWithData (bytes.getData(), bytes.getSize());
    }
    const auto nanFile = sources.getChildFile ("nan.wav");
    {
        auto withNaN = test::sineOf (2, 4800, 48000, 440.0, 0.5f);
        // The bad sample sits in the second channel, halfway through, so a check of the first
        // channel or of the first frames alone would miss it.
        withNaN.setSample (1, 2400, std::numeric_limits<float>::quiet_NaN());
        // Written as 32-bit float, since integer samples cannot hold a NaN.
        const auto bytes = test::wavOf (withNaN, 48000, 32, true);
        nanFile.replaceWithData (bytes.getData(), bytes.getSize());
    }
    const auto damaged = "Audio file import failed: the file is damaged, its header claims more audio than it holds!\n";
    // FLAC files claiming the largest sample total (which reads as a long impulse), 2^32 samples
    // (which the reader takes for an unknown total and counts), and one cut after 100 bytes.
    const auto flacTone = test::flacTone (1.0);
    const auto writeFlac = [this] (const char* name, const juce::MemoryBlock& bytes) {
        const auto file = sources.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };
    // FLAC keeps the total in 36 bits, so 2^36 - 1 is the largest it can state. The cast comes
    // before the shift because a 32-bit 1 cannot be shifted by 36.
    const auto flacLargest = writeFlac ("largest.flac", test::withFlacSampleTotal (flacTone, (juce::uint64 (1) << 36) - 1));
    // The low 32 bits of 2^32 are all 0, and 0 is FLAC's mark for an unknown total.
    const auto flac32 = writeFlac ("2^32.flac", test::withFlacSampleTotal (flacTone, juce::uint64 (1) << 32));
    // The first 100 bytes still hold the FLAC marker and the stream information (42 bytes
    // together), so the file is recognised and reported as damaged, not as unknown.
    const auto flacCut = writeFlac ("cut.flac", juce::MemoryBlock (flacTone.getData(), 100));
    const auto notNumbers = "Audio file import failed: the file holds samples that are not numbers!\n";

    struct Case { const char* name; juce::File file; juce::String message; };
    // The first case has 441441 frames at 44100 Hz, which is 10.01 s; the limit is 441000 frames
    // at that rate.
    const Case cases[] = {
        { "10.01 s", sineFile ("long.wav", 441441, 44100), tooLong },
        { "not audio", words, unknown },
        { "rate 0", zeroRate, unknown },
        { "no frames", noFrames, unknown },
        { "mp3", mp3, unknown },
        { "missing", sources.getChildFile ("gone.wav"), unknown },
        { "2^31 frames claimed", truncated, damaged + truncated.getFullPathName() },
        { "FLAC claiming 2^36 - 1 samples", flacLargest, damaged + flacLargest.getFullPathName() },
        { "FLAC claiming 2^32 samples", flac32, damaged + flac32.getFullPathName() },
        { "FLAC cut after 100 bytes", flacCut, damaged + flacCut.getFullPathName() },
        { "a NaN sample", nanFile, notNumbers + nanFile.getFullPathName() },
    };

    const auto before = slotBytes (20);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared for each case, so the single box expected below belongs to this file.
        shown().clear();
        store->importImpulse (20, c.file.getFullPathName());
        drainMessages();
        ASSERT_EQ (shown().size(), 1u);
        EXPECT_EQ (shown()[0].alert.kind, cmn::AlertPresenter::Kind::error);
        EXPECT_EQ (shown()[0].alert.message, c.message);
    }
    EXPECT_TRUE (tasks->launched.empty());
    EXPECT_EQ (slotBytes (20), before);
}

TEST_F (ImpulseImportTest, ACancelledImportChangesNothingAndSaysNothing)
{
    store->setImpulse (30, std::make_shared<QorNamedMemBlock> ("Kept", test::vnirBlock (test::wavFile (64), 0.5f)));
    const auto before = slotBytes (30);

    // The exit is requested before the launch, so the outcome does not depend on how fast the
    // conversion runs.
    beforeLaunch = [] (QorImpulseConvertor& c) { c.requestExit(); };
    store->importImpulse (30, sineFile ("other.wav", 4800, 48000).getFullPathName());
    waitForConversion();

    EXPECT_TRUE (probe.wasCancelled);
    EXPECT_TRUE (shown().empty());
    EXPECT_EQ (slotBytes (30), before);
    EXPECT_EQ (store->slots[30].name, "Kept");
}

TEST_F (ImpulseImportTest, AFailedConversionNamesTheFileAndKeepsTheSlot)
{
    store->setImpulse (31, std::make_shared<QorNamedMemBlock> ("Kept", test::vnirBlock (test::wavFile (64), 0.5f)));
    const auto before = slotBytes (31);

    // The file goes away between the check and the conversion.
    const auto file = sineFile ("vanishing.wav", 4800, 48000);
    beforeLaunch = [file] (QorImpulseConvertor&) { file.deleteFile(); };
    store->importImpulse (31, file.getFullPathName());
    waitForConversion();

    ASSERT_EQ (shown().size(), 1u);
    // A failure during conversion is shown as information, whereas a file refused by the check
    // before it gets an error box.
    EXPECT_EQ (shown()[0].alert.kind, cmn::AlertPresenter::Kind::information);
    EXPECT_EQ (shown()[0].alert.message, "Unable to load the \"" + file.getFullPathName() + "\"!");
    EXPECT_EQ (slotBytes (31), before);
    EXPECT_EQ (store->slots[31].name, "Kept");
}

TEST_F (ImpulseImportTest, ASlotThatCannotBeWrittenKeepsItsOldFile)
{
    // Only the store moves to the small disk. The source file stays in the app's folder, so it can
    // still be read when the slot cannot be written.
    test::SmallDisk disk (2048);
    store.reset();
    makeStore (disk.folder.getChildFile ("impulses_dravo"));
    store->showError = [] (const juce::String&) {}; // the store's own write reports are not under test
    ASSERT_TRUE (store->setImpulse (40, std::make_shared<QorNamedMemBlock> ("Kept", test::vnirBlock (test::wavFile (64), 0.5f))));
    const auto before = slotBytes (40);

    const auto file = sineFile ("fine.wav", 4800, 48000);
    // Filled at launch, after "Kept" has been stored, so the only write that meets a full disk is
    // that of the converted impulse.
    beforeLaunch = [&disk] (QorImpulseConvertor&) { disk.fill(); };
    store->importImpulse (40, file.getFullPathName());
    waitForConversion();
    disk.release();

    // The generic text, then the store's reason for the slot file it could not write.
    ASSERT_EQ (shown().size(), 1u);
    EXPECT_TRUE (shown()[0].alert.message.startsWith ("Unable to convert the impulse!\n")) << shown()[0].alert.message;
    EXPECT_TRUE (shown()[0].alert.message.contains (store->getImpulseFilePath (40).getFullPathName()))
        << shown()[0].alert.message;
    EXPECT_EQ (slotBytes (40), before);
    EXPECT_EQ (store->slots[40].name, "Kept");
}

TEST_F (ImpulseImportTest, TheDialogRemembersTheFolderOfTheChosenFile)
{
    const auto documents = cmn::DialogFolder::getDefault();
    store->handleImportImpulse (7);
    ASSERT_EQ (dialogs->requests.size(), 1u);
    const auto& first = dialogs->requests[0].request;
    EXPECT_EQ (first.title, "Load impulse");
    EXPECT_TRUE (first.forOpening);
    EXPECT_EQ (first.startFile, documents);
    EXPECT_EQ (first.wildcard, app->getAudioFormats().getWildcardForAllFormats() + ";");
    for (auto* pattern : { "*.wav", "*.aif", "*.flac", "*.ogg" })
        EXPECT_TRUE (first.wildcard.contains (pattern)) << pattern;
    // The dialog's answer carries just a file, so the store has to remember the slot while the
    // dialog is open.
    EXPECT_EQ (store->getPendingImportSlot(), 7);

    const auto file = sineFile ("Chosen.wav", 4410, 44100);
    dialogs->requests[0].answer (cmn::FileURL (file));
    EXPECT_EQ (app->getSettings()->getValue ("qor.impulses.dir"), sources.getFullPathName());
    // Nothing left to save means that the folder was already written out when the answer came.
    EXPECT_FALSE (app->getSettings()->needsToBeSaved());
    waitForConversion();
    EXPECT_EQ (store->slots[7].name, "Chosen");

    store->handleImportImpulse (8);
    ASSERT_EQ (dialogs->requests.size(), 2u);
    EXPECT_EQ (dialogs->requests[1].request.startFile, sources);
}

TEST_F (ImpulseImportTest, ADialogWithoutAUsableFileDoesNothing)
{
    const auto before = slotBytes (9);
    const auto lostFolder = sources.getChildFile ("gone");

    struct Case { const char* name; std::optional<cmn::FileURL> answer; };
    const Case cases[] = {
        { "dismissed", std::nullopt },
        { "a folder", cmn::FileURL (sources) },
        { "a file whose folder has gone", cmn::FileURL (lostFolder.getChildFile ("lost.wav")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        store->handleImportImpulse (9);
        // Requests pile up over the cases, so the newest one is answered.
        dialogs->requests.back().answer (c.answer);
        drainMessages();
    }
    // An unusable answer must not replace the remembered folder either; here none had been stored
    // yet.
    EXPECT_FALSE (app->getSettings()->containsKey ("qor.impulses.dir"));
    EXPECT_TRUE (tasks->launched.empty());
    EXPECT_TRUE (shown().empty());
    EXPECT_EQ (slotBytes (9), before);
}

TEST_F (ImpulseImportTest, AStoreThatGoesAwayMidConversionIsNotWritten)
{
    const auto file = sineFile ("late.wav", 4800, 48000);
    store->importImpulse (50, file.getFullPathName());
    // Taken while the store exists, as the file is checked after the store has gone.
    const auto slotFile = store->getImpulseFilePath (50);
    store.reset();
    waitForConversion();
    // Losing the store does not cancel the conversion: it runs to its end and the probe, which
    // belongs to the fixture, still hears of it.
    EXPECT_FALSE (probe.wasCancelled);
    EXPECT_TRUE (shown().empty());
    EXPECT_EQ (slotFile.getSize(), 0);
}
} // namespace
