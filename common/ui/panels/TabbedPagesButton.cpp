/*
 * Draws one tab of a bar, tells the bar how long the tab would like to be and turns clicks into a
 * selection, a popup menu call or a collapse request. The bar owns the layout: it asks for the
 * best length, then sets overlapPixels and the bounds, while the button reads orientation and its
 * own index back from the bar. One split of the tab into text and extra component, made in
 * calcAreas(), serves both the placing of that component and the painting. The toggle state marks
 * the front tab and is set by the bar.
 */
#include "common/ui/panels/TabbedPagesButton.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/EmbeddedFonts.h"
#include "common/ui/panels/TabbedPagesBar.h"

#include <cmath>

namespace cmn
{
namespace
{
// The base font of the program's look-and-feel, or the embedded face when a plain JUCE
// look-and-feel is the default.
juce::Font tabFont()
{
    if (auto* lf = getAppLookAndFeel())
        return lf->baseFont;
    return EmbeddedFonts::makeFont (15.0f, false);
}
} // namespace

TabbedPagesButton::TabbedPagesButton (const juce::String& name, TabbedPagesBar& bar)
    : juce::Button (name), owner (bar)
{
    setButtonText (name);
    setWantsKeyboardFocus (false);
}

TabbedPagesButton::~TabbedPagesButton() = default;

void TabbedPagesButton::setExtraComponent (std::unique_ptr<juce::Component> component,
                                           ExtraComponentPlacement placement)
{
    // Deletes the component held before. The length of the tab takes the new one into account at
    // the bar's next layout, so it should come with its size set.
    extraComponent = std::move (component);
    extraComponentPlacement = placement;
    if (extraComponent != nullptr)
        addAndMakeVisible (*extraComponent);
    resized();
}

int TabbedPagesButton::getIndex() const
{
    // Looked up afresh, so it follows the bar's list; it is -1 until the bar holds the button.
    return owner.indexOfTabButton (this);
}

juce::Rectangle<int> TabbedPagesButton::getActiveArea() const
{
    // The look-and-feel leaves no space around the tab image, so the active area is the bounds.
    return getLocalBounds();
}

bool TabbedPagesButton::hitTest (int x, int y)
{
    const auto area = getActiveArea();
    // Between the two overlap strips a point hits without building a path: with overlapPixels at
    // 5, a tab 100 long takes 5 to 94 this way. Points in the strips, which a neighbour may share,
    // are left to the tab's shape.
    if (owner.isVertical())
    {
        if (juce::isPositiveAndBelow (x, getWidth()) && y >= area.getY() + overlapPixels
            && y < area.getBottom() - overlapPixels)
            return true;
    }
    else if (juce::isPositiveAndBelow (y, getHeight()) && x >= area.getX() + overlapPixels
             && x < area.getRight() - overlapPixels)
    {
        return true;
    }

    juce::Path shape;
    createTabButtonShape (shape, false, false);
    return shape.contains ((float) (x - area.getX()), (float) (y - area.getY()));
}

void TabbedPagesButton::resized()
{
    if (extraComponent == nullptr)
        return;
    juce::Rectangle<int> extraArea, textArea;
    calcAreas (extraArea, textArea);
    // A component with no size along the tab gives an empty area and keeps its bounds.
    if (! extraArea.isEmpty())
        extraComponent->setBounds (extraArea);
}

void TabbedPagesButton::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && child == extraComponent.get())
    {
        // A new size changes the best length, so the bar is laid out first and the component is
        // then placed in the resulting bounds. That placing can lead back here; it ends because
        // setting unchanged bounds sends no notice.
        owner.resized();
        resized();
    }
}

void TabbedPagesButton::clicked (const juce::ModifierKeys& modifiers)
{
    // A callback replaces the whole default behaviour, including the selection. Nothing of the
    // button is used after it returns.
    if (onTabClicked)
    {
        onTabClicked (*this, modifiers);
        return;
    }

    const auto index = getIndex();
    if (modifiers.isPopupMenu() || modifiers.isCtrlDown())
        owner.popupMenuClickOnTab (index, getButtonText());
    else if (index != owner.currentTabIndex)
        owner.setCurrentTabIndex (index, true);
    else
        owner.listeners.call ([] (TabbedPagesBar::Listener& l) { l.collapseRequested(); });
}

void TabbedPagesButton::setFrontTab (bool front)
{
    // A notified change would count as a click and run clicked(), which calls back into the bar
    // while it is still updating its tabs.
    setToggleState (front, juce::dontSendNotification);
}

bool TabbedPagesButton::isFrontTab()
{
    return getToggleState();
}

int TabbedPagesButton::getTabOverlap (int)
{
    // With zero the tab shape has straight sides and calcAreas() trims nothing. The overlap the
    // bar uses in its layout comes from the look-and-feel, not from here.
    return 0;
}

