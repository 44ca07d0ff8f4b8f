// Where the real program's open and save dialogs start, for a player whose home folder has no
// "Documents" folder and for one whose has: the loop station's "Export mix" and the backing
// track's "Open" start in the documents folder when it exists, else in the home folder, and
// propose no file name of their own (a missing start folder would show as the name "Documents",
// and Save would write ~/Documents.wav).
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using qor::test::ChildProgram;
using qor::test::clickNamedControl;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;

struct DialogFolderCase
{
    const char* what;
    bool documentsExist;
};

/** The text after the prefix of the first line from `from` on that starts with it; the line's
    index in `at`, -1 after the time-out. */
juce::String dialogLineText (ChildProgram& app, const juce::String& prefix, int from, int& at)
{
    at = waitForLineFrom (app, prefix, from, true);
    return at >= 0 ? app.getLines()[at].substring (prefix.length()) : juce::String();
}

/** The dialog window titled `title` closed with Escape as a player does; false when it never
    showed or did not go. */
bool closeDialogWithEscape (ChildProgram& app, qor::test::XTestKeyboard& hands, unsigned long mainWindow, const juce::String& title)
{
    const auto find = [&] {
        for (auto w : hands.findWindowsOver (app.getProcessId(), mainWindow))
            if (hands.getWindowTitle (w) == title)
                return w;
        return 0ul;
    };
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    unsigned long dialog = 0;
    while ((dialog = find()) == 0 && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    if (dialog == 0 || ! hands.focusWindow (dialog) || ! hands.pressKey ("Escape"))
        return false;
    while (find() != 0 && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    return find() == 0 && hands.focusWindow (mainWindow);
}
} // namespace

TEST (ApplicationEndToEndDialogFolder, ExportAndOpenStartInTheDocumentsFolderElseTheHomeFolder)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    for (const auto& c : { DialogFolderCase { "no documents folder", false }, DialogFolderCase { "a documents folder", true } })
    {
        SCOPED_TRACE (c.what);
        Sandbox sandbox;
        qor::test::writeInput (sandbox.input);
        // The sandbox is the player's home folder.
        const auto documents = sandbox.root.getChildFile ("Documents");
        if (c.documentsExist)
        {
            ASSERT_TRUE (documents.createDirectory());
        }
        const auto expectedFolder = c.documentsExist ? documents : sandbox.root;

        ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
        const auto lines = [&app] { return app.getLines().joinIntoString ("\n"); };
        ASSERT_TRUE (app.isStarted());
        ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << lines();
        ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << lines();
        const auto window = waitForMainWindow (app, hands);
        ASSERT_NE (window, 0u) << "the program's window never showed";
        ASSERT_TRUE (hands.focusWindow (window));

        // A loop of a second and a half, so that the loop station has a mix to export.
        ASSERT_TRUE (hands.pressKey ("o", { "Control_L" }));
        ASSERT_TRUE (app.waitForLine ("looper state 3 layers 0", lineTimeoutMs)) << lines();
        ASSERT_TRUE (qor::test::waitForCapture (app, sandbox.capture, qor::test::capturedSamples (sandbox.capture)
                                                                            + (juce::int64) (1.5 * qor::test::rate)));
        ASSERT_TRUE (hands.pressKey ("o", { "Control_L" }));
        ASSERT_TRUE (app.waitForLine ("looper state 2 layers 1", lineTimeoutMs)) << lines();

        struct Dialog
        {
            const char* tab;
            const char* button;
            const char* title;
        };
        for (const auto& d : { Dialog { "tools tab 3", "looper export mix", "Choose a file for export" },
                               Dialog { "tools tab 1", "backing open", "Load audio file" } })
        {
            SCOPED_TRACE (d.title);
            int mark = app.getLines().size();
            ASSERT_TRUE (clickNamedControl (app, hands, d.tab)) << lines();
            ASSERT_TRUE (clickNamedControl (app, hands, d.button, mark)) << lines();
            int at = -1;
            ASSERT_GE (waitForLineFrom (app, "file dialog " + juce::String (d.title), mark), 0) << lines();
            EXPECT_EQ (dialogLineText (app, "file dialog folder ", mark, at), expectedFolder.getFullPathName()) << lines();
            EXPECT_EQ (dialogLineText (app, "file dialog name ", mark, at), "\"\"") << lines();
            ASSERT_TRUE (closeDialogWithEscape (app, hands, window, d.title)) << hands.describeScreen();
        }
        EXPECT_FALSE (sandbox.root.getChildFile ("Documents.wav").exists());

        ASSERT_TRUE (app.sendSignal (SIGINT));
        EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
    }
}
