/*
 * Shows the current cell of a device as one centred label and decides whether the transport's
 * output is muted. Device change flags lead to a re-read of the cell, while a device start leads
 * to the mute decision. The constructor registers with both sources and the destructor unregisters
 * from them.
 */
#include "app/QorEditorManager.h"

#include "app/QorMain.h"
#include "app/QorTestEvents.h"
#include "engine/device/QorDeviceManager.h"

namespace qor
{
QorEditorManager::QorEditorManager (std::shared_ptr<QorDeviceManager> manager)
    : deviceManager (std::move (manager))
{
    setOpaque (true);
    cellLabel.setJustificationType (juce::Justification::centred);
    cellLabel.setFont (juce::Font (28.0f));
    cellLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (cellLabel);

    if (deviceManager != nullptr)
        deviceManager->addListener (this);
    if ((listenedTransport = getTransport()) != nullptr)
        listenedTransport->addListener (this);
    refreshCell();

    // Posted, so the rule first runs after construction; the weak reference makes it a no-op if
    // the page is deleted before then.
    juce::WeakReference<QorEditorManager> weakThis (this);
    juce::MessageManager::callAsync ([weakThis] {
        if (auto* self = weakThis.get())
            self->applyOutputWarningRule();
    });
}

QorEditorManager::~QorEditorManager()
{
    if (listenedTransport != nullptr)
        listenedTransport->removeListener (this);
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);
}

QorTransport* QorEditorManager::getTransport() const
{
    // The instance is checked first because getAdapter would create the application object.
    auto* app = QorMain::getInstanceWithoutCreating();
    auto* adapter = app != nullptr ? QorMain::getAdapter() : nullptr;
    return adapter != nullptr ? adapter->transport.get() : nullptr;
}

void QorEditorManager::applyOutputWarningRule()
{
    auto* transport = getTransport();
    if (transport == nullptr)
        return;
    auto* app = QorMain::getInstanceWithoutCreating();
    auto* settings = app != nullptr ? app->getSettings() : nullptr;
    // Missing settings count as the check being on. With it on and isInputNotMicrophone() false,
    // the result is true and the output is muted.
    const bool check = settings == nullptr || settings->getBoolValue ("check.ai.connection", true);
    transport->setOutputMute (check && ! transport->isInputNotMicrophone(), true);
}

void QorEditorManager::deviceChanged (QorDeviceManager*, QorChangeFlags flags)
{
    if (flags.has (QorChangeFlags::selection) || flags.has (QorChangeFlags::name))
        refreshCell();
}

void QorEditorManager::refreshCell()
{
    if (deviceManager == nullptr || deviceManager->getDevice() == nullptr)
        return;
    const int cell = deviceManager->getCurrentCell();
    const auto name = deviceManager->getCellName (cell);
    // Cells count from zero but are shown from one: cell 4 named "Lead" reads "5  Lead".
    cellLabel.setText (juce::String (cell + 1) + "  " + name, juce::dontSendNotification);
    // A rename of the same cell updates the label without a new report; starting at -1 makes the
    // first valid cell count as a change.
    if (cell != shownCell)
    {
        shownCell = cell;
        QorTestEvents::report ("cell " + juce::String (cell) + " " + name);
    }
}

void QorEditorManager::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void QorEditorManager::resized()
{
    cellLabel.setBounds (getLocalBounds());
}
} // namespace qor
