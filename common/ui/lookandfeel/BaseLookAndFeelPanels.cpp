// Property panels, file-name boxes, group boxes, table headers, toolbars, concertina headers and
// resizer bars: flat areas in the panel shades with 1-px frame lines.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cmath>

namespace cmn
{
//==============================================================================
// File-name components

juce::Button* BaseLookAndFeel::createFilenameComponentBrowseButton (const juce::String& text)
{
    // The caller takes ownership of the new button. The tooltip text is also the key for its
    // translation, so rewording it loses the entries made for the old text.
    auto* button = new juce::TextButton (text);
    button->setTooltip (TRANS ("click to browse for a different file"));
    return button;
}

void BaseLookAndFeel::layoutFilenameComponent (juce::FilenameComponent& filenameComponent, juce::ComboBox* filenameBox,
                                               juce::Button* browseButton)
{
    // The layout needs both parts, so if either is missing nothing is moved.
    if (browseButton == nullptr || filenameBox == nullptr)
        return;

    const auto height = filenameComponent.getHeight();
    // The 80 px are the width for buttons that are not text buttons; a text button is then resized
    // to fit its label.
    browseButton->setSize (80, height);
    if (auto* textButton = dynamic_cast<juce::TextButton*> (browseButton))
        textButton->setSize (getTextButtonWidthToFitText (*textButton, height), height);

    // The order matters: the right-aligned position depends on the button's final width, and the
    // box then takes what is left of it. In a component 300 px wide, an 80-px button lands at x =
    // 220 and the box covers 0 to 220.
    browseButton->setTopRightPosition (filenameComponent.getWidth(), 0);
    filenameBox->setBounds (0, 0, browseButton->getX(), height);
}

//==============================================================================
// Concertina panel headers and layout resizer bars

void BaseLookAndFeel::drawConcertinaPanelHeader (juce::Graphics& g, const juce::Rectangle<int>& area, bool isMouseOver,
                                                 bool, juce::ConcertinaPanel&, juce::Component& panel)
{
    const auto top = (float) area.getY();
    const auto bottom = (float) area.getBottom();
    // Both gradient colours are translucent, so whatever lies beneath the header shows through.
    // Hovering doubles the alpha at the top from 0x33 to 0x66; the pressed state is not used.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) (isMouseOver ? 0x66 : 0x33)),
                                             0.0f, top, juce::Colour (0xff555555).withAlpha ((juce::uint8) 0x1a), 0.0f,
                                             bottom, false));
    g.fillAll();

    // The contrasting colour of mid grey (its perceived brightness is just above one half).
    const auto lineColour = juce::Colours::black;

    g.setColour (lineColour.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (area.getX(), area.getY(), area.getWidth(), 1);
    g.fillRect (area.getX(), area.getBottom() - 1, area.getWidth(), 1);

    g.setColour (lineColour);
    g.setFont (baseFont.withHeight ((float) area.getHeight() * 0.6f).boldened());
    g.drawFittedText (panel.getName(), 4, 0, area.getWidth() - 6, area.getHeight(), juce::Justification::centredLeft,
                      1);
}

void BaseLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar,
                                                       bool isMouseOver, bool isMouseDragging)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1));

    // A bar under the mouse is a plain translucent accent strip: the early return skips its frame
    // lines and grip. Dragging takes the darker tone whether or not the mouse is still over the
    // bar; a channel of 100 becomes 80.
    if (isMouseOver || isMouseDragging)
    {
        auto colour = accentColour;
        if (isMouseDragging)
            colour = juce::Colour::fromRGB ((juce::uint8) (colour.getRed() * 0.8f),
                                            (juce::uint8) (colour.getGreen() * 0.8f),
                                            (juce::uint8) (colour.getBlue() * 0.8f));
        g.setColour (colour.withAlpha ((juce::uint8) 0x66));
        g.fillRect (r);
        return;
    }

    g.setColour (panelColour);
    g.fillRect (r);

    g.setColour (frameColour);
    // The lines run along the two long sides, where the bar meets its neighbours. Their thickness
    // is limited to the bar's own, so a bar of zero thickness draws none.
    if (isVerticalBar)
    {
        g.fillRect (0, 0, juce::jmin (1, w), h);
        g.fillRect (w - 1, 0, juce::jmin (1, w), h);
    }
    else
    {
        g.fillRect (0, 0, w, juce::jmin (1, h));
        g.fillRect (0, h - 1, w, juce::jmin (1, h));
    }

    // A grip of five dots across the middle, each as wide as the bar less a pixel on each side.
    const auto d = (float) ((isVerticalBar ? w : h) - 2);
    // Bars of 2 px or less have no room for dots between their lines.
    if (d <= 0.0f)
        return;
    // In a bar 8 px thick the dots are 6 px wide and 15 px apart, which gives offsets of -30, -15,
    // 0, 15 and 30 from the middle of its length.
    const auto spacing = 2.5f * d;
    for (int i = 0; i < 5; ++i)
    {
        const auto along = (float) i * spacing - 2.0f * spacing;
        if (isVerticalBar)
            g.fillEllipse (((float) w - d) / 2.0f, (float) h / 2.0f + along, d, d);
        else
            g.fillEllipse ((float) w / 2.0f + along, ((float) h - d) / 2.0f, d, d);
    }
}

