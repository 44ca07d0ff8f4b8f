// The audio devices page on fake device types: what it lists, what a player's choices do to the
// device manager, the channel-pair limits, the input meter's clip hold, the switch rows and the
// stacked layout.
#include "common/app/LobbyPageScrolled.h"
#include "common/app/TestControlNames.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/lobby/AudioDevicesSetupPageScrolled.h"
#include "ui/lobby/LobbyAudioDevicesPage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using cmn::LobbyAudioDevicesPage;
using qor::test::FakeAudioDeviceManager;
using qor::test::FakeDeviceShape;
using ChannelList = LobbyAudioDevicesPage::ChannelSelectorListBox;
using Panel = LobbyAudioDevicesPage::AudioDeviceSettingsPanel;
using Shapes = juce::Array<FakeDeviceShape>;

/** A device manager with two fake types, "Fake" and "Other", each with its own devices, and
    after them a stand-in type named as the null device type. */
class TwoTypeDeviceManager : public juce::AudioDeviceManager
{
public:
    // Only stores the shapes. The types are made later, when the base class first needs them,
    // because a virtual call made from the base constructor would not reach this class.
    TwoTypeDeviceManager (juce::Array<FakeDeviceShape> first, juce::Array<FakeDeviceShape> second)
        : firstShapes (std::move (first)), secondShapes (std::move (second))
    {
    }

    // The order fixes the ids in the page's technology box: Fake is 1, Other 2 and Null 3. The
    // array owns what is added.
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        types.add (new qor::test::FakeAudioIODeviceType (firstShapes, false, "Fake"));
        types.add (new qor::test::FakeAudioIODeviceType (secondShapes, true, "Other"));
        FakeDeviceShape silent;
        silent.name = "Silent";
        types.add (new qor::test::FakeAudioIODeviceType ({ silent }, false, "Null"));
    }

private:
    juce::Array<FakeDeviceShape> firstShapes, secondShapes;
};

// Drives the page and its panel directly against fake devices. A test that builds a page declares
// the device manager first, so the page is destroyed while the manager it refers to still exists,
// and both go before the application held by the fixture.
class LobbyAudioDevicesPageTest : public ::testing::Test
{
protected:
    void SetUp() override { app->initialise(); }

    /** Opens the manager's default device with two inputs and two outputs. */
    static void open (juce::AudioDeviceManager& manager)
    {
        // initialise returns an error text, empty on success. With no saved state and the last
        // argument true it settles on the default device.
        ASSERT_TRUE (manager.initialise (2, 2, nullptr, true).isEmpty());
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    }

    static std::unique_ptr<LobbyAudioDevicesPage> audioPage (juce::AudioDeviceManager& manager)
    {
        // The last two flags choose the contents: audio here, while the MIDI test passes them the
        // other way round.
        return std::make_unique<LobbyAudioDevicesPage> ("Audio", 1, nullptr, manager, 1, true, false);
    }

    static juce::StringArray itemTexts (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts;
    }

    /** A click on the row, at x in the row. */
    static void clickRow (ChannelList& list, int row, int x)
    {
        // Calls the list's click handler directly, with no real mouse. Only x matters to the
        // tests: within the tick area a click flips the pair, beyond it the click only selects.
        list.listBoxItemClicked (row, qor::test::makeMouseEvent (list, { (float) x, 5.0f }));
    }

    // Compares row by row and stops at the first difference. Rows beyond the expected ones are not
    // looked at, so a test should give a value for each row.
    static bool activePairs (ChannelList& list, const std::vector<bool>& expected)
    {
        int row = 0;
        for (const bool on : expected)
            if (list.isRowActive (row++) != on)
                return false;
        return true;
    }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
};

