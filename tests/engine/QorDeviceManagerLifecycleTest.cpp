/*
 * Runs a device manager through opening, closing, destruction and restart, and checks what its
 * accessors return and which notices its listeners get. The fixture builds managers on shared
 * temporary settings, a MIDI controller and a recording listener, so a second manager can read
 * what the first one stored. Where queued notices matter, a test flushes the messages and clears
 * the record, acts, flushes again and then counts. Some tests add a thread that stands for the
 * audio side or a worker, and join it before the objects it refers to go.
 */
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/TunerTestDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

using namespace qor;

namespace
{
// The managers get the addresses of settings and midi. They are locals of the test bodies, so they
// are gone before these members are destroyed.
struct Lifecycle : public testing::Test
{
    test::TempSettings settings;
    QorMidiCtrlManager midi;
    test::RecordingListener listener;

    // Returns a manager with no device yet; a test opens one itself. A listener declared after the
    // manager in a test is destroyed before it, so it has to be removed by hand first.
    std::shared_ptr<QorDeviceManager> make()
    {
        auto m = std::make_shared<QorDeviceManager> (&settings.get(), &midi);
        m->addListener (&listener);
        return m;
    }
};
} // namespace

// Indices and states answer -1, counts 0, pointers null and texts empty, so a caller can tell "no
// device" from cell 0 or state 0.
TEST_F (Lifecycle, WithoutADeviceTheAccessorsAnswerNothing)
{
    auto m = make();
    EXPECT_FALSE (m->isDeviceOpen());
    EXPECT_EQ (m->getNumCells(), 0);
    EXPECT_EQ (m->getCurrentCell(), -1);
    EXPECT_EQ (m->getCellChainSelection (0), -1);
    EXPECT_EQ (m->getCellEffectState (0, 0), -1);
    EXPECT_EQ (m->getCellEffectParam (0, 0, 0), nullptr);
    EXPECT_TRUE (m->getCellName (0).isEmpty());
    EXPECT_TRUE (m->getCellDescription (0).isEmpty());
    EXPECT_EQ (m->getFileManager(), nullptr);
    // Setters without a device are dropped. The flush below gives any queued notice the chance to
    // arrive before the record is found empty.
    m->setCellName (0, "x");
    m->setCellChainSelection (0, 3, nullptr);
    m->setTempo (1, 200);
    test::flushMessages();
    EXPECT_TRUE (listener.changes.empty());
    m->removeListener (&listener);
}

TEST_F (Lifecycle, SecondOpenDoesNothing)
{
    auto m = make();
    m->openDeviceNow();
    const auto first = m->getDevice();
    ASSERT_NE (first, nullptr);
    m->openDeviceNow();
    m->openDevice();
    // The same pointer shows that the first device was kept, not replaced by an equal one.
    EXPECT_EQ (m->getDevice(), first);
    EXPECT_EQ (listener.opened, 1);
    m->closeDevice();
    EXPECT_EQ (listener.closed, 1);
    EXPECT_FALSE (m->isDeviceOpen());
    m->openDeviceNow();
    EXPECT_EQ (m->getDevice(), nullptr) << "open is requested once for the manager's life";
    m->removeListener (&listener);
}

// A manager that goes while others still hold its device stops the device's chain job before it
// detaches the device, since the job reads the manager while it builds (a thread-sanitizer build
// reports the two threads meeting; QOR_STRESS_SCALE lengthens the run).
TEST_F (Lifecycle, AManagerGoingWhileAChainIsBuiltStopsTheJobBeforeDetaching)
{
    // Text that is no number reads as 0 and is lifted to 1, so there are at least 5 rounds; a
    // value of 10 gives 50.
    const int scale = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("QOR_STRESS_SCALE", "1").getIntValue());
    for (int round = 0; round < 5 * scale; ++round)
    {
        // Declared before the manager and the device pointer so that it is destroyed after both.
        // It starts empty because the effects need the factory of a device that does not exist
        // yet.
        std::optional<test::TestEffects> effects;   // outlives every job of the device
        auto m = make();
        m->openDeviceNow();
        // This reference keeps the device alive after the manager is gone, which is the situation
        // under test.
        const auto d = m->getDevice();
        ASSERT_NE (d, nullptr);
        effects.emplace (*d->getEffectFactory());
        auto preset = d->getCell (0)->clone();
        for (int which = 0; which < 3; ++which)
            preset->chain.items.add (effects->make (*d->getEffectFactory(), which));
        d->setCellData (0, preset, nullptr, true);   // the current cell: a job builds its chain now

        // m is the only owner, so the manager's destructor runs here, possibly while the job is
        // still building the chain.
        m.reset();
        EXPECT_EQ (d->getManager(), nullptr);
        // With a wait of 0 this only asks whether jobs are left at this moment; it gives a running
        // job no time to finish.
        EXPECT_TRUE (d->waitForJobs (0)) << "the job was stopped before the device was detached";
    }
}

