/*
 * Makes, sizes and shows a device's tuner window, and registers that routine with QorDevice as its
 * opener. The size comes from the look's units, cut down to the main window's content area. The
 * finished popup goes to a call-out and is then set as the device's tuner display.
 */
#include "ui/device/QorTunerWindowOpener.h"

#include "common/ui/UiServices.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/device/QorTunerPopup.h"

namespace qor
{
namespace
{
// The main window's content area: a document window's content component, else the window.
juce::Rectangle<int> mainContentArea()
{
    auto* services = cmn::UiServices::get();
    auto* window = services != nullptr ? services->getMainWindow() : nullptr;
    // Without a main window the result is empty, which windowSize() takes as no limit.
    if (window == nullptr)
        return {};
    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (window))
        if (auto* content = resizable->getContentComponent())
            return content->getLocalBounds();
    return window->getLocalBounds();
}

juce::PropertiesFile* settingsFor (QorDevice& device)
{
    if (auto* manager = device.getManager(); manager != nullptr && manager->getSettings() != nullptr)
        return manager->getSettings();
    return cmn::getUiSettings();
}
} // namespace

void QorTunerWindowOpener::install()
{
    QorDevice::setTunerWindowOpener ([] (QorDevice& device) { return open (device); });
}

void QorTunerWindowOpener::uninstall()
{
    QorDevice::setTunerWindowOpener ({});
}

juce::Point<int> QorTunerWindowOpener::windowSize (int unitWidth, int unitHeight, juce::Rectangle<int> area)
{
    // Both sides follow the unit width, so the shape stays about 5:3: a unit width of 20 gives 615
    // by 369.
    int width = juce::roundToInt ((double) unitWidth * 30.769);
    int height = juce::roundToInt ((double) unitWidth * 18.462);
    if (! area.isEmpty())
    {
        width = juce::jmin (width, area.getWidth());
        // Three unit heights stay free: an area 400 high with a unit height of 20 allows 340.
        // Lower areas can give a negative result, which open() raises to 0.
        height = juce::jmin (height, area.getHeight() - juce::roundToInt ((double) unitHeight * 3.0));
    }
    return { width, height };
}

QorTunerPopup* QorTunerWindowOpener::open (QorDevice& device)
{
    // A device not held by a shared_ptr yields an empty pointer here instead of an exception.
    auto* popup = new QorTunerPopup (std::static_pointer_cast<QorDevice> (device.weak_from_this().lock()), settingsFor (device));
    const auto size = windowSize (cmn::getLookAndFeelUnitWidth(), cmn::getLookAndFeelUnitHeight(), mainContentArea());
    popup->setSize (juce::jmax (0, size.x), juce::jmax (0, size.y));

    new cmn::CallOutDialog::Callback (TRANS ("Tuner"), popup, {}, nullptr);
    device.setTunerDisplay (popup); // the analysis reports to this window while it is shown
    return popup;
}
} // namespace qor
