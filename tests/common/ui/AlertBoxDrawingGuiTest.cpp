// Alert boxes drawn into software images. An alert window measures itself against the display,
// so these run under a virtual display.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

// Makes alert windows of a fixed 400 x 200 size, so that the tests can name pixel positions, and
// draws them into images by calling drawAlertBox directly.
class AlertBox : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Standard);

    std::unique_ptr<juce::AlertWindow> makeAlert (juce::MessageBoxIconType type, int buttons)
    {
        // createAlertWindow hands back a raw pointer, which goes straight into the unique_ptr that
        // will delete it.
        std::unique_ptr<juce::AlertWindow> alert (
                lf.createAlertWindow ("Title", "Message", "OK", "Cancel", "Later", type, buttons, nullptr));
        alert->setLookAndFeel (&lf);
        alert->setSize (400, 200);
        return alert;
    }

    juce::Image draw (juce::AlertWindow& alert, juce::Rectangle<int> textArea, const juce::String& text,
                      juce::Colour background = juce::Colours::transparentBlack)
    {
        juce::AttributedString s;
        s.append (text, lf.baseFont, lf.textColour);
        juce::TextLayout layout;
        // Lines wrap 80 px short of the text area whether or not there is an icon: a 360 px area
        // gives lines of up to 280 px. With the layout the same in both cases, a shift of the text
        // in the image comes from drawAlertBox.
        layout.createLayout (s, (float) textArea.getWidth() - 80.0f);
        return renderDrawing (alert.getWidth(), alert.getHeight(),
                              [&] (juce::Graphics& g) { lf.drawAlertBox (g, alert, textArea, layout); },
                              "alert_box", background);
    }
};

struct IconColourCase
{
    juce::MessageBoxIconType type;
    juce::uint32 colour;
};

TEST_F (AlertBox, IconShapeIsFilledInItsColourWithTheCharacterCutOut)
{
    for (const auto& c : { IconColourCase { juce::MessageBoxIconType::WarningIcon, 0xffef5b56 },
                           IconColourCase { juce::MessageBoxIconType::InfoIcon, 0xff0f79fc },
                           IconColourCase { juce::MessageBoxIconType::QuestionIcon, 0xffffd264 } })
    {
        auto alert = makeAlert (c.type, 2);
        // The empty text leaves the icon as the only content inside the frame, so the pixel search
        // below finds nothing else.
        const auto image = draw (*alert, { 20, 20, 360, 100 }, {});
        const juce::Colour colour (c.colour);
        const auto icon = cmn::BaseLookAndFeel::getAlertIconArea (200, 100, false, 2);

        // The shape stays inside its square and fills most of its lower part.
        const auto ink = qor::test::boundsOfPixels (image, [&] (juce::Colour p) { return qor::test::coloursMatch (p, colour, 2); });
        // One pixel of slack on each side of the square allows for smoothed edges.
        EXPECT_TRUE (icon.expanded (1).contains (ink)) << ink.toString();
        EXPECT_GE (ink.getWidth(), icon.getWidth() - 4);
        EXPECT_TRUE (pixelIs (image, icon.getX() + icon.getWidth() / 3, icon.getBottom() - 4, colour, 2));

        // The character is a hole: along the rows through it the icon colour is interrupted
        // in the middle, and the panel shows there.
        int rowsWithHole = 0;
        // Scans the centre column from a third of the way down to a sixth above the bottom, which
        // is half the icon's height. For a height of 60 that is 30 rows, and more than 15 of them
        // must show the panel.
        for (int y = icon.getY() + icon.getHeight() / 3; y < icon.getBottom() - icon.getHeight() / 6; ++y)
            if (qor::test::coloursMatch (image.getPixelAt (icon.getCentreX(), y), lf.panelColour, 2))
                ++rowsWithHole;
        EXPECT_GT (rowsWithHole, icon.getHeight() / 4) << juce::String::toHexString ((int) c.colour);
    }
}