TEST_F (Lifecycle, OpenOnTheWorkerInstallsOnTheMessageThread)
{
    auto m = make();
    // Returns without waiting for the device. The installation needs this thread to handle
    // messages, so the test pumps them rather than blocking; the limit makes a device that never
    // arrives a failure, not a hang.
    m->openDevice();
    EXPECT_TRUE (m->isOpenRequested());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return m->isDeviceOpen(); }, 20000));
    EXPECT_EQ (listener.opened, 1);
    // The scratch cell at index 128 is not part of this count, though it can be the current cell.
    EXPECT_EQ (m->getNumCells(), 128);
    m->removeListener (&listener);
}

TEST_F (Lifecycle, StoredCellIsClampedOnOpening)
{
    // Stored index and resulting cell: the range is 0 to 128, so 200 ends at the scratch cell 128,
    // -4 at 0, and 77 stays.
    const std::pair<int, int> cases[] = { { 200, 128 }, { -4, 0 }, { 77, 77 } };
    for (const auto& [stored, selected] : cases)
    {
        // Written after the previous round's manager is gone and before the next one is made, so
        // nothing an earlier round saved can replace the case.
        settings.get().setValue ("qor.curr.preset", stored);
        auto m = make();
        m->openDeviceNow();
        EXPECT_EQ (m->getCurrentCell(), selected) << stored;
        EXPECT_EQ (m->isScratchCellCurrent(), selected == 128);
        m->removeListener (&listener);
    }
}

// Command 20 sets the output gain and 19 the input gain. Value 127 gives +6 dB, a factor of about
// 1.995, and value 0 gives exactly 0.
TEST_F (Lifecycle, MidiLevelCommands)
{
    auto m = make();
    m->openDeviceNow();
    test::flushMessages();
    // Drops what opening the device reported, so that the count below covers the MIDI commands
    // alone.
    listener.outputGains.clear();
    midi.sendCommand (20, 127);
    EXPECT_NEAR (m->getOutputGain(), std::pow (10.0f, 6.0f / 20.0f), 1e-5f);
    midi.sendCommand (20, 0);
    EXPECT_EQ (m->getOutputGain(), 0.0f);
    // Sent while the output gain is 0: if it acted as a level, the gain would rise and a third
    // notice would appear.
    midi.sendCommand (21, 127);
    midi.sendCommand (19, 127);
    EXPECT_NEAR (m->getInputGain(), std::pow (10.0f, 6.0f / 20.0f), 1e-5f);
    test::flushMessages();
    // Both changes are recorded, first about 1.995 and then 0; they are not merged into the last
    // value.
    ASSERT_EQ (listener.outputGains.size(), 2u);
    EXPECT_EQ (listener.outputGains[1], 0.0f);
    EXPECT_EQ (m->getOutputGain(), 0.0f) << "command 21 is not a level command";
    m->closeDevice();
    midi.sendCommand (20, 127);
    EXPECT_EQ (m->getOutputGain(), 0.0f) << "the listener left with the device";
    m->removeListener (&listener);
}

