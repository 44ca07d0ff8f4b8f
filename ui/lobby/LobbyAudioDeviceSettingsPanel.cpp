// The settings panel of one device type on the audio devices page.
#include "ui/lobby/LobbyAudioDevicesPage.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/app/TestControlNames.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
using Panel = LobbyAudioDevicesPage::AudioDeviceSettingsPanel;

namespace
{
// A selector that says when its list opened, for tests that drive the program with keys
// ("audio popup <name>", with QOR_TEST_EVENTS set).
class PanelComboBox final : public AppComboBox
{
public:
    using AppComboBox::AppComboBox;

    // The base class opens the list first, so a test that reads the line can already send keys to
    // it.
    void showPopup() override
    {
        AppComboBox::showPopup();
        if (qor::QorTestEvents::isEnabled())
            qor::QorTestEvents::report ("audio popup " + TestControlNames::get (*this));
    }
};

// The device as the panel shows it, one test-events line per change:
// "audio device <name> rate <Hz> buffer <samples>", or "audio device none".
void reportDevice (juce::AudioIODevice* device)
{
    // Shared by all panels, so a panel rebuilt for an unchanged device does not repeat its line.
    static juce::String last;
    if (! qor::QorTestEvents::isEnabled())
        return;
    const auto line = device == nullptr ? juce::String ("audio device none")
                                        : "audio device " + device->getName() + " rate "
                                              + juce::String (juce::roundToInt (device->getCurrentSampleRate())) + " buffer "
                                              + juce::String (device->getCurrentBufferSizeSamples());
    if (line != last)
        qor::QorTestEvents::report (last = line);
}
} // namespace

// Scans the type before anything asks it for names or indexes, as JUCE requires. No control exists
// yet: the page first adds the panel to itself, then calls updateAllControls to build them.
Panel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& deviceType, const SetupDetails& details)
    : type (deviceType), setup (details)
{
    jassert (setup.manager != nullptr);
    type.scanForDevices();
    manager().addChangeListener (this);
}

Panel::~AudioDeviceSettingsPanel()
{
    // Goes first, so that no change message can reach a panel whose controls are being deleted.
    manager().removeChangeListener (this);

    // The children go in reverse order of the fields.
    resetDeviceButton.reset();
    showUIButton.reset();
    inputLevelMeter.reset();
    testButton.reset();
    outputChanList.reset();
    outputChanLabel.reset();
    inputChanList.reset();
    inputChanLabel.reset();
    bufferSizeDropDown.reset();
    bufferSizeLabel.reset();
    sampleRateDropDown.reset();
    sampleRateLabel.reset();
    inputDeviceDropDown.reset();
    inputDeviceLabel.reset();
    outputDeviceDropDown.reset();
    outputDeviceLabel.reset();
}

// Gives the size and how long it lasts: 512 samples at 48000 Hz are 512 * 1000 / 48000 = 10.67,
// shown as 10.7 ms. A rate of zero or below counts as 48000, which avoids a division by zero.
juce::String Panel::describeBufferSize (int numSamples, double sampleRate)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    return juce::String (numSamples) + " " + TRANS ("samples") + " ("
           + juce::String ((double) numSamples * 1000.0 / rate, 1) + " " + TRANS ("ms") + ")";
}

std::unique_ptr<AppLabel> Panel::makeLabel (const juce::String& text)
{
    auto label = std::make_unique<AppLabel> (juce::String(), text);
    if (const auto* lf = getAppLookAndFeel())
        label->setFont (lf->baseFont);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*label);
    return label;
}

std::unique_ptr<AppComboBox> Panel::makeComboBox()
{
    auto box = std::make_unique<PanelComboBox> (juce::String());
    box->setWantsKeyboardFocus (false);
    addAndMakeVisible (*box);
    box->addListener (this);
    return box;
}

std::unique_ptr<juce::TextButton> Panel::makeButton (const juce::String& text, const juce::String& tooltip)
{
    auto button = std::make_unique<juce::TextButton> (text, tooltip);
    button->setWantsKeyboardFocus (false);
    addAndMakeVisible (*button);
    button->addListener (this);
    return button;
}

