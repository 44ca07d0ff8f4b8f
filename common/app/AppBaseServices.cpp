// The service object's user-facing services: message boxes, recent lists and the audio device
// manager with its stored state.
#include "common/app/AppBase.h"

#include "common/audio/DeviceCallbackChain.h"
#include "common/ui/dialogs/FullClientDialog.h"
#include "common/app/NullAudioIODeviceType.h"
#include "common/app/OpenGLRendererProbe.h"
#include "common/core/GuardedXmlReader.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <utility>

namespace cmn
{
namespace
{
// Puts message boxes on the message thread, keeps the one audio device manager with its callback
// chain, and switches how the main window draws. The box methods build an alert and hand it to
// post, which shows it later through the alert presenter or holds an error back during start-up;
// askUserNow goes to the presenter directly. The device manager and chain live in function
// statics, are made together on the first request and deleted together, and their stored setup
// travels through the settings under deviceStateKey.
const char* const deviceStateKey = "audio.device.state";

// JUCE's device types for this platform, then the null device; or the null device alone.
class AppAudioDeviceManager final : public juce::AudioDeviceManager
{
public:
    explicit AppAudioDeviceManager (bool nullOnly) : nullDeviceOnly (nullOnly) {}

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        // The null type is added in both cases, so a device can be offered even on a machine
        // without a sound card.
        if (! nullDeviceOnly)
            juce::AudioDeviceManager::createAudioDeviceTypes (types);
        types.add (new NullAudioIODeviceType());
    }

private:
    const bool nullDeviceOnly;
};

std::unique_ptr<juce::AudioDeviceManager>& audioDeviceManager()
{
    // Kept outside the service object, because the static accessors also work while no instance is
    // published.
    static std::unique_ptr<juce::AudioDeviceManager> manager;
    return manager;
}

// The callback chain made with the manager: the only callback registered with it, through which
// the players and the transport reach the device.
std::unique_ptr<DeviceCallbackChain>& deviceCallbackChain()
{
    static std::unique_ptr<DeviceCallbackChain> chain;
    return chain;
}

// When real devices were asked for but only the null device (or none) opened: the one message
// that says why nothing is heard, naming each device type tried and what it offered. Empty while
// a real device plays.
bool playsNullDevice (juce::AudioDeviceManager& manager)
{
    // Having no device counts the same as the null device, as nothing is heard either way.
    const auto* device = manager.getCurrentAudioDevice();
    return device == nullptr || device->getTypeName() == NullAudioIODeviceType::typeName;
}

// Callers can pass the result straight to showMessage, which ignores an empty text.
juce::String describeNullDeviceFallback (juce::AudioDeviceManager& manager, const juce::String& error)
{
    if (! playsNullDevice (manager))
        return {};

    juce::StringArray tried;
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        // The null type is the fallback itself, so listing it among the failed attempts would
        // mislead the player.
        if (type->getTypeName() == NullAudioIODeviceType::typeName)
            continue;
        const auto names = type->getDeviceNames (false);
        // A type ALSA without outputs gives "ALSA: no output device found"; with outputs A and B
        // it gives "ALSA: A, B".
        tried.add (type->getTypeName() + ": "
                   + (names.isEmpty() ? TRANS ("no output device found") : names.joinIntoString (", ")));
    }

    auto text = TRANS ("No audio device could be opened: the program plays through its silent null device, "
                       "so nothing will be heard.");
    text << "\n\n" << TRANS ("Tried:") << "\n" << (tried.isEmpty() ? TRANS ("no device type") : tried.joinIntoString ("\n"));
    if (error.isNotEmpty())
        text << "\n\n" << error;
    text << "\n\n" << TRANS ("Connect a sound card, then choose it on the Audio devices page.");
    return text;
}