TEST_F (Lifecycle, GainsAndModeSurviveARestart)
{
    {
        auto m = make();
        m->setInputGain (0.5f, false);
        m->setOutputGain (0.25f);
        // Modes are limited, not refused: 7 becomes 2, and 2 is also what the next manager reads
        // back.
        m->setInputMode (7);
        EXPECT_EQ (m->getInputMode(), 2);
        m->removeListener (&listener);
    }
    test::flushMessages();
    // Removes the first manager's notices, so that the front entry below can only come from the
    // second.
    listener.inputGains.clear();
    auto m = std::make_shared<QorDeviceManager> (&settings.get(), &midi);
    m->addListener (&listener);
    EXPECT_EQ (m->getInputGain(), 0.5f);
    EXPECT_EQ (m->getOutputGain(), 0.25f);
    EXPECT_EQ (m->getInputMode(), 2);
    test::flushMessages();
    // The restored gain is also told to listeners, not just returned by the getter. The assertion
    // has to come first, since front() on an empty vector is undefined.
    ASSERT_FALSE (listener.inputGains.empty());
    EXPECT_EQ (listener.inputGains.front(), 0.5f);
    m->removeListener (&listener);
}

TEST_F (Lifecycle, OriginatorIsNotToldOfItsOwnChange)
{
    auto m = make();
    test::RecordingListener other;
    m->addListener (&other);
    m->openDeviceNow();
    test::flushMessages();
    listener.changes.clear();
    other.changes.clear();
    // The last argument names the originator, which is left out when the notice goes round; the
    // other listener still gets it.
    m->setCellChainSelection (0, 3, &listener);
    test::flushMessages();
    EXPECT_TRUE (listener.changes.empty());
    ASSERT_EQ (other.changes.size(), 1u);
    EXPECT_EQ (other.changes[0], 0x20);
    // The change did take effect, so the silence towards the originator is not that of an ignored
    // call.
    EXPECT_EQ (m->getCellChainSelection (0), 3);
    m->removeListener (&other);
    m->removeListener (&listener);
}

TEST_F (Lifecycle, RenamingNotifiesNoOne)
{
    auto m = make();
    m->openDeviceNow();
    test::flushMessages();
    listener.changes.clear();
    m->setCellName (0, "New name");
    // A negative index is ignored: no cell is renamed and no notice is sent.
    m->setCellName (-1, "ignored");
    test::flushMessages();
    EXPECT_TRUE (listener.changes.empty());
    EXPECT_EQ (m->getCellName (0), "New name");
    EXPECT_EQ (m->getDevice()->getCell (0)->name, "New name");
    // Cell 0 is the current one here, so the edited preset has to carry the new name as well as
    // the stored cell.
    EXPECT_EQ (m->getDevice()->getEditedPreset()->name, "New name");
    EXPECT_TRUE (m->getCellName (-1).isEmpty());
    // Index 128 is the scratch cell, which makes 129 the first index out of range.
    EXPECT_TRUE (m->getCellName (129).isEmpty());
    m->removeListener (&listener);
}

TEST_F (Lifecycle, TempoSetter)
{
    auto m = make();
    m->openDeviceNow();
    auto d = m->getDevice();
    test::flushMessages();

    // The tempo is limited to 320, and the limited value is what reaches both the edited preset
    // and the effective tempo.
    m->setTempo (1, 400);
    EXPECT_EQ (d->getEffectiveBpm(), 320);
    EXPECT_EQ (d->getEditedPreset()->bpm, 320);
    EXPECT_EQ (d->getCell (0)->tempoMode, 1);
    test::flushMessages();
    listener.changes.clear();
    // The stored tempo is 320 by now, so the repeated 400 counts as unchanged only if it is
    // compared after limiting; compared raw, 400 against 320 would send a notice.
    m->setTempo (1, 400);
    test::flushMessages();
    EXPECT_TRUE (listener.changes.empty()) << "an identical call notifies nothing";

    // In mode 0 the preset follows the host, so the 250 passed along does not become the effective
    // tempo.
    m->setTempo (0, 250);
    EXPECT_EQ (d->getEffectiveBpm(), d->getHostBpm());
    m->removeListener (&listener);
}