// Item ids are the device's index plus one, because a combo box uses id 0 for "nothing selected";
// the entry for no device has id -1. The box ends on that entry, so selectCurrentDevices must
// follow to show the device in use.
void Panel::fillDeviceBox (juce::ComboBox& box, bool forInput)
{
    const auto names = type.getDeviceNames (forInput);
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);
    box.addItem ("< " + TRANS ("none") + " >", -1);
    box.setSelectedId (-1, juce::dontSendNotification);
}

// Turns the index of the open device into the ids of fillDeviceBox: index 2 selects id 3. A device
// that the type does not find has index -1, which gives id 0 and leaves the box without a
// selection.
void Panel::selectCurrentDevices()
{
    auto* device = manager().getCurrentAudioDevice();
    if (outputDeviceDropDown != nullptr)
    {
        const int index = type.getIndexOfDevice (device, false);
        outputDeviceDropDown->setSelectedId (index + 1, juce::dontSendNotification);
        if (testButton != nullptr)
            testButton->setEnabled (index >= 0);
    }
    if (inputDeviceDropDown != nullptr)
        inputDeviceDropDown->setSelectedId (type.getIndexOfDevice (device, true) + 1, juce::dontSendNotification);
}

// Drops the old button and makes a new one if the current device has a control panel. A new button
// has no bounds until resized() runs, so both callers lay out afterwards.
void Panel::updateControlPanelButton()
{
    showUIButton.reset();
    auto* device = manager().getCurrentAudioDevice();
    if (device != nullptr && device->hasControlPanel())
        showUIButton = makeButton (TRANS ("Control panel"), TRANS ("Opens the device's own control panel"));
}

// Label and list are made and deleted together, which lets resized() test the list alone. Both go
// when the setup allows no channels or the device has fewer than the minimum: with a minimum of 1,
// a device without inputs gets no input list.
void Panel::updateChannelList (std::unique_ptr<AppLabel>& label, std::unique_ptr<ChannelSelectorListBox>& list,
                               juce::AudioIODevice& device, bool forInput)
{
    const int maxChannels = forInput ? setup.maxNumInputChannels : setup.maxNumOutputChannels;
    const int minChannels = forInput ? setup.minNumInputChannels : setup.minNumOutputChannels;
    const int available = (forInput ? device.getInputChannelNames() : device.getOutputChannelNames()).size();
    if (maxChannels < 1 || available < minChannels)
    {
        list.reset();
        label.reset();
        return;
    }
    if (list == nullptr)
    {
        list = std::make_unique<ChannelSelectorListBox> (
            setup, forInput ? ChannelSelectorListBox::audioInputType : ChannelSelectorListBox::audioOutputType,
            forInput ? TRANS ("(no audio input channels found)") : TRANS ("(no audio output channels found)"));
        addAndMakeVisible (*list);
        label = makeLabel (forInput ? TRANS ("Active audio input channels:") : TRANS ("Active audio output channels:"));
    }
    list->refresh();
}

void Panel::updateRateAndSizeBoxes (juce::AudioIODevice& device)
{
    // The boxes are refilled silently: their listener is this panel, and a refill is no choice.
    if (sampleRateDropDown != nullptr)
    {
        sampleRateDropDown->removeListener (this);
        sampleRateDropDown->clear (juce::dontSendNotification);
    }
    else
    {
        sampleRateDropDown = makeComboBox();
        // makeComboBox has attached the panel; detaching it brings both branches to the same state
        // for the one addListener below.
        sampleRateDropDown->removeListener (this);
        sampleRateLabel = makeLabel (TRANS ("Sample rate:"));
        TestControlNames::set (*sampleRateDropDown, "audio-sample-rate");
    }
    for (const auto rate : device.getAvailableSampleRates())
    {
        // The item id is the rate itself, 44100 for "44100 Hz", so comboBoxChanged can use the
        // selected id as the new rate. The loop ends at the first rate above maxSampleRate, and
        // rates listed after it are left out too.
        const int r = juce::roundToInt (rate);
        if (r > maxSampleRate)
            break;
        sampleRateDropDown->addItem (juce::String (r) + " Hz", r);
    }
    sampleRateDropDown->setSelectedId (juce::roundToInt (device.getCurrentSampleRate()), juce::dontSendNotification);
    sampleRateDropDown->addListener (this);

    if (bufferSizeDropDown != nullptr)
    {
        bufferSizeDropDown->removeListener (this);
        bufferSizeDropDown->clear (juce::dontSendNotification);
    }
    else
    {
        bufferSizeDropDown = makeComboBox();
        bufferSizeDropDown->removeListener (this);
        bufferSizeLabel = makeLabel (TRANS ("Audio buffer size:"));
        TestControlNames::set (*bufferSizeDropDown, "audio-buffer-size");
    }
    // The durations in the item texts depend on the rate, so the sizes are written anew on each
    // update. Their ids are the sizes in samples.
    const double rate = device.getCurrentSampleRate();
    for (const auto size : device.getAvailableBufferSizes())
        bufferSizeDropDown->addItem (describeBufferSize (size, rate), size);
    bufferSizeDropDown->setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->addListener (this);
}