//==============================================================================
// Group boxes

void BaseLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int w, int h, const juce::String& text,
                                                 const juce::Justification& justification,
                                                 juce::GroupComponent& groupComponent)
{
    constexpr float indent = 3.0f;
    constexpr float textEdgeGap = 4.0f;
    const auto& f = baseFont;

    const auto x = indent;
    // The top line runs 3 px above the title's baseline, so it would cut through the text if the
    // path did not leave a gap there.
    const auto y = f.getAscent() - 3.0f;
    const auto width = juce::jmax (0.0f, (float) w - 2.0f * indent);
    const auto height = juce::jmax (0.0f, (float) h - y - indent);
    // Half the width and height limit the corner radius, so in a tiny box opposite arcs meet but
    // do not overlap.
    const auto cs = juce::jmin (5.0f, width * 0.5f, height * 0.5f);
    const auto cs2 = 2.0f * cs;

    // The title's width includes a 4-px gap on each side and is cut to the straight part of the
    // top line. The inner jmax keeps the upper limit from falling below the lower one in narrow
    // boxes. With no title the width is 0, so the outline looks closed.
    const auto textW = text.isEmpty() ? 0.0f
                                      : juce::jlimit (0.0f, juce::jmax (0.0f, width - cs2 - 2.0f * textEdgeGap),
                                                      std::ceil (f.getStringWidthFloat (text)) + 2.0f * textEdgeGap);
    // For w = 206, a corner radius of 5 and a 61-px title, width is 200 and textW is 69. textX is
    // then 9 for a left title, 65.5 for a centred one and 122 for a right one, which ends 9 px
    // before the right side, mirroring the left case.
    auto textX = cs + textEdgeGap;
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        textX = cs + (width - cs2 - textW) * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        textX = width - cs - textW - textEdgeGap;

    // Clockwise from the end of the title gap round to its start: the path stays open there.
    juce::Path p;
    p.startNewSubPath (x + textX + textW, y);
    p.lineTo (x + width - cs, y);
    // addArc measures its angles clockwise from twelve o'clock and takes the box of the whole
    // ellipse, hence cs2 rather than cs. Each arc starts where the line before it ends, so the
    // order of these calls has to stay.
    p.addArc (x + width - cs2, y, cs2, cs2, 0.0f, juce::MathConstants<float>::halfPi);
    p.lineTo (x + width, y + height - cs);
    p.addArc (x + width - cs2, y + height - cs2, cs2, cs2, juce::MathConstants<float>::halfPi,
              juce::MathConstants<float>::pi);
    p.lineTo (x + cs, y + height);
    p.addArc (x, y + height - cs2, cs2, cs2, juce::MathConstants<float>::pi, juce::MathConstants<float>::pi * 1.5f);
    p.lineTo (x, y + cs);
    p.addArc (x, y, cs2, cs2, juce::MathConstants<float>::pi * 1.5f, juce::MathConstants<float>::twoPi);
    p.lineTo (x + textX, y);

    const auto alpha = groupComponent.isEnabled() ? 1.0f : 0.5f;

    g.setColour (frameColour.withMultipliedAlpha (0.8f * alpha));
    g.strokePath (p, juce::PathStrokeType (1.0f));

    g.setColour (textColour.withMultipliedAlpha (alpha));
    g.setFont (f);
    g.drawText (text, juce::roundToInt (x + textX), 0, juce::roundToInt (textW), juce::roundToInt (f.getHeight()),
                juce::Justification::centred, true);
}

//==============================================================================
// Table headers

void BaseLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& tableHeaderComponent)
{
    g.fillAll (panelColour);

    g.setColour (frameColour);
    // The loop goes over the visible columns, so hidden ones leave no line. getColumnPosition
    // returns a rectangle by value; removeFromRight trims that temporary and gives back its
    // rightmost pixel column, leaving the header's layout alone.
    for (int i = tableHeaderComponent.getNumColumns (true); --i >= 0;)
        g.fillRect (tableHeaderComponent.getColumnPosition (i).removeFromRight (1));

    g.fillRect (tableHeaderComponent.getLocalBounds().removeFromBottom (1));
}

void BaseLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&,
                                             const juce::String& columnName, int, int width, int height,
                                             bool isMouseOver, bool isMouseDown, int columnFlags)
{
    // Should both flags be set, forwards wins.
    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto sorted = forwards || (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;

    // Only the sort column reacts to the mouse: it is the one a click changes visibly.
    if (sorted)
    {
        if (isMouseDown)
            g.fillAll (buttonDownColour);
        else if (isMouseOver)
            g.fillAll (buttonOverColour);
    }

    juce::Rectangle<int> area (4, 0, juce::jmax (0, width - 8), juce::jmax (0, height));

    if (sorted)
    {
        // The arrow's strip comes off the text area first, so a long name ends before it. A header
        // 100 x 24 has a text area of 92 px: 12 go to the strip, whose arrow box is 8 x 20, and 80
        // remain for the name.
        const auto arrowW = juce::jmin (height / 2, area.getWidth());
        const auto box = area.removeFromRight (arrowW).reduced (2).toFloat();
        // In a very narrow or low column the 2-px margins use up the box, and there is nothing
        // left to scale the arrow into.
        if (! box.isEmpty())
        {
            juce::Path arrow;
            // y grows downwards, so a tip at -0.8 points up for forwards sorting. The shape's size
            // is arbitrary because the transform fits it to the box in proportion.
            arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
            g.setColour (textColour.withAlpha ((juce::uint8) 0x80));
            g.fillPath (arrow, arrow.getTransformToScaleToFit (box, true));
        }
    }

    g.setColour (textColour);
    g.setFont (baseFont);
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

//==============================================================================
// JUCE toolbars

void BaseLookAndFeel::paintToolbarBackground (juce::Graphics& g, int, int, juce::Toolbar&)
{
    g.fillAll (altPanelColour);
}

juce::Button* BaseLookAndFeel::createToolbarMissingItemsButton (juce::Toolbar&)
{
    // Toolbars reuse the tab bar's button for hidden items, so a change to that one shows in both
    // places.
    return createTabBarExtrasButton();
}

void BaseLookAndFeel::paintToolbarButtonBackground (juce::Graphics& g, int, int, bool isMouseOver, bool isMouseDown,
                                                    juce::ToolbarItemComponent&)
{
    // An idle button paints nothing and lets the toolbar's background show.
    if (isMouseDown)
        g.fillAll (buttonDownColour);
    else if (isMouseOver)
        g.fillAll (buttonOverColour);
}

void BaseLookAndFeel::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int width, int height,
                                               const juce::String& text,
                                               juce::ToolbarItemComponent& toolbarItemComponent)
{
    g.setColour (textColour.withAlpha ((juce::uint8) (toolbarItemComponent.isEnabled() ? 0xff : 0x40)));

    // The font shrinks for low labels but does not outgrow baseFont; extra height goes into more
    // lines instead. With a 15-px base font, a label 40 px high gets two lines of 15 px, and one
    // 16 px high gets a single line of 13.6 px.
    const auto fontHeight = juce::jmin (0.85f * (float) height, baseFont.getHeight());
    g.setFont (baseFont.withHeight (fontHeight));
    // A label lower than a pixel still gets its one line, not a division by zero.
    const auto lines = juce::jmax (1, height / juce::jmax (1, (int) fontHeight));
    g.drawFittedText (text, x, y, width, height, juce::Justification::centred, lines);
}

//==============================================================================
// Property panels

void BaseLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen,
                                                      int width, int height)
{
    // The box takes three quarters of the height and is centred in it. The 22-px header from
    // getPropertyPanelSectionHeaderHeight gives a 16.5-px box with 2.75 px around it, and the name
    // starts at x = 24.
    const auto size = (float) height * 0.75f;
    const auto indent = ((float) height - size) * 0.5f;
    drawTreeviewPlusMinusBox (g, { indent, indent, size, size }, fieldColour, isOpen, false);

    const auto textX = (int) (2.0f * indent + size + 2.0f);
    g.setColour (textColour);
    g.setFont (boldFont);
    g.drawText (name, textX, 0, width - textX - 4, height, juce::Justification::centredLeft, true);
}

void BaseLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                                       juce::PropertyComponent&)
{
    // The bottom row stays unpainted: it separates this property from the next.
    g.setColour (fieldColour);
    g.fillRect (0, 0, width, height - 1);
}

void BaseLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int, int,
                                                  juce::PropertyComponent& propertyComponent)
{
    g.setColour (textColour.withMultipliedAlpha (propertyComponent.isEnabled() ? 1.0f : 0.6f));
    g.setFont (baseFont);

    // The label is placed from the same rectangle as the editor, so the two share their rows.
    // Starting at x = 3 with a width of r.getX() - 5, it ends 2 px before the content.
    const auto r = getPropertyComponentContentPosition (propertyComponent);
    g.drawFittedText (propertyComponent.getName(), 3, r.getY(), r.getX() - 5, r.getHeight(),
                      juce::Justification::centredLeft, 2);
}

juce::Rectangle<int> BaseLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& propertyComponent)
{
    const auto width = propertyComponent.getWidth();
    // The label gets a third of the width, up to 200 px: a 300-px property splits into 100 for the
    // label and 199 for the content, a 900-px one into 200 and 699, with one pixel kept free on
    // the right.
    const auto textW = juce::jmin (200, width / 3);
    // The height leaves one row above the content and two below. Of those two, the last is the
    // separator that drawPropertyComponentBackground leaves unpainted.
    return { textW, 1, width - textW - 1, propertyComponent.getHeight() - 3 };
}

int BaseLookAndFeel::getPropertyPanelSectionHeaderHeight (const juce::String& sectionTitle)
{
    // A section without a title gets no header at all, so its properties start at its top.
    return sectionTitle.isEmpty() ? 0 : 22;
}
} // namespace cmn
