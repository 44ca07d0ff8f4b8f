#include "ui/device/QorTunerWindowOpener.h"

#include "common/app/AppBase.h"
#include "common/ui/UiServices.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/device/QorTunerPopup.h"

namespace qor
{
namespace
{
constexpr int speakerIcon = 1615;
constexpr int mutedSpeakerIcon = 1616;
constexpr int backgroundImage = 1644;

std::unique_ptr<juce::Drawable> tunerImage (int resource)
{
    if (auto svg = cmn::loadSvgResource (resource))
        return cmn::createRecolouredDrawable (*svg, juce::Colour (QorTunerWindowOpener::tunerColour));
    return nullptr;
}

// The main window's content area: a document window's content component, else the window.
juce::Rectangle<int> mainContentArea()
{
    auto* services = cmn::UiServices::get();
    auto* window = services != nullptr ? services->getMainWindow() : nullptr;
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
    int width = juce::roundToInt ((double) unitWidth * 30.769);
    int height = juce::roundToInt ((double) unitWidth * 18.462);
    if (! area.isEmpty())
    {
        width = juce::jmin (width, area.getWidth());
        height = juce::jmin (height, area.getHeight() - juce::roundToInt ((double) unitHeight * 3.0));
    }
    return { width, height };
}

QorTunerPopup* QorTunerWindowOpener::open (QorDevice& device)
{
    auto* popup = new QorTunerPopup();
    popup->setOpaque (true);
    popup->setDevice (std::static_pointer_cast<QorDevice> (device.weak_from_this().lock()));
    if (auto* app = cmn::AppBase::getInstance())
        popup->setCloseKeysFromCommand (app->getCommandManager(), showTunerCommand);

    int storedFrequency = 440;
    if (auto* settings = settingsFor (device))
    {
        storedFrequency = settings->getIntValue ("qor.tuner.ref.freq", 440);
        popup->muteOutput = settings->getBoolValue ("qor.tuner.mute.output", false);
    }
    popup->referenceFrequency = (float) juce::jlimit (430, 460, storedFrequency);

    popup->setTunerDisplay (QorTunerPopup::noNote, 0.0f);
    popup->background = tunerImage (backgroundImage);

    auto& label = popup->refFrequencyLabel;
    label.setEditable (true);
    label.setTooltip (TRANS ("Reference frequency"));
    label.setText (juce::String (juce::jlimit (430, 460, juce::roundToInt (popup->referenceFrequency))),
                   juce::dontSendNotification);
    popup->addAndMakeVisible (label);

    auto& mute = popup->muteButton;
    mute.setTooltip (TRANS ("Mute the output"));
    mute.mutedImage = tunerImage (mutedSpeakerIcon);
    mute.speakerImage = tunerImage (speakerIcon);
    mute.setToggleState (popup->muteOutput, juce::dontSendNotification);
    popup->addAndMakeVisible (mute);

    const auto size = windowSize (cmn::getLookAndFeelUnitWidth(), cmn::getLookAndFeelUnitHeight(), mainContentArea());
    popup->setSize (juce::jmax (0, size.x), juce::jmax (0, size.y));

    new cmn::CallOutDialog::Callback (TRANS ("Tuner"), popup, {}, nullptr);
    device.setTunerDisplay (popup); // the analysis reports to this window while it is shown
    return popup;
}
} // namespace qor
