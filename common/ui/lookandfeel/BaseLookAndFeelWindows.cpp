// Alert windows, file browsers, tree views, bubbles and resizable windows. Drawn in JUCE's classic
// style for now, so that every widget stays usable until the family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
juce::AlertWindow* BaseLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                       const juce::String& button1, const juce::String& button2,
                                                       const juce::String& button3, juce::MessageBoxIconType iconType,
                                                       int numButtons, juce::Component* associatedComponent)
{
    return fallback->createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                        associatedComponent);
}

void BaseLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alertWindow,
                                    const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    fallback->drawAlertBox (g, alertWindow, textArea, textLayout);
}

int BaseLookAndFeel::getAlertBoxWindowFlags()
{
    return fallback->getAlertBoxWindowFlags();
}

juce::Array<int> BaseLookAndFeel::getWidthsForTextButtons (juce::AlertWindow& alertWindow,
                                                           const juce::Array<juce::TextButton*>& textButton)
{
    return fallback->getWidthsForTextButtons (alertWindow, textButton);
}

int BaseLookAndFeel::getAlertWindowButtonHeight()
{
    return fallback->getAlertWindowButtonHeight();
}

juce::Font BaseLookAndFeel::getAlertWindowTitleFont()
{
    return fallback->getAlertWindowTitleFont();
}

juce::Font BaseLookAndFeel::getAlertWindowMessageFont()
{
    return fallback->getAlertWindowMessageFont();
}

juce::Font BaseLookAndFeel::getAlertWindowFont()
{
    return fallback->getAlertWindowFont();
}

void BaseLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                juce::Colour backgroundColour, bool isOpen, bool isMouseOver)
{
    fallback->drawTreeviewPlusMinusBox (g, area, backgroundColour, isOpen, isMouseOver);
}

bool BaseLookAndFeel::areLinesDrawnForTreeView (juce::TreeView& treeView)
{
    return fallback->areLinesDrawnForTreeView (treeView);
}

int BaseLookAndFeel::getTreeViewIndentSize (juce::TreeView& treeView)
{
    return fallback->getTreeViewIndentSize (treeView);
}

const juce::Drawable* BaseLookAndFeel::getDefaultFolderImage()
{
    return fallback->getDefaultFolderImage();
}

const juce::Drawable* BaseLookAndFeel::getDefaultDocumentFileImage()
{
    return fallback->getDefaultDocumentFileImage();
}

juce::AttributedString BaseLookAndFeel::createFileChooserHeaderText (const juce::String& title,
                                                                     const juce::String& instructions)
{
    return fallback->createFileChooserHeaderText (title, instructions);
}

void BaseLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                          const juce::String& filename, juce::Image* icon,
                                          const juce::String& fileSizeDescription,
                                          const juce::String& fileTimeDescription, bool isDirectory,
                                          bool isItemSelected, int itemIndex,
                                          juce::DirectoryContentsDisplayComponent& directoryContentsDisplayComponent)
{
    fallback->drawFileBrowserRow (g, width, height, file, filename, icon, fileSizeDescription, fileTimeDescription,
                                  isDirectory, isItemSelected, itemIndex, directoryContentsDisplayComponent);
}

juce::Button* BaseLookAndFeel::createFileBrowserGoUpButton()
{
    return fallback->createFileBrowserGoUpButton();
}

void BaseLookAndFeel::layoutFileBrowserComponent (
        juce::FileBrowserComponent& fileBrowserComponent,
        juce::DirectoryContentsDisplayComponent* directoryContentsDisplayComponent,
        juce::FilePreviewComponent* filePreviewComponent, juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox,
        juce::Button* goUpButton)
{
    fallback->layoutFileBrowserComponent (fileBrowserComponent, directoryContentsDisplayComponent, filePreviewComponent,
                                          currentPathBox, filenameBox, goUpButton);
}

void BaseLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubbleComponent,
                                  const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    fallback->drawBubble (g, bubbleComponent, tip, body);
}

void BaseLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    fallback->drawCornerResizer (g, w, h, isMouseOver, isMouseDragging);
}

void BaseLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& value)
{
    fallback->drawResizableFrame (g, w, h, value);
}

void BaseLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int w, int h,
                                                     const juce::BorderSize<int>& value,
                                                     juce::ResizableWindow& resizableWindow)
{
    fallback->fillResizableWindowBackground (g, w, h, value, resizableWindow);
}

void BaseLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                                 juce::ResizableWindow& resizableWindow)
{
    fallback->drawResizableWindowBorder (g, w, h, border, resizableWindow);
}

void BaseLookAndFeel::setComponentEffectForBubbleComponent (juce::BubbleComponent& bubble)
{
    if (bubble.getComponentEffect() != &dropShadow)
        bubble.setComponentEffect (&dropShadow);
}
} // namespace cmn
