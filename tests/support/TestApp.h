#pragma once

#include "common/app/AppBase.h"

#include <deque>
#include <memory>
#include <vector>

namespace qor::test
{
/** Records the message boxes the service object would show; a test answers them. */
class RecordingAlertPresenter : public cmn::AlertPresenter
{
public:
    struct Shown
    {
        Alert alert;
        std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    };

    void present (const Alert& alert, juce::ModalComponentManager::Callback* callback) override;

    /** Records the question (without callback) and answers it with the first queued reply;
        with none queued the answer is 0, as for a dismissed box. */
    int ask (const Alert& alert) override;

    /** Closes box `index` with the result (1 OK, 0 Cancel), as the user would. */
    void answer (size_t index, int result);

    /** The answer the next synchronous question gets. */
    void queueReply (int result) { replies.push_back (result); }

    std::vector<Shown> shown;
    std::deque<int> replies;
};

/** A concrete service object for tests: its data root is a fresh temporary folder (deleted with
    it), its vendor folder is "Morvik", only the null audio device is used and message boxes are
    recorded. While it lives it is the published service object. */
class TestApp : public cmn::AppBase
{
public:
    /** Makes and publishes a test instance; there must be no other service object. */
    static std::unique_ptr<TestApp> create();

    ~TestApp() override;

    juce::String getEditionCode() const override { return "test"; }
    juce::String getVendorFolderName() const override { return "Morvik"; }
    juce::File getDataRoot() const override { return root; }
    bool useNullAudioDeviceOnly() const override { return true; }

    const juce::File& getRoot() const noexcept { return root; }
    RecordingAlertPresenter& alerts() noexcept { return *presenter; }

    /** The defaults the application registers that engine code reads. */
    void registerDefaultSettings (juce::PropertiesFile& settings) override;

protected:
    TestApp();

private:
    juce::File root;
    RecordingAlertPresenter* presenter;
    juce::PropertySet defaults;
};
} // namespace qor::test
