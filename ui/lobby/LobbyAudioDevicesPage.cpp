/*
 * Lays out one column of audio and MIDI settings over a shared device manager, which holds the
 * real state while the controls only mirror it. Choosing a device type switches the manager and
 * replaces the settings panel, which then handles that type's devices itself. Change messages from
 * the manager lead to updateAllControls, which brings the controls up to date and ends in
 * resized(). The MIDI list flips inputs directly in the manager and reads its ticks back from
 * there when painting. Sections that were not asked for stay null, so the shared methods test for
 * them.
 */
#include "ui/lobby/LobbyAudioDevicesPage.h"

#include "common/app/AppBase.h"
#include "common/app/NullAudioIODeviceType.h"
#include "common/app/TestControlNames.h"
#include "common/audio/DeviceCallbackChain.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
juce::Font pageBaseFont()
{
    if (const auto* lf = getAppLookAndFeel())
        return lf->baseFont;
    return juce::Font (15.0f);
}

// Without an application or its settings the fallback is returned, so the switch rows still show a
// state.
bool readSetting (const char* key, bool fallback)
{
    if (auto* app = AppBase::getInstance())
        if (auto* settings = app->getSettings())
            return settings->getBoolValue (key, fallback);
    return fallback;
}

// The switch rows write at once, so the choice survives a crash as well as a quit.
void writeSetting (const char* key, bool value)
{
    if (auto* app = AppBase::getInstance())
        if (auto* settings = app->getSettings())
        {
            settings->setValue (key, value);
            settings->saveIfNeeded();
        }
}

// A quarter more than the unit height, so 16 gives 20; the lower limit keeps a row at least one
// pixel high.
int midiRowHeight()
{
    return juce::jmax (1, juce::roundToInt (1.25 * getLookAndFeelUnitHeight()));
}
} // namespace

//==============================================================================
LobbyAudioDevicesPage::LobbyAudioDevicesPage (const juce::String& name, int id, LobbyViewBase* owningView,
                                              juce::AudioDeviceManager& manager, int minInputs, bool showAudioSection,
                                              bool showMidiInputsSection)
    : LobbyPageBase (name, owningView, id), deviceManager (manager), minInputChannels (minInputs)
{
    auto& types = deviceManager.getAvailableDeviceTypes(); // scans once

    if (showAudioSection && ! types.isEmpty())
    {
        // Item ids are the index in the manager's full type list plus one, also when a type is
        // skipped: with the null type second of three, the items get ids 1 and 3. This lets the
        // other methods find the type again as types[id - 1].
        deviceTypeDropDown = std::make_unique<AppComboBox> (juce::String());
        deviceTypeDropDown->setWantsKeyboardFocus (false);
        // The null device type stands in when no sound card opens; it is listed only when it is
        // the only type or the one in use (see updateAllControls), so a player chooses among the
        // real ones.
        for (int i = 0; i < types.size(); ++i)
            if (types.size() == 1 || types.getUnchecked (i)->getTypeName() != NullAudioIODeviceType::typeName)
                deviceTypeDropDown->addItem (types.getUnchecked (i)->getTypeName(), i + 1);
        addAndMakeVisible (*deviceTypeDropDown);
        deviceTypeDropDown->addListener (this);
        TestControlNames::set (*deviceTypeDropDown, "audio-device-type");

        deviceTypeLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Technology:"));
        deviceTypeLabel->setFont (pageBaseFont());
        deviceTypeLabel->setJustificationType (juce::Justification::centredLeft);
        deviceTypeLabel->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*deviceTypeLabel);

        // The row gets functions that read and write the setting by its key. They capture nothing,
        // so they do not depend on the page's lifetime.
        checkConnectionRow = std::make_unique<LobbySwitchButton> (
            TRANS ("Check Audio Interface Connection"), [] { return readSetting (checkConnectionKey, checkConnectionDefault); },
            [] (bool on) { writeSetting (checkConnectionKey, on); });
        addAndMakeVisible (*checkConnectionRow);
        TestControlNames::set (checkConnectionRow->getSwitch(), "audio-check-connection");

        releaseAudioRow = std::make_unique<LobbySwitchButton> (
            TRANS ("Release Audio in Background"), [] { return readSetting (releaseAudioKey, releaseAudioDefault); },
            [] (bool on) { writeSetting (releaseAudioKey, on); });
        addAndMakeVisible (*releaseAudioRow);
        TestControlNames::set (releaseAudioRow->getSwitch(), "audio-release-in-background");
    }

    if (showMidiInputsSection)
    {
        midiInputsList = std::make_unique<MidiInputSelectorComponentListBox> (
            deviceManager, "(" + TRANS ("No MIDI inputs available") + ")");
        addAndMakeVisible (*midiInputsList);

        midiInputsLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Active MIDI inputs:"));
        midiInputsLabel->setFont (pageBaseFont());
        midiInputsLabel->setJustificationType (juce::Justification::topLeft);
        midiInputsLabel->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*midiInputsLabel);
    }

    deviceManager.addChangeListener (this);
    updateAllControls();
}

