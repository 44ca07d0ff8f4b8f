/*
 * Opens, installs and closes the device, and carries gain, effects and tempo changes from the
 * message thread to the audio side and the listeners. A device is built by a worker or on the
 * calling thread, then goes through installOpenedDevice, which closes the old one and prepares the
 * new one before the audio thread can reach it through an atomic pointer. Closing runs the other
 * way: the pointer is cleared and the current block waited for before the shared pointer is
 * released. Controls update atomics and ramp targets, while notifications are mostly posted to the
 * message thread through weak references, so they lapse once the manager is gone.
 */
#include "engine/device/QorDeviceManager.h"

#include "engine/QorForumManager.h"
#include "engine/device/QorAuditionServices.h"

#include <cmath>
#include <thread>

namespace qor
{
namespace
{
constexpr int inputLevelCommand = 19;
constexpr int outputLevelCommand = 20;

} // namespace

/** Builds the device on its own thread; the message thread installs it when the build is done.
    (The application shows its "Loading..." progress window while isOpening() is true.) */
class QorDeviceManager::ThreadedOpenDevice : public juce::Thread
{
public:
    explicit ThreadedOpenDevice (QorDeviceManager& m) : juce::Thread ("Loading..."), manager (&m) {}

    void run() override
    {
        auto* m = manager.get();
        if (m == nullptr)
            return;
        auto newDevice = std::make_shared<QorDevice> (m);
        {
            // isOpen is guarded by the device's own lock, the same one isDeviceOpen takes to read
            // it.
            const juce::ScopedLock sl (newDevice->deviceLock);
            newDevice->isOpen = true;
        }
        // The lambda shares ownership of the device, which keeps it alive until installation. If
        // the manager has gone by then, the device is released along with the lambda.
        juce::MessageManager::callAsync ([weak = manager, newDevice]
        {
            if (auto* owner = weak.get())
            {
                // The worker may still be on its way out of run() after posting this, so wait for
                // it before its Thread object is deleted.
                if (owner->opener != nullptr)
                    owner->opener->stopThread (-1);
                // Cleared before the install, so isOpening() already returns false when listeners
                // receive deviceOpened.
                owner->opener.reset();
                owner->installOpenedDevice (newDevice);
            }
        });
    }

private:
    juce::WeakReference<QorDeviceManager> manager;
};

namespace
{
// A stored gain is used only within what the gain controls reach, 0 .. +6 dB (the MIDI level
// command at 127, the gain slider's top); anything else, not finite included, reads as unity.
// The small margin keeps +6 dB itself after its round trip through the settings text.
float storedGain (const juce::PropertiesFile& settings, const char* key)
{
    const auto maximum = (double) juce::Decibels::decibelsToGain (6.0f) * (1.0 + 1.0e-6);
    const auto value = settings.getDoubleValue (key, 1.0);
    // For example, a stored 0.5 is kept, while 2.5 is above the limit of about 1.995 and gives
    // 1.0, as does -0.5.
    return std::isfinite (value) && value >= 0.0 && value <= maximum ? (float) value : 1.0f;
}
} // namespace

QorDeviceManager::QorDeviceManager (juce::PropertiesFile* settingsToUse, QorMidiCtrlManager* midi)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input2", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output2", juce::AudioChannelSet::stereo(), true)),
      settings (settingsToUse), midiManager (midi), audition (std::make_unique<QorAudition> (std::make_unique<QorAuditionServices>()))
{
    setInputGain (1.0f, false);
    {
        const juce::ScopedLock sl (outputGainLock);
        outputGain.store (1.0f);
        // Current value and target are set together so that the output starts at unity without a
        // ramp. The stored gains applied below move only the targets.
        outputGainRampLeft.setCurrentAndTarget (1.0f);
        outputGainRampRight.setCurrentAndTarget (1.0f);
    }

    if (settings != nullptr)
    {
        // The present mode is the fallback for a missing key, and setInputMode clamps whatever was
        // stored to 0..2.
        setInputMode (settings->getIntValue ("qor.audio.input.mode", inputMode.load()));
        setInputGain (storedGain (*settings, "qor.audio.input.gain"), true);
        setOutputGain (storedGain (*settings, "qor.audio.output.gain"));
    }

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (50);

    forumManager = std::make_shared<QorForumManager> (*this);
}

