#pragma once

#include "common/ui/widgets/AppListBoxModel.h"
#include "common/ui/widgets/ContextMenuButton.h"

#include <memory>

namespace cmn
{
/** A list model whose rows carry a three-dots menu button, shown on the selected row only. A
    click on it calls menuButtonClicked with the row. The rows keep the hover state of
    AppListBoxModel's rows. [message] */
class ListBoxModelWithMenuButton : public AppListBoxModel
{
public:
    class ListBoxRowComponent : public AppListBoxModel::RowComponent,
                                public juce::Button::Listener
    {
    public:
        explicit ListBoxRowComponent (ListBoxModelWithMenuButton& model);
        ~ListBoxRowComponent() override;

        /** Shows the menu button exactly when the row is selected. */
        void update (int newRow, bool isSelected) override;
        void resized() override;
        void buttonClicked (juce::Button* button) override;

        ContextMenuButton* getMenuButton() const noexcept { return menuButton.get(); }

    private:
        juce::WeakReference<ListBoxModelWithMenuButton> listModel;
        std::unique_ptr<ContextMenuButton> menuButton;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListBoxRowComponent)
    };

    ListBoxModelWithMenuButton();
    ~ListBoxModelWithMenuButton() override;

    /** Where a row of the given local bounds shows its menu button: a square at its right end,
        inset by 2. */
    virtual juce::Rectangle<int> getMenuButtonBounds (juce::Rectangle<int> rowBounds);

    /** The menu button of a row was clicked; `rowComponent` is the row it sits on. */
    virtual void menuButtonClicked (int row, juce::WeakReference<juce::Component> rowComponent) = 0;

protected:
    RowComponent* createRowComponent() override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ListBoxModelWithMenuButton)
};
} // namespace cmn