LobbyAudioDevicesPage::~LobbyAudioDevicesPage()
{
    // Unregistering comes before the children are deleted, so no callback can run on a page that
    // is half taken down.
    deviceManager.removeChangeListener (this);
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->removeListener (this);

    // The children go in reverse order of the fields.
    midiInputsList.reset();
    midiInputsLabel.reset();
    audioDeviceSettingsComp.reset();
    releaseAudioRow.reset();
    checkConnectionRow.reset();
    deviceTypeDropDown.reset();
    deviceTypeLabel.reset();
}

// The callback chain belongs to the application, so its input meter is right only for the
// application's own manager. Any other manager gets null, as does an application without a chain.
DeviceLevelMeter::Ptr LobbyAudioDevicesPage::findInputLevels (juce::AudioDeviceManager& manager)
{
    if (! AppBase::hasAudioDeviceManager() || AppBase::getAudioDeviceManager() != &manager)
        return nullptr;
    auto* chain = AppBase::getDeviceCallbackChain();
    return chain != nullptr ? chain->getInputMeter() : nullptr;
}

// Runs at construction, after each change message and after a type choice. The settings panel is
// replaced only when the type differs or the panel is gone; otherwise it stays and updates itself,
// since it listens to the manager too.
void LobbyAudioDevicesPage::updateAllControls()
{
    if (deviceTypeDropDown != nullptr)
    {
        const auto currentType = deviceManager.getCurrentAudioDeviceType();
        auto& allTypes = deviceManager.getAvailableDeviceTypes();
        // A type that was left out at construction is added once it is in use, with the same
        // index-plus-one id, so that the text set below finds its item.
        for (int i = 0; i < allTypes.size(); ++i)
            if (allTypes.getUnchecked (i)->getTypeName() == currentType && deviceTypeDropDown->indexOfItemId (i + 1) < 0)
                deviceTypeDropDown->addItem (currentType, i + 1);
        // Setting the text also selects the item with that text, and the selected id is used below
        // to find the type. The change is silent, or it would come back as a choice in
        // comboBoxChanged.
        deviceTypeDropDown->setText (currentType, juce::dontSendNotification);

        if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != currentType)
        {
            audioDeviceSettingsCompType = currentType;
            audioDeviceSettingsComp.reset();

            auto& types = deviceManager.getAvailableDeviceTypes();
            // With nothing selected the id is 0 and the index -1, for which the array returns
            // null; no panel is made then.
            if (auto* type = types[deviceTypeDropDown->getSelectedId() - 1])
            {
                SetupDetails details;
                details.manager = &deviceManager;
                details.minNumInputChannels = minInputChannels;
                details.maxNumInputChannels = maxInputChannels;
                details.minNumOutputChannels = minOutputChannels;
                details.maxNumOutputChannels = maxOutputChannels;
                details.useStereoPairs = showChannelsAsStereoPairs;
                audioDeviceSettingsComp = std::make_unique<AudioDeviceSettingsPanel> (*type, details);
                // The order matters: the panel lays out its controls only once it has this page as
                // a parent, so it is added before updateAllControls builds them. The height of 0
                // is a start value that the panel replaces with its own.
                addAndMakeVisible (*audioDeviceSettingsComp);
                audioDeviceSettingsComp->setBounds (0, 0, juce::roundToInt (40.0 * getLookAndFeelUnitWidth()), 0);
                audioDeviceSettingsComp->updateAllControls();
            }
        }
    }

    if (midiInputsList != nullptr)
    {
        // The rows come from the device list taken at construction; the repaint is what shows
        // changed ticks.
        midiInputsList->updateContent();
        midiInputsList->repaint();
    }

    resized();
}