TEST_F (AlertBox, TextMovesRightByTheIconSpace)
{
    const juce::Rectangle<int> textArea (20, 20, 360, 100);
    auto leftmostText = [&] (juce::MessageBoxIconType type)
    {
        auto alert = makeAlert (type, 1);
        const auto image = draw (*alert, textArea, "Message text");
        // Only the text is drawn in the text colour (the icons' colours are far from it).
        const auto ink = qor::test::boundsOfPixels (image.getClippedImage (textArea.withTrimmedLeft (1)), [&] (juce::Colour p)
                                    { return qor::test::coloursMatch (p, lf.textColour, 40); });
        // The position is relative to the clipped image, so 0 means one pixel inside the left edge
        // of the text area.
        return ink.getX();
    };

    const auto plain = leftmostText (juce::MessageBoxIconType::NoIcon);
    const auto withIcon = leftmostText (juce::MessageBoxIconType::InfoIcon);
    EXPECT_LT (plain, 10);
    // The shift equals the 80 px that draw takes off the layout width, so the moved text still
    // ends within the text area.
    EXPECT_EQ (withIcon - plain, 80);
}

TEST_F (AlertBox, OpaqueAlertFillsThePanelAndFramesItInOnePixel)
{
    auto alert = makeAlert (juce::MessageBoxIconType::NoIcon, 1);
    // The fill depends on opacity, so the test stops here if the window is not opaque rather than
    // failing on pixels.
    ASSERT_TRUE (alert->isOpaque());
    const auto image = draw (*alert, { 20, 20, 360, 100 }, {});

    // The text area ends at y = 120, so (200, 150) lies below it and shows the plain background.
    EXPECT_TRUE (pixelIs (image, 200, 150, lf.panelColour));
    for (const auto& edge : { juce::Point<int> (0, 100), juce::Point<int> (399, 100), juce::Point<int> (200, 0),
                              juce::Point<int> (200, 199) })
        EXPECT_TRUE (pixelIs (image, edge.x, edge.y, lf.frameColour));
    // Panel colour already at x = 1 proves that the frame at x = 0 is a single pixel wide.
    EXPECT_TRUE (pixelIs (image, 1, 100, lf.panelColour));
}

TEST_F (AlertBox, NonOpaqueAlertLetsTheBackgroundShowThrough)
{
    auto alert = makeAlert (juce::MessageBoxIconType::NoIcon, 1);
    alert->setOpaque (false);
    const juce::Colour behind (0xff336699);
    const auto image = draw (*alert, { 20, 20, 360, 100 }, {}, behind);

    // The same point that shows the panel in an opaque alert keeps the backdrop here, while the
    // frame is still drawn.
    EXPECT_TRUE (pixelIs (image, 200, 150, behind));
    EXPECT_TRUE (pixelIs (image, 0, 100, lf.frameColour));
}

TEST_F (AlertBox, ButtonsAreOneAndAHalfUnitsHighAndFitTheirText)
{
    for (const auto kind : qor::test::allLookAndFeelKinds)
    {
        auto& l = get (kind);
        // The 29 px expected next belongs to a unit of 16, so a different unit stops the test
        // before that comparison.
        ASSERT_EQ (l.unitHeight, 16);
        EXPECT_EQ (l.getAlertWindowButtonHeight(), 29) << qor::test::nameOf (kind);
        EXPECT_EQ (l.getAlertBoxWindowFlags(), juce::ComponentPeer::windowHasDropShadow);
        EXPECT_FLOAT_EQ (l.getAlertWindowMessageFont().getHeight(), l.baseFont.getHeight());
        EXPECT_FLOAT_EQ (l.getAlertWindowTitleFont().getHeight(), 1.15f * l.baseFont.getHeight());
    }

    auto alert = makeAlert (juce::MessageBoxIconType::NoIcon, 1);
    juce::TextButton shortButton ("OK"), longButton ("Replace all presets");
    // The widths come back in the order of the buttons passed in, and fractional text widths are
    // rounded up so that the text is not cut.
    const auto widths = lf.getWidthsForTextButtons (*alert, { &shortButton, &longButton });
    ASSERT_EQ (widths.size(), 2);
    // 29 px of padding plus the text in the 15-px font (0.6 x 29 is larger than 15).
    EXPECT_EQ (widths[0], 29 + (int) std::ceil (lf.baseFont.getStringWidthFloat ("OK")));
    EXPECT_EQ (widths[1], 29 + (int) std::ceil (lf.baseFont.getStringWidthFloat ("Replace all presets")));
}

} // namespace
