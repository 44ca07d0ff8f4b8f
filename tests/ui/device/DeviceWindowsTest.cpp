// The real progress window and file chooser behind the device engine's seams, under a display.
#include "ui/device/QorFileChooserService.h"
#include "ui/device/QorProgressWindowRunner.h"

#include "effects/amps/QorImpulseBlock.h"
#include "engine/QorFileManager.h"
#include "engine/QorProgressTask.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

#include "common/ui/lookandfeel/DarkGrayLookAndFeel.h"
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/device/ProgressWindowTestSupport.h"
#include "tests/support/TestApp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{
using namespace qor;

// Drives a device manager's long tasks and file requests through real windows. Each task test
// installs the progress runner, starts the task and finds its window as the top modal component,
// then either presses its cancel button or waits for it to finish. Alerts are recorded by the test
// application, which also answers the confirmations, so their number and text show how a task
// ended. The chooser tests end JUCE's own dialog with a modal result and check what comes back.
// The windows live on the message thread, so a test waits for an outcome by pumping messages.
class DeviceWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = test::TestApp::create();
        manager = std::make_shared<QorDeviceManager> (app->getSettings());
        manager->openDeviceNow();
        device = manager->getDevice();
    }

    // Order matters: the device and manager go first, the pump then delivers what their shutdown
    // queued, and the application, whose settings the manager was built on, goes last. The
    // installed services are global and are cleared so that the next test starts without them.
    void TearDown() override
    {
        device.reset();
        manager.reset();
        test::pumpMessagesFor (20);
        QorFileDialogService::install (nullptr);
        QorProgressTaskRunner::install (nullptr);
        app.reset();
    }

    // Index 0 is the modal component in front. With none open this gives null, which the casts in
    // the tests pass on to their checks.
    juce::Component* topModal() const
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        return modal->getNumModalComponents() > 0 ? modal->getModalComponent (0) : nullptr;
    }

    std::unique_ptr<test::TestApp> app;
    std::shared_ptr<QorDeviceManager> manager;
    std::shared_ptr<QorDevice> device;
};

TEST_F (DeviceWindowsTest, RestoreRunsInTheProgressWindowAndItsCancelStopsIt)
{
    QorProgressWindowRunner::install();

    QorPresetInfoList records;
    for (int i = 0; i < 128; ++i)
    {
        auto r = std::make_shared<QorPresetInfo>();
        r->setFromCell (*device, i);
        records.push_back (r);
    }
    const auto backup = app->getRoot().getChildFile ("Window.vndvo_Backup");
    ASSERT_TRUE (device->getFileManager()->writePresetsFile (backup, records, true).wasOk());

    // Each record waits long enough that only the cancel ends the task; the wait wakes on it.
    device->getFileManager()->restorePauseMs = 600000;
    // Only asks first: the restore starts once the confirmation is answered, hence the wait for
    // alert 0 and the answer 1.
    manager->restoreDeviceBackup (cmn::FileURL (backup));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! app->alerts().shown.empty(); }));
    app->alerts().answer (0, 1);

    // No pumping is needed in between: the window is already up when the answer returns. The cast
    // gives null for any other modal component, or for none.
    auto* window = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Restoring \"Dravo\" backup...");
    EXPECT_FALSE (manager->areEffectsEnabled());

    auto* cancel = test::cancelButtonOf (*window);
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();

    // Alert 0 was the confirmation, so the second entry is the outcome. At 600000 ms, or ten
    // minutes, a record, the 128 records could not have run through by then.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return app->alerts().shown.size() >= 2; }, 10000));
    EXPECT_EQ (app->alerts().shown[1].alert.message, "Reading \"Dravo\": canceled by user");
    EXPECT_TRUE (manager->areEffectsEnabled());
    EXPECT_TRUE (device->getPresetManager()->getWatcher().isThreadRunning());
    EXPECT_EQ (topModal(), nullptr);
}

