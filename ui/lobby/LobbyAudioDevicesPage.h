#pragma once

#include "common/app/LobbyPageBase.h"
#include "common/app/LobbySwitchButton.h"
#include "common/audio/DeviceLevelMeter.h"
#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/AppListBoxModel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace cmn
{
/**
    The lobby page on which the player chooses the audio interface or the MIDI inputs, working on
    one juce::AudioDeviceManager (the application's).

    Audio mode: the two switch rows "Check Audio Interface Connection" and "Release Audio in
    Background", the "Technology:" selector of the device type and the settings panel of that
    type (devices, test tone, input level, channel pairs, rate and buffer size). MIDI-inputs
    mode: "Active MIDI inputs:" and the list of inputs with their ticks.

    Every label sits above its control in a column of 40 unit widths; the page gives itself its
    size (the column plus a margin, and the height of what it shows), so a scrolled lobby page
    can hold it. It follows every change of the device manager; what the player changes goes
    straight to the device manager. Message thread only.

    With QOR_TEST_EVENTS set, the settings panel writes "audio device <name> rate <Hz> buffer
    <samples>" (or "audio device none") whenever the device it shows changes, and "audio popup
    <name>" when the list of one of its selectors opens; the selectors, the technology box and
    the two switches are registered for the lobby's "bounds" lines ("audio-output-device",
    "audio-input-device", "audio-sample-rate", "audio-buffer-size", "audio-device-type",
    "audio-check-connection", "audio-release-in-background").
*/
class LobbyAudioDevicesPage : public LobbyPageBase,
                              public juce::ComboBox::Listener,
                              public juce::ChangeListener
{
public:
    /** The settings keys of the two switch rows, with their defaults. */
    static constexpr const char* checkConnectionKey = "check.ai.connection";
    static constexpr bool checkConnectionDefault = true;
    static constexpr const char* releaseAudioKey = "release.audio.in.background";
    static constexpr bool releaseAudioDefault = false;

    /** The notional height of the page's column: no child reaches below it. */
    static constexpr int columnHeight = 2048;

    /** The figures a settings panel works with: the device manager and the channel limits. */
    struct SetupDetails
    {
        juce::AudioDeviceManager* manager = nullptr;
        int minNumInputChannels = 0, maxNumInputChannels = 0;
        int minNumOutputChannels = 0, maxNumOutputChannels = 0;
        bool useStereoPairs = false;
    };

    //==============================================================================
    /** The list of MIDI inputs with a tick per input; the names are read once, when it is made.
        Its own model. */
    class MidiInputSelectorComponentListBox : public juce::ListBox,
                                              public AppListBoxModel
    {
    public:
        MidiInputSelectorComponentListBox (juce::AudioDeviceManager& manager, const juce::String& noItemsText);
        /** With a given list of inputs instead of the system's. */
        MidiInputSelectorComponentListBox (juce::AudioDeviceManager& manager, const juce::String& noItemsText,
                                           juce::Array<juce::MidiDeviceInfo> inputs);

        const juce::StringArray& getItems() const noexcept { return items; }
        const juce::String& getNoItemsMessage() const noexcept { return noItemsMessage; }
        /** Left of this x a click lands on the tick. */
        int getTickAreaWidth() const;

        void paint (juce::Graphics& g) override;
        int getNumRows() override;
        using AppListBoxModel::paintListBoxItem;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
        void returnKeyPressed (int row) override;

    private:
        void flip (int row);

        juce::AudioDeviceManager& deviceManager;
        juce::String noItemsMessage;
        juce::StringArray items;
        juce::Array<juce::MidiDeviceInfo> devices;
        bool contentUpdated = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputSelectorComponentListBox)
    };

    //==============================================================================
    /** The list of a device's input (box type 0) or output (box type 1) channels, or of their
        stereo pairs, with a tick per entry. Its own model. */
    class ChannelSelectorListBox : public juce::ListBox,
                                   public AppListBoxModel
    {
    public:
        enum BoxType
        {
            audioInputType = 0,
            audioOutputType = 1
        };

        ChannelSelectorListBox (const SetupDetails& setup, BoxType boxType, const juce::String& noItemsText);

        /** Reads the open device's channel names again. */
        void refresh();

        const juce::StringArray& getItems() const noexcept { return items; }
        /** Left of this x a click lands on the tick. */
        int getTickAreaWidth() const { return getRowHeight() + 5; }
        /** Whether the row's channel (or either channel of its pair) is active in the device
            manager's current setup. */
        bool isRowActive (int row) const;

        /** Channel names joined two by two: "Input 11" and "Input 12" give "Input 11 + 12"; a
            last odd name stays alone. */
        static juce::StringArray joinStereoPairs (const juce::StringArray& names);
        /** The name of a pair: the first name, " + " and the second without the part the two
            share up to the last white space. */
        static juce::String pairName (const juce::String& first, const juce::String& second);
        /** Flips one bit, keeping the number of set bits between the limits: a set bit is cleared
            only above the minimum; at the maximum, setting a bit first clears the lowest set bit
            (when the index lies above it) or else the highest. */
        static void flipBit (juce::BigInteger& bits, int index, int minNumber, int maxNumber);

        void paint (juce::Graphics& g) override;
        int getNumRows() override;
        using AppListBoxModel::paintListBoxItem;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
        void returnKeyPressed (int row) override;

        /** Flips the row's channel or pair in the device manager (nothing past the last row). */
        void flip (int row);

    private:
        const SetupDetails setup;
        const BoxType boxType;
        juce::String noItemsMessage;
        juce::StringArray items;
        bool contentUpdated = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
    };

    //==============================================================================
    /** The input level as one bar: the larger of the two channel levels of the device's input
        meter, with a clip mark that stays 3 s after the last peak above 0.96. It holds the
        input meter while it exists, which makes that meter measure. */
    class DeviceManagerInputLevelMeter : public juce::Component,
                                         public juce::Timer
    {
    public:
        using Clock = DeviceLevelMeter::Clock;

        static constexpr double clipThreshold = 0.96;
        static constexpr std::int64_t clipHoldMs = 3000;
        static constexpr int intervalMs = 50;

        /** levels may be null (the bar stays empty). */
        DeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager, DeviceLevelMeter::Ptr levels,
                                      Clock clock = &DeviceLevelMeter::wallClockMs);
        ~DeviceManagerInputLevelMeter() override;

        double getLevel() const noexcept { return level; }
        bool isClipping() const noexcept { return clipping; }
        const DeviceLevelMeter::Ptr& getLevelSource() const noexcept { return levelGetter; }

        void paint (juce::Graphics& g) override;
        void timerCallback() override;

    private:
        juce::AudioDeviceManager& manager;
        DeviceLevelMeter::Ptr levelGetter;
        Clock clock;
        double level = 0.0;
        bool clipping = false;
        std::int64_t lastClipTime = std::numeric_limits<std::int64_t>::min() / 2;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceManagerInputLevelMeter)
    };

    //==============================================================================
    /** What belongs to one device type: device selectors, test tone, input level, channel
        lists, rate and buffer size, control panel and reset. Rebuilt from the device manager at
        each of its changes; it gives itself its height. */
    class AudioDeviceSettingsPanel : public juce::Component,
                                     public juce::ChangeListener,
                                     public juce::ComboBox::Listener,
                                     public juce::Button::Listener
    {
    public:
        /** The highest sample rate offered, in Hz. */
        static constexpr int maxSampleRate = 96000;

        AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const SetupDetails& setup);
        ~AudioDeviceSettingsPanel() override;

        void updateAllControls();

        /** The buffer-size entry's text: "512 samples (10.7 ms)"; a rate of 0 counts as 48000. */
        static juce::String describeBufferSize (int numSamples, double sampleRate);

        juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceDropDown.get(); }
        juce::ComboBox* getInputDeviceBox() const noexcept { return inputDeviceDropDown.get(); }
        juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateDropDown.get(); }
        juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeDropDown.get(); }
        juce::Label* getOutputDeviceLabel() const noexcept { return outputDeviceLabel.get(); }
        juce::Label* getInputDeviceLabel() const noexcept { return inputDeviceLabel.get(); }
        ChannelSelectorListBox* getInputChannelList() const noexcept { return inputChanList.get(); }
        ChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChanList.get(); }
        juce::Label* getInputChannelLabel() const noexcept { return inputChanLabel.get(); }
        juce::Label* getOutputChannelLabel() const noexcept { return outputChanLabel.get(); }
        juce::TextButton* getTestButton() const noexcept { return testButton.get(); }
        DeviceManagerInputLevelMeter* getInputLevelMeter() const noexcept { return inputLevelMeter.get(); }
        juce::TextButton* getControlPanelButton() const noexcept { return showUIButton.get(); }
        juce::TextButton* getResetButton() const noexcept { return resetDeviceButton.get(); }
        juce::AudioIODeviceType& getDeviceType() const noexcept { return type; }

        void resized() override;
        void comboBoxChanged (juce::ComboBox* box) override;
        void buttonClicked (juce::Button* button) override;
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    private:
        juce::AudioDeviceManager& manager() const noexcept { return *setup.manager; }
        std::unique_ptr<AppLabel> makeLabel (const juce::String& text);
        std::unique_ptr<AppComboBox> makeComboBox();
        std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, const juce::String& tooltip);
        void fillDeviceBox (juce::ComboBox& box, bool forInput);
        void selectCurrentDevices();
        void updateControlPanelButton();
        void updateRateAndSizeBoxes (juce::AudioIODevice& device);
        void updateChannelList (std::unique_ptr<AppLabel>& label, std::unique_ptr<ChannelSelectorListBox>& list,
                                juce::AudioIODevice& device, bool forInput);
        void fitHeight();
        void reportError (const juce::String& error);

        juce::AudioIODeviceType& type;
        const SetupDetails setup;

        std::unique_ptr<AppLabel> outputDeviceLabel;
        std::unique_ptr<AppComboBox> outputDeviceDropDown;
        std::unique_ptr<AppLabel> inputDeviceLabel;
        std::unique_ptr<AppComboBox> inputDeviceDropDown;
        std::unique_ptr<AppLabel> sampleRateLabel;
        std::unique_ptr<AppComboBox> sampleRateDropDown;
        std::unique_ptr<AppLabel> bufferSizeLabel;
        std::unique_ptr<AppComboBox> bufferSizeDropDown;
        std::unique_ptr<AppLabel> inputChanLabel;
        std::unique_ptr<ChannelSelectorListBox> inputChanList;
        std::unique_ptr<AppLabel> outputChanLabel;
        std::unique_ptr<ChannelSelectorListBox> outputChanList;
        std::unique_ptr<juce::TextButton> testButton;
        std::unique_ptr<DeviceManagerInputLevelMeter> inputLevelMeter;
        std::unique_ptr<juce::TextButton> showUIButton;
        std::unique_ptr<juce::TextButton> resetDeviceButton;
        bool inLayout = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
    };

    //==============================================================================
    /** minInputChannels: 1 for the Audio page, 2 for the MIDI page. */
    LobbyAudioDevicesPage (const juce::String& name, int pageId, LobbyViewBase* owningView, juce::AudioDeviceManager& manager,
                           int minInputChannels, bool showAudioSection, bool showMidiInputsSection);
    ~LobbyAudioDevicesPage() override;

    /** Rebuilds what depends on the device manager: the technology shown, the settings panel
        when the device type changed, the MIDI ticks; then the layout. */
    void updateAllControls();

    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeDropDown.get(); }
    juce::Label* getDeviceTypeLabel() const noexcept { return deviceTypeLabel.get(); }
    LobbySwitchButton* getCheckConnectionRow() const noexcept { return checkConnectionRow.get(); }
    LobbySwitchButton* getReleaseAudioRow() const noexcept { return releaseAudioRow.get(); }
    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return audioDeviceSettingsComp.get(); }
    juce::Label* getMidiInputsLabel() const noexcept { return midiInputsLabel.get(); }
    MidiInputSelectorComponentListBox* getMidiInputsList() const noexcept { return midiInputsList.get(); }

    /** The input meter the settings panel shows for this device manager: the device callback
        chain's when it is the application's device manager, else none. */
    static DeviceLevelMeter::Ptr findInputLevels (juce::AudioDeviceManager& manager);

    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::AudioDeviceManager& deviceManager;
    std::unique_ptr<juce::Label> deviceTypeLabel;
    std::unique_ptr<AppComboBox> deviceTypeDropDown;
    std::unique_ptr<LobbySwitchButton> checkConnectionRow;
    std::unique_ptr<LobbySwitchButton> releaseAudioRow;
    std::unique_ptr<AudioDeviceSettingsPanel> audioDeviceSettingsComp;
    std::unique_ptr<juce::Label> midiInputsLabel;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputsList;
    juce::String audioDeviceSettingsCompType;
    const int itemHeight = 24;
    const int minOutputChannels = 2, maxOutputChannels = 2;
    const int minInputChannels, maxInputChannels = 2;
    const bool showChannelsAsStereoPairs = true;
    bool inLayout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyAudioDevicesPage)
};
} // namespace cmn