void LobbyAudioDevicesPage::comboBoxChanged (juce::ComboBox* box)
{
    if (box != deviceTypeDropDown.get())
        return;

    auto& types = deviceManager.getAvailableDeviceTypes();
    if (auto* type = types[deviceTypeDropDown->getSelectedId() - 1])
    {
        // The panel holds a reference to the old type and listens to the manager, so it goes
        // before the switch. Its absence also makes updateAllControls build a new one.
        audioDeviceSettingsComp.reset();
        // Closes the open device, then opens one of the new type as the player's choice.
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        updateAllControls(); // also when the type did not change: the panel was just deleted
    }
}

void LobbyAudioDevicesPage::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void LobbyAudioDevicesPage::resized()
{
    if (inLayout)
        return;
    // The setSize at the end calls resized() again when the size changes; the flag ends that
    // second call at once.
    const juce::ScopedValueSetter<bool> guard (inLayout, true);

    const int uw = getLookAndFeelUnitWidth(), uh = getLookAndFeelUnitHeight();
    const int columnW = juce::roundToInt (40.0 * uw);
    const int rowH = juce::roundToInt (1.7 * uh);
    const int gap = juce::roundToInt (0.4 * uh);
    int y = 0;
    // Every height is cut to what is left of the column.
    const auto fit = [&] (int top, int h) { return juce::jlimit (0, juce::jmax (0, columnHeight - top), h); };

    // Each switch row is followed by two gaps (rows that overlapped the next would hide its
    // switch).
    for (auto* row : { checkConnectionRow.get(), releaseAudioRow.get() })
    {
        if (row == nullptr)
            continue;
        row->setBounds (0, y, columnW, fit (y, rowH));
        y += rowH + 2 * gap;
    }
    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeLabel->setBounds (0, y, columnW, fit (y, rowH));
        deviceTypeDropDown->setBounds (0, y + rowH, columnW, fit (y + rowH, rowH));
        y += 2 * rowH + 2 * gap;
    }
    if (audioDeviceSettingsComp != nullptr)
    {
        // The panel lays itself out at the column's width and sets its own height.
        audioDeviceSettingsComp->setBounds (0, y, columnW, audioDeviceSettingsComp->getHeight());
        // setBounds runs the panel's layout only when its size changes, so it is called outright
        // here. The panel's height is read again afterwards because that layout may have changed
        // it.
        audioDeviceSettingsComp->resized();
        const int h = fit (y, audioDeviceSettingsComp->getHeight());
        audioDeviceSettingsComp->setBounds (0, y, columnW, h);
        y += h + gap;
    }
    if (midiInputsList != nullptr)
    {
        midiInputsLabel->setBounds (0, y, columnW, fit (y, rowH));
        const int outline = midiInputsList->getOutlineThickness();
        // The height fits the rows, at most 8 * rowH and at least two rows: three rows of 20 with
        // an outline of 1 give 62, and an empty list gets 2 * 21 = 42, which leaves room for its
        // message.
        int h = juce::jmin (midiInputsList->getNumRows() * midiInputsList->getRowHeight() + 2 * outline, 8 * rowH);
        h = juce::jmax (h, 2 * (midiInputsList->getRowHeight() + outline));
        h = fit (y + rowH, h);
        midiInputsList->setBounds (0, y + rowH, columnW, h);
        y += rowH + h + gap;
    }

    // The page is slightly wider than the column, and its height follows the content up to
    // columnHeight.
    setSize (columnW + juce::roundToInt (0.52 * uw), juce::jmin (columnHeight, y + gap));
}

