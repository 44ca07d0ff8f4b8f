// The ideas recorder's finish actions through the application's services: the file is revealed
// and opened by argument vector (a name full of shell characters stays one argument), and its
// full path goes to the system clipboard.
#include "common/app/SystemOpener.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/TestApp.h"
#include "transport/QorTransport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Runs a short recording from a fake audio device with finish actions switched on, then checks
// what reached the launcher and the clipboard. HOME points into the test application's folder
// meanwhile, and both HOME and the launcher are put back at the end.
TEST (RecorderDesktopActions, RevealOpenAndClipboardGetTheRecordingsFullPath)
{
    auto app = qor::test::TestApp::create();
    const auto home = app->getRoot().getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    // Copied before HOME is overwritten, because the last line restores it from here.
    const juce::String previousHome (std::getenv ("HOME"));
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::StringArray launches;
    cmn::SystemOpener::setLauncher ([&] (const juce::StringArray& args)
    {
        launches.add (args.joinIntoString ("|"));
        return true;
    });
    // A known text, so the final clipboard check cannot pass on something left there earlier.
    juce::SystemClipboard::copyTextToClipboard ("before");

    {
        juce::CriticalSection lock;
        cmn::DeviceCallbackChain chain (lock);
        qor::QorTransport transport (chain);
        qor::test::FakeAudioIODevice device;
        device.openWith (2, 2);
        device.start (&chain);

        auto& recorder = *transport.getRecorder();
        auto& settings = *recorder.getSettings();
        settings.setFileNameTemplate ("it's $(touch x);");
        settings.getCurrent().post = 0x4 | 0x8 | 0x2;
        recorder.start();
        ASSERT_TRUE (recorder.isStarted());
        const juce::File file (recorder.getEngine().getFilePath());
        device.pump (256);
        device.pump (256);
        recorder.stop();
        device.stop();

        EXPECT_EQ (file.getFileName(), "it's $(touch x);.wav");
        // The folder is launched first, then the file. Each launch has exactly two arguments, so a
        // name split at its spaces would show extra bars.
        EXPECT_EQ (launches, (juce::StringArray { "xdg-open|" + file.getParentDirectory().getFullPathName(),
                                                  "xdg-open|" + file.getFullPathName() }));
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), file.getFullPathName());
    }

    // The lambda refers to the local launches, so it must be replaced before this test returns.
    cmn::SystemOpener::setLauncher (nullptr);
    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
}
} // namespace