TEST_F (LobbyAudioDevicesPageTest, OffersRatesUpTo96kAndDescribesBufferSizesInMilliseconds)
{
    FakeDeviceShape wide;
    // 176400 and 192000 lie above the 96 kHz limit and must be missing from the box although the
    // device offers them.
    wide.sampleRates = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    wide.bufferSizes = { 64, 512, 2048 };
    wide.blockSize = 512;
    FakeAudioDeviceManager manager (Shapes { wide });
    open (manager);
    auto page = audioPage (manager);
    auto* panel = page->getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->getSampleRateBox(), nullptr);
    EXPECT_EQ (itemTexts (*panel->getSampleRateBox()), juce::StringArray ({ "44100 Hz", "48000 Hz", "88200 Hz", "96000 Hz" }));
    EXPECT_EQ (panel->getSampleRateBox()->getSelectedId(), 48000);
    // Milliseconds are 1000 * samples / rate, to one decimal. At 48000, 64 samples give 1.33, 512
    // give 10.67 and 2048 give 42.67.
    EXPECT_EQ (itemTexts (*panel->getBufferSizeBox()),
               juce::StringArray ({ "64 samples (1.3 ms)", "512 samples (10.7 ms)", "2048 samples (42.7 ms)" }));
    EXPECT_EQ (panel->getBufferSizeBox()->getSelectedId(), 512);

    struct Case
    {
        int samples;
        double rate;
        const char* text;
    };
    // A rate of 0 cannot be divided by, so 48000 is taken and 512 samples give 10.7 ms again. At
    // 44100 the same 512 take 11.61 ms, 32 at 96000 take 0.33 and 4096 at 48000 take 85.33.
    for (const auto& c : { Case { 512, 0.0, "512 samples (10.7 ms)" }, Case { 512, 44100.0, "512 samples (11.6 ms)" },
                           Case { 32, 96000.0, "32 samples (0.3 ms)" }, Case { 4096, 48000.0, "4096 samples (85.3 ms)" } })
        EXPECT_EQ (Panel::describeBufferSize (c.samples, c.rate), c.text) << c.samples << " at " << c.rate;

    // A device that reports its rate as 0 has its sizes described as at 48000.
    FakeDeviceShape zero;
    zero.reportsZeroRate = true;
    zero.bufferSizes = { 512 };
    zero.blockSize = 512;
    FakeAudioDeviceManager zeroManager (Shapes { zero });
    open (zeroManager);
    auto zeroPage = audioPage (zeroManager);
    ASSERT_NE (zeroPage->getSettingsPanel()->getBufferSizeBox(), nullptr);
    EXPECT_EQ (itemTexts (*zeroPage->getSettingsPanel()->getBufferSizeBox()), juce::StringArray ({ "512 samples (10.7 ms)" }));
}

TEST_F (LobbyAudioDevicesPageTest, ChoosingARateOrSizeReachesTheDeviceAndARefusedSizeShowsTheError)
{
    FakeDeviceShape shape;
    shape.refusedBufferSize = 1024;
    FakeAudioDeviceManager manager (Shapes { shape });
    open (manager);
    auto page = audioPage (manager);
    auto* panel = page->getSettingsPanel();

    // The synchronous notification runs the box's handler before setSelectedId returns, so the
    // device can be checked on the next line without pumping.
    panel->getSampleRateBox()->setSelectedId (96000, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), 96000.0);
    panel->getBufferSizeBox()->setSelectedId (128, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 128);
    // Nothing may have been shown so far; this also makes the alert read further down the one for
    // the refused size.
    EXPECT_TRUE (app->alerts().shown.empty());

    // The device manager's change rebuilds the boxes with the new choice selected.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return panel->getBufferSizeBox() != nullptr && panel->getBufferSizeBox()->getSelectedId() == 128; }));
    EXPECT_EQ (panel->getSampleRateBox()->getSelectedId(), 96000);

    panel->getBufferSizeBox()->setSelectedId (1024, juce::sendNotificationSync);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! app->alerts().shown.empty(); }));
    const auto& alert = app->alerts().shown.front().alert;
    EXPECT_TRUE (alert.message.startsWith ("Error when trying to open audio device!")) << alert.message;
    EXPECT_TRUE (alert.message.contains ("refuses a buffer of 1024 samples")) << alert.message;

    // With no device open the rate and size boxes go and the device box shows no choice.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return panel->getSampleRateBox() == nullptr; }));
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (panel->getBufferSizeBox(), nullptr);
    EXPECT_EQ (panel->getOutputDeviceBox()->getSelectedId(), -1);
}