//==============================================================================
LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& manager, const juce::String& noItemsText)
    : MidiInputSelectorComponentListBox (manager, noItemsText, juce::MidiInput::getAvailableDevices())
{
}

// The base gets no model at first, because this object is its own model and is not built yet;
// setModel follows in the body. Names and devices are parallel arrays, so a row number is valid
// for both and their order must stay the same.
LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& manager, const juce::String& noItemsText, juce::Array<juce::MidiDeviceInfo> inputs)
    : juce::ListBox ({}, nullptr), deviceManager (manager), noItemsMessage (noItemsText), devices (std::move (inputs))
{
    for (const auto& device : devices)
        items.add (device.name);
    setModel (this);
    setRowHeight (midiRowHeight());
    setOutlineThickness (1);
}

// Used for painting and for clicks, so the area that reacts matches the drawn tick: a row height
// of 20 and a unit of 16 give 24.
int LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::getTickAreaWidth() const
{
    return getRowHeight() + juce::roundToInt (0.25 * getLookAndFeelUnitHeight());
}

void LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::paint (juce::Graphics& g)
{
    // Brings the rows up to date on the first paint; the flag keeps later paints from repeating
    // it.
    if (! contentUpdated)
    {
        updateContent();
        contentUpdated = true;
    }
    const auto* lf = paletteFor (*this);
    if (lf != nullptr)
        lf->fillListBoxBackground (g);
    g.setColour (lf != nullptr ? lf->frameColour : juce::Colours::grey);
    g.drawRect (getLocalBounds(), 1);

    if (items.isEmpty())
    {
        g.setColour (juce::Colours::grey);
        g.setFont (pageBaseFont());
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

int LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::getNumRows()
{
    return items.size();
}

void LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                                                 bool selected, bool mouseOver)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
        return;
    if (selected)
        g.fillAll (lf->buttonDownColour);
    else if (mouseOver)
        g.fillAll (lf->buttonOverColour);

    // The state is asked from the manager at each paint and not stored here, so the tick cannot
    // drift from it.
    const bool enabled = deviceManager.isMidiInputDeviceEnabled (devices.getReference (row).identifier);
    const int x = getTickAreaWidth();
    // The tick box ends where the text begins: a height of 20 gives a box of 15, which in a tick
    // area of 24 starts at x = 9 and y = 2.5.
    const float tick = 0.75f * (float) height;
    lf->drawTickBox (g, *this, (float) x - tick, ((float) height - tick) * 0.5f, tick, tick, enabled, true, true, false);

    g.setFont (lf->baseFont);
    g.setColour (lf->textColour.withMultipliedAlpha (enabled ? 1.0f : 0.6f));
    g.drawText (items[row], x, 0, width - x - 2, height, juce::Justification::centredLeft, true);
}

void LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // A click selects the row, and flips the input only when it lands left of the name.
    selectRow (row, true, true);
    if (e.x < getTickAreaWidth())
        flip (row);
}

void LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flip (row);
}

void LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::returnKeyPressed (int row)
{
    // With no row selected the number can be -1, which flip ignores.
    flip (row);
}

// All three input paths end here, so the range check covers them together. The new state is the
// opposite of what the manager reports now, not of what was last painted.
void LobbyAudioDevicesPage::MidiInputSelectorComponentListBox::flip (int row)
{
    if (! juce::isPositiveAndBelow (row, devices.size()))
        return;
    const auto& id = devices.getReference (row).identifier;
    // The device manager's change message repaints the ticks through the page.
    deviceManager.setMidiInputDeviceEnabled (id, ! deviceManager.isMidiInputDeviceEnabled (id));
}
} // namespace cmn
