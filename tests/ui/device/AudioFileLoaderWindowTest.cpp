// The backing track's loader in the real progress window, cancelled from its button.
#include "ui/device/QorProgressWindowRunner.h"

#include "common/audio/AudioFormats.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/ui/device/ProgressWindowTestSupport.h"
#include "transport/player/QorAudioFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using namespace qor;

// Cancels a running file load through the window's own button and checks that the load ends
// without a result. The loader thread is parked in its pause hook, so the cancel cannot come too
// late; the hook returns once the thread is told to exit. The loader is then destroyed, which the
// test sees through a weak pointer, and after that the callback flag and the modal count are read.
TEST (AudioFileLoaderWindow, CancelInTheWindowReportsNothingAndClosesIt)
{
    auto app = test::TestApp::create();
    QorProgressWindowRunner::install();

    const auto file = app->getRoot().getChildFile ("track.wav");
    {
        // The scope closes the writer, and with it the file, before the loader opens the track.
        juce::AudioFormatManager formats;
        cmn::registerAudioFormats (formats);
        juce::AudioBuffer<float> audio (2, 3 * QorAudioFile::blockFrames);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (i % 2, i, 0.25f);
        std::unique_ptr<juce::AudioFormatWriter> writer (formats.getDefaultFormat()->createWriterFor (
            file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    // The loader is held at its first block's exit check until the window's cancel reaches it.
    std::atomic<bool> held { false };
    bool completed = false;
    auto alive = std::make_shared<int> (0);
    std::weak_ptr<int> watch = alive;
    auto loader = std::make_unique<QorAudioFile::AsyncAudioLoader> (cmn::FileURL (file), QorAudioFile::defaultEncodingQuality,
                                                                   [&completed, alive] (const auto&, const auto&) { completed = true; });
    // The completion callback now holds the only strong reference, so watch expires when the
    // loader and its callback are destroyed.
    alive.reset();
    auto* task = loader.get();
    task->setPause ([task, &held] (int) {
        held.store (true);
        while (! task->threadShouldExit())
            juce::Thread::yield();
    });
    QorProgressTaskRunner::launch (std::move (loader), QorAudioFile::AsyncAudioLoader::windowOptions());
    // A cancel pressed before the thread is parked would not test the stop from inside the load.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return held.load(); }, 10000));

    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return modal->getNumModalComponents() > 0; }, 10000));
    auto* window = test::topProgressWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Checking the audio file...");

    auto* cancel = test::cancelButtonOf (*window);
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return watch.expired(); }, 15000));
    EXPECT_FALSE (completed);
    EXPECT_EQ (modal->getNumModalComponents(), 0);

    // The runner is installed globally, so it is taken out again for later tests.
    QorProgressTaskRunner::install (nullptr);
    test::pumpMessagesFor (20);
}
} // namespace
