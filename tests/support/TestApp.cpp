#include "tests/support/TestApp.h"

namespace qor::test
{
void RecordingAlertPresenter::present (const Alert& alert, juce::ModalComponentManager::Callback* callback)
{
    shown.push_back ({ alert, std::unique_ptr<juce::ModalComponentManager::Callback> (callback) });
}

void RecordingAlertPresenter::answer (size_t index, int result)
{
    if (index >= shown.size())
        return;
    if (auto callback = std::move (shown[index].callback))
        callback->modalStateFinished (result);
}

std::unique_ptr<TestApp> TestApp::create()
{
    jassert (cmn::AppBase::getInstance() == nullptr);
    auto* created = cmn::AppBase::getOrCreateInstance ([] { return new TestApp(); });
    return std::unique_ptr<TestApp> (static_cast<TestApp*> (created));
}

TestApp::TestApp()
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("qor-test-app-" + juce::Uuid().toString()))
{
    root.createDirectory();
    auto recording = std::make_unique<RecordingAlertPresenter>();
    presenter = recording.get();
    setAlertPresenter (std::move (recording));
}

TestApp::~TestApp()
{
    releaseServices();
    root.deleteRecursively();
}
} // namespace qor::test
