// The lobby's backup page in the real program, as a player restores a backup from it: F2 opens
// the lobby, a click on the "Backup/Restore" row shows the page with the recent backups, a
// double click on the newest one asks whether to overwrite the presets, Return agrees, and once
// the restore has rewritten the cell files the editor plays the restored presets.
#include "common/core/ResourceStore.h"
#include "effects/model/QorEffectFactory.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorPresetData.h"
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::trailingRectangle;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

constexpr int renamedCell = 5;
const juce::String restoredName ("Restored Five");

/** A backup of the 128 factory presets, cell 5 renamed, written with the engine's container
    writer; false when a factory preset cannot be read. */
bool writeFactoryBackup (const juce::File& file)
{
    auto factory = std::make_shared<qor::QorEffectFactory> (nullptr);
    qor::QorPresetInfoList records;
    for (int cell = 0; cell < qor::QorPresetManager::numCells; ++cell)
    {
        juce::MemoryBlock block;
        if (! cmn::loadResource (qor::QorPresetManager::firstFactoryResource + cell, block))
            return false;
        juce::MemoryInputStream in (block, false);
        qor::QorPresetInfoList factoryRecords;
        qor::QorPresetContainer::ReadResult header;
        if (qor::QorPresetContainer::read (in, factoryRecords, header, nullptr).failed() || factoryRecords.empty())
            return false;

        auto record = factoryRecords.front();
        record->cellIndex = cell;
        if (cell == renamedCell)
        {
            qor::QorPresetData preset (factory, record->rawData);
            preset.name = restoredName;
            record->rawData = preset.toRawData();
        }
        records.push_back (record);
    }
    const auto data = qor::QorPresetContainer::compose (records, qor::QorFileManager::getCurrentVersionNumber(), false, {});
    return file.replaceWithData (data.getData(), data.getSize());
}

/** Whether the file's bytes hold the text. */
bool fileHolds (const juce::File& file, const juce::String& text)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const auto* utf8 = text.toRawUTF8();
    return std::search (begin, end, utf8, utf8 + std::strlen (utf8)) != end;
}

/** Waits until the condition holds, reading the program's lines meanwhile; false after the
    time-out. */
bool waitUntil (ChildProgram& app, const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    return done();
}

/** The windows over the main window titled as the program's message boxes are (a progress
    window has a title of its own). */
std::vector<unsigned long> messageBoxes (ChildProgram& app, const qor::test::XTestKeyboard& keyboard, unsigned long mainWindow)
{
    std::vector<unsigned long> boxes;
    for (auto w : keyboard.findWindowsOver (app.getProcessId(), mainWindow))
        if (keyboard.getWindowTitle (w) == keyboard.getWindowTitle (mainWindow))
            boxes.push_back (w);
    return boxes;
}

/** Gives the keyboard to the message box over the main window once it shows; false when none
    came or it did not take the focus. */
bool focusMessageBox (ChildProgram& app, qor::test::XTestKeyboard& keyboard, unsigned long mainWindow)
{
    std::vector<unsigned long> boxes;
    if (! waitUntil (app, [&] { return (boxes = messageBoxes (app, keyboard, mainWindow)).size() == 1; }))
        return false;
    return keyboard.focusWindow (boxes.front());
}

TEST (ApplicationEndToEnd, TheBackupPageRestoresARecentBackupWithADoubleClick)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    const auto backup = sandbox.root.getChildFile ("Presets before the gig.vndvo");
    ASSERT_TRUE (writeFactoryBackup (backup));
    {
        // The player made that backup earlier: it is the newest of the recent backups.
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("recent_qor.backup_files", cmn::FileURL (backup).toDecodedString());
        ASSERT_TRUE (stored.save());
    }

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto lines = [&] { return app.getLines().joinIntoString ("\n"); };
    int at = waitForLineFrom (app, "page editor", 0);
    ASSERT_GE (at, 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "cell 0 ", 0, true), 0) << lines();

    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));

    // The cells' files as the first start wrote them: cell 5 holds its factory preset.
    juce::File cellFile;
    ASSERT_TRUE (waitUntil (app, [&] {
        const auto found = sandbox.config.findChildFiles (juce::File::findFiles, true, "patch_005.vndvo");
        return ! found.isEmpty() && (cellFile = found.getFirst()).getSize() > 0;
    })) << lines();
    ASSERT_FALSE (fileHolds (cellFile, restoredName));

    // F2 opens the lobby; a click on the backup row shows the page.
    ASSERT_TRUE (keyboard.pressKey ("F2"));
    ASSERT_GE (at = waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
    const int backupRow = waitForLineFrom (app, "bounds lobby-row Backup/Restore ", at, true);
    ASSERT_GE (backupRow, 0) << lines();
    const auto row = trailingRectangle (app.getLines()[backupRow]);
    ASSERT_FALSE (row.isEmpty()) << app.getLines()[backupRow];
    ASSERT_TRUE (keyboard.press (row.getCentreX(), row.getCentreY()));
    at = waitForLineFrom (app, "lobby page Backup/Restore", backupRow);
    ASSERT_TRUE (keyboard.release());
    ASSERT_GE (at, 0) << lines() << "\n" << keyboard.describeScreen();

    // The recent backup is the list's first row; a double click on it asks first.
    const int recentRow = waitForLineFrom (app, "bounds backup-recent-0 ", at, true);
    ASSERT_GE (recentRow, 0) << lines();
    const auto recent = trailingRectangle (app.getLines()[recentRow]);
    ASSERT_FALSE (recent.isEmpty()) << app.getLines()[recentRow];
    ASSERT_TRUE (keyboard.doubleClick (recent.getCentreX(), recent.getCentreY()));
    ASSERT_GE (at = waitForLineFrom (app, "alert All existing \"Dravo\" presets will be overwritten. Do you want to continue?", recentRow), 0)
        << lines();

    // Return agrees; the restore rewrites the cells' files and says so when it is done.
    ASSERT_TRUE (focusMessageBox (app, keyboard, window)) << lines() << "\n" << keyboard.describeScreen();
    ASSERT_TRUE (keyboard.pressKey ("Return"));
    ASSERT_GE (at = waitForLineFrom (app, "alert The backup \"Presets before the gig\" is successfully restored.", at), 0) << lines();
    ASSERT_TRUE (waitUntil (app, [&] { return fileHolds (cellFile, restoredName); })) << lines();
    ASSERT_TRUE (focusMessageBox (app, keyboard, window)) << lines() << "\n" << keyboard.describeScreen();
    ASSERT_TRUE (keyboard.pressKey ("Return"));
    ASSERT_TRUE (waitUntil (app, [&] { return messageBoxes (app, keyboard, window).empty(); }))
        << keyboard.describeScreen();

    // Escape leaves the lobby; five steps down the preset list reach the restored cell 5.
    ASSERT_TRUE (keyboard.focusWindow (window));
    ASSERT_TRUE (keyboard.pressKey ("Escape"));
    ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines();
    for (int cell = 1; cell <= renamedCell; ++cell)
    {
        ASSERT_TRUE (keyboard.pressKey ("Down", { "Shift_L" }));
        ASSERT_GE (at = waitForLineFrom (app, "cell " + juce::String (cell) + " ", at, true), 0) << lines();
    }
    EXPECT_EQ (app.getLines()[at], "cell 5 " + restoredName) << lines();

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
}
} // namespace

