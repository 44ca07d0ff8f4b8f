#pragma once

#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/AppListBox.h"
#include "common/ui/widgets/AppListBoxModel.h"
#include "common/ui/widgets/SwitchButton.h"
#include "ui/main/QorEffectProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorEditorManager;
class QorEffectFactory;

/**
    The content of an effect's properties bubble: the description (centred, when there is one),
    the "Category:" and "Processing:" rows, "Favorite:" with its switch, "Used in N preset(s):"
    and, when cells use the effect type, the list of those cells ("01A  name") with a "Go To
    Preset" button that is enabled once a row is chosen. Everything is laid out once, when the
    content is made; it is 380 pixels wide.

    The switch and the button close the bubble; their action is posted to the message queue when
    the bubble deletes the content, so it runs on the editor screen after the bubble has gone,
    and only while the screen exists: the
    preset list selects the chosen cell (which switches to it after the usual save question), or
    the effects page's catalogue marks the effect type as a favourite or unmarks it.
    Message thread only.
*/
class QorEffectPropertiesComp : public juce::Component,
                                public cmn::AppListBoxModel,
                                public juce::Button::Listener
{
public:
    static constexpr int contentWidth = 380;
    /** The width of the rows inside the margins, and where they start. */
    static constexpr int rowsWidth = 356;
    static constexpr int margin = 12;
    static constexpr int startY = 8;
    /** The window's two actions, as posted. */
    static constexpr int goToPresetAction = 3;
    static constexpr int toggleFavouriteAction = 4;

    /** screen: the editor screen the actions work on (may be null: the actions then do nothing). */
    QorEffectPropertiesComp (QorEditorManager* screen, std::shared_ptr<const QorEffectProperties> record);
    ~QorEffectPropertiesComp() override;

    /** Runs an action on the editor screen, as the posted message does: goToPresetAction selects
        the cell (argument) in the preset list with notification; toggleFavouriteAction gives the
        effect type (argument) rank 1 when the effects page's catalogue does not know it or ranks
        it 0, else rank 0. Nothing without a screen, or for the favourite without its right side
        bar. */
    static void runAction (QorEditorManager* screen, int action, int argument);
    /** The rank the favourite switch gives an effect type: 1 when the catalogue does not know the
        type or ranks it 0, else 0. */
    static int newFavouriteRank (const QorEffectFactory* catalogue, int typeId);

    /** The text of a row of the list: the cell's number text, two spaces, the preset's name. */
    static juce::String rowText (const QorEffectProperties::PresetUse& use);

    //==============================================================================
    // The parts, null where the record has nothing to show.
    const QorEffectProperties& getProperties() const noexcept { return *properties; }
    cmn::AppLabel* getDescriptionLabel() const noexcept { return descriptionLabel.get(); }
    cmn::AppLabel* getCategoryLabel() const noexcept { return categoryLabel.get(); }
    cmn::AppLabel* getCategoryValue() const noexcept { return categoryValue.get(); }
    cmn::AppLabel* getProcessingLabel() const noexcept { return processingLabel.get(); }
    cmn::AppLabel* getProcessingValue() const noexcept { return processingValue.get(); }
    cmn::AppLabel& getUsedInLabel() noexcept { return usedInLabel; }
    cmn::AppListBox* getPresetList() const noexcept { return presetList.get(); }
    juce::TextButton* getGoToPresetButton() const noexcept { return goToPresetButton.get(); }
    cmn::AppLabel* getFavouriteLabel() const noexcept { return favouriteLabel.get(); }
    cmn::SwitchButton* getFavouriteSwitch() const noexcept { return favouriteSwitch.get(); }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    /** Nothing: the layout is fixed when the content is made. */
    void resized() override {}

    // The list of cells
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver) override;
    using cmn::AppListBoxModel::paintListBoxItem;
    /** The row's text, for assistive technology. */
    juce::String getNameForRow (int row) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

    void buttonClicked (juce::Button* button) override;

private:
    class HandleCallback;

    std::unique_ptr<cmn::AppLabel> makeLabel (const juce::String& text);

    juce::WeakReference<QorEditorManager> editorManager;
    std::shared_ptr<const QorEffectProperties> properties;
    std::unique_ptr<cmn::AppLabel> descriptionLabel;
    std::unique_ptr<cmn::AppLabel> categoryLabel, categoryValue;
    std::unique_ptr<cmn::AppLabel> processingLabel, processingValue;
    cmn::AppLabel usedInLabel;
    std::unique_ptr<cmn::AppListBox> presetList;
    std::unique_ptr<juce::TextButton> goToPresetButton;
    std::unique_ptr<cmn::AppLabel> favouriteLabel;
    std::unique_ptr<cmn::SwitchButton> favouriteSwitch;
    /** The action a button chose (0 for none), posted when the content goes with its call-out. */
    int pendingAction = 0, pendingArgument = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorEffectPropertiesComp)
};
} // namespace qor
