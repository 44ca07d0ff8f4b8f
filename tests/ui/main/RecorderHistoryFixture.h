#pragma once

// A recorder with its real history on a properties file of its own, WAV recordings made with
// injected creation times, the test service object that answers the questions, and a clock for
// the date labels.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "transport/recorder/BaseRecorder.h"
#include "transport/recorder/QorRecordingHistory.h"
#include "ui/main/BaseRecorderHistoryComp.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>

namespace qor::test
{
/** The engine with hooks that do nothing, listening to itself for history changes. */
class HistoryTestRecorder : public cmn::BaseRecorder, public cmn::BaseRecorder::Listener
{
public:
    explicit HistoryTestRecorder (std::shared_ptr<cmn::BaseRecorderHistory> h) : cmn::BaseRecorder (nullptr, std::move (h))
    {
        addListener (this);
    }
    ~HistoryTestRecorder() override { removeListener (this); }

    void recorderStarted (cmn::BaseRecorder*) override {}
    void recorderStopped (cmn::BaseRecorder*) override {}
    void recorderTimeChanged (cmn::BaseRecorder*) override {}
    void recorderHistoryChanged (cmn::BaseRecorder*) override { ++historyChanges; }

    int historyChanges = 0;

protected:
    void startBackingTrackPlayback (int) override {}
    void stopAnyPlayback (int) override {}
    void showHistory() override {}
    void revealFile (const juce::File&) override {}
    void openFile (const juce::File&) override {}
};

/** The window with a reveal that notes its files. */
class TestHistoryComp : public cmn::BaseRecorderHistoryComp
{
public:
    using cmn::BaseRecorderHistoryComp::BaseRecorderHistoryComp;
    bool revealRecording (const juce::File& file) override
    {
        revealed.add (file.getFullPathName());
        return revealAnswer;
    }

    juce::StringArray revealed;
    bool revealAnswer = true;
};

class RecorderHistoryFixture : public ::testing::Test
{
protected:
    static constexpr juce::int64 day = 86400000;

    void SetUp() override
    {
        std::setlocale (LC_TIME, "C");
        app = TestApp::create();
        folder = app->getRoot().getChildFile ("Recordings");
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        properties = std::make_unique<juce::PropertiesFile> (app->getRoot().getChildFile ("recording.cfg"), options);
        history = std::make_shared<QorRecordingHistory> (properties.get());
        now = at (27, 12); // Wednesday 27 August 2025, noon
        cmn::BaseRecorderHistoryComp::setClock ([this] { return now; });
    }

    void TearDown() override
    {
        cmn::BaseRecorderHistoryComp::setClock (nullptr);
        recorder.reset();
        history.reset();
        properties.reset();
        app.reset();
    }

    /** A local time in August 2025 (months count from 0 here). */
    static juce::int64 at (int dayOfAugust, int hour, int month = 7, int year = 2025)
    {
        return juce::Time (year, month, dayOfAugust, hour, 0).toMilliseconds();
    }

    /** A mono WAV of the length at 44.1 kHz, entered in the history at the time. */
    juce::File addRecording (const juce::String& name, juce::int64 time, double seconds = 1.0, float level = 0.5f)
    {
        const auto file = folder.getChildFile (name);
        writeWav (file, seconds, level);
        addEntry (file.getFullPathName(), time);
        return file;
    }

    static void writeWav (const juce::File& file, double seconds, float level = 0.5f, double rate = 44100.0)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> buffer (1, juce::jmax (1, (int) (seconds * rate)));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, level);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    /** An entry of the history (the history is oldest first); the path need not exist. */
    void addEntry (const juce::String& path, juce::int64 time)
    {
        history->addOrUpdate (path.isEmpty() ? juce::File() : juce::File (path), time);
    }

    std::unique_ptr<TestHistoryComp> openWindow (cmn::DeviceCallbackChain* chain = nullptr)
    {
        if (recorder == nullptr)
            recorder = std::make_shared<HistoryTestRecorder> (history);
        auto window = std::make_unique<TestHistoryComp> (recorder, chain);
        window->setSize (560, 400);
        return window;
    }

    static juce::StringArray groupLabels (cmn::BaseRecorderHistoryComp& window)
    {
        juce::StringArray labels;
        auto* root = window.getTree().getRootItem();
        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
            labels.add (root->getSubItem (i)->getUniqueName());
        return labels;
    }

    static juce::StringArray fileNames (juce::TreeViewItem& group)
    {
        juce::StringArray names;
        for (int i = 0; i < group.getNumSubItems(); ++i)
            names.add (juce::File (group.getSubItem (i)->getUniqueName()).getFileName());
        return names;
    }

    std::unique_ptr<TestApp> app;
    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> properties;
    std::shared_ptr<QorRecordingHistory> history;
    std::shared_ptr<HistoryTestRecorder> recorder;
    juce::int64 now = 0;
};
} // namespace qor::test