TEST_F (LobbyAudioDevicesPageTest, ChannelNamesJoinIntoStereoPairs)
{
    struct Case
    {
        juce::StringArray names;
        juce::StringArray pairs;
    };
    // The second name loses what it shares with the first, cut back to the start of a word: Input
    // 11 and Input 12 share the text up to the first 1, yet the second keeps its whole 12. Case is
    // ignored in the comparison and the first name keeps its own, as out 1 and OUT 2 show. Equal
    // names keep both sides, so that nothing is left blank. An odd last name stands alone,
    // trimmed, and an empty list gives no pairs.
    const std::vector<Case> cases {
        { { "Input 11", "Input 12" }, { "Input 11 + 12" } },
        { { "Mic Left", "Mic Right" }, { "Mic Left + Right" } },
        { { "Left", "Right" }, { "Left + Right" } },
        { { "out 1", "OUT 2", "Spare " }, { "out 1 + 2", "Spare" } },
        { { "Analog In 1", "Analog In 2", "ADAT 3", "ADAT 4" }, { "Analog In 1 + 2", "ADAT 3 + 4" } },
        { { "Same", "Same" }, { "Same + Same" } },
        { {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ChannelList::joinStereoPairs (c.names), c.pairs) << c.names.joinIntoString ("|");
}

TEST_F (LobbyAudioDevicesPageTest, FlippingABitKeepsTheCountWithinItsLimits)
{
    struct Case
    {
        const char* start; // bit 0 first
        int index, min, max;
        const char* result;
    };
    const std::vector<Case> cases {
        { "1000", 2, 1, 1, "0010" }, // one allowed: the choice moves up
        { "0010", 0, 1, 1, "1000" }, // and down
        { "1000", 0, 1, 1, "1000" }, // the only one stays
        { "1100", 3, 1, 2, "0101" }, // at the maximum the lowest goes when the new bit lies above it
        { "0110", 0, 1, 2, "1100" }, // else the highest goes
        { "1100", 1, 1, 2, "1000" }, // above the minimum a bit clears
        { "0000", 1, 0, 2, "0100" },
        { "1000", 0, 0, 2, "0000" },
    };
    for (const auto& c : cases)
    {
        juce::BigInteger bits;
        // Reads the text up to its closing zero; character i is bit i, so 1000 sets bit 0, not bit
        // 3.
        for (int i = 0; c.start[i] != 0; ++i)
            bits.setBit (i, c.start[i] == '1');
        // Works on bits in place. For 1100 with index 3 and a maximum of 2, two bits are set
        // already; the new bit 3 lies above the lowest, so bit 0 is cleared and 0101 remains. For
        // 0110 with index 0 the new bit lies below, so bit 2 goes and 1100 remains. Clearing a bit
        // is refused when it would take the count below min.
        ChannelList::flipBit (bits, c.index, c.min, c.max);
        juce::String result;
        for (int i = 0; c.result[i] != 0; ++i)
            result << (bits[i] ? "1" : "0");
        EXPECT_EQ (result, c.result) << c.start << " flip " << c.index;
    }
}

TEST_F (LobbyAudioDevicesPageTest, ChannelPairClicksMoveTheOneActivePairAndNeverLeaveNone)
{
    FakeDeviceShape shape;
    shape.inputNames = { "Input 1", "Input 2", "Input 3", "Input 4", "Input 5" };
    shape.outputNames = { "Out L", "Out R" };
    FakeAudioDeviceManager manager (Shapes { shape });
    open (manager);
    auto page = audioPage (manager);
    auto* panel = page->getSettingsPanel();
    auto* inputs = panel->getInputChannelList();
    auto* outputs = panel->getOutputChannelList();
    ASSERT_NE (inputs, nullptr);
    ASSERT_NE (outputs, nullptr);
    EXPECT_EQ (inputs->getItems(), juce::StringArray ({ "Input 1 + 2", "Input 3 + 4", "Input 5" }));
    EXPECT_EQ (outputs->getItems(), juce::StringArray ({ "Out L + R" }));
    EXPECT_EQ (panel->getInputChannelLabel()->getText(), "Active audio input channels:");
    EXPECT_EQ (panel->getOutputChannelLabel()->getText(), "Active audio output channels:");
    ASSERT_TRUE (activePairs (*inputs, { true, false, false }));

    // The last x position that must still count as the tick area, so the click checks its edge.
    // onName lies clearly past it.
    const int onTick = inputs->getTickAreaWidth() - 1;
    const int onName = inputs->getTickAreaWidth() + 10;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::vector<bool> pairs; // owns its values (an initializer_list member would dangle)
    };
    // The steps run in order and each starts from the pairs the one before left. Their lambdas
    // capture inputs by reference, so they use the list that the loop has fetched last.
    const std::vector<Step> steps {
        { "a click on another pair's tick moves the choice there", [&] { clickRow (*inputs, 1, onTick); }, { false, true, false } },
        { "a click on the active pair changes nothing", [&] { clickRow (*inputs, 1, onTick); }, { false, true, false } },
        { "a click on a name only selects", [&] { clickRow (*inputs, 0, onName); }, { false, true, false } },
        { "the odd last channel is a pair of its own", [&] { clickRow (*inputs, 2, onTick); }, { false, false, true } },
        { "a double click flips", [&] { inputs->listBoxItemDoubleClicked (0, qor::test::makeMouseEvent (*inputs, { 50.0f, 5.0f })); }, { true, false, false } },
        { "Return flips", [&] { inputs->returnKeyPressed (1); }, { false, true, false } },
        { "a row past the items does nothing", [&] { inputs->flip (3); inputs->returnKeyPressed (7); }, { false, true, false } },
    };
    for (const auto& step : steps)
    {
        step.act();
        EXPECT_TRUE (activePairs (*inputs, step.pairs)) << step.what;
        // Flips change the device setup, and the panel may rebuild itself once messages run. The
        // list is therefore fetched again before the next step instead of keeping the old pointer.
        qor::test::pumpMessagesFor (20);
        inputs = panel->getInputChannelList();
        ASSERT_NE (inputs, nullptr);
    }
    // Row 1 is active at the end. Row r covers channels 2r and 2r + 1, so the bits are 2 and 3, or
    // 0b1100.
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.countNumberOfSetBits(), 2);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), juce::BigInteger (0b1100));

    // The two-channel output pair stays ticked however it is clicked.
    clickRow (*outputs, 0, onTick);
    outputs->returnKeyPressed (0);
    EXPECT_TRUE (outputs->isRowActive (0));
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(), 2);
}