// Brings the controls in line with the manager: the page calls it once for a new panel,
// changeListenerCallback after each change message. The layout comes last because controls may
// have appeared or gone.
void Panel::updateAllControls()
{
    const bool separate = type.hasSeparateInputsAndOutputs();

    // A type without separate inputs and outputs has one box for the whole device, so the box is
    // needed even when no outputs are wanted. The test button still depends on outputs.
    if (setup.maxNumOutputChannels > 0 || ! separate)
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = makeComboBox();
            TestControlNames::set (*outputDeviceDropDown, "audio-output-device");
            outputDeviceLabel = makeLabel (separate ? TRANS ("Output:") : TRANS ("Device:"));
            if (setup.maxNumOutputChannels > 0)
                testButton = makeButton (TRANS ("Test output"), TRANS ("Plays a test tone"));
        }
        fillDeviceBox (*outputDeviceDropDown, false);
    }

    if (setup.maxNumInputChannels > 0 && separate)
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = makeComboBox();
            TestControlNames::set (*inputDeviceDropDown, "audio-input-device");
            inputDeviceLabel = makeLabel (TRANS ("Input:"));
        }
        fillDeviceBox (*inputDeviceDropDown, true);
    }

    // A fresh meter each time: it takes the input meter of the device as it is now.
    inputLevelMeter.reset();
    inputLevelMeter = std::make_unique<DeviceManagerInputLevelMeter> (manager(), LobbyAudioDevicesPage::findInputLevels (manager()));
    addAndMakeVisible (*inputLevelMeter);

    // Must come after both boxes are filled, since filling leaves them on the entry for no device.
    selectCurrentDevices();
    updateControlPanelButton();

    auto* device = manager().getCurrentAudioDevice();
    if (device != nullptr && device->hasControlPanel())
    {
        if (resetDeviceButton == nullptr)
            resetDeviceButton = makeButton (TRANS ("Reset device"),
                                            TRANS ("Resets the audio interface - sometimes needed after changing a device's "
                                                   "properties in its custom control panel"));
    }
    else
    {
        resetDeviceButton.reset();
    }

    if (device != nullptr)
    {
        updateChannelList (outputChanLabel, outputChanList, *device, false);
        updateChannelList (inputChanLabel, inputChanList, *device, true);
        updateRateAndSizeBoxes (*device);
    }
    else
    {
        // Rate and buffer size belong to an open device, so their controls go with it.
        sampleRateLabel.reset();
        sampleRateDropDown.reset();
        bufferSizeLabel.reset();
        bufferSizeDropDown.reset();
        if (outputDeviceDropDown != nullptr)
            outputDeviceDropDown->setSelectedId (-1, juce::dontSendNotification);
        if (inputDeviceDropDown != nullptr)
            inputDeviceDropDown->setSelectedId (-1, juce::dontSendNotification);
    }

    sendLookAndFeelChange();
    resized();
    // resized() ends in fitHeight but returns early while the panel is outside a page; this call
    // sets the height in that case too.
    fitHeight();
    reportDevice (device);
}

// Makes the panel end 4 pixels below its lowest visible child that has an area: a bottom of 300
// gives a height of 304. Controls cut to zero height do not count.
void Panel::fitHeight()
{
    if (inLayout)
        return;
    // setSize calls resized() when the height changes, which would start another layout; the flag
    // stops that.
    const juce::ScopedValueSetter<bool> guard (inLayout, true);
    int bottom = 0;
    for (auto* child : getChildren())
        if (child->isVisible() && ! child->getBounds().isEmpty())
            bottom = juce::jmax (bottom, child->getBottom());
    setSize (getWidth(), bottom + 4);
}