TEST_F (Lifecycle, HostTempoReachesPresetsThatFollowIt)
{
    auto m = make();
    m->openDeviceNow();
    auto d = m->getDevice();
    test::flushMessages();
    listener.changes.clear();
    d->setBpmValueFromHost (90);
    EXPECT_EQ (d->getEffectiveBpm(), 90);
    m->pollHostTempo(); // the manager's timer may have picked it up already; it is told once
    test::flushMessages();
    ASSERT_EQ (listener.changes.size(), 1u);
    EXPECT_EQ (listener.changes[0], 0x100);

    // A preset with its own tempo, then one that follows the host: the host tempo applies at once.
    auto own = d->getCell (1)->clone();
    own->tempoMode = 1;
    own->bpm = 200;
    // Cell 1 is filled while it is not current, so it is the switch below that brings in the 200.
    d->setCellData (1, own, nullptr, false);
    d->setCurrentCell (1, nullptr);
    EXPECT_EQ (d->getEffectiveBpm(), 200);
    // Cell 2 was left untouched and follows the host, so the 90 reported earlier applies without a
    // new report.
    d->setCurrentCell (2, nullptr);
    EXPECT_EQ (d->getEffectiveBpm(), 90);
    m->removeListener (&listener);
}

namespace
{
// Stands for a tuner window: the device only keeps its address and passes it on.
alignas (16) unsigned char fakeTunerWindow[16];
// No popup object lives at this address, so the pointer may be compared and stored but never
// dereferenced. It is the same on every call, which lets a test recognise it.
QorTunerPopup* fakeTuner() { return reinterpret_cast<QorTunerPopup*> (fakeTunerWindow); }
} // namespace

TEST_F (Lifecycle, TunerBitAttachesAndDetachesTheTunerFilter)
{
    auto m = make();
    m->openDeviceNow();
    auto d = m->getDevice();
    auto& tuner = m->getTunerFilter();
    // The filter is checked right after this call without a flush, so the bit has to take effect
    // within the call itself.
    m->triggerAsyncNotifyAboutDeviceChanges (QorChangeFlags::tunerWindow, nullptr);
    EXPECT_FALSE (tuner.isRunning()) << "no window shown";

    // A window is shown: its display is attached and the analysis runs.
    test::TunerTestDisplay display;
    // The clock is moved well past any earlier window's closing so that showing is not held back.
    QorDevice::setTunerClock ([] { return QorDevice::getLastTunerClosedTime() + 1000000; });
    // Called while the window is being shown. It sets the display before it returns the popup, so
    // the manager finds a display to attach once the window counts as shown.
    QorDevice::setTunerWindowOpener ([&] (QorDevice& dev)
    {
        dev.setTunerDisplay (&display);
        return fakeTuner();
    });
    d->showTunerWindow (true);
    ASSERT_TRUE (d->isTunerShown());
    EXPECT_EQ (tuner.getTunerInterface(), &display);
    EXPECT_TRUE (tuner.isRunning());
    // The running flag and the thread are separate states; both have to follow the window, here
    // and when it is hidden.
    EXPECT_TRUE (tuner.isThreadRunning());

    // The bit again while it stays shown changes nothing; the display's own changes arrive.
    m->triggerAsyncNotifyAboutDeviceChanges (QorChangeFlags::tunerWindow, nullptr);
    EXPECT_EQ (tuner.getTunerInterface(), &display);
    EXPECT_TRUE (tuner.isRunning());
    display.mute = true;
    // Delivered on this thread before the call returns, so the mute can be checked without a
    // flush.
    display.sendSynchronousChangeMessage();
    EXPECT_TRUE (tuner.isOutputMuted());

    // Hidden: flags cleared, thread stopped, display detached.
    d->showTunerWindow (false);
    EXPECT_FALSE (tuner.isRunning());
    EXPECT_FALSE (tuner.isOutputMuted());
    EXPECT_FALSE (tuner.isThreadRunning());
    EXPECT_EQ (tuner.getTunerInterface(), nullptr);

    // A change message of a display no longer attached does nothing.
    display.mute = true;
    // If the filter were still registered with the display, this message would mute the output
    // again.
    display.sendSynchronousChangeMessage();
    EXPECT_FALSE (tuner.isOutputMuted());
    // Opener and clock are set for the class, not for this device. The opener refers to the local
    // display, so it has to be taken out before the test returns.
    QorDevice::setTunerWindowOpener ({});
    QorDevice::setTunerClock (nullptr);
    test::flushMessages();
    m->removeListener (&listener);
}

