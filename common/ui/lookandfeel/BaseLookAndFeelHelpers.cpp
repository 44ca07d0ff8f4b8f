/*
 * Works out button colours and paints the pieces that widgets share: switches, level meters, row
 * and panel backgrounds, borders and edge shadows. Every method is const and keeps nothing between
 * calls: the colours come from the scheme's members, while sizes and states arrive as arguments or
 * are read from the button. The painters set their own colour or gradient, except fillBorder,
 * which uses whatever the caller has already set on the graphics context. The edge shadows share
 * one depth and one gradient, so a change to either shows on all four sides.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/LookAndFeelDetail.h"

namespace cmn
{
using lookAndFeelDetail::scaledRgb;
namespace
{
// The switch track of a toggled-on red switch (record arming and similar).
constexpr juce::uint32 switchRedColour = 0xff87090c;

// Black stops from the edge inwards: strong in the dark schemes, faint in the light ones.
juce::ColourGradient edgeShadowGradient (bool dark, juce::Point<float> edge, juce::Point<float> inner)
{
    // The stops lie at fixed fractions of the distance. With the dark depth of 13 px they fall 5.2
    // and 7.8 px from the edge, so alpha drops from 0.82 to 0.2, then to 0.05, and fades out over
    // the rest.
    const auto a0 = dark ? 0.82f : 0.25f;
    const auto a1 = dark ? 0.2f : 0.07f;
    const auto a2 = dark ? 0.05f : 0.02f;
    juce::ColourGradient gradient (juce::Colours::black.withAlpha (a0), edge, juce::Colours::transparentBlack, inner,
                                   false);
    gradient.addColour (0.4, juce::Colours::black.withAlpha (a1));
    gradient.addColour (0.6, juce::Colours::black.withAlpha (a2));
    return gradient;
}
} // namespace

void BaseLookAndFeel::getButtonColours (bool enabled, bool toggled, bool focused, bool down, bool over,
                                        juce::Colour& fill, juce::Colour& outline) const
{
    // Toggled wins over every other state: a toggled button that is disabled keeps the accent
    // colour and merely drops to half alpha. Disabled comes next, so such a button ignores the
    // mouse here.
    const auto base = toggled    ? accentColour
                      : ! enabled ? buttonColour
                      : down      ? buttonDownColour
                      : over      ? buttonOverColour
                                  : buttonColour;
    fill = base.withMultipliedAlpha (enabled ? 1.0f : 0.5f);

    // Focus replaces the toggled and the disabled outline alike.
    if (focused)
        outline = accentColour.withAlpha ((juce::uint8) 0x80);
    else
        outline = (toggled ? scaledRgb (accentColour, 0.8f) : buttonOutlineColour)
                      .withAlpha ((juce::uint8) (enabled ? 0xcc : 0x33));

    // The accent colour hides the hover and pressed colours chosen above, so a toggled button
    // shows the mouse through contrast instead.
    if (toggled && (down || over))
        fill = fill.contrasting (down ? 0.2f : 0.1f);
}

void BaseLookAndFeel::drawSwitchButton (juce::Graphics& g, juce::Button& button, bool over, bool down,
                                        bool textOnLeft, bool redWhenOn) const
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    const auto h = height / 2.0f;
    if (h <= 0.0f)
        return;

    const bool on = button.getToggleState();
    const bool focused = button.hasKeyboardFocus (true);
    const bool disabled = ! button.isEnabled();
    const auto saturation = focused ? 1.3f : 0.9f;

    auto fill = on ? (redWhenOn ? juce::Colour (switchRedColour) : accentColour) : panelColour;
    fill = fill.withMultipliedSaturation (saturation).withMultipliedAlpha (disabled ? 0.5f : 0.9f);
    if (over || down)
        fill = fill.contrasting (down ? 0.2f : 0.1f);

    const auto knobColour = altPanelColour.withMultipliedSaturation (saturation)
                                .withMultipliedAlpha (disabled ? 0.5f : (redWhenOn ? 1.0f : 0.9f));

    // The switch keeps its corner radius clear of the right edge.
    const auto corner = juce::jmin (0.45f * h, 15.0f);
    // The track is three times as wide as high. A button of 200 x 24 gives h = 12 and corner =
    // 5.4, so the track starts at x = 158.6, y = 6 and ends at 194.6.
    const juce::Rectangle<float> track (width - 3.0f * h - corner, (height - h) / 2.0f, 3.0f * h, h);
    const auto outlineThickness = 0.1f * corner;

    if (on)
    {
        // The gradient runs from y = 0 to h in button coordinates while the track covers h / 2 to
        // 1.5 h, so the track begins halfway through the blend and is plain fill from its middle
        // down.
        g.setGradientFill (juce::ColourGradient (fill.brighter (2.0f * gradientAmount), 0.0f, 0.0f, fill, 0.0f, h,
                                                 false));
        g.fillRoundedRectangle (track, corner);
    }
    else
    {
        g.setColour (isDarkScheme() ? buttonColour.brighter (0.15f) : panelColour);
        g.fillRoundedRectangle (track, corner);
        g.setColour (frameColour);
        g.drawRoundedRectangle (track, corner, outlineThickness);
    }

    // The knob is a square of side h. Moving it by 2 h when on puts it flush with the right end of
    // the three-h track.
    const auto knob = track.withWidth (h).withX (on ? track.getX() + 2.0f * h : track.getX());
    g.setColour (knobColour);
    g.fillRoundedRectangle (knob, corner);
    g.setColour (frameColour);
    g.drawRoundedRectangle (knob, corner, outlineThickness);

    const auto text = button.getButtonText();
    if (text.isNotEmpty())
    {
        // The text gets the space between x = 4 and the track. Right-aligned text ends 4 px
        // earlier to keep off the track, and its width falls to 0, not below, when there is no
        // room.
        const auto room = juce::roundToInt (track.getX()) - 4;
        const auto textWidth = textOnLeft ? room : room - juce::jmin (room, 4);
        g.setColour (textColour.withMultipliedAlpha (disabled ? 0.5f : 1.0f));
        g.setFont (baseFont);
        g.drawFittedText (text, { 4, 0, textWidth, button.getHeight() },
                          textOnLeft ? juce::Justification::centredLeft : juce::Justification::centredRight, 2);
    }
}

void BaseLookAndFeel::drawLevelMeterBar (juce::Graphics& g, int x, int y, int width, int height, double level,
                                         bool clipped, bool framed) const
{
    // A gentle curve so that quiet signals still show; nothing below the noise floor.
    const auto shown = level < 0.005 ? 0.0 : juce::jmin (1.0, std::pow (level, 1.0 / 1.2));

    // The frame is a filled rectangle with the panel colour laid over all but its outer pixel. A
    // meter under 3 px either way has no inside, so it stays a solid frame, or blank if unframed.
    if (framed)
    {
        g.setColour (frameColour);
        g.fillRect (x, y, width, height);
        if (width < 3 || height < 3)
            return;
        g.setColour (panelColour);
        g.fillRect (x + 1, y + 1, width - 2, height - 2);
    }
    else if (width < 3 || height < 3)
    {
        return;
    }

    // The longer side sets the direction, and a square meter counts as vertical. A horizontal one
    // 102 px wide at level 0.5 shows about 0.56, a bar of 56 px. The clip mark comes after the bar
    // so that it stays on top.
    if (height < width)
    {
        if (shown > 0.0)
        {
            g.setColour (meterColour);
            g.fillRect (juce::Rectangle<double> (x + 1, y + 1, (width - 2) * shown, height - 2).toFloat());
        }
        if (clipped)
        {
            g.setColour (juce::Colour (0xffff0000));
            g.fillRect (x + width - 4, y + 1, 3, height - 2);
        }
    }
    else
    {
        if (shown > 0.0)
        {
            const auto length = (height - 2) * shown;
            g.setColour (meterColour);
            g.fillRect (juce::Rectangle<double> (x + 1, y + height - length, width - 2, length).toFloat());
        }
        if (clipped)
        {
            g.setColour (juce::Colour (0xffff0000));
            g.fillRect (x + 1, y + 1, width - 2, 3);
        }
    }
}

void BaseLookAndFeel::fillRowBackground (juce::Graphics& g, int width, int height, bool selected, bool over) const
{
    // A plain row paints nothing, which leaves the list's own background in view.
    if (! selected && ! over)
        return;
    g.setColour (selected ? buttonDownColour : buttonOverColour);
    g.fillRect (0, 0, width, height);
}

void BaseLookAndFeel::fillListBoxBackground (juce::Graphics& g) const
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId, nullptr));
}

void BaseLookAndFeel::fillPanelShade (juce::Graphics& g, juce::Point<int> size, bool vertical, bool gradient,
                                      int shadeIndex) const
{
    const auto shade = shadeIndex <= 0 ? altPanelColour : shadeIndex == 1 ? panelColour : deepPanelColour;
    const juce::Rectangle<int> area (size.x, size.y);

    if (! gradient)
    {
        g.setColour (shade);
        g.fillRect (area);
        return;
    }

    // In a dark look the gradient is built from fixed colours and shadeIndex has no effect on it;
    // in a light one it runs from the chosen shade to a darker version of it.
    const bool dark = isDarkScheme() || useDarkFills();
    const auto start = dark ? buttonColour.brighter (0.05f) : shade;
    const auto end = dark ? altPanelColour.darker (0.4f) : shade.darker (0.2f);
    // The gradient crosses the short way of a strip: left to right for a vertical panel, top to
    // bottom for a horizontal one.
    const auto endPoint = vertical ? juce::Point<float> ((float) (size.x - 1), 0.0f)
                                   : juce::Point<float> (0.0f, (float) (size.y - 1));
    g.setGradientFill (juce::ColourGradient (start, {}, end, endPoint, false));
    g.fillRect (area);
}

void BaseLookAndFeel::fillBorder (juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border) const
{
    // Each side spans the full width or height, so the corners are painted twice and a translucent
    // colour comes out denser there.
    if (border.getRight() > 0)
        g.fillRect (width - border.getRight(), 0, border.getRight(), height);
    if (border.getLeft() > 0)
        g.fillRect (0, 0, border.getLeft(), height);
    if (border.getBottom() > 0)
        g.fillRect (0, height - border.getBottom(), width, border.getBottom());
    if (border.getTop() > 0)
        g.fillRect (0, 0, width, border.getTop());
}

int BaseLookAndFeel::getEdgeShadowDepth() const
{
    return isDarkScheme() ? 13 : 10;
}

void BaseLookAndFeel::drawTopBottomEdgeShadow (juce::Graphics& g, int x, int y, int width, bool top) const
{
    // The given y is the edge itself, and the shadow falls inwards from it. For a bottom edge at y
    // = 200 and a depth of 10 the rectangle covers 190 to 200, with its darkest row at the bottom.
    const auto depth = getEdgeShadowDepth();
    const auto edge = juce::Point<float> ((float) x, (float) y);
    const auto inner = edge.translated (0.0f, (float) (top ? depth : -depth));
    g.setGradientFill (edgeShadowGradient (isDarkScheme(), edge, inner));
    g.fillRect (x, top ? y : y - depth, width, depth);
}

void BaseLookAndFeel::drawLeftRightEdgeShadow (juce::Graphics& g, int x, int height, bool left) const
{
    const auto depth = getEdgeShadowDepth();
    const auto edge = juce::Point<float> ((float) x, 0.0f);
    const auto inner = edge.translated ((float) (left ? depth : -depth), 0.0f);
    g.setGradientFill (edgeShadowGradient (isDarkScheme(), edge, inner));
    g.fillRect (left ? x : x - depth, 0, depth, height);
}
} // namespace cmn
