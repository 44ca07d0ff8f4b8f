// The main window with the product's own service object: a backup named on the command line is
// restored (after the question), and an open tuner is closed before the device when the window goes.
#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorMain.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "engine/device/QorPresetData.h"
#include "ui/device/QorTunerPopup.h"
#include "tests/app/AppFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorClientWnd;
using qor::QorMain;

// alerts is null until startToEditor has run, so waitForBoxes and the answers given through it
// have to come after that call.
class ClientWndRestoreTest : public qor::test::QorMainFixture
{
protected:
    QorMain& startToEditor()
    {
        auto& app = *QorMain::getInstance();
        app.initialise();
        // The raw pointer is taken before the presenter is moved into the app, which owns it from
        // then on. It goes in ahead of start, so that a box raised during startup is recorded too.
        auto recorder = std::make_unique<qor::test::RecordingAlertPresenter>();
        alerts = recorder.get();
        app.setAlertPresenter (std::move (recorder));
        app.start ({});
        // start may return before the editor screen exists, so messages are pumped until it does.
        // This is an EXPECT because a gtest ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return client() != nullptr && client()->getEditorScreen() != nullptr; }, 20000));
        return app;
    }

    static QorClientWnd* client() { return dynamic_cast<QorClientWnd*> (QorMain::getInstance()->getMainClient()); }
    static std::shared_ptr<qor::QorDeviceManager> manager() { return QorMain::getAdapter()->getDeviceManager(); }

    /** The first `count` cells' records, record i holding an empty preset named "Restored i". */
    static qor::QorPresetInfoList records (int count)
    {
        auto device = manager()->getDevice();
        qor::QorPresetInfoList result;
        for (int i = 0; i < count; ++i)
        {
            auto record = std::make_shared<qor::QorPresetInfo>();
            record->setFromCell (*device, i);
            auto preset = device->createPresetData ({});
            preset->name = "Restored " + juce::String (i);
            // Set after setFromCell, so the record describes cell i but carries the new name: for
            // i = 3 a restore has to leave "Restored 3" in cell 3.
            record->rawData = preset->toRawData();
            result.push_back (record);
        }
        return result;
    }

    static juce::StringArray cellNames()
    {
        juce::StringArray names;
        for (int i = 0; i < qor::QorDevice::numUserCells; ++i)
            names.add (manager()->getCellName (i));
        return names;
    }

    /** Waits until at least count boxes were shown. */
    bool waitForBoxes (size_t count) const
    {
        // The list of shown boxes is not emptied between the steps, so count runs from the start
        // of the test: 1 is the first question, 2 the refusal, 3 the second question, up to 5.
        return qor::test::pumpMessagesUntil ([&] { return alerts->shown.size() >= count; }, 20000);
    }

    qor::test::RecordingAlertPresenter* alerts = nullptr;
    // createTempFile picks an unused name and creates nothing, so a test that writes here has to
    // create the directory first and delete it at its end.
    juce::File folder = juce::File::createTempFile ("qor-restore");
};

const juce::String overwriteQuestion ("All existing \"Dravo\" presets will be overwritten. Do you want to continue?");

