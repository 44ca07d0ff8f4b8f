// The DSP meter: the load as text above a bar whose fill grows from the left, shown clamped to
// 0..100, polled from a chosen load source or a device manager run block by block, and repainted
// only when the load changed.
#include "ui/chain/QorDspMeter.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/support/TestAudioDriver.h"
#include "tests/ui/main/PanelTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::test
{
namespace
{
/** A meter that reads a load the test chooses. */
class FakeLoadMeter : public QorDspMeter
{
public:
    FakeLoadMeter() : QorDspMeter (nullptr, nullptr) {}
    int load = 0;

protected:
    int readLoad() const override { return load; }
};

/** Stands in for the meter's cached image: counts the repaints that reach it. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}
    int count = 0;
};

class DspMeterTest : public LookAndFeelTest
{
protected:
    void SetUp() override { lf = &makeDefault (LookAndFeelKind::Product); }

    juce::Image render (int load, int width = 200, int height = 40)
    {
        FakeLoadMeter meter;
        meter.setSize (width, height);
        meter.load = load;
        meter.timerCallback();
        return renderComponent (meter, "dsp-meter-" + juce::String (load));
    }

    static juce::Image crop (const juce::Image& image, juce::Rectangle<int> area) { return image.getClippedImage (area).createCopy(); }

    cmn::BaseLookAndFeel* lf = nullptr;
};
} // namespace

TEST_F (DspMeterTest, IsAnOpaqueUnfocusableGaugeWithItsTooltipPollingTenTimesASecond)
{
    QorDspMeter meter (nullptr, nullptr);
    EXPECT_TRUE (meter.isOpaque());
    EXPECT_FALSE (meter.getWantsKeyboardFocus());
    EXPECT_EQ (meter.getTooltip(), "DSP load");
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 100);
    EXPECT_EQ (meter.getLoadPercent(), 0);
    meter.timerCallback(); // without a device manager the load reads 0
    EXPECT_EQ (meter.getLoadPercent(), 0);
}

TEST_F (DspMeterTest, AFortyPixelMeterHasATenPixelBarUnderThirtyPixelsOfText)
{
    const auto image = render (0);
    const auto track = cmn::loadResourceImage (QorDspMeter::backgroundPicture);
    ASSERT_TRUE (track.isValid());
    // The text area is the panel's colour down to its last row; the bar's rows are the track.
    EXPECT_TRUE (pixelIs (image, 2, 29, lf->panelColour));
    EXPECT_TRUE (pixelIs (image, 197, 29, lf->panelColour));
    for (int y = 30; y < 35; ++y) // the rows stretched from the track's dark rows
        EXPECT_TRUE (pixelIs (image, 100, y, track.getPixelAt (36, 0), 12)) << y;
    // Nothing of the text reaches the bar.
    EXPECT_TRUE (everyNonBackgroundPixelInside (crop (image, { 0, 0, 200, 30 }), { 0, 0, 200, 30 }));
}

TEST_F (DspMeterTest, LoadsShowClampedWithTheFillsLeftPartOverTheirShareOfTheWidth)
{
    const auto fill = cmn::loadResourceImage (QorDspMeter::fillPicture);
    const auto track = cmn::loadResourceImage (QorDspMeter::backgroundPicture);
    ASSERT_TRUE (fill.isValid() && track.isValid());
    const auto trackColour = track.getPixelAt (36, 0);
    const int y = 33; // a bar row clear of the pictures' edge rows

    struct Case
    {
        int load, shownAs, fillWidth;
    };
    for (const auto& c : { Case { 0, 0, 0 }, Case { 37, 37, 74 }, Case { 100, 100, 200 }, Case { 130, 100, 200 }, Case { -5, 0, 0 } })
    {
        SCOPED_TRACE (c.load);
        const auto image = render (c.load);
        // The fill covers round (200 * p / 100) pixels from the left, the track the rest.
        int filled = 0;
        for (int x = 0; x < 200; ++x)
            filled += coloursMatch (image.getPixelAt (x, y), trackColour, 12) ? 0 : 1;
        EXPECT_NEAR (filled, c.fillWidth, 2);
        if (c.fillWidth > 0)
        {
            // The fill's left part, stretched: green at the left, and at its right end the colour
            // the picture has at the load's share of its width (still green at 37 %, red at 100 %).
            const auto left = image.getPixelAt (4, y);
            EXPECT_GT (left.getGreen(), 2 * left.getRed()) << left.toString();
            const auto end = image.getPixelAt (c.fillWidth - 4, y);
            const auto source = fill.getPixelAt (juce::roundToInt (72.0 * c.shownAs / 100.0) - 2, 1);
            EXPECT_EQ (end.getRed() > end.getGreen(), source.getRed() > source.getGreen()) << end.toString();
            EXPECT_EQ (end.getRed() > end.getGreen(), c.shownAs == 100) << end.toString();
        }
        // The text is that of the clamped load.
        EXPECT_TRUE (sameImages (crop (image, { 0, 0, 200, 30 }), crop (render (c.shownAs), { 0, 0, 200, 30 })));
    }
    EXPECT_FALSE (sameImages (crop (render (0), { 0, 0, 200, 30 }), crop (render (37), { 0, 0, 200, 30 })));
}

TEST_F (DspMeterTest, TheTextIsTheTextColourAtThreeQuartersAlphaCentredAboveTheBar)
{
    const auto image = render (37);
    const auto text = crop (image, { 0, 0, 200, 30 });
    const auto expected = lf->panelColour.overlaidWith (lf->textColour.withAlpha ((juce::uint8) 0xbf));
    juce::Rectangle<int> inked;
    bool fullInk = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            if (! coloursMatch (text.getPixelAt (x, y), lf->panelColour, 2))
            {
                inked = inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inked.getUnion ({ x, y, 1, 1 });
                fullInk = fullInk || coloursMatch (text.getPixelAt (x, y), expected, 3);
            }
    ASSERT_FALSE (inked.isEmpty());
    EXPECT_TRUE (fullInk) << "no pixel fully covered by the text colour at alpha 0xbf";
    EXPECT_NEAR (inked.getCentreX(), 100, 3);
    EXPECT_NEAR (inked.getCentreY(), 15, 3);
}

TEST_F (DspMeterTest, RepaintsOnlyWhenThePolledLoadChanged)
{
    FakeLoadMeter meter;
    meter.setSize (100, 40);
    meter.setVisible (true);
    auto* counter = new RepaintCounter();
    meter.setCachedComponentImage (counter);
    counter->count = 0;

    struct Step
    {
        int load, repaints;
    };
    int expected = 0;
    for (const auto& s : { Step { 0, 0 }, Step { 12, 1 }, Step { 12, 0 }, Step { 13, 1 }, Step { 13, 0 }, Step { 0, 1 } })
    {
        meter.load = s.load;
        meter.timerCallback();
        expected += s.repaints;
        EXPECT_EQ (counter->count, expected) << "load " << s.load;
        EXPECT_EQ (meter.getLoadPercent(), s.load);
    }
    meter.setCachedComponentImage (nullptr);
}

TEST_F (DspMeterTest, APaintResumesAPollThatRested)
{
    FakeLoadMeter meter;
    meter.setSize (100, 40);
    meter.stopTimer();   // as a change found while the window was minimised leaves it
    meter.load = 40;
    renderComponent (meter, "dsp-meter-resumed");
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), QorDspMeter::pollIntervalMs);
}

// On a real device manager driven block by block: the meter shows the figure the manager
// computed for the last block, and 0 once the audio stopped.
using DspMeterOnDevice = PanelFixture;

TEST_F (DspMeterOnDevice, ShowsTheLoadTheDeviceManagerFiguredForItsLastBlock)
{
    QorDspMeter meter (nullptr, manager.get());
    TestAudioDriver driver (*manager, 48000.0, 256);
    driver.start();
    int phase = 0;
    for (int i = 0; i < 40; ++i)
        driver.block (256, [&phase] (float* const* channels, int numChannels, int n) {
            for (int k = 0; k < n; ++k, ++phase)
                for (int c = 0; c < numChannels; ++c)
                    channels[c][k] = 0.5f * std::sin (0.05f * (float) phase);
        });
    meter.timerCallback();
    EXPECT_EQ (meter.getLoadPercent(), manager->getCpuLoad());

    driver.stop();
    meter.timerCallback();
    EXPECT_EQ (manager->getCpuLoad(), 0);
    EXPECT_EQ (meter.getLoadPercent(), 0);
}
} // namespace qor::test