TEST_F (DeviceWindowsTest, FactoryResetRunsInTheProgressWindowAndItsCancelStopsIt)
{
    QorProgressWindowRunner::install();

    // The task is held after its first cell until the window's cancel reaches it; the cancel is
    // pressed once the task is held, past the pause of the cell-file watcher.
    std::atomic<bool> held { false };
    // The hook has to be in place before the reset starts, since it is what gives the task its
    // pause function.
    manager->prepareResetTask = [&held] (QorProgressTask& task)
    {
        task.setPause ([&task, &held] (int)
        {
            held.store (true);
            while (! task.threadShouldExit())
                juce::Thread::yield();
        });
    };
    manager->resetToFactoryDefaults (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! app->alerts().shown.empty(); }));
    app->alerts().answer (0, 1);

    auto* window = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Reset to factory defaults...");
    // The window being up does not mean the task has reached its pause. A cancel pressed too early
    // could stop it before the first cell, which the check of cell 0 below relies on.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return held.load(); }, 10000));

    auto* cancel = test::cancelButtonOf (*window);
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (cancel->getButtonText(), "Cancel");
    cancel->triggerClick();

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return app->alerts().shown.size() >= 2; }, 10000));
    EXPECT_EQ (app->alerts().shown[1].alert.message, "Canceled by user");
    EXPECT_TRUE (device->getPresetManager()->getWatcher().isThreadRunning());
    EXPECT_TRUE (device->getImpulseManager()->getFileWatcher().isThreadRunning());
    // The cell finished before the cancel keeps its factory preset: canceling stops the reset but
    // does not undo it.
    EXPECT_EQ (device->getCell (0)->name, device->getPresetManager()->loadFactoryPreset (0)->name);
    EXPECT_EQ (topModal(), nullptr);
}

TEST_F (DeviceWindowsTest, AnImpulseImportRunsInTheProgressWindow)
{
    QorProgressWindowRunner::install();
    const auto impulses = device->getImpulseManager();
    ASSERT_NE (impulses, nullptr);

    // Two seconds of a decaying 48 kHz stereo noise burst, as a room impulse would look.
    juce::AudioBuffer<float> audio (2, 96000);
    juce::Random random (3);
    // The noise lies within -0.5 to 0.5 and decays by e to the power -4, to about 0.018, in each
    // second.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-4.0f * (float) i / 48000.0f));
    const auto file = app->getRoot().getChildFile ("Hall Burst.wav");
    {
        // Leaving the scope destroys the writer, which completes the file before the import reads
        // it.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    impulses->importImpulse (17, file.getFullPathName());
    auto* window = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Audio Data Loading");

    // The slot takes the file's name without its extension, and the name is the sign that the
    // import has filled it.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return impulses->slots[17].name == "Hall Burst"; }, 30000));
    // The window may close a little after the slot is filled, so it gets a wait of its own.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return topModal() == nullptr; }, 10000));
    EXPECT_TRUE (app->alerts().shown.empty());

    const auto block = impulses->getImpulse (17);
    ASSERT_NE (block, nullptr);
    const auto decoded = QorImpulseBlock::decode (block->getData().getData(), block->getData().getSize());
    ASSERT_TRUE (decoded.readable);
    EXPECT_EQ (decoded.numChannels, 2);
    // The import resampled the 48 kHz source: 96000 * 44100 / 48000 = 88200 frames, still two
    // seconds.
    EXPECT_EQ (decoded.sampleRate, 44100.0);
    EXPECT_EQ (decoded.samples.getNumSamples(), 88200);
}

TEST_F (DeviceWindowsTest, ChooserOpensAndADismissedOneDoesNothing)
{
    QorFileChooserService::install (false);
    const auto files = device->getFileManager();

    // Called with an empty FileURL, which makes it ask for a file through the chooser.
    files->restoreDeviceBackupWithGrantedPermissions (cmn::FileURL());
    ASSERT_TRUE (files->hasPendingFileChooser());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return topModal() != nullptr; }));
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (topModal());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Open file");

    dialog->exitModalState (0);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! files->hasPendingFileChooser(); }));
    // The extra pump gives a late alert time to show up, so that the empty list means something.
    test::pumpMessagesFor (20);
    EXPECT_TRUE (app->alerts().shown.empty());
}

