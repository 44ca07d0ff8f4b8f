// The application adapter: the start-up command retry, settings written at once, audio files.
#include "tests/app/AppFixture.h"

#include "engine/QorCommandId.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/main/QorImageHolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
class QorAppAdapterTest : public qor::test::QorMainFixture
{
};

// Calls timerCallback by hand instead of waiting for the timer, so that the number of ticks, and
// of commands posted, is exact.
TEST_F (QorAppAdapterTest, AdapterAsksForTheDeviceEveryRetryUntilTheManagerTookTheRequest)
{
    auto* adapter = qor::QorMain::getAdapter();
    ASSERT_NE (adapter, nullptr);
    EXPECT_EQ (adapter->getApplication(), qor::QorMain::getInstanceWithoutCreating());
    EXPECT_TRUE (adapter->isTimerRunning());
    EXPECT_EQ (adapter->getTimerInterval(), qor::QorAppAdapter::openRetryMs);

    std::vector<int> posted;
    adapter->setCommandPoster ([&] (int id) { posted.push_back (id); });

    adapter->timerCallback();
    EXPECT_TRUE (posted.empty()) << "no main window yet";
    EXPECT_TRUE (adapter->isTimerRunning());

    // With a manager set, each tick posts the command again as long as the manager has not taken
    // the request: two ticks, two equal IDs.
    adapter->setDeviceManager (std::make_shared<qor::QorDeviceManager>());
    adapter->timerCallback();
    adapter->timerCallback();
    const int initOnStartup = qor::toCommandID (qor::QorCommandId::InitOnStartup);
    EXPECT_EQ (posted, (std::vector<int> { initOnStartup, initOnStartup }));

    // The open request reaches the manager directly; the next tick sees it, posts nothing and
    // stops the timer.
    adapter->getDeviceManager()->openDeviceNow();
    adapter->timerCallback();
    EXPECT_EQ (posted.size(), 2u) << "the request was taken";
    EXPECT_FALSE (adapter->isTimerRunning()) << "stopped for good";
    adapter->setDeviceManager (nullptr);
}

TEST_F (QorAppAdapterTest, BackupNameTemplateIsWrittenAtOnce)
{
    auto* adapter = qor::QorMain::getAdapter();
    adapter->setBackupNameTemplate ("Backup %Y");
    // A second PropertiesFile reads the file afresh, so it finds the value only if the setter has
    // already saved it.
    juce::PropertiesFile onDisk (settingsFile(), {});
    EXPECT_EQ (onDisk.getValue ("qor.backup.name.template"), "Backup %Y");
}

TEST_F (QorAppAdapterTest, OnlyARealAudioFileIsAnAudioFile)
{
    auto* adapter = qor::QorMain::getAdapter();
    // This folder and the text file below carry the right extension, so a check of the name alone
    // would accept both.
    const auto folderNamedWav = root.getChildFile ("x.wav");
    ASSERT_TRUE (folderNamedWav.createDirectory());
    const auto textNamedWav = root.getChildFile (".wav");
    ASSERT_TRUE (textNamedWav.replaceWithText ("not a sound"));
    const auto realWav = root.getChildFile ("real.wav");
    {
        // The block ends the writer's life, which completes the file before the adapter looks at
        // it.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (realWav.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it exists; giving it up before the null check would leak
        // it on failure.
        stream.release();
        juce::AudioBuffer<float> tone (1, 441);
        tone.clear();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, 441));
    }

    struct Case
    {
        juce::String path;
        bool expected;
    };
    // The relative "real.wav" is refused although such a file lies in the test's folder: only the
    // full path is accepted.
    for (const auto& c : { Case { "", false }, Case { root.getChildFile ("missing.wav").getFullPathName(), false },
                           Case { folderNamedWav.getFullPathName(), false }, Case { textNamedWav.getFullPathName(), false },
                           Case { "real.wav", false }, Case { realWav.getFullPathName(), true } })
        EXPECT_EQ (adapter->isAudioFile (c.path), c.expected) << c.path;
}

TEST_F (QorAppAdapterTest, RegisteredImageHoldersAreReleasedWithTheAdapter)
{
    ASSERT_NE (qor::QorMain::getInstance(), nullptr);
    int released = 0;
    // The different steps tell the callbacks apart: 11 means each ran once, while a missed or
    // repeated one would give a sum such as 10 or 21.
    qor::QorAppAdapter::registerImageHolder ([&] { ++released; });
    qor::QorAppAdapter::registerImageHolder ([&] { released += 10; });
    EXPECT_EQ (qor::QorAppAdapter::getNumImageHolders(), 2u);

    cmn::AppBase::deleteInstance();
    EXPECT_EQ (released, 11);
    EXPECT_EQ (qor::QorAppAdapter::getNumImageHolders(), 0u);
}
TEST_F (QorAppAdapterTest, SharedToolPicturesJoinTheShutDownListWhenFirstLoaded)
{
    ASSERT_NE (qor::QorMain::getAdapter(), nullptr);
    auto& marks = qor::getSharedImageHolder (qor::QorSharedImage::CornerMarks);
    auto& toggle = qor::getSharedImageHolder (qor::QorSharedImage::ImageSwitch);
    // Pictures loaded earlier in the process are dropped first, so the gets below are first loads;
    // the count is taken after that.
    qor::releaseSharedImages();
    const auto before = qor::QorAppAdapter::getNumImageHolders();

    ASSERT_TRUE (marks.get (42).isValid());
    // Getting the same picture again must not register its holder twice: three gets on two holders
    // add 2.
    ASSERT_TRUE (marks.get (42).isValid());
    ASSERT_TRUE (toggle.get (1533).isValid());
    EXPECT_EQ (qor::QorAppAdapter::getNumImageHolders(), before + 2);

    cmn::AppBase::deleteInstance();
    EXPECT_TRUE (marks.isEmpty());
    EXPECT_TRUE (toggle.isEmpty());
    EXPECT_EQ (qor::QorAppAdapter::getNumImageHolders(), 0u);
}
} // namespace