TEST_F (Lifecycle, ADeviceBuiltOnTheWorkerIsAttachedToTheSettingsOnlyWhenInstalled)
{
    auto m = make();
    std::shared_ptr<QorDevice> built;
    // Only the construction happens on the worker. The join makes built readable here and ends the
    // thread before its references go out of scope.
    std::thread worker ([&] { built = std::make_shared<QorDevice> (m.get()); });
    worker.join();
    ASSERT_NE (built, nullptr);
    auto presets = built->getPresetManager();
    ASSERT_EQ (presets->getBankLetterNumbering(), 1);

    // Not yet listening: the settings' listeners are the message thread's.
    settings.get().setValue (QorPresetManager::numberFormatKey, 0);
    test::flushMessages();
    EXPECT_EQ (presets->getBankLetterNumbering(), 1);

    // Installing on the message thread is the step that connects the presets to the settings;
    // changes from here on reach them.
    m->installOpenedDevice (built);
    // Values outside 0 to 1 are limited: -1 gives 0, and 5 further down gives 1.
    settings.get().setValue (QorPresetManager::numberFormatKey, -1);
    test::flushMessages();
    EXPECT_EQ (presets->getBankLetterNumbering(), 0);
    settings.get().setValue (QorPresetManager::numberFormatKey, 5);
    test::flushMessages();
    EXPECT_EQ (presets->getBankLetterNumbering(), 1);
    m->closeDevice();
    m->removeListener (&listener);
}

namespace
{
// Keeps the reported problems in order; an empty text is the report that the problem is over.
struct RateListener : public QorDeviceManagerListener
{
    void sampleRateProblemChanged (QorDeviceManager*, const juce::String& problem) override { problems.add (problem); }
    juce::StringArray problems;
};
} // namespace

TEST_F (Lifecycle, ARateTheEffectsCannotRunAtIsToldToTheListeners)
{
    auto m = make();
    RateListener rates;
    m->addListener (&rates);
    m->openDeviceNow();

    // One below 44100 is enough to be refused, and the text names the rate so that the user can
    // see which one it was.
    m->prepareToPlay (44099.0, 512);
    test::flushMessages();
    ASSERT_EQ (rates.problems.size(), 1);
    EXPECT_EQ (rates.problems[0], m->getRateProblem());
    EXPECT_TRUE (rates.problems[0].contains ("44099"));
    m->releaseResources();

    // The same problem again is not repeated; a servable rate clears it.
    m->prepareToPlay (44099.0, 256);
    // The block size differed in this start but the rate did not, so the problem is the same and
    // no notice is due.
    m->releaseResources();
    m->prepareToPlay (48000.0, 512);
    test::flushMessages();
    // Three starts give two entries: the problem once, then the empty text for 48000. A third
    // entry would mean that the repeat was reported.
    ASSERT_EQ (rates.problems.size(), 2);
    EXPECT_TRUE (rates.problems[1].isEmpty());
    m->releaseResources();
    m->removeListener (&rates);
    m->removeListener (&listener);
}

TEST_F (Lifecycle, HostTempoNeverOverwritesAPresetsOwnTempo)
{
    auto m = make();
    m->openDeviceNow();
    auto d = m->getDevice();
    test::flushMessages();

    // The audio thread keeps reporting a changing host tempo while the message thread switches
    // between following the host and a preset's own tempo of 200.
    std::atomic<bool> stop { false };
    std::atomic<long> calls { 0 };
    std::thread audio ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            // Alternates between 60 and 61, so each call brings a changed tempo and not a repeat.
            d->setBpmValueFromHost (60 + (i & 1));
            // Counted after the call has returned, so the number stands for finished calls.
            calls.fetch_add (1);
        }
    });

    int lost = 0;
    for (int i = 0; i < 20000; ++i)
    {
        d->setTempoModeAndBpm (0, d->getHostBpm());
        d->setTempoModeAndBpm (1, 200);
        // Wait until a call that may have started before the switch has ended.
        const long seen = calls.load();
        // With seen at 10, the call counted as 11 may have begun before the switch, but the one
        // counted as 12 began after it. Once 12 is reached, no older call can still write its
        // tempo.
        while (calls.load() < seen + 2)
            std::this_thread::yield();
        // Losses are counted rather than asserted in the loop, so the audio thread is always
        // stopped and joined before the verdict.
        if (d->getEffectiveBpm() != 200 || d->getTempoMode() != 1)
            ++lost;
    }
    stop = true;
    audio.join();
    EXPECT_EQ (lost, 0);
    m->removeListener (&listener);
}