void Panel::resized()
{
    if (inLayout || findParentComponentOfClass<LobbyAudioDevicesPage>() == nullptr)
        return;
    {
        // The inner block makes the flag fall before the fitHeight call at the end, which would
        // return at once while it is set.
        const juce::ScopedValueSetter<bool> guard (inLayout, true);

        const int uh = getLookAndFeelUnitHeight(), uw = getLookAndFeelUnitWidth();
        const int cw = juce::jmin (juce::roundToInt (40.0 * uw), getWidth());
        const int rowH = juce::roundToInt (1.7 * uh);
        const int gap = juce::roundToInt (0.4 * uh);
        const int hgap = juce::roundToInt (0.52 * uw);
        const int listMax = juce::roundToInt (5.0 * uh);
        const int column = LobbyAudioDevicesPage::columnHeight;
        // Cuts a height to what is left of the column below top: with 10 pixels left a row of 27
        // gets 10, and past the end it gets 0.
        const auto fit = [column] (int top, int h) { return juce::jlimit (0, juce::jmax (0, column - top), h); };
        int y = 0;

        const int testW = testButton != nullptr ? juce::jmin (testButton->getBestWidthForHeight (rowH), cw) : 0;
        // With a test button the meter takes the same width, so the two line up at the right edge;
        // otherwise it gets a sixth of the column.
        const int meterW = testButton != nullptr ? testW : juce::jmin (cw / 6, cw);

        if (outputDeviceDropDown != nullptr)
        {
            outputDeviceLabel->setBounds (0, 0, cw, fit (0, rowH));
            int boxW = cw;
            if (testButton != nullptr)
            {
                testButton->setBounds (cw - testW, rowH, testW, fit (rowH, rowH));
                boxW = cw - testW - hgap;
            }
            outputDeviceDropDown->setBounds (0, rowH, juce::jmax (0, boxW), fit (rowH, rowH));
            y = 2 * rowH + gap;
        }

        if (inputDeviceDropDown != nullptr)
        {
            inputDeviceLabel->setBounds (0, y, cw, fit (y, rowH));
            // A first place for the meter, in the row of the input box. If there is an input
            // channel list, its block below moves the meter beside that list.
            inputLevelMeter->setBounds (cw - meterW, y + rowH, meterW, fit (y + rowH, rowH));
            inputDeviceDropDown->setBounds (0, y + rowH, juce::jmax (0, cw - meterW - hgap), fit (y + rowH, rowH));
            y += 2 * rowH + gap;
        }

        // Shows at least 2 rows and at most what fits in listMax, with a cap no lower than 2. With
        // listMax 80 and rows of 20 the cap is 4: ten channels get 4 * 20 = 80 plus the outlines,
        // and one channel still gets 2 rows. The jmax avoids a division by zero.
        const auto listHeight = [listMax] (ChannelSelectorListBox& list) {
            const int rows = list.getNumRows();
            int maxRows = listMax / juce::jmax (1, list.getRowHeight());
            if (maxRows < 3)
                maxRows = 2;
            const int shown = rows < 2 ? 2 : juce::jmin (rows, maxRows);
            return shown * list.getRowHeight() + 2 * list.getOutlineThickness();
        };

        if (inputChanList != nullptr)
        {
            inputChanLabel->setBounds (0, y, cw, fit (y, rowH));
            inputLevelMeter->setBounds (cw - meterW, y + rowH, meterW, fit (y + rowH, rowH));
            const int h = fit (y + rowH, listHeight (*inputChanList));
            inputChanList->setBounds (0, y + rowH, juce::jmax (0, cw - meterW - hgap), h);
            y += rowH + h + gap;
        }

        if (outputChanList != nullptr)
        {
            outputChanLabel->setBounds (0, y, cw, fit (y, rowH));
            const int h = fit (y + rowH, listHeight (*outputChanList));
            outputChanList->setBounds (0, y + rowH, cw, h);
            y += rowH + h + gap;
        }

        y += 2 * gap;

        for (auto [label, box] : { std::pair<juce::Label*, juce::ComboBox*> { sampleRateLabel.get(), sampleRateDropDown.get() },
                                   std::pair<juce::Label*, juce::ComboBox*> { bufferSizeLabel.get(), bufferSizeDropDown.get() } })
        {
            if (box == nullptr)
                continue;
            label->setVisible (true);
            box->setVisible (true);
            label->setBounds (0, y, cw, fit (y, rowH));
            box->setBounds (0, y + rowH, cw, fit (y + rowH, rowH));
            y += 2 * rowH + gap;
        }

        // The two buttons share the last row. The reset button starts after the control panel
        // button, or at the left edge without one, and is narrowed to the width that remains.
        const int buttonY = y + gap;
        int x = 0;
        if (showUIButton != nullptr)
        {
            showUIButton->setVisible (true);
            const int w = juce::jmin (showUIButton->getBestWidthForHeight (rowH), cw);
            showUIButton->setBounds (0, buttonY, w, fit (buttonY, rowH));
            x = w + hgap;
        }
        if (resetDeviceButton != nullptr)
        {
            resetDeviceButton->setVisible (true);
            const int w = juce::jmin (resetDeviceButton->getBestWidthForHeight (rowH), juce::jmax (0, cw - x));
            resetDeviceButton->setBounds (x, buttonY, w, fit (buttonY, rowH));
        }
    }
    fitHeight();
}