QorDeviceManager::~QorDeviceManager()
{
    stopTimer();
    // Waits without a time limit, because run() uses a plain pointer to this manager while it
    // builds the device.
    if (opener != nullptr)
        opener->stopThread (-1);
    opener.reset();
    playHead.store (nullptr);
    // The listener's destructor unregisters it from MIDI control, so no separate removeListener
    // call is needed here.
    midiControllerListener.reset();
    openRequested = false;
    // Emptied before the device goes, so destruction sends no deviceClosed, unlike closeDevice.
    listeners.clear();

    if (device != nullptr)
    {
        // Must come before device.reset() below: a running block may still be using the raw
        // pointer.
        dropAudioDevicePointer();
        {
            const juce::ScopedLock sl (device->deviceLock);
            device->isOpen = false;
        }
        device->detachFromManager();
        device.reset();
    }

    if (settings != nullptr)
    {
        settings->setValue ("qor.audio.input.mode", inputMode.load());
        settings->setValue ("qor.audio.input.gain", (double) inputGain.load());
        settings->setValue ("qor.audio.output.gain", (double) outputGain.load());
        settings->saveIfNeeded();
    }
    // From here on weak references yield null, so callbacks still queued on the message thread do
    // nothing.
    masterReference.clear();
}

bool QorDeviceManager::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono or stereo only, with input and output alike: mono in with stereo out is refused.
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

// ---- Opening and closing ----

void QorDeviceManager::openDevice (bool)
{
    // closeDevice leaves this flag set, so after a close neither this method nor openDeviceNow
    // builds another device.
    if (openRequested)
        return;
    openRequested = true;
    opener = std::make_unique<ThreadedOpenDevice> (*this);
    opener->startThread();
}

void QorDeviceManager::openDeviceNow()
{
    if (openRequested)
        return;
    openRequested = true;
    auto d = std::make_shared<QorDevice> (this);
    {
        const juce::ScopedLock sl (d->deviceLock);
        d->isOpen = true;
    }
    installOpenedDevice (std::move (d));
}

void QorDeviceManager::installOpenedDevice (std::shared_ptr<QorDevice> newDevice)
{
    // closeDevice takes this lock again on the same thread, which works because
    // juce::CriticalSection is re-entrant. Holding it throughout keeps prepareToPlay from changing
    // the rate or capacity between the prepare and the publication.
    const juce::ScopedLock setup (deviceSetupLock);
    closeDevice();

    // Listener registration belongs to the message thread; the device was built on a worker.
    newDevice->attachListeners();

    // The audio thread does not see the new device yet, so preparing it cannot race a block.
    newDevice->prepare (internalCapacity, internalSampleRate);
    const int stored = settings != nullptr ? settings->getIntValue ("qor.curr.preset", 0) : 0;
    // A stored index outside the range is pulled to its nearest end, so -3 selects cell 0.
    newDevice->setCurrentCell (juce::jlimit (0, QorDevice::scratchCell, stored), nullptr);

    device = std::move (newDevice);
    // Publishes the device to the audio thread, so it must follow the preparation above.
    // updateChainsTaken reads this pointer and therefore has to come after the store.
    audioDevice.store (device.get());
    updateChainsTaken();

    if (midiManager != nullptr)
    {
        midiManager->setDevice (device);
        auto l = std::make_unique<MidiControllerListener> (*this);
        midiManager->addListener (l.get());
        midiControllerListener = std::move (l);
    }

    listeners.call ([] (QorDeviceManagerListener& l) { l.deviceOpened(); });
}

bool QorDeviceManager::isDeviceOpen() const
{
    if (device == nullptr)
        return false;
    const juce::ScopedLock sl (device->deviceLock);
    return device->isOpen;
}

void QorDeviceManager::dropAudioDevicePointer()
{
    audioDevice.store (nullptr);
    // A block that read the old pointer started before the store; wait until that block ends.
    const auto epoch = blockEpoch.load();
    // An odd epoch means a block is running, and any change means it has ended. If it reads 7, the
    // loop leaves at 8 or later; if it reads 8, no wait is needed, since the next block will load
    // null.
    if ((epoch & 1u) != 0)
        while (blockEpoch.load() == epoch)
            std::this_thread::yield();
}

void QorDeviceManager::restoreDeviceBackup (const cmn::FileURL& url)
{
    if (! isDeviceOpen())
        return;
    if (auto files = device->getFileManager())
        files->restoreDeviceBackupWithGrantedPermissions (url);
}

void QorDeviceManager::closeDevice()
{
    const juce::ScopedLock setup (deviceSetupLock);
    if (device == nullptr)
        return;

    {
        const juce::ScopedLock sl (device->deviceLock);
        // Marked closed first, so anyone else still holding the shared pointer can see that the
        // device is no longer open.
        device->isOpen = false;
    }
    dropAudioDevicePointer();
    device.reset();

    if (midiManager != nullptr)
    {
        if (midiControllerListener != nullptr)
            midiManager->removeListener (midiControllerListener.get());
        midiControllerListener.reset();
        midiManager->setDevice (nullptr);
    }

    listeners.call ([] (QorDeviceManagerListener& l) { l.deviceClosed(); });
}

// ---- Notifications ----

template <typename Callback>
void QorDeviceManager::notifyListenersAsync (Callback&& callback)
{
    juce::WeakReference<QorDeviceManager> self (this);
    juce::MessageManager::callAsync ([self, callback]
    {
        // The manager is looked up on delivery, not when posting, so the callback gets a live
        // reference or is skipped.
        if (auto* m = self.get())
            m->listeners.call ([&] (QorDeviceManagerListener& l) { callback (*m, l); });
    });
}