// Opens the devices from the stored setup (a state whose root is not "DEVICESETUP" is ignored),
// falling back to the default devices. A manager without a real device is a state the engine
// handles by asking again later; the player is told once why nothing is heard.
void initialiseDevices (juce::AudioDeviceManager& manager, AppBase* app, bool granted)
{
    // The stored text goes through the guarded reader: a hostile value must not reach JUCE's
    // recursive parser.
    std::unique_ptr<juce::XmlElement> state;
    // Without a service object there are no settings to read, so state stays null and JUCE opens
    // its default devices.
    juce::Result error = juce::Result::ok();
    if (app != nullptr)
        state = GuardedXmlReader::parse (app->getSettings()->getValue (deviceStateKey), "DEVICESETUP", error);

    // Asks for two inputs when granted, otherwise none, and for two outputs in both cases. The
    // final true lets JUCE fall back to a default device when the stored one cannot be opened.
    const auto openError = manager.initialise (granted ? 2 : 0, 2, state.get(), true);
    // When only the null device was asked for, silence is expected and no box appears. The box is
    // posted, so it never blocks the opening of the devices.
    if (app != nullptr && ! app->useNullAudioDeviceOnly())
        app->showMessage (describeNullDeviceFallback (manager, openError));
}

// Runs the stored function only for result 1, the OK button; Cancel or a dismissed box does
// nothing.
class AskUserModalCallback final : public juce::ModalComponentManager::Callback
{
public:
    explicit AskUserModalCallback (std::function<void()> f) : onAccept (std::move (f)) {}

    void modalStateFinished (int result) override
    {
        if (result == 1 && onAccept)
            onAccept();
    }

private:
    std::function<void()> onAccept;
};
} // namespace

//==============================================================================
juce::AudioDeviceManager* AppBase::getAudioDeviceManager()
{
    auto& manager = audioDeviceManager();
    if (manager == nullptr)
    {
        auto* app = getInstance();
        // With a service object the virtual method decides, so a product can override it; without
        // one the environment variable is read here.
        const bool nullOnly = app != nullptr ? app->useNullAudioDeviceOnly()
                                             : juce::SystemStats::getEnvironmentVariable ("QOR_NULL_AUDIO", {}).isNotEmpty();
        // The static is filled before the devices open, so a nested request during
        // initialiseDevices gets this manager instead of building a second one.
        manager = std::make_unique<AppAudioDeviceManager> (nullOnly);
        // Registered before the devices open, so that the first device start reaches it.
        deviceCallbackChain() = std::make_unique<DeviceCallbackChain> (*manager);
        manager->addAudioCallback (deviceCallbackChain().get());
        initialiseDevices (*manager, app, true);
    }
    return manager.get();
}

bool AppBase::hasAudioDeviceManager()
{
    return audioDeviceManager() != nullptr;
}

DeviceCallbackChain* AppBase::getDeviceCallbackChain()
{
    // Called for its side effect: the chain is created only together with the manager.
    getAudioDeviceManager();
    return deviceCallbackChain().get();
}

void AppBase::deleteAudioDeviceManager()
{
    auto& manager = audioDeviceManager();
    auto& chain = deviceCallbackChain();
    if (manager != nullptr && chain != nullptr)
        manager->removeAudioCallback (chain.get()); // stops what still runs through the chain
    // The manager goes before the chain, and both pointers end up null, so the next request builds
    // a new pair.
    manager.reset();
    chain.reset();
}

bool AppBase::useNullAudioDeviceOnly() const
{
    // Any non-empty value counts, even "0".
    return juce::SystemStats::getEnvironmentVariable ("QOR_NULL_AUDIO", {}).isNotEmpty();
}

bool AppBase::isNullDeviceFallback() const
{
    const auto& manager = audioDeviceManager();
    // Looks at the static directly, because getAudioDeviceManager would create the manager and
    // open devices just to answer. Before a manager exists the answer is false.
    return ! useNullAudioDeviceOnly() && manager != nullptr && playsNullDevice (*manager);
}

void AppBase::saveAudioDeviceState()
{
    auto* manager = getAudioDeviceManager();
    // JUCE returns null here until a device setup has been chosen explicitly; an empty text is
    // then stored in place of any earlier state.
    const auto state = manager->createStateXml();
    const auto text = state != nullptr
                          ? state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                          : juce::String();
    getSettings()->setValue (deviceStateKey, text);
    getSettings()->saveIfNeeded();
}