int TabbedPagesButton::getBestTabLength (int depth)
{
    const auto textWidth = (int) std::ceil (tabFont().getStringWidthFloat (getButtonText().trim()));
    // One and a half times the text width: text 60 wide gives 90, plus 20 for an extra component
    // of that length makes 110. At depth 30 the result is held between 60 and 240, so text 20 wide
    // gets 60 instead of 30.
    auto length = (6 * getTabOverlap (depth) + 3 * textWidth) / 2;
    if (extraComponent != nullptr)
        length += owner.isVertical() ? extraComponent->getHeight() : extraComponent->getWidth();
    return juce::jlimit (2 * depth, 8 * depth, length);
}

void TabbedPagesButton::createTabButtonShape (juce::Path& path, bool, bool)
{
    const auto area = getActiveArea();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();
    const auto indent = (float) getTabOverlap (juce::roundToInt (owner.isVertical() ? w : h));
    // The outline runs this far past the side that faces the pages, and widens there by the same
    // amount. A top tab of 100 by 30 with no indent reaches from (-4, 34) to (104, 34) below its
    // box.
    constexpr float overhang = 4.0f;

    path.clear();
    switch (owner.orientation)
    {
        case TabbedPagesBar::TabsAtBottom:
            path.startNewSubPath (0.0f, 0.0f);
            path.lineTo (indent, h);
            path.lineTo (w - indent, h);
            path.lineTo (w, 0.0f);
            path.lineTo (w + overhang, -overhang);
            path.lineTo (-overhang, -overhang);
            break;
        case TabbedPagesBar::TabsAtLeft:
            path.startNewSubPath (w, 0.0f);
            path.lineTo (0.0f, indent);
            path.lineTo (0.0f, h - indent);
            path.lineTo (w, h);
            path.lineTo (w + overhang, h + overhang);
            path.lineTo (w + overhang, -overhang);
            break;
        case TabbedPagesBar::TabsAtRight:
            path.startNewSubPath (0.0f, 0.0f);
            path.lineTo (w, indent);
            path.lineTo (w, h - indent);
            path.lineTo (0.0f, h);
            path.lineTo (-overhang, h + overhang);
            path.lineTo (-overhang, -overhang);
            break;
        case TabbedPagesBar::TabsAtTop:
        default:
            path.startNewSubPath (0.0f, h);
            path.lineTo (indent, 0.0f);
            path.lineTo (w - indent, 0.0f);
            path.lineTo (w, h);
            path.lineTo (w + overhang, h + overhang);
            path.lineTo (-overhang, h + overhang);
            break;
    }
    path.closeSubPath();
}

void TabbedPagesButton::calcAreas (juce::Rectangle<int>& extraArea, juce::Rectangle<int>& textArea)
{
    textArea = getActiveArea();
    extraArea = {};

    const auto vertical = owner.isVertical();
    const auto depth = vertical ? textArea.getWidth() : textArea.getHeight();
    if (const auto overlap = getTabOverlap (depth); overlap > 0)
        textArea = vertical ? textArea.reduced (0, overlap) : textArea.reduced (overlap, 0);

    if (extraComponent == nullptr)
        return;

    const auto before = extraComponentPlacement == ExtraComponentPlacement::BeforeText;
    // The extra area is cut from a copy, since the full text area is still needed below to tell
    // which end it was cut from.
    auto rest = textArea;
    switch (owner.orientation)
    {
        case TabbedPagesBar::TabsAtLeft:
            // Before and after follow the reading direction: text on a left bar runs upwards, so
            // before the text means the bottom.
            extraArea = before ? rest.removeFromBottom (extraComponent->getHeight())
                               : rest.removeFromTop (extraComponent->getHeight());
            break;
        case TabbedPagesBar::TabsAtRight:
            extraArea = before ? rest.removeFromTop (extraComponent->getHeight())
                               : rest.removeFromBottom (extraComponent->getHeight());
            break;
        case TabbedPagesBar::TabsAtTop:
        case TabbedPagesBar::TabsAtBottom:
        default:
            extraArea = before ? rest.removeFromLeft (extraComponent->getWidth())
                               : rest.removeFromRight (extraComponent->getWidth());
            break;
    }

    // The text ends where the extra area begins, or begins where it ends.
    const auto centre = extraArea.getCentre();
    // On a top tab 100 wide, a component of 20 after the text covers 80 to 100; its centre 90 lies
    // past 50, so the text ends at 80. Before the text it covers 0 to 20 and the text starts at
    // 20. A component filling the tab has its centre at 50 and leaves an empty text area.
    if (vertical)
    {
        if (centre.y > textArea.getCentreY())
            textArea.setBottom (extraArea.getY());
        else
            textArea.setTop (extraArea.getBottom());
    }
    else if (centre.x > textArea.getCentreX())
    {
        textArea.setRight (extraArea.getX());
    }
    else
    {
        textArea.setLeft (extraArea.getRight());
    }
}

