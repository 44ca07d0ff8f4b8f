#pragma once

#include "common/core/ListenerList.h"
#include "common/ui/widgets/AppListBoxModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace cmn
{
/** A list box over a list of texts, each with an integer id; it is its own model. The owner
    fills `items` and `itemIds` in parallel and calls updateContent. */
class AppStringListBox : public juce::ListBox, public AppListBoxModel
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selectionChanged (AppStringListBox& listBox) = 0;
        virtual void itemDoubleClicked (AppStringListBox& listBox, int row, const juce::MouseEvent& event) = 0;
    };

    AppStringListBox();
    ~AppStringListBox() override;

    juce::StringArray items;
    std::vector<int> itemIds;

    /** The text of the first row with this id; empty when there is none. */
    juce::String getTextForId (int itemId) const;
    /** The id of the lowest selected row; -1 when nothing (or a row without an id) is selected. */
    int getSelectedId() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    int getNumRows() override;
    using AppListBoxModel::paintListBoxItem;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected,
                           bool rowIsMouseOver) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;

private:
    cmn::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppStringListBox)
};
} // namespace cmn