void QorDeviceManager::triggerAsyncNotifyAboutDeviceChanges (QorChangeFlags flags,
                                                             QorDeviceManagerListener* originator)
{
    if (flags.has (QorChangeFlags::tunerWindow))
    {
        // Attaching the display already attached changes nothing; none detaches and stops.
        auto* display = isDeviceOpen() && device->isTunerShown() ? device->getTunerDisplay() : nullptr;
        tunerFilter.setTunerInterface (display);
    }

    juce::WeakReference<QorDeviceManager> self (this);
    juce::MessageManager::callAsync ([self, flags, originator]
    {
        auto* m = self.get();
        // The device may have closed between posting and delivery; the change is then dropped.
        if (m == nullptr || ! m->isDeviceOpen())
            return;
        m->listeners.callExcluding (originator, [&] (QorDeviceManagerListener& l) { l.deviceChanged (m, flags); });
    });
}

void QorDeviceManager::pollHostTempo()
{
    if (device == nullptr || ! device->takeHostTempoChange() || ! isDeviceOpen())
        return;
    device->updateTempoSyncedParams();
    triggerAsyncNotifyAboutDeviceChanges (QorChangeFlags::tempo, nullptr);
}

// ---- Gains and switches ----

void QorDeviceManager::setInputGain (float gain, bool notify)
{
    if (! std::isfinite (gain))
        return;
    {
        // Keeps the stored gain and the ramp target in step: without the lock, two callers could
        // leave one's value in the atomic and the other's in the ramp.
        const juce::ScopedLock sl (inputGainLock);
        inputGain.store (gain);
        inputGainRamp.setTarget (gain);
    }
    if (notify)
        notifyListenersAsync ([gain] (QorDeviceManager& m, QorDeviceManagerListener& l) { l.inputGainChanged (&m, gain); });
}

void QorDeviceManager::setOutputGain (float gain, bool)
{
    if (! std::isfinite (gain))
        return;
    {
        const juce::ScopedLock sl (outputGainLock);
        outputGain.store (gain);
        outputGainRampLeft.setTarget (gain);
        outputGainRampRight.setTarget (gain);
    }
    notifyListenersAsync ([gain] (QorDeviceManager& m, QorDeviceManagerListener& l) { l.outputGainChanged (&m, gain); });
}

void QorDeviceManager::setEffectsEnabled (bool enabled)
{
    if (enabled == effectsEnabled.load())
        return;
    effectsEnabled.store (enabled);
    // MIDI control loses its device while the effects are off and gets it back when they are
    // switched on.
    if (midiManager != nullptr)
        midiManager->setDevice (enabled ? device : nullptr);
    // Only the target moves, so the audio side fades between the dry and wet signals instead of
    // jumping.
    wetRamp.setTarget (enabled ? 1.0f : 0.0f);
    updateChainsTaken();
}

void QorDeviceManager::updateChainsTaken()
{
    // All three conditions must hold, so this has to run again whenever one of them changes or a
    // new device is published.
    if (auto* d = audioDevice.load())
        d->setChainsTaken (prepared.load() != 0 && rateSupported && effectsEnabled.load());
}

void QorDeviceManager::postRateProblem (const juce::String& problem)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    juce::WeakReference<QorDeviceManager> self (this);
    juce::MessageManager::callAsync ([self, problem]
    {
        auto* m = self.get();
        // Compared on delivery, so reportedRateProblem is touched only on the message thread, and
        // when the same text is posted twice in a row the second is ignored.
        if (m == nullptr || m->reportedRateProblem == problem)
            return;
        m->reportedRateProblem = problem;
        m->listeners.call ([&] (QorDeviceManagerListener& l) { l.sampleRateProblemChanged (m, problem); });
    });
}

// ---- MIDI level commands ----

QorDeviceManager::MidiControllerListener::~MidiControllerListener()
{
    if (auto* midi = manager.getMidiCtrlManager())
        midi->removeListener (this);
}

float QorDeviceManager::MidiControllerListener::gainForValue (int value) noexcept
{
    // Maps 0..127 linearly onto -100..+6 dB: 64 gives about -46.6 dB, a gain near 0.0047, and 120
    // lies just above unity at about +0.16 dB.
    const float dB = (float) value / 127.0f * 106.0f - 100.0f;
    // The bottom of the range returns exact zero instead of the 0.00001 that -100 dB would give.
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

void QorDeviceManager::MidiControllerListener::midiCtrlCommand (int commandId, int value)
{
    if (commandId == inputLevelCommand)
        manager.setInputGain (gainForValue (value), true);
    else if (commandId == outputLevelCommand)
        manager.setOutputGain (gainForValue (value));
}
} // namespace qor
