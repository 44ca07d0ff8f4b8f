// Popup menus and menu bars. Drawn in JUCE's classic style for now, so that every widget stays
// usable until the family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
void BaseLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    fallback->drawPopupMenuBackground (g, width, height);
}

void BaseLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                          const juce::PopupMenu::Options& options)
{
    fallback->drawPopupMenuBackgroundWithOptions (g, width, height, options);
}

void BaseLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
{
    fallback->drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                 shortcutKeyText, icon, textColour);
}

void BaseLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    bool isHighlighted, const juce::PopupMenu::Item& item,
                                                    const juce::PopupMenu::Options& options)
{
    fallback->drawPopupMenuItemWithOptions (g, area, isHighlighted, item, options);
}

void BaseLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    fallback->drawPopupMenuSectionHeader (g, area, sectionName);
}

void BaseLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                             const juce::String& sectionName,
                                                             const juce::PopupMenu::Options& options)
{
    fallback->drawPopupMenuSectionHeaderWithOptions (g, area, sectionName, options);
}

juce::Font BaseLookAndFeel::getPopupMenuFont()
{
    return fallback->getPopupMenuFont();
}

void BaseLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    fallback->drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

void BaseLookAndFeel::drawPopupMenuUpDownArrowWithOptions (juce::Graphics& g, int width, int height,
                                                           bool isScrollUpArrow,
                                                           const juce::PopupMenu::Options& options)
{
    fallback->drawPopupMenuUpDownArrowWithOptions (g, width, height, isScrollUpArrow, options);
}

void BaseLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    fallback->getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

void BaseLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                            int standardMenuItemHeight, int& idealWidth,
                                                            int& idealHeight, const juce::PopupMenu::Options& options)
{
    fallback->getIdealPopupMenuItemSizeWithOptions (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight,
                                                    options);
}

int BaseLookAndFeel::getMenuWindowFlags()
{
    return fallback->getMenuWindowFlags();
}

void BaseLookAndFeel::preparePopupMenuWindow (juce::Component& component)
{
    fallback->preparePopupMenuWindow (component);
}

void BaseLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                             juce::MenuBarComponent& menuBarComponent)
{
    fallback->drawMenuBarBackground (g, width, height, isMouseOverBar, menuBarComponent);
}

int BaseLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBarComponent, int itemIndex,
                                          const juce::String& itemText)
{
    return fallback->getMenuBarItemWidth (menuBarComponent, itemIndex, itemText);
}

juce::Font BaseLookAndFeel::getMenuBarFont (juce::MenuBarComponent& menuBarComponent, int itemIndex,
                                            const juce::String& itemText)
{
    return fallback->getMenuBarFont (menuBarComponent, itemIndex, itemText);
}

int BaseLookAndFeel::getDefaultMenuBarHeight()
{
    return fallback->getDefaultMenuBarHeight();
}

void BaseLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                       const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                       bool isMouseOverBar, juce::MenuBarComponent& menuBarComponent)
{
    fallback->drawMenuBarItem (g, width, height, itemIndex, itemText, isMouseOverItem, isMenuOpen, isMouseOverBar,
                               menuBarComponent);
}

juce::Component* BaseLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return fallback->getParentComponentForMenuOptions (options);
}

bool BaseLookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options& options)
{
    return fallback->shouldPopupMenuScaleWithTargetComponent (options);
}

int BaseLookAndFeel::getPopupMenuBorderSize()
{
    return fallback->getPopupMenuBorderSize();
}

int BaseLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options& options)
{
    return fallback->getPopupMenuBorderSizeWithOptions (options);
}

void BaseLookAndFeel::drawPopupMenuColumnSeparatorWithOptions (juce::Graphics& g, const juce::Rectangle<int>& bounds,
                                                               const juce::PopupMenu::Options& options)
{
    fallback->drawPopupMenuColumnSeparatorWithOptions (g, bounds, options);
}

int BaseLookAndFeel::getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options& options)
{
    return fallback->getPopupMenuColumnSeparatorWidthWithOptions (options);
}
} // namespace cmn
