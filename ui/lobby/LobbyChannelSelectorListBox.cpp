// The channel lists and the input level meter of the audio device settings panel.
#include "ui/lobby/LobbyAudioDevicesPage.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
using ChannelList = LobbyAudioDevicesPage::ChannelSelectorListBox;
using InputMeter = LobbyAudioDevicesPage::DeviceManagerInputLevelMeter;

namespace
{
// Bounds the pair scan in flip(): 128 pairs cover channel bits 0 to 255, and bits above that pass
// through unchanged.
constexpr int maxNumPairs = 128;
} // namespace

// The items are read before setModel(), so the list already gets the right row count when it first
// asks its model.
ChannelList::ChannelSelectorListBox (const SetupDetails& details, BoxType type, const juce::String& noItemsText)
    : juce::ListBox ({}, nullptr), setup (details), boxType (type), noItemsMessage (noItemsText)
{
    refresh();
    setModel (this);
    // Rows are 1.25 units high but at least one pixel. getTickAreaWidth() follows from this: a
    // unit of 20 gives rows of 25 and a tick area of 30.
    setRowHeight (juce::jmax (1, juce::roundToInt (1.25 * getLookAndFeelUnitHeight())));
    updateContent();
    setOutlineThickness (1);
}

juce::String ChannelList::pairName (const juce::String& first, const juce::String& second)
{
    // The longest prefix of the first name (shorter than it) that the second shares, cut back to
    // a word boundary: "Input 11" and "Input 12" share "Input ".
    int common = 0;
    // Starts one short of the first name, so some of that name is always left outside the shared
    // part, even when both names are equal.
    for (int len = juce::jmin (first.length() - 1, second.length()); len > 0; --len)
    {
        if (first.substring (0, len).equalsIgnoreCase (second.substring (0, len)))
        {
            common = len;
            break;
        }
    }
    // "Input 11" and "Input 12" agree up to "Input 1"; stepping back to the space keeps the number
    // whole, so the second part reads "12" and not "2". "Left" and "Right" share nothing and give
    // "Left + Right".
    while (common > 0 && ! juce::CharacterFunctions::isWhitespace (first[common - 1]))
        --common;
    return first.trim() + " + " + second.substring (common).trim();
}

// Entry r of the result stands for channels 2r and 2r + 1; isRowActive() and flip() count on that
// numbering.
juce::StringArray ChannelList::joinStereoPairs (const juce::StringArray& names)
{
    juce::StringArray pairs;
    for (int i = 0; i < names.size(); i += 2)
    {
        if (i + 1 >= names.size())
            pairs.add (names[i].trim());
        else
            pairs.add (pairName (names[i], names[i + 1]));
    }
    return pairs;
}

void ChannelList::flipBit (juce::BigInteger& bits, int index, int minNumber, int maxNumber)
{
    const int numSet = bits.countNumberOfSetBits();
    // At the minimum a set bit stays set, so the last required channel or pair can't be switched
    // off.
    if (bits[index])
    {
        if (numSet > minNumber)
            bits.setBit (index, false);
        return;
    }
    // With a maximum of 2 and bits 1 and 3 set, index 2 drops bit 1, while index 0 drops bit 3.
    // With a maximum of 1 the choice simply moves to the new index.
    if (numSet >= maxNumber)
    {
        const int lowest = bits.findNextSetBit (0);
        if (lowest >= 0 && index > lowest)
            bits.setBit (lowest, false);
        else if (bits.getHighestBit() >= 0)
            bits.setBit (bits.getHighestBit(), false);
    }
    bits.setBit (index, true);
}

// Without an open device the list ends up empty and paint() shows the message instead.
void ChannelList::refresh()
{
    items.clear();
    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        items = boxType == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();
        if (setup.useStereoPairs)
            items = joinStereoPairs (items);
    }
    updateContent();
    repaint();
}

// Asks the device manager each time instead of keeping a copy, so the ticks follow its setup. As a
// pair, row 3 reads bits 6 and 7; one of them is enough for a tick.
bool ChannelList::isRowActive (int row) const
{
    const auto config = setup.manager->getAudioDeviceSetup();
    const auto& channels = boxType == audioInputType ? config.inputChannels : config.outputChannels;
    if (setup.useStereoPairs)
        return channels[2 * row] || channels[2 * row + 1];
    return channels[row];
}

