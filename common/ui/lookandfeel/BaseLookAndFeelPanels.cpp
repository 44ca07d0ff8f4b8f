// Property panels, file-name boxes, group boxes, table headers, toolbars, concertina headers and
// resizer bars. Drawn in JUCE's classic style for now, so that every widget stays usable until the
// family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
juce::Button* BaseLookAndFeel::createFilenameComponentBrowseButton (const juce::String& text)
{
    return fallback->createFilenameComponentBrowseButton (text);
}

void BaseLookAndFeel::layoutFilenameComponent (juce::FilenameComponent& filenameComponent, juce::ComboBox* filenameBox,
                                               juce::Button* browseButton)
{
    fallback->layoutFilenameComponent (filenameComponent, filenameBox, browseButton);
}

void BaseLookAndFeel::drawConcertinaPanelHeader (juce::Graphics& g, const juce::Rectangle<int>& area, bool isMouseOver,
                                                 bool isMouseDown, juce::ConcertinaPanel& concertinaPanel,
                                                 juce::Component& panel)
{
    fallback->drawConcertinaPanelHeader (g, area, isMouseOver, isMouseDown, concertinaPanel, panel);
}

void BaseLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar,
                                                       bool isMouseOver, bool isMouseDragging)
{
    fallback->drawStretchableLayoutResizerBar (g, w, h, isVerticalBar, isMouseOver, isMouseDragging);
}

void BaseLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int w, int h, const juce::String& text,
                                                 const juce::Justification& justification,
                                                 juce::GroupComponent& groupComponent)
{
    fallback->drawGroupComponentOutline (g, w, h, text, justification, groupComponent);
}

void BaseLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& tableHeaderComponent)
{
    fallback->drawTableHeaderBackground (g, tableHeaderComponent);
}

void BaseLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& tableHeaderComponent,
                                             const juce::String& columnName, int columnId, int width, int height,
                                             bool isMouseOver, bool isMouseDown, int columnFlags)
{
    fallback->drawTableHeaderColumn (g, tableHeaderComponent, columnName, columnId, width, height, isMouseOver,
                                     isMouseDown, columnFlags);
}

void BaseLookAndFeel::paintToolbarBackground (juce::Graphics& g, int width, int height, juce::Toolbar& toolbar)
{
    fallback->paintToolbarBackground (g, width, height, toolbar);
}

juce::Button* BaseLookAndFeel::createToolbarMissingItemsButton (juce::Toolbar& toolbar)
{
    return fallback->createToolbarMissingItemsButton (toolbar);
}

void BaseLookAndFeel::paintToolbarButtonBackground (juce::Graphics& g, int width, int height, bool isMouseOver,
                                                    bool isMouseDown, juce::ToolbarItemComponent& toolbarItemComponent)
{
    fallback->paintToolbarButtonBackground (g, width, height, isMouseOver, isMouseDown, toolbarItemComponent);
}

void BaseLookAndFeel::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int width, int height,
                                               const juce::String& text,
                                               juce::ToolbarItemComponent& toolbarItemComponent)
{
    fallback->paintToolbarButtonLabel (g, x, y, width, height, text, toolbarItemComponent);
}

void BaseLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen,
                                                      int width, int height)
{
    fallback->drawPropertyPanelSectionHeader (g, name, isOpen, width, height);
}

void BaseLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                                       juce::PropertyComponent& propertyComponent)
{
    fallback->drawPropertyComponentBackground (g, width, height, propertyComponent);
}

void BaseLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int width, int height,
                                                  juce::PropertyComponent& propertyComponent)
{
    fallback->drawPropertyComponentLabel (g, width, height, propertyComponent);
}

juce::Rectangle<int> BaseLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& propertyComponent)
{
    return fallback->getPropertyComponentContentPosition (propertyComponent);
}

int BaseLookAndFeel::getPropertyPanelSectionHeaderHeight (const juce::String& sectionTitle)
{
    return fallback->getPropertyPanelSectionHeaderHeight (sectionTitle);
}
} // namespace cmn
