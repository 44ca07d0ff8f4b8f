// Resetting a real device in a temporary data folder to the factory contents: the question, a
// full run, a cancel, a write failure at a cell and at a slot, and a device that is missing.
#include "engine/QorImpulseManager.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/QorProgressTaskRunner.h"
#include "engine/QorResetToFactoryDefaultThread.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

#include "tests/engine/ImpulseTestFiles.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace
{
using namespace qor;
using test::RecordingTaskRunner;

/** Runs tasks headless, remembering the window title and cancel time-out each one would get. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** The one record of a cell file, or null when it cannot be read. */
std::shared_ptr<QorPresetInfo> cellFileRecord (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return nullptr;
    QorPresetInfoList records;
    QorPresetContainer::ReadResult info;
    if (QorPresetContainer::read (in, records, info, nullptr).failed() || records.size() != 1)
        return nullptr;
    return records[0];
}

class FactoryResetTest : public ::testing::Test
{
protected:
    // The user's own cells and slots. A handful shows where a cancel or a failure stops; the full
    // run stores all 128 cells first, so it shows that every cell is rewritten. The cells above
    // the handful hold the factory presets the first start wrote.
    static constexpr int userCells = 16;
    static constexpr int userSlots = 10;

    void SetUp() override
    {
        app = test::TestApp::create();
        auto runner = std::make_unique<RecordingTaskRunner>();
        tasks = runner.get();
        QorProgressTaskRunner::install (std::move (runner));

        manager = std::make_shared<QorDeviceManager> (app->getSettings());
        manager->openDeviceNow();
        device = manager->getDevice();
        presets = device->getPresetManager();
        impulses = device->getImpulseManager();
        device->addChangeListener (&changes);

        // The user's own contents: the first cells renamed and stored, the first slots holding a room.
        storeMine (0, userCells);
        for (int slot = 0; slot < userSlots; ++slot)
            ASSERT_TRUE (impulses->setImpulse (slot, std::make_shared<QorNamedMemBlock> ("Room", userImpulse())));
        device->setCurrentCell (5, nullptr);
        test::pumpMessagesFor (20);
        ASSERT_TRUE (presets->getWatcher().isThreadRunning());
        ASSERT_TRUE (impulses->getFileWatcher().isThreadRunning());
    }

    void TearDown() override
    {
        device->removeChangeListener (&changes);
        impulses.reset();
        device.reset();
        manager.reset();
        test::pumpMessagesFor (20);
        QorProgressTaskRunner::install (nullptr);
        app.reset();
    }

    /** Renames and stores the cells from..to-1 as the user's own. */
    void storeMine (int from, int to)
    {
        for (int cell = from; cell < to; ++cell)
        {
            auto mine = device->createPresetData ({});
            mine->name = "Mine " + juce::String (cell);
            ASSERT_TRUE (presets->saveCellFile (cell, presets->getCellFilePath (cell), mine));
            device->setCellData (cell, mine, nullptr, true);
        }
    }

    static juce::MemoryBlock userImpulse() { return test::vnirBlock (test::wavFile (64), 0.5f); }

    std::vector<test::RecordingAlertPresenter::Shown>& shown() { return app->alerts().shown; }

    /** Starts the reset as the user does (question answered OK) and waits for its report. */
    const cmn::AlertPresenter::Alert* runReset (const juce::String& expectedMessage)
    {
        manager->resetToFactoryDefaults (true);
        if (! test::pumpMessagesUntil ([&] { return shown().size() >= 1; }))
            return nullptr;
        app->alerts().answer (0, 1);
        const cmn::AlertPresenter::Alert* report = nullptr;
        test::pumpMessagesUntil ([&]
        {
            for (size_t i = 1; i < shown().size(); ++i)
                if (shown()[i].alert.message == expectedMessage)
                    report = &shown()[i].alert;
            return report != nullptr;
        }, 20000);
        return report;
    }

    /** Records every progress value and optionally stops the task once progress reaches a step. */
    void watchProgress (std::optional<int> cancelAtStep = {}, std::function<void()> atStep = {})
    {
        manager->prepareResetTask = [this, cancelAtStep, atStep] (QorProgressTask& task)
        {
            task.onProgress = [this, &task, cancelAtStep, atStep] (double p)
            {
                const std::lock_guard<std::mutex> lock (progressLock);
                progress.push_back (p);
                if (cancelAtStep && p * QorResetToFactoryDefaultThread::numSteps >= *cancelAtStep - 0.5)
                {
                    if (atStep)
                        atStep();
                    else
                        task.requestExit();
                }
            };
        };
    }

    bool cellIsFactory (int cell)
    {
        const auto factory = presets->loadFactoryPreset (cell);
        const auto record = cellFileRecord (presets->getCellFilePath (cell));
        return record != nullptr && record->cellIndex == 0 && record->rawData != nullptr
               && *record->rawData == *factory->toRawData() && device->getCell (cell)->name == factory->name;
    }

    bool cellIsMine (int cell)
    {
        const auto record = cellFileRecord (presets->getCellFilePath (cell));
        const auto mine = "Mine " + juce::String (cell);
        return record != nullptr && record->rawData != nullptr && device->createPresetData (record->rawData)->name == mine
               && device->getCell (cell)->name == mine;
    }

    /** The cell as SetUp left it: the user's own below userCells, the first start's above. */
    bool cellIsUntouched (int cell) { return cell < userCells ? cellIsMine (cell) : cellIsFactory (cell); }

    // A slot's bytes as a string (empty for an empty slot): see test::bytesOf.
    std::string slotBytes (int slot)
    {
        const auto block = impulses->getImpulse (slot);
        return block != nullptr ? test::bytesOf (block->getData()) : std::string();
    }

    std::unique_ptr<test::TestApp> app;
    RecordingTaskRunner* tasks = nullptr;
    std::shared_ptr<QorDeviceManager> manager;
    std::shared_ptr<QorDevice> device;
    QorPresetManager* presets = nullptr;
    std::shared_ptr<QorImpulseManager> impulses;
    ChangeCounter changes;
    std::mutex progressLock;
    std::vector<double> progress;
};

TEST_F (FactoryResetTest, FullRunRewritesEveryCellAndSlotAndTheCurrentCellSoundsAtOnce)
{
    storeMine (userCells, 128);
    for (int cell = 0; cell < 128; ++cell)
        ASSERT_TRUE (cellIsMine (cell)) << cell;
    watchProgress();
    const auto* report = runReset ("All preset and impulses are successfully restored to factory defaults.");
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (shown()[0].alert.message, "All existing presets and impulses will be overwritten. Do you want to continue?");
    EXPECT_EQ (tasks->titles(), juce::StringArray ("Reset to factory defaults..."));
    ASSERT_EQ (tasks->launched.size(), 1u);
    EXPECT_EQ (tasks->launched[0].cancelTimeoutMs, 500);
    EXPECT_EQ (shown().size(), 2u); // the question and the report: no reload or write complaint

    for (int cell = 0; cell < 128; ++cell)
        EXPECT_TRUE (cellIsFactory (cell)) << cell;
    EXPECT_EQ (device->getEditedPreset()->name, presets->loadFactoryPreset (5)->name);

    const char* const samples[] = { "Cab IR Sample1", "Cab IR Sample2", "Cab IR Sample3",
                                    "Cab IR Sample4", "Rev IR Sample5", "Rev IR Sample6" };
    for (int slot = 0; slot < QorImpulseManager::numSlots; ++slot)
    {
        const auto stored = impulses->getImpulse (slot);
        ASSERT_NE (stored, nullptr) << slot;
        if (slot < 6)
        {
            EXPECT_EQ (stored->getName(), samples[slot]);
            EXPECT_GT (stored->getData().getSize(), 0u) << slot;
        }
        else
        {
            EXPECT_EQ (stored->getData().getSize(), 0u) << slot;
        }
        EXPECT_EQ (test::bytesOf (stored->getData()), test::bytesOf (impulses->getBuiltInImpulse (slot)->getData())) << slot;
    }

    std::vector<double> expected;
    for (int step = 0; step < 228; ++step)
        expected.push_back ((double) step / 228.0);
    EXPECT_EQ (progress, expected);
    EXPECT_GE (changes.count, 1);
    EXPECT_TRUE (presets->getWatcher().isThreadRunning());
    EXPECT_TRUE (impulses->getFileWatcher().isThreadRunning());
}

TEST_F (FactoryResetTest, AnsweringCancelOrHavingNoDeviceStartsNothing)
{
    manager->resetToFactoryDefaults (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return shown().size() >= 1; }));
    EXPECT_EQ (shown()[0].alert.kind, cmn::AlertPresenter::Kind::question);
    app->alerts().answer (0, 0);
    test::pumpMessagesFor (50);
    EXPECT_TRUE (tasks->launched.empty());
    EXPECT_EQ (shown().size(), 1u);
    EXPECT_TRUE (cellIsMine (0));

    manager->closeDevice();
    manager->resetToFactoryDefaults (true);
    manager->resetToFactoryDefaults (false);
    test::pumpMessagesFor (50);
    EXPECT_EQ (shown().size(), 1u);
    EXPECT_TRUE (tasks->launched.empty());
}

