#pragma once

#include "common/ui/widgets/AppListBox.h"
#include "common/ui/widgets/AppListBoxModel.h"
#include "engine/QorCommandId.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace qor
{
class QorDeviceManager;

/**
    The panel in which the user picks one of the 128 preset cells as a target: one row per cell
    ("[ 01A ]  name"), empty cells dimmed, the current cell marked and selected, with "OK" and
    "Cancel" below. The rows are a snapshot taken when the panel is made. Shown as the content of
    a call-out; a click on OK (or a double click on a row) reports the selected row, Cancel
    reports -1, both through a posted call that is dropped once the panel is gone, and then the
    enclosing call-out closes. Message thread only.
*/
class QorCellSelector : public juce::Component,
                        public juce::Button::Listener,
                        public cmn::AppListBoxModel
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** cell: the chosen cell (0..127), or -1 when the user cancelled or confirmed without a
            selection; command: the command that opened the selector. */
        virtual void cellSelected (int cell, QorCommandId command) = 0;
    };

    static constexpr int numListedCells = 128;

    /** Lists the cells of the manager's device (none without a device or manager), read under
        the device's lock one cell at a time. */
    QorCellSelector (const QorDeviceManager* manager, QorCommandId command);
    ~QorCellSelector() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    const juce::StringArray& getRowTexts() const noexcept { return rowTexts; }
    bool isCellEmpty (int row) const noexcept { return row >= 0 && row < (int) emptyCells.size() && emptyCells[(size_t) row]; }
    /** The device's current cell when the panel was made; -1 for none or the scratch cell. */
    int getCurrentCell() const noexcept { return currentCell; }
    QorCommandId getCommand() const noexcept { return command; }
    cmn::AppListBox& getListBox() noexcept { return listBox; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    /** round(1.8 x the base font's height), at least 1. */
    static int computeRowHeight (const juce::Font& baseFont);

    // juce::ListBoxModel
    int getNumRows() override { return rowTexts.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver) override;
    using cmn::AppListBoxModel::paintListBoxItem;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::StringArray rowTexts;
    std::vector<bool> emptyCells;
    int currentCell = -1;
    cmn::AppListBox listBox;
    juce::TextButton cancelButton { "Cancel Button" }, okButton { "OK Button" };
    QorCommandId command;
    juce::ListenerList<Listener> listeners;
    // The list shows the current cell and the row before it once it first has a height.
    bool scrollPending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorCellSelector)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorCellSelector)
};
} // namespace qor
