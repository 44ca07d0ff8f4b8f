#pragma once

// Stand-ins for the windows behind the engine's seams: a file dialog the test answers itself, a
// progress-window runner that runs each task headless and remembers the window it would show, and
// engine services that record what the engine tells and asks the user.
#include "engine/QorEngineServices.h"
#include "engine/QorFileDialogService.h"
#include "engine/QorProgressTaskRunner.h"

#include <memory>
#include <utility>
#include <vector>

namespace qor::test
{
/** Answers dialog requests when the test says so. */
class FakeDialogService : public QorFileDialogService
{
public:
    struct Pending
    {
        Request request;
        Answer answer;
    };

    void launch (const Request& request, Answer answer) override { requests.push_back ({ request, std::move (answer) }); }

    std::vector<Pending> requests;
};

/** Runs tasks headless, remembering the options each window would get. */
class RecordingTaskRunner : public QorProgressTaskRunner
{
public:
    void launchTask (std::unique_ptr<QorProgressTask> task, const Options& options) override
    {
        launched.push_back (options);
        runHeadless (std::move (task));
    }

    juce::StringArray titles() const
    {
        juce::StringArray result;
        for (const auto& options : launched)
            result.add (options.title);
        return result;
    }

    std::vector<Options> launched;
};
/** Engine services without an application: records every box and question (the test answers
    the questions), keeps its settings in the given file and has no audio device. */
class RecordingEngineServices : public QorEngineServices
{
public:
    struct Question
    {
        juce::String text, okText;
        std::function<void (bool)> onAnswer;
    };

    explicit RecordingEngineServices (juce::PropertiesFile& settingsFile) : settings (settingsFile) {}

    void showErrorMessage (const juce::Result& result) override { errors.add (result.getErrorMessage()); }
    void showMessage (const juce::String& text) override { messages.add (text); }
    void askUser (const juce::String& text, const juce::String& okText, std::function<void (bool)> onAnswer) override
    {
        questions.push_back ({ text, okText, std::move (onAnswer) });
    }
    bool askUserNow (const juce::String& text, const juce::String& okText, const juce::String&) override
    {
        questions.push_back ({ text, okText, nullptr });
        return false;
    }

    juce::String getProductName() const override { return "Engine Test"; }
    juce::File getDataFolder() const override { return {}; }
    /** In appDataFolder; no file while it is unset. */
    juce::File getAppDataFile (const juce::String& name, const juce::String& suffix, bool) const override
    {
        if (appDataFolder == juce::File())
            return {};
        return suffix.startsWithChar ('.') ? appDataFolder.getChildFile (name).withFileExtension (suffix)
                                           : appDataFolder.getChildFile (name + "." + suffix);
    }
    /** A pool of two threads, made on first use. */
    juce::ThreadPool* getJobPool() override
    {
        if (jobPool == nullptr)
            jobPool = std::make_unique<juce::ThreadPool> (2);
        return jobPool.get();
    }
    juce::PropertiesFile* getSettings() override { return &settings; }
    void saveSettings() override { settings.saveIfNeeded(); }
    void addRecentFile (const juce::String& key, const cmn::FileURL& url) override { recentFiles.push_back ({ key, url }); }
    juce::File getRecentDirectory (const juce::String&, const juce::File& fallback) override { return fallback; }

    juce::AudioFormatManager& getAudioFormats() override { return formats; }
    juce::AudioDeviceManager* getAudioDeviceManager() override { return nullptr; }
    cmn::DeviceCallbackChain* getDeviceCallbackChain() override { return nullptr; }

    juce::String getCommandShortName (int) override { return {}; }
    void invokeCommandAsync (int commandId) override { invokedCommands.push_back (commandId); }

    /** Answers question index as the user would: true for OK. */
    void answer (size_t index, bool ok)
    {
        if (index < questions.size() && questions[index].onAnswer)
            std::exchange (questions[index].onAnswer, nullptr) (ok);
    }

    juce::StringArray errors, messages;
    /** Every addRecentFile, oldest first: (key, file). */
    std::vector<std::pair<juce::String, cmn::FileURL>> recentFiles;
    juce::File appDataFolder;
    std::vector<Question> questions;
    std::vector<int> invokedCommands;

private:
    juce::PropertiesFile& settings;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::ThreadPool> jobPool;
};

/** Installs the services for its lifetime; none are installed afterwards. */
struct ScopedEngineServices
{
    explicit ScopedEngineServices (std::unique_ptr<QorEngineServices> services) { QorEngineServices::install (std::move (services)); }
    ~ScopedEngineServices() { QorEngineServices::install (nullptr); }
};
} // namespace qor::test