TEST_F (ClientWndRestoreTest, AFileOfSeveralRecordsStartsARestoreThatAsksFirst)
{
    startToEditor();
    ASSERT_TRUE (folder.createDirectory());
    auto files = manager()->getFileManager();
    ASSERT_NE (files, nullptr);

    // Nothing is imported into the current cell from a file of several records.
    struct ImportRecorder : qor::QorFileManager::Listener
    {
        void presetImported (const std::shared_ptr<qor::QorPresetData>&, int) override { ++imports; }
        int imports = 0;
    } recorder;
    files->addListener (&recorder);

    const auto two = folder.getChildFile ("two presets.vndvo");
    ASSERT_TRUE (files->writePresetsFile (two, records (2), false).wasOk());
    const auto whole = folder.getChildFile ("whole.vndvo_Backup");
    ASSERT_TRUE (files->writePresetsFile (whole, records (qor::QorDevice::numUserCells), true).wasOk());
    const auto namesBefore = cellNames();

    // Two records: the question, and once it is answered the restore refuses the short backup.
    client()->openCommandLine (two.getFullPathName().quoted());
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (alerts->shown[0].alert.kind, cmn::AlertPresenter::Kind::question);
    EXPECT_EQ (alerts->shown[0].alert.message, overwriteQuestion);
    // The first number is the index of the box, the second the reply: 1 goes on, 0 cancels.
    alerts->answer (0, 1);
    ASSERT_TRUE (waitForBoxes (2));
    EXPECT_EQ (alerts->shown[1].alert.message, "Invalid backup file: wrong number of presets");
    // The wrong count has to be noticed before a cell is overwritten, so the names still match.
    EXPECT_EQ (cellNames(), namesBefore);

    // The whole backup: Cancel keeps every cell.
    client()->openCommandLine (whole.getFullPathName().quoted());
    ASSERT_TRUE (waitForBoxes (3));
    EXPECT_EQ (alerts->shown[2].alert.message, overwriteQuestion);
    alerts->answer (2, 0);
    // A box that must not come can't be waited for, so messages run for a while to give a wrong
    // one time to appear.
    qor::test::pumpMessagesFor (200);
    EXPECT_EQ (alerts->shown.size(), 3u);
    EXPECT_EQ (cellNames(), namesBefore);

    // OK restores every cell from it.
    client()->openCommandLine (whole.getFullPathName().quoted());
    ASSERT_TRUE (waitForBoxes (4));
    EXPECT_EQ (alerts->shown[3].alert.message, overwriteQuestion);
    alerts->answer (3, 1);
    ASSERT_TRUE (waitForBoxes (5));
    // The message names the file without its extension: whole.vndvo_Backup becomes "whole".
    EXPECT_EQ (alerts->shown[4].alert.message, "The backup \"whole\" is successfully restored.");
    for (int i = 0; i < qor::QorDevice::numUserCells; ++i)
        EXPECT_EQ (manager()->getCellName (i), "Restored " + juce::String (i)) << i;

    qor::test::pumpMessagesFor (100);
    EXPECT_EQ (recorder.imports, 0);
    // recorder is a local object, so it must leave the listener list before the test returns.
    files->removeListener (&recorder);
    folder.deleteRecursively();
}

TEST_F (ClientWndRestoreTest, AnOpenTunerIsClosedBeforeTheDeviceWhenTheWindowGoes)
{
    auto& app = startToEditor();
    // The shared pointer keeps the device alive, so it can still be asked about its tuner after
    // the window has closed it.
    auto device = manager()->getDevice();
    ASSERT_NE (device, nullptr);
    device->showTunerWindow (true);
    ASSERT_TRUE (device->isTunerShown());
    ASSERT_NE (device->getTunerPopup(), nullptr);
    // SafePointer turns null when the component is deleted, which is what the last check waits
    // for.
    juce::Component::SafePointer<juce::Component> popup (device->getTunerPopup());
    ASSERT_NE (popup->findParentComponentOfClass<cmn::CallOutDialog>(), nullptr);

    // What the device says about its tuner at the moment it is closed.
    struct ClosingWatch : qor::QorDeviceManagerListener
    {
        explicit ClosingWatch (std::shared_ptr<qor::QorDevice> d) : device (std::move (d)) {}
        void deviceClosed() override
        {
            ++closed;
            tunerShownAtClose = device->isTunerShown();
            popupAtClose = device->getTunerPopup() != nullptr;
        }
        std::shared_ptr<qor::QorDevice> device;
        int closed = 0;
        // Both flags start at true, so a callback that doesn't run can't pass for a tuner that was
        // closed in time.
        bool tunerShownAtClose = true;
        bool popupAtClose = true;
    } watch (device);
    manager()->addListener (&watch);

    app.closeAllWindows();
    manager()->removeListener (&watch);
    EXPECT_EQ (watch.closed, 1);
    EXPECT_FALSE (watch.tunerShownAtClose);
    EXPECT_FALSE (watch.popupAtClose);
    EXPECT_FALSE (device->isTunerShown());
    EXPECT_FALSE (manager()->isDeviceOpen());
    // The call-out may be deleted by a later message, after closeAllWindows has returned, so this
    // check pumps messages where the ones above don't.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return popup == nullptr; })) << "the tuner's call-out goes with the window";
}
} // namespace