void AppBase::askUserForAudioDeviceSelect (std::function<void()> onAccept) const
{
    // The driver names are filled in after translation, so a translated text has to keep the _DRV_
    // mark.
    const auto text = TRANS ("You have not yet selected an audio device. Would you like to select your audio "
                             "device driver now (_DRV_ recommended)?")
                          .replace ("_DRV_", "ALSA or JACK");
    showAskUser (text, new AskUserModalCallback (std::move (onAccept)), TRANS ("OK"));
}

//==============================================================================
void AppBase::setAlertPresenter (std::unique_ptr<AlertPresenter> presenter)
{
    // Passing null brings back the standard presenter, which the next box creates. Boxes posted
    // but not yet shown already use the new one.
    alertPresenter = std::move (presenter);
}

void AppBase::post (AlertPresenter::Alert alert, juce::ModalComponentManager::Callback* callback) const
{
    // The callback is deleted with the posted call when that never runs or finds no service.
    juce::WeakReference<AppBase> weak (const_cast<AppBase*> (this));
    // callAsync needs a copyable function and a unique_ptr cannot be copied, so the callback's
    // owner sits inside a shared_ptr that all copies of the lambda share.
    auto owned = std::make_shared<std::unique_ptr<juce::ModalComponentManager::Callback>> (callback);
    juce::MessageManager::callAsync ([weak, alert, owned] {
        auto* self = weak.get();
        if (self == nullptr)
            return;
        // Tested when the call runs, not when it was posted. Only errors wait; questions and
        // information boxes appear even during start-up.
        if (self->startingUp && alert.kind == AlertPresenter::Kind::error)
        {
            self->heldAlerts.push_back ({ alert, std::move (*owned) });
            return;
        }
        if (self->alertPresenter == nullptr)
            self->alertPresenter = std::make_unique<AlertWindowPresenter>();
        // Ownership of the callback passes to the presenter here.
        self->alertPresenter->present (alert, owned->release());
    });
}

void AppBase::startUpFinished()
{
    // Makes a repeated call harmless.
    if (! startingUp)
        return;
    // The calls posted below test this flag when they run; were it still true, they would put the
    // alerts straight back into heldAlerts.
    startingUp = false;
    startUpDeadline.reset();
    // The list is emptied before the loop and the boxes are posted in their order of arrival. Each
    // callback is released to post, which takes ownership again.
    for (auto& held : std::exchange (heldAlerts, {}))
        post (held.alert, held.callback.release());
}

void AppBase::showErrorMessage (const juce::Result& result, juce::ModalComponentManager::Callback* callback) const
{
    const auto text = result.getErrorMessage();
    if (text.isEmpty())
    {
        // The callback is owned from the moment of the call, so it is deleted even when no box
        // appears. Its modalStateFinished is then not called, so callers must not wait for it.
        delete callback;
        return;
    }
    post ({ AlertPresenter::Kind::error, TRANS ("Error"), text, { TRANS ("OK") } }, callback);
}

void AppBase::showAskUser (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                           const juce::String& okText) const
{
    showAskUserTitled (getProductName(), text, callback, okText);
}

void AppBase::showAskUserTitled (const juce::String& title, const juce::String& text,
                                 juce::ModalComponentManager::Callback* callback, const juce::String& okText) const
{
    if (text.isEmpty())
    {
        delete callback;
        return;
    }
    // The order of the buttons matters: the first one answers 1, which AskUserModalCallback takes
    // as consent, and Cancel answers 0.
    post ({ AlertPresenter::Kind::question, title.isNotEmpty() ? title : getProductName(), text,
            { okText.isEmpty() ? TRANS ("OK") : okText, TRANS ("Cancel") } },
          callback);
}

