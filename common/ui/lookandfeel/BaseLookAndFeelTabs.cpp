// Tab bars: flat tabs, the front one in the panel colour joined to the content by 1-px frame
// lines, the others in the second panel shade that lights up under the mouse. The classic shaped
// tab stays available through createTabButtonShape and fillTabButtonShape.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cmath>

namespace cmn
{
namespace
{
// On a vertical bar a tab's length is its height and its depth is its width, so the methods that
// measure along the bar ask here first.
bool isVerticalBar (const juce::TabBarButton& button)
{
    return button.getTabbedButtonBar().isVertical();
}

// The overflow button's image: a light disc with a downward chevron cut out of a dark marker.
std::unique_ptr<juce::DrawableComposite> makeExtrasImage (juce::Colour markerColour)
{
    juce::Path discPath;
    // The disc reaches 10 units beyond the marker on each side, which leaves a light rim around
    // it.
    discPath.addEllipse (-10.0f, -10.0f, 120.0f, 120.0f);
    juce::DrawablePath disc;
    disc.setPath (discPath);
    disc.setFill (juce::Colour (0x99ffffff));

    juce::Path markerPath;
    markerPath.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
    // The chevron is symmetric about x = 50 and has its lower tip at y = 81.4. It is a second
    // sub-path inside the ellipse, so it can become a hole.
    markerPath.startNewSubPath (88.4655f, 25.6897f);
    markerPath.lineTo (88.4655f, 42.9310f);
    markerPath.lineTo (50.0f, 81.4138f);
    markerPath.lineTo (11.5345f, 42.9310f);
    markerPath.lineTo (11.5345f, 25.6897f);
    markerPath.lineTo (50.0f, 64.1724f);
    markerPath.closeSubPath();
    // With even-odd filling the chevron is cut out of the marker and the light disc shows through
    // it.
    markerPath.setUsingNonZeroWinding (false);
    juce::DrawablePath marker;
    marker.setPath (markerPath);
    marker.setFill (markerColour);

    auto image = std::make_unique<juce::DrawableComposite>();
    // The disc is added first so that it lies behind the marker. Both drawables are locals, so
    // heap copies go into the composite, which deletes its children when it is destroyed.
    image->addAndMakeVisible (disc.createCopy().release());
    image->addAndMakeVisible (marker.createCopy().release());
    return image;
}
} // namespace

int BaseLookAndFeel::getTabButtonSpaceAroundImage()
{
    return 0;
}

int BaseLookAndFeel::getTabButtonOverlap (int)
{
    // Tabs sit side by side without overlap. The value also feeds getTabButtonBestWidth and the
    // slant in createTabButtonShape, so changing it alters the tab widths and the classic shape as
    // well.
    return 0;
}

// The result is the length along the bar, which on a vertical bar is the tab's height.
int BaseLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& tabBarButton, int tabDepth)
{
    const auto textWidth =
        (int) std::ceil (baseFont.getStringWidthFloat (tabBarButton.getButtonText().trim()));
    // With no overlap this is one and a half times the text width, so 60 px of text asks for 90.
    // Any overlap would add three times its size.
    auto width = (6 * getTabButtonOverlap (tabDepth) + 3 * textWidth) / 2;

    if (auto* extra = tabBarButton.getExtraComponent())
        width += isVerticalBar (tabBarButton) ? extra->getHeight() : extra->getWidth();

    // The length stays between 2 and 8 times the depth. At a depth of 30, a wish for 30 px is
    // raised to 60 and a very long title stops at 240, where drawTabButtonText has to fit the text
    // into what is left.
    return juce::jlimit (2 * tabDepth, 8 * tabDepth, width);
}

// The strip for the extra component is cut out of textArea, which is passed by reference. The
// caller therefore gets two results: the returned bounds and a text area that no longer includes
// them.
juce::Rectangle<int> BaseLookAndFeel::getTabButtonExtraComponentBounds (const juce::TabBarButton& tabBarButton,
                                                                        juce::Rectangle<int>& textArea,
                                                                        juce::Component& extraComp)
{
    const auto orientation = tabBarButton.getTabbedButtonBar().getOrientation();
    const bool before = tabBarButton.getExtraComponentPlacement() == juce::TabBarButton::beforeText;

    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            return before ? textArea.removeFromLeft (extraComp.getWidth())
                          : textArea.removeFromRight (extraComp.getWidth());
        // Text on a left bar runs upwards, so the place before it is at the bottom.
        case juce::TabbedButtonBar::TabsAtLeft:
            return before ? textArea.removeFromBottom (extraComp.getHeight())
                          : textArea.removeFromTop (extraComp.getHeight());
        // Text on a right bar runs downwards, so the place before it is at the top.
        case juce::TabbedButtonBar::TabsAtRight:
            return before ? textArea.removeFromTop (extraComp.getHeight())
                          : textArea.removeFromBottom (extraComp.getHeight());
    }
    // Reached only if the orientation is none of the four cases; textArea is then unchanged.
    return {};
}

