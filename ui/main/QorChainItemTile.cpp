/*
 * Draws a chain item as a rounded box with its name and turns a mouse drag on it into a
 * drag-and-drop operation. Colours and font come from the application's look and feel, with fixed
 * fallbacks when there is none.
 */
#include "ui/main/QorChainItemTile.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectInfo.h"

namespace qor
{
QorChainItemTile::QorChainItemTile (std::int32_t effectTypeId, const juce::String& name,
                                    std::shared_ptr<QorEffectInfo> fx)
    : itemType (effectTypeId), effectName (name), effect (std::move (fx))
{
    setName (name);
    setWantsKeyboardFocus (false);
}

QorChainItemTile::~QorChainItemTile() = default;

void QorChainItemTile::setBeingDragged (bool dragged)
{
    if (beingDragged == dragged)
        return;
    beingDragged = dragged;
    repaint();
}

void QorChainItemTile::paint (juce::Graphics& g)
{
    const auto* lf = cmn::getAppLookAndFeel();
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (lf != nullptr ? lf->buttonColour : juce::Colours::lightgrey);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (lf != nullptr ? lf->frameColour : juce::Colours::grey);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::black);
    g.setFont (lf != nullptr ? lf->baseFont : juce::Font (15.0f));
    g.drawFittedText (effectName, getLocalBounds().reduced (6), juce::Justification::centred, 2);

    if (beingDragged)
        g.fillAll (juce::Colours::black.withAlpha (0.2f));
}

void QorChainItemTile::mouseDrag (const juce::MouseEvent& e)
{
    // A press that has barely moved still counts as a click, and must not start a drag.
    if (e.mouseWasClicked())
        return;
    // Drag events repeat while the mouse moves, so a drag already under way is left alone instead
    // of being started again.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (! container->isDragAndDropActive())
            container->startDragging (dragDescription, this);
}
} // namespace qor