TEST_F (FactoryResetTest, CancelDuringTheCellsKeepsTheCellsWrittenAndEverySlot)
{
    constexpr int cancelAfter = 10; // cells 0..9 are written, then the user cancels
    watchProgress (cancelAfter - 1);
    ASSERT_NE (runReset ("Canceled by user"), nullptr);

    static_assert (cancelAfter < userCells, "the cells after the cancel include some of the user's own");
    for (int cell = 0; cell < 128; ++cell)
        EXPECT_TRUE (cell < cancelAfter ? cellIsFactory (cell) : cellIsUntouched (cell)) << cell;
    for (int slot = 0; slot < userSlots; ++slot)
        EXPECT_EQ (slotBytes (slot), test::bytesOf (userImpulse())) << slot;
    EXPECT_EQ (progress.size(), (size_t) cancelAfter);
    EXPECT_TRUE (presets->getWatcher().isThreadRunning());
    EXPECT_TRUE (impulses->getFileWatcher().isThreadRunning());
}

TEST_F (FactoryResetTest, AFailedWriteStopsAtThatCellOrSlotAndKeepsTheRest)
{
    struct Case
    {
        bool atCell;
        int index;
        juce::String message;
    };
    // The failing slot sits early among the user's slots: slots on both sides of it still show
    // where the reset stopped, and each failed replace of a file costs half a second of retries.
    const Case cases[] = { { true, 5, "Unable to restore preset 5" }, { false, 2, "Unable to restore impulse 2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        TearDown();
        SetUp();
        progress.clear();
        watchProgress();

        // A folder standing at the file's path cannot be replaced by the written file. Its
        // watcher is stopped first: a sweep between the delete and the folder would load the
        // factory preset for the missing file by itself. The reset restarts the watcher.
        const auto target = c.atCell ? presets->getCellFilePath (c.index) : impulses->getImpulseFilePath (c.index);
        (c.atCell ? presets->getWatcher() : impulses->getFileWatcher()).stop();
        ASSERT_TRUE (target.deleteFile());
        ASSERT_TRUE (target.getChildFile ("keep.txt").create());
        const auto* report = runReset (c.message);
        ASSERT_NE (report, nullptr);
        EXPECT_EQ (report->kind, cmn::AlertPresenter::Kind::error);
        EXPECT_TRUE (target.getChildFile ("keep.txt").existsAsFile());

        if (c.atCell)
        {
            for (int cell = 0; cell < 128; ++cell)
            {
                if (cell != c.index)
                {
                    EXPECT_TRUE (cell < c.index ? cellIsFactory (cell) : cellIsUntouched (cell)) << cell;
                }
            }
            EXPECT_EQ (device->getCell (c.index)->name, "Mine " + juce::String (c.index));
            for (int slot = 0; slot < userSlots; ++slot)
                EXPECT_EQ (slotBytes (slot), test::bytesOf (userImpulse())) << slot;
            EXPECT_EQ (progress.size(), (size_t) c.index);
        }
        else
        {
            for (int cell = 0; cell < 128; ++cell)
                EXPECT_TRUE (cellIsFactory (cell)) << cell;
            for (int slot = 0; slot < c.index; ++slot)
                EXPECT_EQ (slotBytes (slot), test::bytesOf (impulses->getBuiltInImpulse (slot)->getData())) << slot;
            for (int slot = c.index + 1; slot < userSlots; ++slot)
                EXPECT_EQ (slotBytes (slot), test::bytesOf (userImpulse())) << slot;
            EXPECT_EQ (progress.size(), (size_t) (128 + c.index));
        }
        EXPECT_TRUE (presets->getWatcher().isThreadRunning());
        EXPECT_TRUE (impulses->getFileWatcher().isThreadRunning());
    }
}

TEST_F (FactoryResetTest, AManagerWithoutADeviceReportsAnUnknownError)
{
    auto empty = std::make_shared<QorDeviceManager> (app->getSettings());
    QorProgressTaskRunner::runHeadless (std::make_unique<QorResetToFactoryDefaultThread> (*empty));
    const juce::String message = "An unknown error has occurred while restoring factory defaults!";
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! shown().empty(); }));
    EXPECT_EQ (shown()[0].alert.message, message);
    EXPECT_EQ (shown()[0].alert.kind, cmn::AlertPresenter::Kind::error);
    EXPECT_TRUE (cellIsMine (0));
}
} // namespace