namespace
{
/** A button of the lobby's backup page and the dialog it opens. */
struct BackupPageAsk
{
    const char* way;
    const char* button; ///< the button's name in the test lines
    const char* dialog; ///< the dialog's title
};

/** The program's window titled `title` over its main window, once it shows; 0 after the
    time-out. */
unsigned long waitForBackupDialogWindow (ChildProgram& app, const qor::test::XTestKeyboard& keyboard, unsigned long mainWindow,
                                         const juce::String& title)
{
    unsigned long found = 0;
    waitUntil (app, [&] {
        for (auto w : keyboard.findWindowsOver (app.getProcessId(), mainWindow))
            if (keyboard.getWindowTitle (w) == title)
                found = w;
        return found != 0;
    });
    return found;
}
} // namespace

// The backup page's two "Browse for file..." buttons, while the lobby is the current page: each
// opens its dialog (the backup's save dialog, the restore's open dialog), and Escape closes it.
TEST (ApplicationEndToEnd, TheBackupPagesBrowseButtonsOpenTheirDialogsInTheLobby)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    const auto lines = [&] { return app.getLines().joinIntoString ("\n"); };
    const auto window = qor::test::waitForEditorOnCellZero (app, keyboard);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << lines();
    int at = waitForLineFrom (app, "page editor", 0);

    // F2 opens the lobby; a click on the backup row shows the page.
    ASSERT_TRUE (keyboard.pressKey ("F2"));
    ASSERT_GE (at = waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
    const int backupRow = waitForLineFrom (app, "bounds lobby-row Backup/Restore ", at, true);
    ASSERT_GE (backupRow, 0) << lines();
    const auto row = trailingRectangle (app.getLines()[backupRow]);
    ASSERT_TRUE (keyboard.click (row.getCentreX(), row.getCentreY()));
    ASSERT_GE (at = waitForLineFrom (app, "lobby page Backup/Restore", backupRow), 0) << lines();

    const BackupPageAsk asks[] = {
        { "export button", "backup-export", "Save file" },
        { "import button", "backup-import", "Open file" },
    };
    for (const auto& ask : asks)
    {
        SCOPED_TRACE (ask.way);
        ASSERT_TRUE (keyboard.focusWindow (window));
        const int mark = app.getLines().size();
        const int shown = waitForLineFrom (app, "bounds " + juce::String (ask.button) + " ", at, true);
        ASSERT_GE (shown, 0) << lines();
        const auto button = trailingRectangle (app.getLines()[shown]);
        ASSERT_FALSE (button.isEmpty()) << app.getLines()[shown];
        ASSERT_TRUE (keyboard.click (button.getCentreX(), button.getCentreY()));
        ASSERT_GE (waitForLineFrom (app, "file dialog " + juce::String (ask.dialog), mark), 0) << lines();
        const auto dialog = waitForBackupDialogWindow (app, keyboard, window, ask.dialog);
        ASSERT_NE (dialog, 0u) << keyboard.describeScreen();

        // Escape closes the dialog; the lobby stays on the page.
        ASSERT_TRUE (keyboard.focusWindow (dialog));
        ASSERT_TRUE (keyboard.pressKey ("Escape"));
        ASSERT_TRUE (waitUntil (app, [&] {
            const auto over = keyboard.findWindowsOver (app.getProcessId(), window);
            return std::find (over.begin(), over.end(), dialog) == over.end();
        })) << keyboard.describeScreen();
    }

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
}