void BaseLookAndFeel::drawTabButton (juce::TabBarButton& tabBarButton, juce::Graphics& g, bool isMouseOver,
                                     bool isMouseDown)
{
    // A copy that can be changed, since the separators below are sliced off it.
    auto area = tabBarButton.getActiveArea();
    const bool front = tabBarButton.getToggleState();

    // The front tab keeps the panel colour even while hovered or pressed. For the others pressed
    // wins over hover.
    g.setColour (front ? panelColour : isMouseDown ? buttonDownColour : isMouseOver ? buttonOverColour : altPanelColour);
    g.fillRect (area);

    if (front)
    {
        // Separators between the front tab and its neighbours; the first tab has no left one.
        g.setColour (frameColour);
        // removeFromLeft both returns the strip to paint and shrinks the area. On an area of zero
        // width jmin makes the strip empty.
        if (tabBarButton.getIndex() != 0)
            g.fillRect (area.removeFromLeft (juce::jmin (1, area.getWidth())));
        g.fillRect (area.removeFromRight (juce::jmin (1, area.getWidth())));
    }

    drawTabButtonText (tabBarButton, g, isMouseOver, isMouseDown);
}

juce::Font BaseLookAndFeel::getTabButtonFont (juce::TabBarButton&, float)
{
    return baseFont;
}

// The text is laid out in an unrotated box at the origin, length wide and depth high, and the
// transform then moves that box onto the text area. Layout therefore works the same way for all
// four orientations.
void BaseLookAndFeel::drawTabButtonText (juce::TabBarButton& tabBarButton, juce::Graphics& g, bool isMouseOver,
                                         bool isMouseDown)
{
    const auto area = tabBarButton.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();
    if (isVerticalBar (tabBarButton))
        std::swap (length, depth);

    auto font = baseFont;
    // The underline is the sign of keyboard focus on a tab.
    font.setUnderline (tabBarButton.hasKeyboardFocus (false));

    // Left bars read from bottom to top, right bars from top to bottom.
    juce::AffineTransform transform;
    switch (tabBarButton.getTabbedButtonBar().getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            // A quarter turn anticlockwise puts the box's origin at the area's bottom left corner,
            // with its length running up. In a 30 x 90 area at 0, 0 the text starts at (0, 90) and
            // its baseline direction points to (0, 0).
            transform = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                            .translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            // A quarter turn clockwise puts the origin at the top right corner, with the length
            // running down and the depth reaching back to the left edge.
            transform = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                            .translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            transform = juce::AffineTransform::translation (area.getX(), area.getY());
            break;
    }

    // Disabled is tested first, so a disabled front tab is dimmed too. The factor multiplies the
    // text colour's own alpha.
    const auto alpha = ! tabBarButton.isEnabled()                                ? 0.3f
                       : (tabBarButton.getToggleState() || isMouseOver || isMouseDown) ? 1.0f
                                                                                       : 0.6f;

    juce::GlyphArrangement glyphs;
    // One line is allowed per 12 px of depth, and at least one. The cast applies to depth before
    // the division, so 30 gives 2 lines and 20 gives 1.
    glyphs.addFittedText (font, tabBarButton.getButtonText().trim(), 0.0f, 0.0f, length, depth,
                          juce::Justification::centred, juce::jmax (1, (int) depth / 12));

    g.setColour (textColour.withMultipliedAlpha (alpha));
    glyphs.draw (g, transform);
}

// Paints nothing, so whatever lies behind the bar stays visible where no tab covers it.
void BaseLookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&)
{
}

void BaseLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& tabbedButtonBar, juce::Graphics& g, int w,
                                                    int h)
{
    // The line along the edge that faces the content.
    g.setColour (frameColour);
    switch (tabbedButtonBar.getOrientation())
    {
        // A bar at the top has its content below it, so the line takes the last pixel row, h - 1.
        // The other cases follow the same logic for their own edge.
        case juce::TabbedButtonBar::TabsAtTop: g.fillRect (0, h - 1, w, 1); break;
        case juce::TabbedButtonBar::TabsAtBottom: g.fillRect (0, 0, w, 1); break;
        case juce::TabbedButtonBar::TabsAtLeft: g.fillRect (w - 1, 0, 1, h); break;
        case juce::TabbedButtonBar::TabsAtRight: g.fillRect (0, 0, 1, h); break;
    }
}

