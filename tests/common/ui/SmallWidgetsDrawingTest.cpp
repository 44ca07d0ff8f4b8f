// The audio-device level meter, lassos, key-mapping buttons and side panels as the look-and-feel
// draws them.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using qor::test::coloursMatch;
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

// Translucent pixels are stored premultiplied, so they are compared that way: their straight
// colour channels lose precision as the alpha falls.
::testing::AssertionResult translucentPixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                               int tolerance = 1)
{
    const auto actual = image.getPixelAt (x, y);
    // These are the stored, premultiplied values. At alpha 0x1a (26 of 255) one stored step is
    // about ten steps of a straight channel, so a small tolerance would fail on straight colours
    // through rounding alone.
    const auto a = actual.getPixelARGB();
    const auto e = expected.getPixelARGB();
    const auto near = [tolerance] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) <= tolerance; };
    if (near (a.getAlpha(), e.getAlpha()) && near (a.getRed(), e.getRed()) && near (a.getGreen(), e.getGreen())
        && near (a.getBlue(), e.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

// Base of the tests that call the drawing functions directly on an image, without showing a real
// meter, lasso or editor.
class SmallWidgetsDrawing : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

//==============================================================================
struct MeterCase
{
    const char* name;
    float level;
    // Numbers of blocks of each kind, adding up to 28. The level gives the lit count, 0.75 x 28 =
    // 21 and 0.9 x 28 = 25.2, cut to 25. Of the lit blocks the first 20 have the meter colour, the
    // next 4 are yellow and the last 4 red, so 0.9 gives 20, 4 and 1.
    int meter, yellow, red, dim;
};

class LevelMeter : public SmallWidgetsDrawing, public ::testing::WithParamInterface<MeterCase>
{
};

TEST_P (LevelMeter, LightsBlocksInMeterYellowAndRed)
{
    const auto& c = GetParam();
    // 286 px wide: 28 blocks of 10 px between 3-px margins, each 8 px lit from 4 + 10i.
    const auto image = renderDrawing (286, 12, [&] (juce::Graphics& g) { lf.drawLevelMeter (g, 286, 12, c.level); });

    EXPECT_TRUE (pixelIs (image, 0, 0, lf.frameColour));
    EXPECT_TRUE (pixelIs (image, 285, 11, lf.frameColour));
    EXPECT_TRUE (pixelIs (image, 2, 6, lf.panelColour));
    EXPECT_TRUE (pixelIs (image, 1, 1, lf.panelColour));

    // Unlit blocks are not left out but drawn in the meter colour at low alpha, so the expected
    // colour is that blend over the panel colour.
    const auto dim = lf.panelColour.overlaidWith (lf.meterColour.withAlpha ((juce::uint8) 0x1a));
    // lastLit starts at -1 so that a silent meter, with no lit block, gives lastLit + 1 = 0 in the
    // last check.
    int meter = 0, yellow = 0, red = 0, dimmed = 0, lastLit = -1;
    for (int i = 0; i < 28; ++i)
    {
        // The middle of block i, which is lit from 4 + 10i to 11 + 10i, clear of its edges.
        const auto pixel = image.getPixelAt (8 + 10 * i, 6);
        if (coloursMatch (pixel, lf.meterColour))
            ++meter;
        else if (coloursMatch (pixel, juce::Colours::yellow))
            ++yellow;
        else if (coloursMatch (pixel, juce::Colours::red))
            ++red;
        else if (coloursMatch (pixel, dim, 1))
            ++dimmed;
        else
            ADD_FAILURE() << "block " << i << " is " << pixel.toDisplayString (true);

        // Holds the index of the highest block that is not dim. If it equals the lit count less
        // one, no dim block lies between lit ones, which the counts alone would not show.
        if (! coloursMatch (pixel, dim, 1))
            lastLit = i;
        // Blocks have a gap of a fifth of their width between them.
        EXPECT_TRUE (pixelIs (image, 3 + 10 * i, 6, lf.panelColour)) << i;
    }
    EXPECT_EQ (meter, c.meter);
    EXPECT_EQ (yellow, c.yellow);
    EXPECT_EQ (red, c.red);
    EXPECT_EQ (dimmed, c.dim);
    // The lit blocks are the lowest ones.
    EXPECT_EQ (lastLit + 1, c.meter + c.yellow + c.red);
}

INSTANTIATE_TEST_SUITE_P (SmallWidgetsDrawing, LevelMeter,
                          ::testing::Values (MeterCase { "silent", 0.0f, 0, 0, 0, 28 },
                                             MeterCase { "quarter", 0.25f, 7, 0, 0, 21 },
                                             MeterCase { "half", 0.5f, 14, 0, 0, 14 },
                                             MeterCase { "three_quarters", 0.75f, 20, 1, 0, 7 },
                                             MeterCase { "near_full", 0.9f, 20, 4, 1, 3 },
                                             MeterCase { "full", 1.0f, 20, 4, 4, 0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (SmallWidgetsDrawing, LassoIsATranslucentAccentRectangle)
{
    // Runs over every scheme, since each one has its own accent colour, and names the scheme when
    // a pixel is wrong.
    for (const auto kind : qor::test::allLookAndFeelKinds)
    {
        auto& scheme = get (kind);
        juce::Component lasso;
        lasso.setSize (40, 30);
        const auto image = renderDrawing (40, 30, [&] (juce::Graphics& g) { scheme.drawLasso (g, lasso); });
        const auto fill = scheme.accentColour.withAlpha ((juce::uint8) 0x40);
        // The border lies over the fill and does not replace it, so the two alphas combine: 1 - (1
        // - 0.25) x (1 - 0.75) is about 0.81.
        const auto edge = fill.overlaidWith (scheme.accentColour.withAlpha ((juce::uint8) 0xbf));
        EXPECT_TRUE (translucentPixelIs (image, 20, 15, fill)) << nameOf (kind);
        // One pixel in from the corner is already plain fill, so the border is 1 px wide.
        EXPECT_TRUE (translucentPixelIs (image, 1, 1, fill));
        for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (39, 29), juce::Point<int> (20, 0) })
            EXPECT_TRUE (translucentPixelIs (image, p.x, p.y, edge, 2)) << nameOf (kind); // composited twice
    }
}

//==============================================================================
class KeymapButton : public SmallWidgetsDrawing
{
protected:
    const juce::Colour textColour { 0xff2050a0 };
    juce::Component editor; // stands in for the key-mapping editor: the button finds its colour there
    juce::TextButton button;

    // The button has to be a child of the editor. It gets the colour from there, and disabling the
    // editor disables the button too, as a JUCE component counts as enabled only if its parents
    // are.
    void SetUp() override
    {
        editor.setColour (juce::KeyMappingEditorComponent::textColourId, textColour);
        editor.setSize (100, 100);
        editor.addAndMakeVisible (button);
    }

    // Gives the button the same size as the image and calls the drawing function itself, so the
    // state set by the test is drawn as it is. An empty description asks for the plus sign, any
    // other text for a key button.
    juce::Image render (int width, int height, const juce::String& description)
    {
        button.setSize (width, height);
        return renderDrawing (width, height,
                              [&] (juce::Graphics& g) { lf.drawKeymapChangeButton (g, width, height, button, description); });
    }
};

TEST_F (KeymapButton, AddButtonShowsAPlusCutFromADiscInEveryState)
{
    // Disabled editors still show the sign; only the mouse state sets its alpha.
    struct Case
    {
        juce::Button::ButtonState state;
        bool enabled;
        juce::uint8 alpha;
    };
    for (const auto& c : { Case { juce::Button::buttonNormal, true, 0x4c }, Case { juce::Button::buttonOver, true, 0x80 },
                           Case { juce::Button::buttonDown, true, 0xb2 }, Case { juce::Button::buttonNormal, false, 0x4c },
                           Case { juce::Button::buttonOver, false, 0x80 }, Case { juce::Button::buttonDown, false, 0xb2 } })
    {
        // Goes before setState: a change of enablement makes a JUCE button work out its state
        // again from the mouse, which would undo a state set earlier.
        editor.setEnabled (c.enabled);
        button.setState (c.state);
        // 40 x 40: the 100 x 100 shape is scaled by 0.36 into (2, 2, 36, 36).
        const auto image = render (40, 40, {});
        // The colour is darkened first and the alpha set last, so the mouse state changes the
        // alpha and not the shade.
        const auto expected = textColour.darker (0.1f).withAlpha (c.alpha);
        EXPECT_TRUE (translucentPixelIs (image, 20, 6, expected)) << (int) c.state << c.enabled; // the disc
        EXPECT_TRUE (translucentPixelIs (image, 8, 20, expected));
        // In the shape's own coordinates this is ((20 - 2) / 0.36, (12 - 2) / 0.36), about (50,
        // 28). The arms are holes in the disc, so the pixel is fully transparent and not painted
        // in a second colour.
        EXPECT_TRUE (pixelIs (image, 20, 12, juce::Colours::transparentBlack)); // the upper arm
        EXPECT_TRUE (pixelIs (image, 12, 20, juce::Colours::transparentBlack)); // the left arm
        EXPECT_TRUE (pixelIs (image, 20, 20, juce::Colours::transparentBlack)); // the middle
        EXPECT_TRUE (pixelIs (image, 1, 20, juce::Colours::transparentBlack));  // the 2-px margin
    }
}

// A disabled key button gets no fill even when pressed, unlike the plus sign above, which ignores
// enablement. The text is drawn either way.
TEST_F (KeymapButton, KeyButtonFillsByStateOnlyWhileEnabled)
{
    struct Case
    {
        juce::Button::ButtonState state;
        bool enabled;
        juce::uint8 fillAlpha; // 0: no fill
    };
    for (const auto& c : { Case { juce::Button::buttonNormal, true, 0x1a }, Case { juce::Button::buttonOver, true, 0x33 },
                           Case { juce::Button::buttonDown, true, 0x66 }, Case { juce::Button::buttonDown, false, 0 } })
    {
        editor.setEnabled (c.enabled);
        button.setState (c.state);
        const auto image = render (80, 30, "A");
        const auto fill = c.fillAlpha == 0 ? juce::Colours::transparentBlack : textColour.withAlpha (c.fillAlpha);
        EXPECT_TRUE (translucentPixelIs (image, 4, 15, fill)) << (int) c.state << c.enabled;
        // A second point near the right end and higher up, to show that the fill covers the button
        // and not just its left part.
        EXPECT_TRUE (translucentPixelIs (image, 75, 5, fill));
        // The description is drawn in the full text colour in every state.
        int textPixels = 0;
        // Searches the middle 20 columns, where the centred letter lies. The translucent fill does
        // not come near the opaque text colour, so the matches are glyph pixels.
        for (int y = 0; y < 30; ++y)
            for (int x = 30; x < 50; ++x)
                if (coloursMatch (image.getPixelAt (x, y), textColour, 2))
                    ++textPixels;
        EXPECT_GT (textPixels, 0);
    }
}

//==============================================================================
TEST_F (SmallWidgetsDrawing, SidePanelTitleLeansAwayFromItsEdge)
{
    // A panel on the left has its title at the right, and the other way round, so the title lies
    // towards the panel's inner side.
    struct Case
    {
        bool onLeft;
        juce::Justification justification;
    };
    for (const auto& c : { Case { true, juce::Justification::centredRight }, Case { false, juce::Justification::centredLeft } })
    {
        juce::SidePanel panel ("Effects", 200, c.onLeft);
        EXPECT_EQ (lf.getSidePanelTitleJustification (panel), c.justification) << c.onLeft;
        EXPECT_EQ (lf.getSidePanelTitleFont (panel), lf.baseFont);
        // An empty path leaves the dismiss button with no outline to draw.
        EXPECT_TRUE (lf.getSidePanelDismissButtonShape (panel).isEmpty());
    }
}
} // namespace