TEST_F (Lifecycle, CellsReadWhileAWorkerReplacesThemStayWhole)
{
    auto m = make();
    m->openDeviceNow();
    auto d = m->getDevice();
    auto a = d->getCell (5)->clone();
    a->name = "A";
    auto b = d->getCell (5)->clone();
    b->name = "B";

    // The cell needs one of the two names before the first read, which comes before the worker's
    // first write; its original name would count as not whole.
    d->setCellData (5, a->clone(), nullptr, false);

    // The worker holds back until one read has been made, so the reader is sure to be in its loop
    // when the replacing starts.
    std::atomic<bool> reading { false }, done { false };
    std::thread worker ([&]
    {
        while (! reading.load())
            std::this_thread::yield();
        for (int i = 0; i < 20000; ++i)
            d->setCellData (5, (i & 1) ? a->clone() : b->clone(), nullptr, false);
        done = true;
    });
    long reads = 0, whole = 0;
    while (! done.load())
    {
        // Fetched once, so both name comparisons look at the same cell even if the worker replaces
        // it in between.
        const auto cell = d->getCell (5);
        reading = true;
        ++reads;
        whole += (cell != nullptr && (cell->name == "A" || cell->name == "B")) ? 1 : 0;
    }
    worker.join();
    EXPECT_GT (reads, 0);
    EXPECT_EQ (whole, reads);
    EXPECT_EQ (d->getCell (129), nullptr);
    EXPECT_EQ (d->getCell (-1), nullptr);
    m->removeListener (&listener);
}

TEST_F (Lifecycle, TunerWindowMembersDriveTheTunerFilter)
{
    auto m = make();
    m->openDeviceNow();
    auto d = m->getDevice();
    auto& tuner = m->getTunerFilter();
    test::TunerTestDisplay display;
    test::flushMessages();
    listener.changes.clear();

    // Without a way to make a window, nothing is shown.
    QorDevice::setTunerWindowOpener ({});
    d->showTunerWindow (true);
    EXPECT_FALSE (d->isTunerShown());
    EXPECT_FALSE (tuner.isRunning());

    int opened = 0;
    // Counts its calls, so that a refused request can be told from one that made a window.
    QorDevice::setTunerWindowOpener ([&] (QorDevice& dev)
    {
        ++opened;
        dev.setTunerDisplay (&display);
        return fakeTuner();
    });
    d->showTunerWindow (true);
    EXPECT_TRUE (d->isTunerShown());
    EXPECT_EQ (d->getTunerPopup(), fakeTuner());
    EXPECT_TRUE (tuner.isRunning()) << "the manager connects the analysis to the shown window";
    EXPECT_EQ (tuner.getTunerInterface(), &display);

    // The window closes by its call-out's own means: forgotten, the analysis stops.
    d->tunerWindowClosed (fakeTuner());
    EXPECT_FALSE (d->isTunerShown());
    EXPECT_EQ (d->getTunerPopup(), nullptr);
    EXPECT_FALSE (tuner.isRunning());
    EXPECT_EQ (tuner.getTunerInterface(), nullptr);
    // This time is what holds back the next request. The clock is not moved on here, so that
    // request falls right after the close.
    EXPECT_GT (QorDevice::getLastTunerClosedTime(), 0);

    // Asked again right after the close: it stays closed.
    d->showTunerWindow (true);
    // The count stays at 1: the request is turned down before the opener is asked.
    EXPECT_EQ (opened, 1);
    EXPECT_FALSE (d->isTunerShown());

    d->showTunerWindow (false);
    test::flushMessages();
    const auto tunerChanges = std::count (listener.changes.begin(), listener.changes.end(), (std::uint16_t) 0x200);
    // Of the five show, close and hide calls above, three lead to a tuner notice; the others leave
    // the listeners alone.
    EXPECT_EQ (tunerChanges, 3);
    QorDevice::setTunerWindowOpener ({});
    m->removeListener (&listener);
}