TEST_F (LobbyAudioDevicesPageTest, SeparateDevicesChooseEachSideAndNoneClosesTheOutput)
{
    FakeDeviceShape card;
    card.name = "Card";
    FakeDeviceShape mic;
    mic.name = "Mic";
    mic.outputNames = {};
    mic.inputNames = { "Mic 1", "Mic 2" };
    // With true the fake type lets input and output use different devices, which gives the panel
    // its second device box.
    FakeAudioDeviceManager manager (Shapes { card, mic }, true);
    open (manager);
    auto page = audioPage (manager);
    auto* panel = page->getSettingsPanel();
    ASSERT_NE (panel->getInputDeviceBox(), nullptr);
    EXPECT_EQ (panel->getOutputDeviceLabel()->getText(), "Output:");
    EXPECT_EQ (panel->getInputDeviceLabel()->getText(), "Input:");
    EXPECT_EQ (itemTexts (*panel->getOutputDeviceBox()), juce::StringArray ({ "Card", "< none >" }));
    EXPECT_EQ (itemTexts (*panel->getInputDeviceBox()), juce::StringArray ({ "Card", "Mic", "< none >" }));
    EXPECT_EQ (panel->getOutputDeviceBox()->getText(), "Card");
    ASSERT_NE (panel->getTestButton(), nullptr);
    EXPECT_TRUE (panel->getTestButton()->isEnabled());

    // Ids count the entries from 1, so 2 is Mic; the entry for no device has -1. Changing the
    // input must leave the output device alone.
    panel->getInputDeviceBox()->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (manager.getAudioDeviceSetup().inputDeviceName, "Mic");
    EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, "Card");
    EXPECT_EQ (panel->getInputDeviceBox()->getText(), "Mic");

    panel->getOutputDeviceBox()->setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, "");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (manager.getCurrentAudioDevice()->getOutputChannelNames().isEmpty());
    // Checked before any message is pumped: the button must go off with the choice itself, not
    // only with the later rebuild.
    EXPECT_FALSE (panel->getTestButton()->isEnabled());
    // After the rebuild the output list may be missing or empty; both mean there is no output to
    // choose.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return panel->getOutputChannelList() != nullptr ? panel->getOutputChannelList()->getItems().isEmpty() : true; }));
    EXPECT_FALSE (panel->getTestButton()->isEnabled()) << "still after the rebuild";
}

TEST_F (LobbyAudioDevicesPageTest, TestOutputPlaysATestToneOnTheOutputs)
{
    FakeAudioDeviceManager manager (Shapes { FakeDeviceShape() });
    open (manager);
    auto page = audioPage (manager);
    auto* test = page->getSettingsPanel()->getTestButton();
    ASSERT_NE (test, nullptr);
    EXPECT_EQ (test->getButtonText(), "Test output");
    EXPECT_EQ (test->getTooltip(), "Plays a test tone");

    auto* device = manager.getFakeDevice();
    device->pump (1024);
    EXPECT_EQ (device->getOutputs().getMagnitude (0, 1024), 0.0f) << "silent before";
    // Calls the handler directly, so the click has been handled when the loop begins; triggerClick
    // would only post it.
    page->getSettingsPanel()->buttonClicked (test);
    float peak = 0.0f;
    // Takes the highest level over 8 blocks of 1024 samples, because a tone that fades in can
    // still be quiet in the first one. The peak must be well above silence and no more than half
    // of full scale.
    for (int block = 0; block < 8; ++block)
    {
        device->pump (1024);
        peak = juce::jmax (peak, device->getOutputs().getMagnitude (0, 1024));
    }
    EXPECT_GT (peak, 0.3f);
    EXPECT_LE (peak, 0.5f);
}

