/*
 * Gives tests a service object with its own temporary folder, and keeps message boxes in a list
 * instead of showing them. Asynchronous boxes wait there with their callback until the test
 * answers; synchronous questions take queued replies, oldest first.
 */
#include "tests/support/TestApp.h"

#include "ui/device/QorAppEngineServices.h"

namespace qor::test
{
void RecordingAlertPresenter::present (const Alert& alert, juce::ModalComponentManager::Callback* callback)
{
    shown.push_back ({ alert, std::unique_ptr<juce::ModalComponentManager::Callback> (callback) });
}

int RecordingAlertPresenter::ask (const Alert& alert)
{
    shown.push_back ({ alert, nullptr });
    if (replies.empty())
        return 0;
    const int reply = replies.front();
    replies.pop_front();
    return reply;
}

void RecordingAlertPresenter::answer (size_t index, int result)
{
    if (index >= shown.size())
        return;
    // Moving the callback out leaves null behind, so a second answer to the same box does nothing,
    // and the callback survives if it presents another box and the list reallocates.
    if (auto callback = std::move (shown[index].callback))
        callback->modalStateFinished (result);
}

std::unique_ptr<TestApp> TestApp::create()
{
    // The downcast below relies on the factory lambda having made the object.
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
    registerRecentListKey ("qor.backup");
    registerRecentListKey ("qor.preset");
    QorAppEngineServices::install();
}

void TestApp::registerDefaultSettings (juce::PropertiesFile& settings)
{
    defaults.setValue ("qor.backup.name.template", "Presets %d-%b-%Y %I-%M %p");
    // The settings keep only a pointer, so the defaults are a member.
    settings.setFallbackPropertySet (&defaults);
}

TestApp::~TestApp()
{
    QorEngineServices::install (nullptr);
    releaseServices();
    root.deleteRecursively();
}
} // namespace qor::test
