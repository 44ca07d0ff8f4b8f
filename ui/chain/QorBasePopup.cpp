/*
 * Fills a popup's background and closes it from the keyboard. A matching key in keyPressed leads
 * to closeAsync, which posts a message that ends in the virtual closePopup, so the popup is not
 * closed inside its own key handler.
 */
#include "ui/chain/QorBasePopup.h"

#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace qor
{
QorBasePopup::QorBasePopup (std::weak_ptr<QorDevice> d) : device (std::move (d))
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
}

void QorBasePopup::paint (juce::Graphics& g)
{
    if (const auto* lf = cmn::getAppLookAndFeel())
        g.fillAll (lf->panelColour);
    else
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

QorBasePopup::~QorBasePopup() = default;

void QorBasePopup::setCloseKeysFromCommand (juce::ApplicationCommandManager& manager, juce::CommandID command)
{
    // Cleared first, so keys of an earlier command do not remain when the manager has no mappings.
    closeKeys.clear();
    if (auto* mappings = manager.getKeyMappings())
        closeKeys = mappings->getKeyPressesAssignedToCommand (command);
}

bool QorBasePopup::keyPressed (const juce::KeyPress& key)
{
    if (! closeKeys.contains (key))
        return false;
    closeAsync();
    return true;
}

void QorBasePopup::closeAsync()
{
    // The popup may be deleted before the message runs, so the lambda holds no plain pointer.
    juce::WeakReference<QorBasePopup> self (this);
    juce::MessageManager::callAsync ([self] {
        if (auto* popup = self.get())
            popup->closePopup();
    });
}

void QorBasePopup::closePopup()
{
    cmn::closeEnclosingDialog (this, 0);
}
} // namespace qor