TEST_F (LobbyAudioDevicesPageTest, ControlPanelButtonsShowOnlyForADeviceWithAPanel)
{
    // Without a control panel the settings panel has neither button and no empty row in their
    // place; it ends 4 pixels below the buffer size box. With one, the button row comes below that
    // box and the 4 pixels follow it.
    for (const bool withPanel : { false, true })
    {
        FakeDeviceShape shape;
        shape.hasControlPanel = withPanel;
        FakeAudioDeviceManager manager (Shapes { shape });
        open (manager);
        auto page = audioPage (manager);
        auto* panel = page->getSettingsPanel();
        ASSERT_NE (panel, nullptr);
        auto* show = panel->getControlPanelButton();
        auto* reset = panel->getResetButton();
        if (! withPanel)
        {
            EXPECT_EQ (show, nullptr);
            EXPECT_EQ (reset, nullptr);
            EXPECT_EQ (panel->getHeight(), panel->getBufferSizeBox()->getBottom() + 4) << "ends after the last selector";
            continue;
        }
        ASSERT_NE (show, nullptr);
        ASSERT_NE (reset, nullptr);
        EXPECT_EQ (show->getButtonText(), "Control panel");
        EXPECT_EQ (reset->getButtonText(), "Reset device");
        EXPECT_TRUE (show->isVisible() && reset->isVisible());
        EXPECT_EQ (show->getY(), reset->getY()) << "one row";
        EXPECT_GT (show->getY(), panel->getBufferSizeBox()->getBottom());
        EXPECT_GE (reset->getX(), show->getRight());
        EXPECT_EQ (panel->getHeight(), reset->getBottom() + 4);

        // Reset closes the device and opens it again.
        auto* before = manager.getFakeDevice();
        before->pump (16);
        panel->buttonClicked (reset);
        ASSERT_NE (manager.getFakeDevice(), nullptr);
        EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), shape.name);
        EXPECT_TRUE (manager.getCurrentAudioDevice()->isPlaying());
    }
}

TEST_F (LobbyAudioDevicesPageTest, InputMeterShowsTheLouderSideAndHoldsItsClipMarkThreeSeconds)
{
    // Static, so that the clock lambda can read it without a capture. It keeps its value between
    // runs of the test in one process, which is why it is set again below.
    static std::int64_t nowMs = 0;
    nowMs = 1'000'000;
    FakeAudioDeviceManager manager (Shapes { FakeDeviceShape() });
    cmn::DeviceLevelMeter::Ptr levels = new cmn::DeviceLevelMeter();
    EXPECT_FALSE (levels->isWatched());

    juce::Component window;
    window.setBounds (0, 0, 200, 40);
    LobbyAudioDevicesPage::DeviceManagerInputLevelMeter meter (manager, levels, [] () noexcept { return nowMs; });
    EXPECT_TRUE (levels->isWatched()) << "holding the meter makes it measure";
    meter.setBounds (0, 0, 100, 20);
    window.addAndMakeVisible (meter);
    // A component counts as showing only when it and its parents are visible in a desktop window,
    // and the meter reads levels only while it is showing.
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (meter.isShowing());

    juce::AudioBuffer<float> block (2, 4096);
    // Passes n samples of a constant level per channel to the level meter, as an audio callback
    // would. n must not exceed the 4096 samples of the block.
    const auto feed = [&] (float left, float right, int n) {
        block.clear();
        for (int i = 0; i < n; ++i)
        {
            block.setSample (0, i, left);
            block.setSample (1, i, right);
        }
        levels->update (block.getArrayOfReadPointers(), 2, n);
    };

    feed (0.3f, 0.6f, 64);
    meter.timerCallback();
    EXPECT_NEAR (meter.getLevel(), 0.6, 0.01);
    EXPECT_FALSE (meter.isClipping());

    feed (0.2f, 0.98f, 64);
    meter.timerCallback();
    EXPECT_TRUE (meter.isClipping());
    // The moment from which the three seconds count; the cases below are offsets from it, not from
    // one another.
    const std::int64_t peakAt = nowMs;

    feed (0.0f, 0.0f, 4096); // the peak decays below the mark
    struct Case
    {
        std::int64_t after;
        bool clipping;
    };
    // The hold ends at exactly 3000 ms: 2999 still shows the mark and 3000 does not. The level is
    // already below 0.96 in each case, so only the hold can keep the mark up.
    for (const auto& c : { Case { 1000, true }, Case { 2999, true }, Case { 3000, false }, Case { 5000, false } })
    {
        nowMs = peakAt + c.after;
        meter.timerCallback();
        EXPECT_LT (meter.getLevel(), 0.96);
        EXPECT_EQ (meter.isClipping(), c.clipping) << c.after << " ms after the peak";
    }

    // A new peak starts the hold again; a hidden meter reads nothing.
    feed (0.97f, 0.0f, 16);
    meter.timerCallback();
    EXPECT_TRUE (meter.isClipping());
    window.setVisible (false);
    meter.timerCallback();
    EXPECT_EQ (meter.getLevel(), 0.0);
    window.removeFromDesktop();
}

