/*
 * Lets the user pick one of two preset number formats and keeps the choice in the application's
 * settings. The constructor fills the box with samples from the preset manager's own formatter and
 * selects the stored format. From then on comboBoxChanged writes each choice back under the same
 * key.
 */
#include "ui/lobby/QorPresetNumberingFormat.h"

#include "common/app/AppBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorPresetManager.h"

namespace qor
{
namespace
{
// The formats of QorPresetManager::formatPresetNumber the box offers, in item order (item id =
// format + 1).
constexpr int cellIndexFormat = 0;
constexpr int bankLetterFormat = 1;
constexpr int lastCell = 127;
} // namespace

QorPresetNumberingFormat::QorPresetNumberingFormat()
    : label ({}, TRANS ("Preset numbering format"))
{
    setOpaque (false);
    if (const auto* lf = cmn::getAppLookAndFeel())
        label.setFont (lf->baseFont);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    // The numbers themselves are not translated.
    combo.addItem (QorPresetManager::formatPresetNumber (0, cellIndexFormat) + "-" + juce::String (lastCell), cellIndexFormat + 1);
    combo.addItem (QorPresetManager::formatPresetNumber (0, bankLetterFormat) + "-"
                       + QorPresetManager::formatPresetNumber (lastCell, bankLetterFormat),
                   bankLetterFormat + 1);
    int stored = bankLetterFormat;
    if (auto* app = cmn::AppBase::getInstance())
        stored = app->getSettings()->getIntValue (QorPresetManager::numberFormatKey, bankLetterFormat);
    // Item ids are one above the format numbers because JUCE keeps id 0 for "nothing selected":
    // format 1 selects id 2. No notification is sent, so showing the setting does not store it
    // again.
    combo.setSelectedId (stored + 1, juce::dontSendNotification);
    combo.addListener (this);
    addAndMakeVisible (combo);
}

QorPresetNumberingFormat::~QorPresetNumberingFormat()
{
    combo.removeListener (this);
}

void QorPresetNumberingFormat::resized()
{
    const int w = getWidth(), h = getHeight();
    label.setBounds (0, 0, w / 2, h);
    // The box takes the odd pixel: a width of 101 gives 50 and 51.
    combo.setBounds (w / 2, 0, w - w / 2, h);
}

void QorPresetNumberingFormat::comboBoxChanged (juce::ComboBox* box)
{
    // Without the test for id 0, an empty selection would be stored as format -1.
    if (box != &combo || combo.getSelectedId() == 0)
        return;
    // Stored without an explicit save: the settings file writes itself a moment later.
    if (auto* app = cmn::AppBase::getInstance())
        app->getSettings()->setValue (QorPresetManager::numberFormatKey, combo.getSelectedId() - 1);
}
} // namespace qor
