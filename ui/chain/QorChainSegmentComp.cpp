#include "ui/chain/QorChainSegmentComp.h"

#include "effects/model/QorEffectInfo.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainItemComp.h"

namespace qor
{
QorChainSegmentComp::QorChainSegmentComp (QorChainEditor& owner, std::shared_ptr<QorEffectInfo> fx, juce::int64 type,
                                          juce::int64 id, const juce::String& name, bool isRootSegment)
    : cmn::ChainSegment (owner, type, id, name, fx != nullptr ? std::max (1, fx->getNumBranches()) : 1),
      chainEditor (owner)
{
    effect = std::move (fx);
    if (! isRootSegment)
    {
        rebuildBranches();
        const bool editable = ! owner.isReadOnly();
        favoriteButton = std::make_unique<QorFavoriteButton> (*this, ! editable);
        addAndMakeVisible (*favoriteButton);
        if (editable)
        {
            favoriteButton->onClick = [this] { toggleFavorite(); };
            menuButton = std::make_unique<QorChainItemMenuButton>();
            menuButton->onClick = [this] { chainEditor.showItemMenu (shared_from_this(), menuButton.get()); };
            addAndMakeVisible (*menuButton);
        }
        updateButtonVisibility();
    }
    updateTooltip();
}

QorChainSegmentComp::~QorChainSegmentComp() = default;

void QorChainSegmentComp::itemMenuRequested (const juce::MouseEvent&)
{
    if (! isRoot() && chainEditor.editMode)
        chainEditor.showItemMenu (shared_from_this(), nullptr);
}

void QorChainSegmentComp::rebuildBranches()
{
    if (effect == nullptr)
        return;
    const auto& rows = getBranches();
    for (int i = 0; i < effect->getNumBranches() && i < rows.size(); ++i)
    {
        auto* row = rows[i];
        row->clearItems();
        for (const auto& child : effect->branches[(size_t) i])
            if (auto item = chainEditor.createEffectComponent (child, false))
                row->insertItem (item, -1);
    }
}

void QorChainSegmentComp::updateTooltip()
{
    if (! tooltipEnabled || effect == nullptr || isRoot())
        setTooltip ({});
    else
        setTooltip (getDragOverlayState() == paletteEntryOverlay ? effect->description : effect->name);
}

void QorChainSegmentComp::setToggleState (bool state, juce::NotificationType notification)
{
    juce::Button::setToggleState (state, notification);
}

void QorChainSegmentComp::addToParent (juce::Component& parent, int zOrder)
{
    setVisible (true);
    parent.addChildComponent (this, zOrder);
}

void QorChainSegmentComp::layoutContent (juce::Rectangle<int>& area)
{
    cmn::ChainSegment::layoutContent (area);
    if (favoriteButton == nullptr)
        return;
    const auto places = QorChainItemComp::placeButtons (area);
    favoriteButton->setBounds (places.led);
    if (menuButton != nullptr)
        menuButton->setBounds (places.menu);
    favoriteButton->setToggleState (effect != nullptr && effect->rank > 0, juce::dontSendNotification);
    updateButtonVisibility();
}

void QorChainSegmentComp::updateButtonVisibility()
{
    const bool show = getDragOverlayState() == paletteEntryOverlay && ! isBeingDragged();
    for (juce::Component* button : { (juce::Component*) favoriteButton.get(), (juce::Component*) menuButton.get() })
    {
        if (button == nullptr)
            continue;
        button->setVisible (show);
        button->setAlwaysOnTop (show);
        if (show)
            button->toFront (false);
        else
            button->toBack();
    }
}

void QorChainSegmentComp::paintContent (juce::Graphics& g, int width, int height, bool, bool)
{
    if (width == 0 || height == 0)
        return;
    if (getDragOverlayState() == paletteEntryOverlay)
        paintEffectBox (g, effect.get(), icon, width, height, true, ! isRenderingDragImage());
}

void QorChainSegmentComp::paintBackground (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown)
{
    if (getDragOverlayState() == paletteEntryOverlay)
        return;
    cmn::ChainSegment::paintBackground (g, width, height, isMouseOver, isButtonDown);
}

void QorChainSegmentComp::dragOverlayStateChanged()
{
    cmn::ChainSegment::dragOverlayStateChanged();
    updateTooltip();
    updateButtonVisibility();
}

void QorChainSegmentComp::beingDraggedChanged()
{
    updateButtonVisibility();
}
} // namespace qor
