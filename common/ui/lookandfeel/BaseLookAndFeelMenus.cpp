// Popup menus and menu bars, drawn in the look-and-feel's menu colours only: the framework's
// popup-menu colour ids are never read here, so every menu follows the colour scheme.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cmath>

namespace cmn
{
namespace
{
// The framework's tick: a check mark in a box twice as wide as high.
constexpr unsigned char tickPathData[] = {
    110, 109, 32,  210, 202, 64,  126, 183, 148, 64,  108, 39,  244, 247, 64,  245, 76,  124, 64,  108,
    178, 131, 27,  65,  246, 76,  252, 64,  108, 175, 242, 4,   65,  246, 76,  252, 64,  108, 236, 5,
    68,  65,  0,   0,   160, 180, 108, 240, 150, 90,  65,  21,  136, 52,  63,  108, 48,  59,  16,  65,
    0,   0,   32,  65,  108, 32,  210, 202, 64,  126, 183, 148, 64,  99,  101, 0,   0
};

// The submenu arrow is worth showing only when opening the submenu shows something to pick.
bool hasUsableSubMenu (const juce::PopupMenu::Item& item)
{
    // An item with ID 0 gets the arrow without a look into its submenu. For other items one entry
    // that is not a separator is enough, and a disabled entry or a section header counts too.
    if (item.subMenu == nullptr)
        return false;
    if (item.itemID == 0)
        return true;
    for (juce::PopupMenu::MenuItemIterator it (*item.subMenu); it.next();)
        if (! it.getItem().isSeparator)
            return true;
    return false;
}
} // namespace

void BaseLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The outline has to follow the fill, which would otherwise cover it. It stays clear of the
    // items because getPopupMenuBorderSize reserves two pixels around them.
    g.fillAll (juce::Colour (menuColours.background));
    g.setColour (juce::Colour (menuColours.outline));
    g.drawRect (0, 0, width, height, 1);
}

void BaseLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                          const juce::PopupMenu::Options&)
{
    drawPopupMenuBackground (g, width, height);
}

void BaseLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto h = area.getHeight();
    const auto w = area.getWidth();

    if (isSeparator)
    {
        // The line sits just above the middle: a separator 10 px high starting at y = 40 gets its
        // line at y = 44. The limits keep the width from going negative in menus narrower than the
        // two 5-px margins.
        const auto lineY = area.getY() + juce::jmin (h, h / 2 - 1);
        g.setColour (juce::Colour (menuColours.separator).withMultipliedAlpha (0.5f));
        g.fillRect (area.getX() + 5, lineY, juce::jmax (0, w - 10), juce::jmin (1, area.getBottom() - lineY));
        return;
    }

    // A disabled item fades as a whole, its highlight included.
    const float opacity = isActive ? 1.0f : 0.3f;
    auto r = area.reduced (1);

    juce::Colour colour;
    // The highlight colour overrides an item's own text colour, so the text is drawn in the colour
    // meant for that background.
    if (isHighlighted)
    {
        g.setColour (juce::Colour (menuColours.highlightedBackground).withMultipliedAlpha (opacity));
        g.fillRect (r);
        colour = juce::Colour (menuColours.highlightedText);
    }
    else
    {
        colour = textColour != nullptr ? *textColour : juce::Colour (menuColours.text);
    }
    colour = colour.withMultipliedAlpha (opacity);

    auto font = getPopupMenuFont();
    // This is the inverse of the 1.3 factor in getIdealPopupMenuItemSize: a 16-px font asks for a
    // 21-px row, which allows 16.15 px here, so the font stays as it is. It shrinks only in rows
    // lower than that.
    const auto maxFontHeight = (float) h / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    // The icon column is cut off even when it stays empty, so the texts of all rows line up. A
    // 22-px row leaves r 20 px high, giving a column 25 px wide and an icon area of 19 x 14. An
    // icon takes precedence over the tick, so a ticked item with an icon shows just the icon.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), (r.getHeight() * 5) / 4)).reduced (3);
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        g.setColour (colour);
        drawMenuTick (g, iconArea.toFloat());
    }

    g.setColour (colour);
    if (hasSubMenu)
    {
        // The arrow is sized from the menu font before any shrinking. An ascent of 12 px gives
        // 7.2: a strip 7 px wide holding a triangle 7.2 px high and about 4.3 px wide. Cutting the
        // strip from r keeps text and shortcut clear of the arrow.
        const auto arrow = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight (juce::jmin ((int) arrow, r.getWidth())).getX();
        const auto centreY = (float) r.getCentreY();

        juce::Path p;
        p.addTriangle (x, centreY - 0.5f * arrow, x, centreY + 0.5f * arrow, x + 0.6f * arrow, centreY);
        g.fillPath (p);
    }

    // Text and shortcut share what is left of r, one from the left and one from the right, so they
    // can meet if the row is too narrow for both.
    r.removeFromRight (juce::jmin (3, r.getWidth()));
    g.setFont (font);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font.withHeight (0.8f * font.getHeight());
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void BaseLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    bool isHighlighted, const juce::PopupMenu::Item& item,
                                                    const juce::PopupMenu::Options&)
{
    // A default-constructed colour means that none was set; passing null then makes
    // drawPopupMenuItem fall back to the scheme's text colour.
    const auto* colour = item.colour != juce::Colour() ? &item.colour : nullptr;
    drawPopupMenuItem (g, area, item.isSeparator, item.isEnabled, isHighlighted, item.isTicked,
                       hasUsableSubMenu (item), item.text, item.shortcutKeyDescription, item.image.get(), colour);
}

void BaseLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    g.setFont (boldFont);
    g.setColour (juce::Colour (menuColours.headerText));
    // The margins are 12 px on the left and 4 px on the right, so the centred title sits 4 px
    // right of the area's middle.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, area.getHeight(),
                      juce::Justification::centred, 1);
}

void BaseLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                             const juce::String& sectionName,
                                                             const juce::PopupMenu::Options&)
{
    drawPopupMenuSectionHeader (g, area, sectionName);
}

// Both measuring and drawing start from this font, so an override changes the two together. It is
// returned by value, which lets callers shrink their copy without touching baseFont.
juce::Font BaseLookAndFeel::getPopupMenuFont()
{
    return baseFont;
}

void BaseLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto background = juce::Colour (menuColours.background);
    const auto h = (float) height;
    // The background is solid from the menu's end to mid-height and then fades out towards the
    // items, so they seem to slide under the arrow. The far colour is the same background at zero
    // alpha, which avoids a tint along the fade. The fill stays one pixel inside to spare the
    // outline.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, 0.5f * h, background.withAlpha (0.0f), 0.0f,
                                             isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    const auto halfWidth = 0.5f * (float) width;
    const auto arrowWidth = 0.3f * h;
    // y1 is the base and y2 the tip. With a height of 20 the up arrow has a base 12 px wide at y =
    // 12 and its tip at y = 6; the down arrow swaps the two heights.
    const auto y1 = h * (isScrollUpArrow ? 0.6f : 0.3f);
    const auto y2 = h * (isScrollUpArrow ? 0.3f : 0.6f);

    juce::Path p;
    p.addTriangle (halfWidth - arrowWidth, y1, halfWidth + arrowWidth, y1, halfWidth, y2);
    g.setColour (juce::Colour (menuColours.text).withAlpha ((juce::uint8) 0x80));
    g.fillPath (p);
}