TEST_F (LobbyAudioDevicesPageTest, SwitchRowsWriteTheSettingsFileAtOnceAndShowTheStoredValues)
{
    FakeAudioDeviceManager manager (Shapes { FakeDeviceShape() });
    open (manager);
    auto* settings = app->getSettings();
    ASSERT_NE (settings, nullptr);
    const auto file = settings->getFile();

    {
        // The page lives only in this block, so the one built after it has to take its switch
        // states from the settings.
        auto page = audioPage (manager);
        ASSERT_NE (page->getCheckConnectionRow(), nullptr);
        ASSERT_NE (page->getReleaseAudioRow(), nullptr);
        EXPECT_EQ (page->getCheckConnectionRow()->getLabel().getText(), "Check Audio Interface Connection");
        EXPECT_EQ (page->getReleaseAudioRow()->getLabel().getText(), "Release Audio in Background");
        EXPECT_TRUE (page->getCheckConnectionRow()->getSwitch().getToggleState()) << "on for a new player";
        EXPECT_FALSE (page->getReleaseAudioRow()->getSwitch().getToggleState()) << "off for a new player";

        // The clicks are posted and run in the short pump below. The settings must be on disk
        // after that, without an explicit save from the test.
        page->getCheckConnectionRow()->getSwitch().triggerClick();
        page->getReleaseAudioRow()->getSwitch().triggerClick();
        qor::test::pumpMessagesFor (20);
        juce::PropertiesFile::Options options;
        // A second object on the same file sees only what has been written to disk, not values
        // still waiting in memory. Switch states are stored as the texts 0 and 1.
        juce::PropertiesFile onDisk (file, options);
        EXPECT_EQ (onDisk.getValue ("check.ai.connection"), "0");
        EXPECT_EQ (onDisk.getValue ("release.audio.in.background"), "1");
    }

    auto again = audioPage (manager);
    EXPECT_FALSE (again->getCheckConnectionRow()->getSwitch().getToggleState());
    EXPECT_TRUE (again->getReleaseAudioRow()->getSwitch().getToggleState());
}

TEST_F (LobbyAudioDevicesPageTest, TechnologyListsTheTypesAndChangingItRebuildsThePanel)
{
    FakeDeviceShape other;
    other.name = "Other Card";
    TwoTypeDeviceManager manager (Shapes { FakeDeviceShape() }, Shapes { other });
    open (manager);
    auto page = audioPage (manager);
    // This box stays in use throughout, while the settings panel is replaced on a change of type
    // and so is asked for anew each time.
    auto* types = page->getDeviceTypeBox();
    ASSERT_NE (types, nullptr);
    EXPECT_EQ (page->getDeviceTypeLabel()->getText(), "Technology:");
    EXPECT_EQ (itemTexts (*types), juce::StringArray ({ "Fake", "Other" })) << "the null type only while it is in use";
    EXPECT_EQ (types->getText(), "Fake");
    EXPECT_EQ (page->getSettingsPanel()->getDeviceType().getTypeName(), "Fake");
    EXPECT_EQ (page->getSettingsPanel()->getOutputDeviceLabel()->getText(), "Device:") << "one device for both sides";
    EXPECT_EQ (page->getSettingsPanel()->getInputDeviceBox(), nullptr);

    // 2 is the second type. The handler runs synchronously, so the manager, its device and the new
    // panel can be checked at once.
    types->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "Other");
    ASSERT_NE (page->getSettingsPanel(), nullptr);
    EXPECT_EQ (page->getSettingsPanel()->getDeviceType().getTypeName(), "Other");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), "Other Card");
    EXPECT_EQ (page->getSettingsPanel()->getOutputDeviceBox()->getText(), "Other Card");
    // The panel starts two gaps below the box; with a unit height of 16 a gap is 0.4 * 16 = 6.4,
    // rounded to 6, so 12 pixels.
    EXPECT_EQ (page->getSettingsPanel()->getBounds().getY(), types->getBottom() + 2 * juce::roundToInt (0.4 * cmn::getLookAndFeelUnitHeight()));

    // When the null type is in use (the fallback without a sound card) it shows as the choice.
    manager.setCurrentAudioDeviceType ("Null", true);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return types->getText() == "Null"; }));
    EXPECT_EQ (types->getSelectedId(), 3);
    EXPECT_EQ (page->getSettingsPanel()->getDeviceType().getTypeName(), "Null");
}

