/*
 * Connects the engine's service calls to the running application. Most calls look up the
 * application object, forward to it and fall back to an empty value, null or the caller's fallback
 * when there is none. The clipboard and file calls need no application object and go straight to
 * the system helpers. Audio formats are the special case: the caller gets a reference, so a
 * manager owned by this class stands in.
 */
#include "ui/device/QorAppEngineServices.h"

#include "common/app/AppBase.h"
#include "common/app/BackgroundJobManager.h"
#include "common/app/SystemOpener.h"
#include "common/audio/AudioFormats.h"

namespace qor
{
namespace
{
// Asked afresh on each call instead of being kept, so the calls notice when the application object
// comes or goes.
cmn::AppBase* serviceObject() { return cmn::AppBase::getInstance(); }
} // namespace

void QorAppEngineServices::showErrorMessage (const juce::Result& result)
{
    if (auto* app = serviceObject())
        app->showErrorMessage (result);
}

void QorAppEngineServices::showMessage (const juce::String& text)
{
    if (auto* app = serviceObject())
        app->showMessage (text);
}

void QorAppEngineServices::askUser (const juce::String& text, const juce::String& okText,
                                    std::function<void (bool ok)> onAnswer)
{
    // The answer arrives later through the modal callback, which owns onAnswer; result 1 means yes
    // and any other result no. Without an application object onAnswer is not called at all, so
    // callers must not wait for it.
    if (auto* app = serviceObject())
        app->showAskUser (text, juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int result)
                                                                      {
                                                                          if (onAnswer)
                                                                              onAnswer (result == 1);
                                                                      }),
                          okText);
}

bool QorAppEngineServices::askUserNow (const juce::String& text, const juce::String& okText, const juce::String& cancelText)
{
    auto* app = serviceObject();
    // A missing application object counts as a refusal, the same as any answer other than 1.
    return app != nullptr && app->askUserNow (text, okText, cancelText) == 1;
}

void QorAppEngineServices::copyTextToClipboard (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}

void QorAppEngineServices::revealFile (const juce::File& file)
{
    cmn::SystemOpener::revealFile (file);
}

void QorAppEngineServices::openFile (const juce::File& file)
{
    // A folder or a missing file is passed over without a message.
    if (file.existsAsFile())
        cmn::SystemOpener::openFile (file);
}

juce::String QorAppEngineServices::getProductName() const
{
    auto* app = serviceObject();
    return app != nullptr ? app->getProductName() : juce::String();
}

juce::File QorAppEngineServices::getDataFolder() const
{
    auto* app = serviceObject();
    if (app == nullptr)
        return {};
    // An empty relative name means the data root itself is the data folder.
    const auto relative = app->getDataFolderName (true);
    return relative.isEmpty() ? app->getDataRoot() : app->getDataRoot().getChildFile (relative);
}

juce::File QorAppEngineServices::getAppDataFile (const juce::String& name, const juce::String& suffix, bool shared) const
{
    auto* app = serviceObject();
    return app != nullptr ? app->getAppDataFile (name, suffix, shared) : juce::File();
}

juce::ThreadPool* QorAppEngineServices::getJobPool()
{
    auto* app = serviceObject();
    // The pool belongs to the job manager and is only lent out; callers must handle null, which
    // comes back if either the application or its manager is absent.
    auto* jobs = app != nullptr ? app->getBackgroundJobManager() : nullptr;
    return jobs != nullptr ? &jobs->getPool() : nullptr;
}

juce::PropertiesFile* QorAppEngineServices::getSettings()
{
    auto* app = serviceObject();
    return app != nullptr ? app->getSettings() : nullptr;
}

void QorAppEngineServices::saveSettings()
{
    if (auto* app = serviceObject())
        app->saveSettings();
}

void QorAppEngineServices::addRecentFile (const juce::String& key, const cmn::FileURL& url)
{
    if (auto* app = serviceObject())
    {
        // Both recent-list calls register the key before using it, so callers need no separate
        // registration step.
        app->registerRecentListKey (key);
        app->addRecentFile (key, url);
    }
}

juce::File QorAppEngineServices::getRecentDirectory (const juce::String& key, const juce::File& fallback)
{
    auto* app = serviceObject();
    if (app == nullptr)
        return fallback;
    app->registerRecentListKey (key);
    return app->getRecentDirectory (key, fallback);
}

juce::AudioFormatManager& QorAppEngineServices::getAudioFormats()
{
    if (auto* app = serviceObject())
        return app->getAudioFormats();
    // An empty manager marks the first use. Without this check each call would register the
    // formats again. The returned reference is good only as long as this service object lives.
    if (ownFormats.getNumKnownFormats() == 0)
        cmn::registerAudioFormats (ownFormats);
    return ownFormats;
}

juce::AudioDeviceManager* QorAppEngineServices::getAudioDeviceManager()
{
    return serviceObject() != nullptr ? cmn::AppBase::getAudioDeviceManager() : nullptr;
}

cmn::DeviceCallbackChain* QorAppEngineServices::getDeviceCallbackChain()
{
    return cmn::AppBase::getDeviceCallbackChain();
}

juce::String QorAppEngineServices::getCommandShortName (int commandId)
{
    auto* app = serviceObject();
    return app != nullptr ? app->getCommandShortName (commandId) : juce::String();
}

void QorAppEngineServices::invokeCommandAsync (int commandId)
{
    cmn::postAppCommand (commandId);
}

void QorAppEngineServices::install()
{
    // Ownership of the new object passes to the base class's install.
    QorEngineServices::install (std::make_unique<QorAppEngineServices>());
}
} // namespace qor
