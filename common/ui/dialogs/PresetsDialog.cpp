/*
 * Runs the save, load and delete flows of a preset dialog on top of the store hooks.
 * completeDialog calls a pure virtual hook, so it cannot run from this class's own constructor.
 * Saving takes its name from the editor, while loading and deleting with the buttons take it from
 * the selected row. presetNames is the working copy of the stored names, and the visible list is
 * rebuilt from it after a deletion.
 */
#include "common/ui/dialogs/PresetsDialog.h"

#include "common/ui/UiServices.h"

#include <functional>
#include <initializer_list>
#include <unordered_set>

namespace cmn
{
namespace
{
// The question texts are translation keys and stay exactly as they are.
const char* const overwriteQuestion = "The preset whith name \"_PRSNAME_\" is exist. Do you want to overwrite?";
const char* const deleteQuestion = "The selected preset will be removed. Do you want to delete?";

// Asks through the service object; an answer that arrives after the dialog has gone is dropped.
void ask (const juce::String& text, PresetsDialog& dialog, std::function<void (PresetsDialog&)> onConfirm)
{
    auto* services = UiServices::get();
    // With no service to ask, nothing is confirmed, so nothing is overwritten or deleted.
    if (services == nullptr)
        return;
    juce::WeakReference<PresetsDialog> weak (&dialog);
    services->showAskUser (text,
                           juce::ModalCallbackFunction::create ([weak, onConfirm = std::move (onConfirm)] (int result) {
                               // Only result 1 counts as consent; any other answer leaves the
                               // store as it was.
                               if (result == 1)
                                   if (auto* d = weak.get())
                                       onConfirm (*d);
                           }),
                           TRANS ("OK"));
}
} // namespace

juce::String PresetsDialog::findDefaultName (const juce::String& presetsName, const juce::StringArray& names,
                                             NameMatch match)
{
    const bool ignoreCase = match == NameMatch::ignoringCase;
    std::unordered_set<juce::String> taken;
    for (const auto& name : names)
        taken.insert (ignoreCase ? name.toLowerCase() : name);

    // With "EQ" and the names "EQ Settings 1" and "EQ Settings 3", the untranslated result is "EQ
    // Settings 2": the first gap is used, not the number after the highest.
    const auto stem = TRANS ("_PRNM_ Settings").replace ("_PRNM_", presetsName) + " ";
    for (int k = 1; k <= maxDefaultNameNumber; ++k)
    {
        const auto candidate = stem + juce::String (k);
        if (taken.count (ignoreCase ? candidate.toLowerCase() : candidate) == 0)
            return candidate;
    }
    return {};
}

PresetsDialog::PresetsDialog (const juce::String& name)
    : AppDialogPanel (TRANS ("_PRSNM_ Presets").replace ("_PRSNM_", name)), presetsName (name)
{
    nameGroup = std::make_unique<juce::GroupComponent> (
        juce::String(), TRANS ("Save the current _PRSNM_ settings under the name:").replace ("_PRSNM_", name));
    nameEditor = std::make_unique<AppTextEditor>();
    saveButton = std::make_unique<juce::TextButton> (TRANS ("Save settings"));
    saveButton->addListener (this);
    listGroup = std::make_unique<juce::GroupComponent> (juce::String(), TRANS ("Existing presets:"));
    presetList = std::make_unique<AppStringListBox>();
    presetList->addListener (this);
    loadButton = std::make_unique<juce::TextButton> (TRANS ("Load settings"));
    deleteButton = std::make_unique<juce::TextButton> (TRANS ("Delete preset"));
    loadButton->addListener (this);
    deleteButton->addListener (this);
}

PresetsDialog::~PresetsDialog()
{
    presetList->removeListener (this);
}

void PresetsDialog::completeDialog (NameMatch defaultNameMatch)
{
    presetNames.clear();
    loadPresetList();

    const auto defaultName = findDefaultName (presetsName, presetNames, defaultNameMatch);
    // If every number is taken the editor keeps its text. The false suppresses the change message.
    if (defaultName.isNotEmpty())
        nameEditor->setText (defaultName, false);

    updatePresetList();
    // Called by hand so that the load and delete buttons start disabled while no row is selected.
    selectionChanged (*presetList);

    // The groups come before the controls they frame, so the controls lie above them.
    for (auto* child : std::initializer_list<juce::Component*> { nameGroup.get(), nameEditor.get(), saveButton.get(),
                                                                  listGroup.get(), presetList.get(), loadButton.get(),
                                                                  deleteButton.get() })
        addAndMakeVisible (child);

    const auto size = updateLayout (getPreferredContentWidth());
    setSize (size.x, size.y);
}

void PresetsDialog::updatePresetList()
{
    presetList->items.clear();
    presetList->itemIds.clear();
    for (int i = 0; i < presetNames.size(); ++i)
    {
        presetList->items.add (presetNames[i]);
        // Ids start at 1 because the selection code treats only ids above 0 as a selected row.
        presetList->itemIds.push_back (i + 1);
    }
    presetList->updateContent();
    // Ids follow positions, so after the second of three presets is removed the third becomes id
    // 2; a selection kept across the refill could mean a different preset.
    presetList->deselectAllRows();
}

juce::Point<int> PresetsDialog::layoutContent (int width)
{
    // The positions are fixed and do not stretch with the width, which is only passed back.
    nameGroup->setBounds (8, 8, 376, 128);
    nameEditor->setBounds (24, 40, 344, 31);
    saveButton->setBounds (128, 88, 150, 31);
    listGroup->setBounds (8, 146, 376, 254);
    presetList->setBounds (24, 178, 344, 160);
    loadButton->setBounds (32, 352, 150, 31);
    deleteButton->setBounds (208, 352, 150, 31);
    return { width, dialogHeight };
}

juce::String PresetsDialog::selectedName() const
{
    return presetList->getTextForId (presetList->getSelectedId());
}

void PresetsDialog::selectionChanged (AppStringListBox& listBox)
{
    if (&listBox != presetList.get())
        return;

    const int id = presetList->getSelectedId();
    if (id > 0)
        nameEditor->setText (presetList->getTextForId (id), false);

    // Read before the buttons are disabled, since disabling may take the focus from them. Handing
    // it to the list lets keyboard use continue.
    const bool buttonHadFocus = loadButton->hasKeyboardFocus (true) || deleteButton->hasKeyboardFocus (true);
    loadButton->setEnabled (id > 0);
    deleteButton->setEnabled (id > 0);
    if (buttonHadFocus && id <= 0)
        presetList->grabKeyboardFocus();
}

void PresetsDialog::itemDoubleClicked (AppStringListBox& listBox, int, const juce::MouseEvent&)
{
    if (&listBox != presetList.get())
        return;

    const int id = presetList->getSelectedId();
    if (id > 0)
        nameEditor->setText (presetList->getTextForId (id), false);
    if (loadPreset (presetList->getTextForId (id)))
        closeDialog();
}

void PresetsDialog::askToDelete()
{
    const auto name = selectedName();
    if (name.isEmpty())
        return;
    // The name is captured by value, so the answer applies to the preset that was selected when
    // the question was asked.
    ask (TRANS (deleteQuestion), *this, [name] (PresetsDialog& dialog) {
        if (! dialog.deletePreset (name))
            return;
        // Looked up only now, because the position may have changed while the question was open.
        const int index = dialog.presetNames.indexOf (name);
        if (index >= 0)
            dialog.presetNames.remove (index);
        dialog.savePresetList();
        dialog.updatePresetList();
    });
}

void PresetsDialog::save()
{
    const auto name = nameEditor->getText();
    if (name.isEmpty())
        return;

    // This comparison is case-sensitive: "rock" counts as new beside "Rock" and is saved without a
    // question.
    if (presetNames.contains (name))
    {
        ask (TRANS (overwriteQuestion).replace ("_PRSNAME_", name), *this, [name] (PresetsDialog& dialog) {
            if (dialog.savePreset (name))
            {
                dialog.savePresetList();
                dialog.closeDialog();
            }
        });
        // The question is answered later through the callback; carrying on here would save before
        // the user has agreed.
        return;
    }

    // A failed save writes nothing through savePresetList and leaves the dialog open with the
    // typed name.
    if (savePreset (name))
    {
        savePresetList();
        closeDialog();
    }
}

void PresetsDialog::buttonClicked (juce::Button* button)
{
    if (button == deleteButton.get())
        askToDelete();
    else if (button == saveButton.get())
        save();
    else if (button == loadButton.get())
    {
        if (loadPreset (selectedName()))
            closeDialog();
    }
    else
        AppDialogPanel::buttonClicked (button);
}
} // namespace cmn