// Turns a choice into a new device setup. It starts from the manager's current setup, so settings
// the box does not concern keep their values.
void Panel::comboBoxChanged (juce::ComboBox* box)
{
    // Boxes that do not exist are null as well, so a null argument would match one of them below.
    if (box == nullptr)
        return;

    auto config = manager().getAudioDeviceSetup();
    juce::String error;

    if (box == outputDeviceDropDown.get() || box == inputDeviceDropDown.get())
    {
        // Both names are read from the boxes, whichever changed. The entry for none has id -1 and
        // becomes an empty name, which JUCE takes as no device.
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName = outputDeviceDropDown->getSelectedId() < 0 ? juce::String() : outputDeviceDropDown->getText();
        if (inputDeviceDropDown != nullptr)
            config.inputDeviceName = inputDeviceDropDown->getSelectedId() < 0 ? juce::String() : inputDeviceDropDown->getText();
        // One device serves both directions here and has only the output box, so its name goes
        // into both fields.
        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;
        if (box == inputDeviceDropDown.get())
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        // The second argument marks the setup as the user's own choice, which the manager keeps
        // for its saved state.
        error = manager().setAudioDeviceSetup (config, true);
        // Opening can fail or end on another device, so the boxes are set again from what the
        // manager really has open.
        selectCurrentDevices();
        updateControlPanelButton();
        resized();
    }
    else if (box == sampleRateDropDown.get())
    {
        // The id is the rate in Hz; 0 means nothing is selected and changes nothing.
        if (box->getSelectedId() > 0)
        {
            config.sampleRate = box->getSelectedId();
            error = manager().setAudioDeviceSetup (config, true);
        }
    }
    else if (box == bufferSizeDropDown.get())
    {
        if (box->getSelectedId() > 0)
        {
            config.bufferSize = box->getSelectedId();
            error = manager().setAudioDeviceSetup (config, true);
        }
    }

    if (error.isNotEmpty())
        reportError (error);
}

void Panel::reportError (const juce::String& error)
{
    if (auto* app = AppBase::getInstance())
        app->showErrorMessage (juce::Result::fail (TRANS ("Error when trying to open audio device!") + "\n\n" + error));
}

void Panel::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == testButton.get())
    {
        manager().playTestSound();
    }
    else if (button == showUIButton.get())
    {
        if (auto* device = manager().getCurrentAudioDevice())
        {
            // An invisible modal window blocks the application's own while the device's panel is up.
            juce::Component modalWindow;
            // Being a local, the window ends its modal state when this block is left, also when
            // the control panel reports no change.
            modalWindow.setOpaque (true);
            modalWindow.addToDesktop (0);
            modalWindow.enterModalState (true);

            // JUCE returns true here when the device has to be reopened for its new settings. The
            // device pointer must not be used after closeAudioDevice, which deletes the device.
            if (device->showControlPanel())
            {
                device->stop();
                manager().closeAudioDevice();
                manager().restartLastAudioDevice();
                if (auto* top = getTopLevelComponent())
                    top->toFront (true);
            }
        }
    }
    else if (button == resetDeviceButton.get())
    {
        if (auto* device = manager().getCurrentAudioDevice())
            device->stop();
        manager().closeAudioDevice();
        manager().restartLastAudioDevice();
    }
}

// The manager's change messages arrive asynchronously, so the rebuild runs after the click or
// choice that caused it and does not delete a button inside its own callback.
void Panel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}
} // namespace cmn