TEST_F (LobbyAudioDevicesPageTest, StackedLayoutGivesThePageItsOwnSize)
{
    FakeAudioDeviceManager manager (Shapes { FakeDeviceShape() });
    open (manager);
    const int uw = cmn::getLookAndFeelUnitWidth(), uh = cmn::getLookAndFeelUnitHeight();
    // Each part is rounded on its own before it is added, and the expected values must do the
    // same. With units of 13 x 16, columnW is 520, rowH is 27.2 rounded to 27 and gap is 6.4
    // rounded to 6; the page is 520 + 7 = 527 wide.
    const int columnW = juce::roundToInt (40.0 * uw), rowH = juce::roundToInt (1.7 * uh), gap = juce::roundToInt (0.4 * uh);

    auto* page = new LobbyAudioDevicesPage ({}, 1, nullptr, manager, 1, true, false);
    EXPECT_EQ (page->getWidth(), columnW + juce::roundToInt (0.52 * uw));
    auto* panel = page->getSettingsPanel();
    EXPECT_EQ (page->getHeight(), panel->getBottom() + 2 * gap);
    EXPECT_EQ (panel->getWidth(), columnW);

    // Every label above its control, rows rowH high, all in the column.
    EXPECT_EQ (page->getDeviceTypeLabel()->getBounds(), juce::Rectangle<int> (0, page->getDeviceTypeBox()->getY() - rowH, columnW, rowH));
    EXPECT_EQ (page->getDeviceTypeBox()->getHeight(), rowH);
    EXPECT_EQ (page->getCheckConnectionRow()->getBounds(), juce::Rectangle<int> (0, 0, columnW, rowH));
    EXPECT_GE (page->getReleaseAudioRow()->getY(), page->getCheckConnectionRow()->getBottom());
    for (auto* box : { panel->getOutputDeviceBox(), panel->getSampleRateBox(), panel->getBufferSizeBox() })
    {
        EXPECT_EQ (box->getHeight(), rowH);
        EXPECT_LE (box->getRight(), columnW);
    }
    // The space between the boxes holds one gap and the label of the lower box.
    EXPECT_EQ (panel->getBufferSizeBox()->getY(), panel->getSampleRateBox()->getBottom() + gap + rowH);
    ASSERT_NE (panel->getTestButton(), nullptr);
    EXPECT_EQ (panel->getTestButton()->getRight(), columnW);
    EXPECT_EQ (panel->getTestButton()->getY(), panel->getOutputDeviceBox()->getY());
    ASSERT_NE (panel->getInputLevelMeter(), nullptr);
    EXPECT_EQ (panel->getInputLevelMeter()->getRight(), columnW) << "beside the input channel list";
    EXPECT_EQ (panel->getInputLevelMeter()->getY(), panel->getInputChannelList()->getY());

    // The width does not follow the lobby's: a narrow scrolled page scrolls sideways.
    cmn::LobbyPageScrolled scrolled ("Audio", nullptr, 1, page);
    // Narrower than the page for the units in use, so a page that followed the viewport would
    // shrink here.
    scrolled.setSize (300, 200);
    EXPECT_EQ (page->getWidth(), columnW + juce::roundToInt (0.52 * uw));
    EXPECT_LT (scrolled.getViewport().getViewWidth(), page->getWidth());
}

