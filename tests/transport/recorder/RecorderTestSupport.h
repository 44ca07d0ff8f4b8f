#pragma once

// A recorder engine driven cycle by cycle on the test thread, in a home folder of its own with
// a properties file, engine services that record the error boxes and a dialog the test answers.
#include "common/audio/AudioFormats.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/FakeAudioIODevice.h"
#include "transport/recorder/BaseRecorder.h"
#include "transport/recorder/QorRecordSource.h"
#include "transport/recorder/QorRecorderSettings.h"
#include "transport/recorder/QorRecordingHistory.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace qor::test
{
/** A fresh folder that is HOME while it lives (so the Music and Documents folders lie in it). */
class ScopedHome
{
public:
    ScopedHome()
    {
        folder.createDirectory();
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()
    {
        if (previous.isNotEmpty())
            ::setenv ("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

    // A name of its own: test programs running side by side share the temporary folder, and a
    // name chosen as "not there yet" can be chosen by two of them before either makes it.
    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("recorder-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())) };

private:
    juce::String previous;
};

/** Engine services that also keep what went to the clipboard and the desktop, with the given
    audio formats and the user's data folder. */
class RecorderEngineServices : public RecordingEngineServices
{
public:
    RecorderEngineServices (juce::PropertiesFile& settingsFile, juce::AudioFormatManager& formatsToUse,
                            const juce::File& dataFolderToUse)
        : RecordingEngineServices (settingsFile), formats (formatsToUse), dataFolder (dataFolderToUse)
    {
    }
    void copyTextToClipboard (const juce::String& text) override { clipboard.add (text); }
    void revealFile (const juce::File& file) override { desktop.add ("reveal " + file.getFullPathName()); }
    void openFile (const juce::File& file) override { desktop.add ("open " + file.getFullPathName()); }
    juce::AudioFormatManager& getAudioFormats() override { return formats; }
    juce::File getAppDataFile (const juce::String& name, const juce::String& suffix, bool) const override
    {
        return dataFolder.getChildFile (name + "." + suffix);
    }

    juce::StringArray clipboard, desktop;

private:
    juce::AudioFormatManager& formats;
    juce::File dataFolder;
};

/** The engine with hooks that write what they are asked into a shared event list. */
class TestRecorder : public cmn::BaseRecorder, public cmn::BaseRecorder::Listener
{
public:
    TestRecorder (std::shared_ptr<cmn::BaseRecorderSettings> s, std::shared_ptr<cmn::BaseRecorderHistory> h,
                  juce::StringArray& eventList)
        : cmn::BaseRecorder (std::move (s), std::move (h)), events (eventList)
    {
        addListener (this);
    }
    ~TestRecorder() override { removeListener (this); }

    void recorderStarted (cmn::BaseRecorder*) override { events.add ("started"); }
    void recorderStopped (cmn::BaseRecorder*) override { events.add ("stopped"); }
    void recorderTimeChanged (cmn::BaseRecorder*) override { seconds.push_back (getLastPostedSecond()); }
    void recorderHistoryChanged (cmn::BaseRecorder*) override { events.add ("history changed"); }

    std::vector<int> seconds;

protected:
    void finishCustomAction (int) override { events.add ("custom"); }
    void startBackingTrackPlayback (int) override { events.add ("start backing track"); }
    void stopAnyPlayback (int) override { events.add ("stop playback"); }
    void showHistory() override { events.add ("show history"); }
    void revealFile (const juce::File&) override { events.add ("reveal"); }
    void openFile (const juce::File&) override { events.add ("open"); }
    int mapSourceChannel (int channel, unsigned flag, unsigned sources) const noexcept override
    {
        return QorRecordSource::mapSourceChannel (channel, flag, sources);
    }

private:
    juce::StringArray& events;
};

/** Everything a recorder needs, in a home folder of its own. */
struct RecorderRig
{
    explicit RecorderRig (double rate = 48000.0, int blockSize = 512)
        : device (FakeDeviceShape { "Fake", { "In 1", "In 2" }, { "Out 1", "Out 2" }, rate, blockSize })
    {
        cmn::registerAudioFormats (formats);
        properties = std::make_unique<juce::PropertiesFile> (home.folder.getChildFile ("recording.cfg"), propertyOptions());
        auto ownServices = std::make_unique<RecorderEngineServices> (*properties, formats, home.folder.getChildFile ("data"));
        services = ownServices.get();
        QorEngineServices::install (std::move (ownServices));
        auto ownDialogs = std::make_unique<FakeDialogService>();
        dialogs = ownDialogs.get();
        QorFileDialogService::install (std::move (ownDialogs));
        device.openWith (2, 2);
    }

    ~RecorderRig()
    {
        recorder.reset();
        history.reset();
        settings.reset();
        QorFileDialogService::install (nullptr);
        QorEngineServices::install (nullptr);
    }

    static juce::PropertiesFile::Options propertyOptions()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        return options;
    }

    std::shared_ptr<QorRecorderSettings> makeSettings()
    {
        return std::make_shared<QorRecorderSettings> (properties.get(), formats, "QOR Recordings", juce::String(),
                                                      (int) QorRecordSource::defaultSources, true, 1);
    }

    /** Builds the engine (loading settings and history) and starts the device for it. */
    TestRecorder& build()
    {
        settings = makeSettings();
        history = std::make_shared<QorRecordingHistory> (properties.get());
        recorder = std::make_unique<TestRecorder> (settings, history, events);
        recorder->audioDeviceAboutToStart (&device);
        return *recorder;
    }

    /** Starts a recording the way the recorder player does: a file from the settings, a 16-bit
        writer in the current format, the settings' sources unless others are given. */
    juce::File start (unsigned sources = 0)
    {
        const auto file = settings->makeOutputFile (! settings->getCurrent().naming);
        auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
        stream->setPosition (0);
        stream->truncate();
        auto* format = settings->getCurrentFormat();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), device.getCurrentSampleRate(), 2, 16, {}, 0));
        if (writer != nullptr)
            stream.release();
        recorder->startWriting (std::move (writer), file, sources != 0 ? sources : (unsigned) settings->getSourceFlags());
        return file;
    }

    /** One audio cycle: the engine's callback, then each source's block. */
    using Sources = std::vector<std::pair<const juce::AudioBuffer<float>*, unsigned>>;

    void cycle (int numSamples, const Sources& sources = {})
    {
        float* outs[2] = { output.getWritePointer (0), output.getWritePointer (1) };
        recorder->audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, numSamples, {});
        for (const auto& [block, flag] : sources)
            recorder->addSourceData (*block, flag);
    }

    /** The file's samples as floats; empty when it does not read. */
    juce::AudioBuffer<float> readBack (const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> result ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result, 0, (int) reader->lengthInSamples, 0, true, true);
        return result;
    }

    ScopedHome home;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::PropertiesFile> properties;
    RecorderEngineServices* services = nullptr;
    FakeDialogService* dialogs = nullptr;
    FakeAudioIODevice device;
    juce::StringArray events;
    std::shared_ptr<QorRecorderSettings> settings;
    std::shared_ptr<QorRecordingHistory> history;
    std::unique_ptr<TestRecorder> recorder;
    juce::AudioBuffer<float> output { 2, 8192 };
};
} // namespace qor::test
