/*
 * Gives list rows a menu button and passes its clicks to the model. A row creates its button
 * hidden, shows or hides it in update() and asks the model where to place it in resized(). A click
 * travels from the button to the row and, through a posted message, to the model's
 * menuButtonClicked(). Rows hold the model weakly and check it before each use.
 */
#include "common/ui/widgets/ListBoxModelWithMenuButton.h"

#include "common/ui/widgets/SendMouseExit.h"

namespace cmn
{
ListBoxModelWithMenuButton::ListBoxRowComponent::ListBoxRowComponent (ListBoxModelWithMenuButton& m)
    : AppListBoxModel::RowComponent (m), listModel (&m), menuButton (std::make_unique<ContextMenuButton>())
{
    setOpaque (false);
    menuButton->addListener (this);
    // Added without being made visible; update() decides that once the row's selection is known.
    addChildComponent (*menuButton);
}

ListBoxModelWithMenuButton::ListBoxRowComponent::~ListBoxRowComponent()
{
    menuButton->removeListener (this);
}

void ListBoxModelWithMenuButton::ListBoxRowComponent::update (int newRow, bool isSelected)
{
    AppListBoxModel::RowComponent::update (newRow, isSelected);
    menuButton->setVisible (isSelected);
}

void ListBoxModelWithMenuButton::ListBoxRowComponent::resized()
{
    if (auto* m = listModel.get())
        menuButton->setBounds (m->getMenuButtonBounds (getLocalBounds()));
}

void ListBoxModelWithMenuButton::ListBoxRowComponent::buttonClicked (juce::Button* button)
{
    if (button != menuButton.get())
        return;

    // Posted, so the click has finished before the menu opens; the row may be gone by then
    // (the list refreshed), and so may the model.
    juce::WeakReference<juce::Component> self (this);
    juce::MessageManager::callAsync ([self] {
        // The weak reference is to the base Component, so the row type has to be recovered; a
        // deleted row gives null here too.
        auto* rowComponent = dynamic_cast<ListBoxRowComponent*> (self.get());
        if (rowComponent == nullptr)
            return;
        sendMouseExit (rowComponent->menuButton.get());
        if (auto* m = rowComponent->listModel.get())
            m->menuButtonClicked (rowComponent->getRow(), self);
    });
}

//==============================================================================
ListBoxModelWithMenuButton::ListBoxModelWithMenuButton() = default;

ListBoxModelWithMenuButton::~ListBoxModelWithMenuButton()
{
    // Clears the weak references first, so a row that is still around finds no model instead of a
    // half-destroyed one.
    masterReference.clear();
}

juce::Rectangle<int> ListBoxModelWithMenuButton::getMenuButtonBounds (juce::Rectangle<int> rowBounds)
{
    // A 200 x 24 row gives s = 24 and a 20 x 20 button at (178, 2). The lower limit of 0 keeps
    // tiny rows from producing negative sizes.
    const auto s = juce::jmin (rowBounds.getWidth(), rowBounds.getHeight());
    return { rowBounds.getX() + rowBounds.getWidth() - s + 2, rowBounds.getY() + 2, juce::jmax (0, s - 4),
             juce::jmax (0, rowBounds.getHeight() - 4) };
}

AppListBoxModel::RowComponent* ListBoxModelWithMenuButton::createRowComponent()
{
    return new ListBoxRowComponent (*this);
}
} // namespace cmn
