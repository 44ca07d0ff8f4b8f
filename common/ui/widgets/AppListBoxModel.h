#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A list model whose rows know when the mouse is over them. Its row components (handed out by
    refreshComponentForRow) set their hover flag on mouse enter, clear it on mouse exit, repaint
    each time and paint through the six-argument paintListBoxItem; every other mouse event goes
    on to the list's own row handling, so selection, clicks and drags work as usual; they show
    the cursor the model gives the row (getMouseCursorForRow). */
class AppListBoxModel : public juce::ListBoxModel
{
public:
    /** The component that covers one row of a list. Rows with more on them derive from it. */
    class RowComponent : public juce::Component
    {
    public:
        explicit RowComponent (AppListBoxModel& model);
        ~RowComponent() override;

        int getRow() const noexcept { return row; }
        bool isRowSelected() const noexcept { return selected; }
        bool isMouseOverRow() const noexcept { return mouseOver; }

        /** Called by refreshComponentForRow when the row shown or its selection changes. */
        virtual void update (int newRow, bool isSelected);

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void mouseDrag (const juce::MouseEvent& event) override;
        void mouseDoubleClick (const juce::MouseEvent& event) override;

    protected:
        AppListBoxModel& model;

    private:
        friend class AppListBoxModel;
        struct RowState;
        // Shared with the model: a list may delete its rows after a derived model has gone.
        std::shared_ptr<RowState> state;
        int row = -1;
        bool selected = false;
        bool mouseOver = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowComponent)
    };

    /** Paints one row; mouseOver is true while the mouse is over it. */
    virtual void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected,
                                   bool rowIsMouseOver) = 0;

    /** The list's own row painting: nothing while row components cover the rows, otherwise the
        six-argument call with the hover flag of the row under the mouse. */
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    /** Reuses or makes this model's row component for the row. */
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected,
                                             juce::Component* existingComponentToUpdate) override;

    AppListBoxModel();
    ~AppListBoxModel() override;

    /** The row the mouse is over, or -1. */
    int getHoveredRow() const noexcept;

protected:
    /** A new row component; derived models return their own kind. */
    virtual RowComponent* createRowComponent();

private:
    std::shared_ptr<RowComponent::RowState> state;
};
} // namespace cmn
