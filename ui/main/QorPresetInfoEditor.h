#pragma once

#include "common/core/ListenerList.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/ContextMenuButton.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorLimitedLabel.h"

#include <memory>

namespace qor
{
/** The strip above the effects chain that shows the edited preset: its number, name and
    description, with save, previous, next and menu buttons. Name and description are edited in
    place and reported to the listeners; the owner pushes the device's values with setters that do
    not notify. The online form is read-only: an edit button stands in the number box and there
    are no step or menu buttons. [message] */
class QorPresetInfoEditor : public QorBaseEditor,
                            public juce::ChangeListener,
                            public juce::Label::Listener,
                            public juce::Button::Listener
{
public:
    static constexpr int maxPresetNameLength = 24;
    static constexpr int maxDescriptionLength = 120;

    using EditableLabel = QorLimitedLabel;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetNameChanged (const juce::String& newName) = 0;
        virtual void presetDescriptionChanged (const juce::String& newDescription) = 0;
    };

    QorPresetInfoEditor (QorDeviceManager& manager, bool onlineMode);
    ~QorPresetInfoEditor() override;

    juce::String getEditorTitle() const override;
    void createComponents() override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Shows the cell's number text; an empty text (scratch cell, no device) hides the title and
        the number and, in the normal form, puts the save button in the number box. */
    void setCurrentCell (int cell, const juce::String& numberText);
    void setPresetName (const juce::String& name);
    void setPresetDescription (const juce::String& text);

    /** The number text of the device's current cell in the chosen numbering; empty for the
        scratch cell or without a device. */
    static juce::String currentNumberText (const QorDeviceManager& manager);

    /** The online form's edit button; its owner handles it. Null in the normal form. */
    cmn::SvgDrawableButton* getEditButton() const noexcept { return editButton.get(); }

    static int getPreferredHeight() { return getStripHeight(); }

    /** The number font's scale of (box height - 2): the first of 0.75, 0.725 ... 0.475 at which
        "DDD" fits into the box width less 8. */
    static float chooseNumberScale (const juce::Font& bold, int boxWidth, int boxHeight);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void labelTextChanged (juce::Label*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    // The parts, for tests and for the owner's checks.
    const juce::String& getNumberText() const noexcept { return numberText; }
    juce::Rectangle<int> getNumberBox() const noexcept { return numberBox; }
    const juce::Font& getNumberFont() const noexcept { return numberFont; }
    cmn::AppLabel& getTitleLabel() noexcept { return titleLabel; }
    cmn::SvgDrawableButton* getSaveButton() const noexcept { return saveButton.get(); }
    cmn::SvgDrawableButton* getPreviousButton() const noexcept { return previousButton.get(); }
    cmn::SvgDrawableButton* getNextButton() const noexcept { return nextButton.get(); }
    EditableLabel& getNameLabel() noexcept { return nameLabel; }
    EditableLabel& getDescriptionLabel() noexcept { return descriptionLabel; }
    cmn::ContextMenuButton& getMenuButton() noexcept { return menuButton; }

protected:
    /** The popup click's menu, with the rename and description entries. */
    void showPresetMenu (bool scratchCell) override;

private:
    const bool onlineMode;
    cmn::AppLabel titleLabel;
    juce::Rectangle<int> numberBox;
    juce::Font numberFont;
    juce::String numberText;
    std::unique_ptr<cmn::SvgDrawableButton> saveButton, editButton, previousButton, nextButton;
    cmn::AppLabel nameCaption, descriptionCaption;
    EditableLabel nameLabel, descriptionLabel;
    cmn::ContextMenuButton menuButton;
    cmn::ListenerList<Listener> listeners;
    juce::PropertiesFile* settings = nullptr; // the settings this strip listens to

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorPresetInfoEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPresetInfoEditor)
};
} // namespace qor