// Only the active area's size is used, so the outline is relative to that area's top left corner.
// The two unnamed mouse flags have no influence on the shape.
void BaseLookAndFeel::createTabButtonShape (juce::TabBarButton& tabBarButton, juce::Path& path, bool, bool)
{
    const auto activeArea = tabBarButton.getActiveArea();
    const auto w = (float) activeArea.getWidth();
    const auto h = (float) activeArea.getHeight();
    const auto depth = isVerticalBar (tabBarButton) ? w : h;
    // The indent is how far the sides slant inwards towards the outer edge. As getTabButtonOverlap
    // returns 0, the sides are upright.
    const auto indent = (float) getTabButtonOverlap ((int) depth);
    // The outline runs 4 px past the edge that faces the content and past both ends of the tab,
    // which puts the closing edge and its rounded corners outside the tab itself.
    constexpr float overhang = 4.0f;

    juce::Path shape;
    switch (tabBarButton.getTabbedButtonBar().getOrientation())
    {
        // An 80 x 24 tab with no indent goes (0, 24), (0, 0), (80, 0), (80, 24), then out to (84,
        // 28) and (-4, 28).
        case juce::TabbedButtonBar::TabsAtTop:
            shape.startNewSubPath (0.0f, h);
            shape.lineTo (indent, 0.0f);
            shape.lineTo (w - indent, 0.0f);
            shape.lineTo (w, h);
            shape.lineTo (w + overhang, h + overhang);
            shape.lineTo (-overhang, h + overhang);
            break;
        case juce::TabbedButtonBar::TabsAtBottom:
            shape.startNewSubPath (0.0f, 0.0f);
            shape.lineTo (indent, h);
            shape.lineTo (w - indent, h);
            shape.lineTo (w, 0.0f);
            shape.lineTo (w + overhang, -overhang);
            shape.lineTo (-overhang, -overhang);
            break;
        // Here the content lies to the right, so the overhang is at x = w + 4 and the indent is
        // measured along the height.
        case juce::TabbedButtonBar::TabsAtLeft:
            shape.startNewSubPath (w, 0.0f);
            shape.lineTo (0.0f, indent);
            shape.lineTo (0.0f, h - indent);
            shape.lineTo (w, h);
            shape.lineTo (w + overhang, h + overhang);
            shape.lineTo (w + overhang, -overhang);
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            shape.startNewSubPath (0.0f, 0.0f);
            shape.lineTo (w, indent);
            shape.lineTo (w, h - indent);
            shape.lineTo (0.0f, h);
            shape.lineTo (-overhang, h + overhang);
            shape.lineTo (-overhang, -overhang);
            break;
    }
    shape.closeSubPath();
    // Rounding needs the closed outline, and the assignment replaces whatever the caller's path
    // held before.
    path = shape.createPathWithRoundedCorners (3.0f);
}

void BaseLookAndFeel::fillTabButtonShape (juce::TabBarButton& tabBarButton, juce::Graphics& g, const juce::Path& path,
                                          bool, bool)
{
    const bool front = tabBarButton.isFrontTab();
    auto fill = tabBarButton.getTabBackgroundColour();
    // Tabs behind the front one are made slightly translucent by scaling the alpha of their own
    // background colour.
    if (! front)
        fill = fill.withMultipliedAlpha (0.9f);
    g.setColour (fill);
    g.fillPath (path);

    auto outline = tabBarButton.findColour (front ? juce::TabbedButtonBar::frontOutlineColourId
                                                  : juce::TabbedButtonBar::tabOutlineColourId);
    // Being disabled fades the outline only; the fill above does not depend on it.
    if (! tabBarButton.isEnabled())
        outline = outline.withMultipliedAlpha (0.5f);
    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (front ? 1.0f : 0.5f));
}

juce::Button* BaseLookAndFeel::createTabBarExtrasButton()
{
    // The two images differ only in the marker's opacity, about 35 % normally and 80 % under the
    // mouse.
    const auto normal = makeExtrasImage (juce::Colour (0x59000000));
    const auto over = makeExtrasImage (juce::Colour (0xcc000000));

    auto* button = new juce::DrawableButton ({}, juce::DrawableButton::ImageFitted);
    // The button makes its own copies of the images, so both originals can be destroyed when the
    // method returns. The button itself is a plain new object that the caller has to own.
    button->setImages (normal.get(), over.get());
    return button;
}
} // namespace cmn