int AppBase::askUserNow (const juce::String& text, const juce::String& okText, const juce::String& cancelText)
{
    // Bypasses post, since the caller needs the answer as the return value; start-up therefore
    // does not hold this question back.
    if (alertPresenter == nullptr)
        alertPresenter = std::make_unique<AlertWindowPresenter>();
    return alertPresenter->ask ({ AlertPresenter::Kind::question, getProductName(), text, { okText, cancelText } });
}

void AppBase::showMessage (const juce::String& text) const
{
    if (text.isEmpty())
        return;
    post ({ AlertPresenter::Kind::information, getProductName(), text, { TRANS ("OK") } }, nullptr);
}

//==============================================================================
void AppBase::showFullClientDialog (const juce::String& title, juce::Component* content, bool showDismissButton,
                                    bool dismissOnOutsideClick)
{
    auto* client = getMainClient();
    if (content == nullptr || client == nullptr)
    {
        // The content belongs to this method from the call on, so it is deleted when there is no
        // client to cover.
        delete content;
        return;
    }

    // The modal component manager owns the callback (and with it the dialog) from here on.
    auto* callback = new FullClientDialog::Callback (title, content, showDismissButton, dismissOnOutsideClick, *client);
    auto& dialog = callback->getDialog();
    // A safe pointer turns null by itself when the dialog is deleted. A later dialog replaces it,
    // even if the earlier one is still open.
    openDialog = &dialog;
}

FullClientDialog* AppBase::getOpenFullClientDialog() const
{
    return dynamic_cast<FullClientDialog*> (openDialog.getComponent());
}

//==============================================================================
void AppBase::setRenderingEngine (int mode)
{
    // The mode is changed before anything else, so a refused 2 is also recorded as 10 and
    // getRenderingEngine reports what is really used. The OpenGL probe is asked only for mode 2
    // without forced software rendering.
    if (mode == 2 && (useSoftwareRenderingOnly() || ! hasHardwareOpenGL()))
        mode = 10;

    auto* client = getMainClient();
    if (client == nullptr)
        return;

    // Runs even when going from 2 to 2, so the context is attached afresh to the client's present
    // top-level window. Detaching comes first because JUCE does not allow the renderer to change
    // while the context is attached.
    if (renderingEngine == 2)
    {
        openGLContext.detach();
        openGLContext.setRenderer (nullptr);
        openGLAttached = false;
    }

    auto* top = client->getTopLevelComponent();
    if (mode == 2)
    {
        // Must come before attachTo for the same reason. A client that is no OpenGLRenderer gives
        // null, and the context then just draws the components.
        openGLContext.setRenderer (dynamic_cast<juce::OpenGLRenderer*> (client));
        top->repaint();
        openGLContext.attachTo (*top);
        openGLAttached = true;
        renderingEngine = 2;
    }
    else if (mode == 10)
    {
        // Nothing more to switch: detaching the context above has already brought back plain
        // drawing.
        renderingEngine = 10;
    }
    else
    {
        // A window that is not on the desktop yet has no peer, and the engine cannot be set.
        auto* peer = top->getPeer() != nullptr ? top->getPeer() : client->getPeer();
        if (peer == nullptr)
            return;
        peer->setCurrentRenderingEngine (mode);
        // Records the index asked for; whether the peer accepted it is not checked.
        renderingEngine = mode;
    }
}

bool AppBase::useSoftwareRenderingOnly() const
{
    // Only the exact text "1" counts, unlike QOR_NULL_AUDIO, where any non-empty value does.
    return juce::SystemStats::getEnvironmentVariable ("QOR_SOFTWARE_RENDERING", {}) == "1";
}

bool AppBase::hasHardwareOpenGL() const
{
    return OpenGLRendererProbe::isHardwareAccelerated();
}

//==============================================================================
void AppBase::addRecentFile (const juce::String& key, const FileURL& url)
{
    // getSettings loads the settings on first use, so adding a file works before anything else has
    // asked for them.
    recentLists.add (key, url, *getSettings());
}

juce::File AppBase::getRecentDirectory (const juce::String& key, const juce::File& fallback)
{
    return recentLists.getRecentDirectory (key, fallback);
}
} // namespace cmn