TEST_F (LobbyAudioDevicesPageTest, MidiInputsModeListsTheInputsOrSaysThereAreNone)
{
    FakeAudioDeviceManager manager (Shapes { FakeDeviceShape() });
    LobbyAudioDevicesPage page ("MIDI", 2, nullptr, manager, 2, false, true);
    EXPECT_EQ (page.getDeviceTypeBox(), nullptr);
    EXPECT_EQ (page.getSettingsPanel(), nullptr);
    EXPECT_EQ (page.getCheckConnectionRow(), nullptr);
    auto* list = page.getMidiInputsList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (page.getMidiInputsLabel()->getText(), "Active MIDI inputs:");
    EXPECT_EQ (list->getNoItemsMessage(), "(No MIDI inputs available)");
    EXPECT_EQ (list->getRowHeight(), juce::jmax (1, juce::roundToInt (1.25 * cmn::getLookAndFeelUnitHeight())));
    EXPECT_EQ (list->getTickAreaWidth(), list->getRowHeight() + juce::roundToInt (0.25 * cmn::getLookAndFeelUnitHeight()));
    const int rowH = juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight());
    EXPECT_EQ (list->getY(), page.getMidiInputsLabel()->getBottom());
    // The number of MIDI inputs depends on the machine, so the height is worked out for whatever
    // is there.
    const int rows = list->getItems().size();
    // Rows plus 2 pixels, but at most 8 page rows and at least two list rows with the outline.
    // With a unit height of 16 a list row is 20 and a page row 27: five inputs give 102, none
    // gives the minimum of 42, and from 11 inputs on the maximum of 216 holds.
    const int expected = juce::jmax (juce::jmin (rows * list->getRowHeight() + 2, 8 * rowH), 2 * (list->getRowHeight() + 1));
    EXPECT_EQ (list->getHeight(), expected);
    if (rows == 0)
    {
        EXPECT_EQ (list->getHeight(), 2 * (list->getRowHeight() + 1)) << "two rows and the outline";
    }

    // A list of given inputs: their names, read once; a row past them flips nothing.
    juce::Array<juce::MidiDeviceInfo> inputs;
    // The identifiers are made up to match no real device, so the result does not depend on what
    // is plugged in.
    inputs.add (juce::MidiDeviceInfo ("Pedal board", "no-such-device-1"));
    inputs.add (juce::MidiDeviceInfo ("Keys", "no-such-device-2"));
    LobbyAudioDevicesPage::MidiInputSelectorComponentListBox given (manager, "(none)", inputs);
    EXPECT_EQ (given.getItems(), juce::StringArray ({ "Pedal board", "Keys" }));
    given.returnKeyPressed (5);
    EXPECT_FALSE (manager.isMidiInputDeviceEnabled ("no-such-device-1"));
}

TEST_F (LobbyAudioDevicesPageTest, TheScrolledAudioPageHoldsThePageInAudioModeAndNamesItsControls)
{
    FakeAudioDeviceManager manager (Shapes { FakeDeviceShape() });
    open (manager);
    cmn::AudioDevicesSetupPageScrolled scrolled (nullptr, 1, &manager);
    EXPECT_EQ (scrolled.getName(), "Audio");
    EXPECT_EQ (scrolled.pageId, 1);
    auto& page = scrolled.getDevicesPage();
    EXPECT_EQ (scrolled.getViewport().getViewedComponent(), &page);
    ASSERT_NE (page.getDeviceTypeBox(), nullptr);
    EXPECT_EQ (page.getMidiInputsList(), nullptr);
    auto* panel = page.getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (cmn::TestControlNames::get (*panel->getBufferSizeBox()), "audio-buffer-size");
    EXPECT_EQ (cmn::TestControlNames::get (*panel->getSampleRateBox()), "audio-sample-rate");
    EXPECT_EQ (cmn::TestControlNames::get (*panel->getOutputDeviceBox()), "audio-output-device");
    // For the two rows the name sits on the switch, the part that is clicked, and not on the row.
    EXPECT_EQ (cmn::TestControlNames::get (page.getCheckConnectionRow()->getSwitch()), "audio-check-connection");
    EXPECT_EQ (cmn::TestControlNames::get (page.getReleaseAudioRow()->getSwitch()), "audio-release-in-background");
}

TEST_F (LobbyAudioDevicesPageTest, WithoutDeviceTypesTheAudioModeIsEmpty)
{
    class NoTypes : public juce::AudioDeviceManager
    {
    public:
        // Adds nothing, so the manager has no types at all, not even the platform's own.
        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override {}
    } manager;
    LobbyAudioDevicesPage page ("Audio", 1, nullptr, manager, 1, true, false);
    EXPECT_EQ (page.getDeviceTypeBox(), nullptr);
    EXPECT_EQ (page.getCheckConnectionRow(), nullptr);
    EXPECT_EQ (page.getSettingsPanel(), nullptr);
    // Null getters alone would not prove that no stray label was added, so the children are
    // counted too.
    EXPECT_EQ (page.getNumChildComponents(), 0);
}
} // namespace
