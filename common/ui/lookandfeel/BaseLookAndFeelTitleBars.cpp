// Document window title bars and their minimise, maximise and close buttons.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include "common/ui/lookandfeel/DocumentWindowButton.h"

#include <cmath>

namespace cmn
{
namespace
{
// The thickness uses the same units as the segments, so on the unit square 0.2 is a fifth of the
// side. Each segment becomes a filled bar, and bars that cross stay solid under the path's default
// winding rule.
juce::Path lines (std::initializer_list<juce::Line<float>> segments, float thickness)
{
    juce::Path path;
    for (const auto& segment : segments)
        path.addLineSegment (segment, thickness);
    return path;
}

// Two overlapping frames, the picture of leaving full-screen.
juce::Path fullScreenShape()
{
    juce::Path outline;
    // The rear frame is left open where the front one covers it: it starts at x = 45 on its bottom
    // edge, goes round by the top left and stops at y = 45 on its right edge.
    outline.startNewSubPath (45.0f, 100.0f);
    outline.lineTo (0.0f, 100.0f);
    outline.lineTo (0.0f, 0.0f);
    outline.lineTo (100.0f, 0.0f);
    outline.lineTo (100.0f, 45.0f);
    outline.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);

    juce::Path stroked;
    // Turns the thin outline into an area that can be filled, like the bars made by lines().
    juce::PathStrokeType (30.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (stroked, outline);
    return stroked;
}
} // namespace

void BaseLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& documentWindow, juce::Graphics& g, int w, int h,
                                                  int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                  bool drawTitleTextOnLeft)
{
    if (w == 0 || h == 0)
        return;

    const bool active = documentWindow.isActiveWindow();
    const auto background = documentWindow.getBackgroundColour();

    // The bar shades from the window's background colour at the top to a contrasting tone at the
    // bottom, more strongly for the active window.
    g.setGradientFill (juce::ColourGradient::vertical (background, 0.0f,
                                                       background.contrasting (active ? 0.15f : 0.05f), (float) h));
    g.fillAll();

    const auto font = boldFont.withHeight (0.65f * (float) h);
    g.setFont (font);

    const auto& title = documentWindow.getName();
    auto textW = (int) std::ceil (font.getStringWidthFloat (title));
    int iconW = 0, iconH = 0;
    // The height check prevents a division by zero below. With no usable icon iconW stays 0, which
    // later skips the drawing.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconH = (int) font.getHeight();
        // The icon is scaled to the font height, with 4 px added as spacing. A 32 x 32 icon beside
        // a 16.9 px font gets iconH 16 and iconW 20. Multiplying before dividing keeps the
        // proportions in integer arithmetic.
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    // From here textW covers icon and title together, so that they are centred and limited as one
    // block.
    textW = juce::jmin (titleSpaceW, textW + iconW);
    // Centring uses the whole window's width, and the next step pushes the block back if it leaves
    // the title space. With w = 400, a space of 300 from x = 10 and a block of 250, x is first 75,
    // then 60, so the block ends at 310.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (iconW > 0)
    {
        g.setOpacity (active ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        // Takes the icon's share off the block, so the title starts after it and still ends at the
        // same right edge.
        textX += iconW;
        textW -= iconW;
    }

    g.setColour (getTitleBarTextColour (documentWindow, active));
    g.drawText (title, textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Colour BaseLookAndFeel::getTitleBarTextColour (const juce::DocumentWindow& documentWindow, bool active) const
{
    // The colour table holds an answer for every id, so only a colour that differs from the
    // answer counts as set on the look-and-feel.
    constexpr auto id = juce::DocumentWindow::textColourId;
    // A colour set on the window comes first, then one set on the look-and-feel, and last a
    // contrast to the background.
    if (documentWindow.isColourSpecified (id))
        return documentWindow.findColour (id);
    if (isColourSpecified (id) && juce::LookAndFeel::findColour (id) != findColour (id, nullptr))
        return juce::LookAndFeel::findColour (id);
    // The contrast is weaker for an inactive window, which makes its title recede.
    return documentWindow.getBackgroundColour().contrasting (active ? 0.7f : 0.4f);
}

juce::Button* BaseLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The buttons are plain new objects for the caller to own. Minimise and close pass one shape
    // twice, while maximise passes the full-screen picture as its second. An unknown type yields a
    // null pointer.
    switch (buttonType)
    {
        case juce::DocumentWindow::minimiseButton:
        {
            const auto shape = lines ({ { 0.0f, 0.5f, 1.0f, 0.5f } }, 0.2f);
            return new DocumentWindowButton ("Minimise", juce::Colour (0xffaa8811), shape, shape);
        }
        case juce::DocumentWindow::maximiseButton:
            return new DocumentWindowButton ("Maximise", juce::Colour (0xff119911),
                                             lines ({ { 0.5f, 0.0f, 0.5f, 1.0f }, { 0.0f, 0.5f, 1.0f, 0.5f } }, 0.2f),
                                             fullScreenShape());
        case juce::DocumentWindow::closeButton:
        {
            const auto shape = lines ({ { 0.0f, 0.0f, 1.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 1.0f } }, 0.28f);
            return new DocumentWindowButton ("Close window", textColour, shape, shape);
        }
        default:
            return nullptr;
    }
}

void BaseLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                     int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                     juce::Button* maximiseButton, juce::Button* closeButton,
                                                     bool positionTitleBarButtonsOnLeft)
{
    // A bar 32 px high gives buttons 28 px wide. On the right the first x also leaves a quarter of
    // a button, 7 px, to the window's edge.
    const auto buttonW = titleBarH - titleBarH / 8;
    auto x = positionTitleBarButtonsOnLeft ? titleBarX + 4 : titleBarX + titleBarW - buttonW - buttonW / 4;

    if (closeButton != nullptr)
    {
        closeButton->setBounds (x, titleBarY, buttonW, titleBarH);
        // On the right the close button gets an extra quarter-width gap. In a bar 400 px wide and
        // 32 high, starting at 0, close sits at 365, maximise at 330 and minimise at 302. On the
        // left the positions are 4, 32 and 60.
        x += positionTitleBarButtonsOnLeft ? buttonW : -(buttonW + buttonW / 4);
    }

    // From the close button inwards: maximise then minimise on the right, the other way round
    // on the left.
    if (positionTitleBarButtonsOnLeft)
        std::swap (minimiseButton, maximiseButton);

    // A missing button does not move x, so the next one closes up and no gap is left.
    if (maximiseButton != nullptr)
    {
        maximiseButton->setBounds (x, titleBarY, buttonW, titleBarH);
        x += positionTitleBarButtonsOnLeft ? buttonW : -buttonW;
    }

    if (minimiseButton != nullptr)
        minimiseButton->setBounds (x, titleBarY, buttonW, titleBarH);
}
} // namespace cmn
