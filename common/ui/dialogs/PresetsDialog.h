#pragma once

#include "common/ui/dialogs/AppDialogPanel.h"
#include "common/ui/widgets/AppStringListBox.h"
#include "common/ui/widgets/AppTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A dialog body for named presets of some settings: a name field with "Save settings", the list
    of stored presets with "Load settings" and "Delete preset", questions before overwriting and
    deleting. It decides when to save, load or delete; a subclass reaches its store through the
    five hooks. The subclass's constructor calls completeDialog() once its store is ready.
    Saving and loading close the enclosing dialog; deleting keeps it open. [message] */
class PresetsDialog : public AppDialogPanel, public AppStringListBox::Listener
{
public:
    static constexpr int dialogWidth = 392;
    static constexpr int dialogHeight = 400;
    static constexpr int maxDefaultNameNumber = 9999;

    /** How the proposed default name is compared with the stored ones. */
    enum class NameMatch
    {
        exact,
        ignoringCase
    };

    /** The first of "<word> Settings 1" to "<word> Settings 9999" that no name matches; empty when
        all are taken. */
    static juce::String findDefaultName (const juce::String& presetsName, const juce::StringArray& names,
                                         NameMatch match);

    /** presetsName is the word the texts are made of (already translated), e.g. "EQ". */
    explicit PresetsDialog (const juce::String& presetsName);
    ~PresetsDialog() override;

    /** Refills the list from presetNames (ids 1..n) and leaves no row selected. */
    void updatePresetList();

    void buttonClicked (juce::Button* button) override;
    int getPreferredContentWidth() override { return dialogWidth; }
    juce::Point<int> layoutContent (int width) override;

    void selectionChanged (AppStringListBox& listBox) override;
    void itemDoubleClicked (AppStringListBox& listBox, int row, const juce::MouseEvent& event) override;

    /** Fills presetNames from the store. */
    virtual void loadPresetList() = 0;
    /** Writes the whole store. */
    virtual void savePresetList() = 0;
    /** Stores the current settings under the name, replacing a preset of that name. */
    virtual bool savePreset (const juce::String& name) = 0;
    /** Applies the stored preset of that name. */
    virtual bool loadPreset (const juce::String& name) = 0;
    /** Removes the preset of that name from the store. */
    virtual bool deletePreset (const juce::String& name) = 0;

    const juce::String& getPresetsName() const noexcept { return presetsName; }
    const juce::StringArray& getPresetNames() const noexcept { return presetNames; }
    juce::GroupComponent& getNameGroup() const noexcept { return *nameGroup; }
    AppTextEditor& getNameEditor() const noexcept { return *nameEditor; }
    juce::TextButton& getSaveButton() const noexcept { return *saveButton; }
    juce::GroupComponent& getListGroup() const noexcept { return *listGroup; }
    AppStringListBox& getPresetList() const noexcept { return *presetList; }
    juce::TextButton& getLoadButton() const noexcept { return *loadButton; }
    juce::TextButton& getDeleteButton() const noexcept { return *deleteButton; }

protected:
    /** Reads the store, proposes a default name, fills the list, adds the children and sizes the
        dialog (keeping its position). */
    void completeDialog (NameMatch defaultNameMatch = NameMatch::exact);

    juce::String presetsName;
    juce::StringArray presetNames;

private:
    juce::String selectedName() const;
    void askToDelete();
    void save();

    std::unique_ptr<juce::GroupComponent> nameGroup;
    std::unique_ptr<AppTextEditor> nameEditor;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::GroupComponent> listGroup;
    std::unique_ptr<AppStringListBox> presetList;
    std::unique_ptr<juce::TextButton> loadButton;
    std::unique_ptr<juce::TextButton> deleteButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetsDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsDialog)
};
} // namespace cmn