void ChannelList::paint (juce::Graphics& g)
{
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
        if (lf != nullptr)
            g.setFont (lf->baseFont);
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

int ChannelList::getNumRows()
{
    return items.size();
}

void ChannelList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver)
{
    // JUCE may ask for rows beyond the last item when the list is taller than its content.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
        return;
    if (selected)
        g.fillAll (lf->buttonDownColour);
    else if (mouseOver)
        g.fillAll (lf->buttonOverColour);

    const bool active = isRowActive (row);
    const int x = getTickAreaWidth();
    const float tick = 0.75f * (float) height;
    // The box ends where the text begins: at a row height of 24 the tick area is 29, the box is 18
    // wide, and it spans x 11 to 29.
    lf->drawTickBox (g, *this, (float) x - tick, ((float) height - tick) * 0.5f, tick, tick, active, true, true, false);

    g.setFont (lf->baseFont);
    g.setColour (lf->textColour.withMultipliedAlpha (active ? 1.0f : 0.6f));
    g.drawText (items[row], x, 0, width - x - 2, height, juce::Justification::centredLeft, true);
}

void ChannelList::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row, true, true);
    if (e.x < getTickAreaWidth())
        flip (row);
}

void ChannelList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flip (row);
}

void ChannelList::returnKeyPressed (int row)
{
    flip (row);
}

void ChannelList::flip (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    // This is a copy; the device sees nothing until it is handed back at the end.
    auto config = setup.manager->getAudioDeviceSetup();
    const bool input = boxType == audioInputType;
    auto& channels = input ? config.inputChannels : config.outputChannels;

    if (setup.useStereoPairs)
    {
        juce::BigInteger pairs;
        // A pair with just one active channel counts as on, so writing the pairs back makes both
        // of its channels equal.
        for (int i = 0; i < maxNumPairs; ++i)
            pairs.setBit (i, channels[2 * i] || channels[2 * i + 1]);

        if (input)
        {
            // While this flag is set, the device manager replaces the channel bits with its own
            // default choice, and the flip would be lost.
            config.useDefaultInputChannels = false;
            // Channel limits become pair limits. A minimum of 1 channel would halve to 0, so it is
            // raised to one pair; a maximum of 2 channels allows one pair.
            flipBit (pairs, row, juce::jmax (1, setup.minNumInputChannels / 2), setup.maxNumInputChannels / 2);
        }
        else
        {
            config.useDefaultOutputChannels = false;
            flipBit (pairs, row, setup.minNumOutputChannels / 2, setup.maxNumOutputChannels / 2);
        }

        // Both channels take their pair's bit: bits 4 and 5 come from pair 2.
        for (int i = 0; i < 2 * maxNumPairs; ++i)
            channels.setBit (i, pairs[i / 2]);
    }
    else
    {
        if (input)
        {
            config.useDefaultInputChannels = false;
            flipBit (channels, row, setup.minNumInputChannels, setup.maxNumInputChannels);
        }
        else
        {
            config.useDefaultOutputChannels = false;
            flipBit (channels, row, setup.minNumOutputChannels, setup.maxNumOutputChannels);
        }
    }

    // A refused flip leaves the device as it was; the ticks show that.
    setup.manager->setAudioDeviceSetup (config, true);
}

//==============================================================================
InputMeter::DeviceManagerInputLevelMeter (juce::AudioDeviceManager& deviceManager, DeviceLevelMeter::Ptr levels, Clock c)
    : manager (deviceManager), levelGetter (std::move (levels)), clock (c != nullptr ? c : &DeviceLevelMeter::wallClockMs)
{
    juce::ignoreUnused (manager);
    // Clicks pass through the bar to whatever lies behind it.
    setInterceptsMouseClicks (false, false);
    startTimer (intervalMs);
}

InputMeter::~DeviceManagerInputLevelMeter()
{
    stopTimer();
}

void InputMeter::timerCallback()
{
    // A hidden meter drops to zero, so the first tick after it shows again repaints for a level
    // above 0.005.
    if (! isShowing())
    {
        level = 0.0;
        return;
    }

    const std::int64_t now = clock();
    const double current = levelGetter != nullptr
                               ? (double) juce::jmax (levelGetter->getLeftLevel(), levelGetter->getRightLevel())
                               : 0.0;
    if (current > clipThreshold)
        lastClipTime = now;
    // A peak at 1000 ms keeps the mark up to 3999 ms. The start value of lastClipTime lies far in
    // the past, yet only at half the type's range, so this subtraction does not overflow.
    const bool clip = now - lastClipTime < clipHoldMs;

    // The stored level moves only together with a repaint, so a slow drift adds up until it passes
    // the threshold and is drawn.
    if (std::abs (level - current) > 0.005 || clip != clipping)
    {
        level = current;
        clipping = clip;
        repaint();
    }
}

void InputMeter::paint (juce::Graphics& g)
{
    // The square root widens the quiet range: a level of 0.25 is drawn as 0.5.
    if (auto* lf = getAppLookAndFeel())
        lf->drawLevelMeterBar (g, 0, 0, getWidth(), getHeight(), std::sqrt (level), clipping, true);
}
} // namespace cmn