juce::Rectangle<int> TabbedPagesButton::getTextArea()
{
    juce::Rectangle<int> extraArea, textArea;
    calcAreas (extraArea, textArea);
    return textArea;
}

void TabbedPagesButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
        return;

    auto area = getActiveArea();
    // The front state comes first, so a front tab does not change colour under the mouse.
    g.setColour (getToggleState() ? lf->panelColour
                 : isMouseDown    ? lf->buttonDownColour
                 : isMouseOver    ? lf->buttonOverColour
                                  : lf->altPanelColour);
    g.fillRect (area);

    if (isFrontTab())
    {
        if (! owner.isVertical())
        {
            // Separators from the neighbours; the first tab has none on its left.
            g.setColour (lf->frameColour);
            // Taking the separators out of area also keeps the accent below from covering them.
            if (getIndex() != 0)
                g.fillRect (area.removeFromLeft (juce::jmin (1, area.getWidth())));
            g.fillRect (area.removeFromRight (juce::jmin (1, area.getWidth())));
        }

        // The accent on the tab's outer edge.
        juce::Rectangle<int> accent;
        switch (owner.orientation)
        {
            // On a tab 30 deep this covers rows 1 to 3, and on a bottom tab rows 26 to 28, so one
            // row stays free at the outer edge.
            case TabbedPagesBar::TabsAtTop: accent = { area.getX(), area.getY() + 1, area.getWidth(), 3 }; break;
            case TabbedPagesBar::TabsAtBottom: accent = { area.getX(), area.getBottom() - 4, area.getWidth(), 3 }; break;
            case TabbedPagesBar::TabsAtLeft: accent = { area.getRight() - 5, area.getY(), 5, area.getHeight() }; break;
            case TabbedPagesBar::TabsAtRight: accent = { area.getX(), area.getY(), 5, area.getHeight() }; break;
            default: break;
        }
        // Clips the accent to tabs smaller than its fixed thickness; an empty result is not drawn.
        accent = accent.getIntersection (area);
        if (accent.getWidth() > 0 && accent.getHeight() > 0)
        {
            g.setColour (lf->accentColour);
            g.fillRect (accent);
        }
    }

    drawTabButtonText (g, getTextArea().toFloat(), isMouseOver, isMouseDown);
}

void TabbedPagesButton::drawTabButtonText (juce::Graphics& g, juce::Rectangle<float> area, bool isMouseOver,
                                           bool isMouseDown)
{
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
        return;

    auto length = area.getWidth();
    auto depth = area.getHeight();
    // The text is laid out as if horizontal, so on a vertical bar its length is the height of the
    // area.
    if (owner.isVertical())
        std::swap (length, depth);

    // A copy, so that the underline does not reach the shared font of the look-and-feel.
    auto font = lf->baseFont;
    font.setUnderline (hasKeyboardFocus (false));

    // A left bar reads from bottom to top, a right bar from top to bottom.
    juce::AffineTransform transform;
    switch (owner.orientation)
    {
        case TabbedPagesBar::TabsAtLeft:
            // The text origin moves to the bottom left corner. In an area 30 wide and 100 high at
            // (0, 0), text point (0, 0) lands on (0, 100) and (100, 30) on (30, 0).
            transform = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                            .translated (area.getX(), area.getBottom());
            break;
        case TabbedPagesBar::TabsAtRight:
            // The text origin moves to the top right corner: in the same area (0, 0) lands on (30,
            // 0) and (100, 30) on (0, 100).
            transform = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                            .translated (area.getRight(), area.getY());
            break;
        default: transform = juce::AffineTransform::translation (area.getX(), area.getY()); break;
    }

    // Being disabled outweighs being in front or under the mouse.
    const auto alpha = ! isEnabled()                                  ? 0.5f
                       : (isFrontTab() || isMouseOver || isMouseDown) ? 1.0f
                                                                      : 0.6f;

    const auto lengthPixels = juce::roundToInt (length);
    const auto depthPixels = juce::roundToInt (depth);
    juce::GlyphArrangement glyphs;
    // Allows one line per 12 pixels of depth and at least one: a depth of 30 allows two lines, a
    // depth of 20 one. The text is trimmed as it was for measuring the best length.
    glyphs.addFittedText (font, getButtonText().trim(), 0.0f, 0.0f, (float) lengthPixels, (float) depthPixels,
                          juce::Justification::centred, juce::jmax (1, depthPixels / 12));

    g.setColour (lf->textColour.withMultipliedAlpha (alpha));
    glyphs.draw (g, transform);
}
} // namespace cmn