// Without a desktop chooser JUCE's own dialog is shown; the program's look-and-feels answer the
// colour ids only that dialog reads with magenta, so the dialog sets its own.
class OwnChooserLook : public DeviceWindowsTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (OwnChooserLook, HasReadableColoursAFrameAndAnswersWithTheChosenFile)
{
    std::unique_ptr<juce::LookAndFeel> look;
    if (GetParam())
        look = std::make_unique<cmn::DarkGrayLookAndFeel>();
    else
        look = std::make_unique<cmn::StandardLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (look.get());
    // Declared after look and so run before it is destroyed; the default must not go on pointing
    // at a deleted look-and-feel.
    const juce::ScopeGuard restoreLook { [] { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); } };

    const auto folder = app->getRoot().getChildFile ("Chooser");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Lead.vndvo").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("Rhythm.vndvo").replaceWithText ("x"));

    QorFileChooserService service (false);
    QorFileDialogService::Request request;
    request.title = "Open file";
    request.startFile = folder;
    request.wildcard = "*.vndvo;";
    request.flags = QorFileDialogService::openMode | QorFileDialogService::canSelectFiles;
    // A list rather than a single value, so that no answer yet differs from an answer without a
    // file.
    std::vector<std::optional<cmn::FileURL>> answers;
    service.launch (request, [&] (std::optional<cmn::FileURL> chosen) { answers.push_back (chosen); });

    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (topModal());
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());
    auto* browser = dynamic_cast<juce::FileBrowserComponent*> (dialog->getContentComponent()->getChildComponent (0));
    ASSERT_NE (browser, nullptr);
    browser->setFileName ("Lead.vndvo");
    // The list reads the folder on a thread of its own: wait for both files' rows.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] {
        auto* list = dynamic_cast<juce::ListBox*> (browser->getDisplayComponent());
        return list != nullptr && list->getModel()->getNumRows() == 2;
    }));

    juce::Image image (juce::Image::ARGB, dialog->getWidth(), dialog->getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        dialog->paintEntireComponent (g, true);
    }
    // Near-magenta counts as well, such as 240, 20, 240, so that slightly blended pixels are
    // caught.
    int magenta = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getBlue() > 200 && c.getGreen() < 60)
                ++magenta;
    EXPECT_EQ (magenta, 0);

    // Result 1 accepts, and the answer then comes from the name set in the browser above.
    dialog->exitModalState (1);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! answers.empty(); }));
    ASSERT_TRUE (answers.front().has_value());
    EXPECT_EQ (answers.front()->getLocalFile(), folder.getChildFile ("Lead.vndvo"));
    EXPECT_FALSE (dialog->isVisible());
}

// Runs the test twice: false for the standard look, true for the dark gray one.
INSTANTIATE_TEST_SUITE_P (BothSchemes, OwnChooserLook, ::testing::Bool());

// A folder request: the dialog takes folders, not files, and answers with the chosen folder.
TEST_F (DeviceWindowsTest, AFolderRequestChoosesFoldersOnly)
{
    const auto folder = app->getRoot().getChildFile ("Takes");
    // Creating Older also creates its parent Takes, which the file on the next line needs.
    ASSERT_TRUE (folder.getChildFile ("Older").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("take.wav").replaceWithText ("x"));

    QorFileChooserService service (false);
    QorFileDialogService::Request request;
    request.title = "Recording folder";
    request.startFile = folder;
    request.flags = QorFileDialogService::openMode | QorFileDialogService::canSelectDirectories;
    std::vector<std::optional<cmn::FileURL>> answers;
    service.launch (request, [&] (std::optional<cmn::FileURL> chosen) { answers.push_back (chosen); });

    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (topModal());
    ASSERT_NE (dialog, nullptr);
    auto* browser = dynamic_cast<juce::FileBrowserComponent*> (dialog->getContentComponent()->getChildComponent (0));
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isDirectorySuitable (folder.getChildFile ("Older")));
    EXPECT_FALSE (browser->isFileSuitable (folder.getChildFile ("take.wav")));
    EXPECT_FALSE (browser->isSaveMode());

    dialog->exitModalState (1);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! answers.empty(); }));
    ASSERT_TRUE (answers.front().has_value());
    // Nothing was selected in the browser, so the answer is the start folder itself.
    EXPECT_EQ (answers.front()->getLocalFile(), folder);
}
} // namespace