void BaseLookAndFeel::drawPopupMenuUpDownArrowWithOptions (juce::Graphics& g, int width, int height,
                                                           bool isScrollUpArrow, const juce::PopupMenu::Options&)
{
    drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

void BaseLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators get half the standard height, or 10 px when no standard height is given (zero
        // or less).
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    // The font must shrink by the same rule as in drawPopupMenuItem, or the width measured here
    // would not match the text drawn there.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (1.3f * font.getHeight());
    // Two row heights are added for the icon column, the arrow and the gaps. Text 80.4 px wide in
    // a 21-px row gives 81 + 42 = 123; when drawn, the 1-px inset, the 23-px column and the 3-px
    // gap leave 95 px, enough for the text and a small arrow.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void BaseLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                            int standardMenuItemHeight, int& idealWidth,
                                                            int& idealHeight, const juce::PopupMenu::Options&)
{
    getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

int BaseLookAndFeel::getMenuWindowFlags()
{
    return juce::ComponentPeer::windowHasDropShadow;
}

void BaseLookAndFeel::preparePopupMenuWindow (juce::Component&)
{
}

void BaseLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour (juce::Colour (menuColours.background));
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colour (menuColours.outline));
    g.drawRect (0, 0, width, height, 1);
}

int BaseLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBarComponent, int itemIndex,
                                          const juce::String& itemText)
{
    // One bar height is added to the text width, and since drawMenuBarItem centres the text, that
    // makes half a height of padding on each side. Measuring and drawing must both use
    // getMenuBarFont to agree.
    const auto font = getMenuBarFont (menuBarComponent, itemIndex, itemText);
    return (int) std::ceil (font.getStringWidthFloat (itemText)) + menuBarComponent.getHeight();
}

juce::Font BaseLookAndFeel::getMenuBarFont (juce::MenuBarComponent& menuBarComponent, int, const juce::String&)
{
    // The size follows the bar's actual height, not baseFont. A 15-px base font gives a default
    // bar of 20 px, and its text is then 14 px high.
    return plainFont.withHeight (0.7f * (float) menuBarComponent.getHeight());
}

int BaseLookAndFeel::getDefaultMenuBarHeight()
{
    return juce::roundToInt (4.0f / 3.0f * baseFont.getHeight());
}

void BaseLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                       const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                       juce::MenuBarComponent& menuBarComponent)
{
    // The disabled state is tested first, so a disabled bar shows no highlight under the mouse. An
    // item whose menu is open stays highlighted after the mouse has moved on into the menu.
    if (! menuBarComponent.isEnabled())
    {
        g.setColour (juce::Colour (menuColours.text).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (juce::Colour (menuColours.highlightedBackground));
        g.setColour (juce::Colour (menuColours.highlightedText));
    }
    else
    {
        g.setColour (juce::Colour (menuColours.text));
    }

    g.setFont (getMenuBarFont (menuBarComponent, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

juce::Component* BaseLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Null, the default, makes JUCE open the menu in a desktop window of its own; otherwise the
    // menu becomes a child of the given component.
    return options.getParentComponent();
}

bool BaseLookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&)
{
    return true;
}

// drawPopupMenuBackground uses the outer of these two pixels for its outline, leaving one pixel of
// background before the items.
int BaseLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

int BaseLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    return getPopupMenuBorderSize();
}

void BaseLookAndFeel::drawPopupMenuColumnSeparatorWithOptions (juce::Graphics&, const juce::Rectangle<int>&,
                                                               const juce::PopupMenu::Options&)
{
}

// Goes with the empty separator painter above: columns sit side by side with no gap. To show a
// line between them, both methods have to change.
int BaseLookAndFeel::getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options&)
{
    return 0;
}

void BaseLookAndFeel::drawMenuTick (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The height passed here has no effect on the result, since the transform scales the shape to
    // the area anyway, keeping its proportions.
    const auto tick = getMenuTickShape (1.0f);
    g.fillPath (tick, tick.getTransformToScaleToFit (area, true));
}

juce::Path BaseLookAndFeel::getMenuTickShape (float height)
{
    juce::Path path;
    path.loadPathFromData (tickPathData, sizeof (tickPathData));
    // The raw data has its own scale, so it is fitted into a box of 2 height x height; the
    // proportions are kept, so the shape need not fill both directions.
    path.scaleToFit (0.0f, 0.0f, 2.0f * height, height, true);
    return path;
}
} // namespace cmn
