/*
 * Builds the content of the properties bubble from a finished record and carries the user's choice
 * back to the editor screen. The constructor creates just the parts the record has text for and
 * lays them out top to bottom, once. A click stores an action and its argument in pendingAction
 * and pendingArgument and closes the call-out; the destructor then posts them as a HandleCallback,
 * which ends in runAction. Nothing is changed on the screen while the bubble is still open.
 */
#include "ui/main/QorEffectPropertiesComp.h"

#include "common/app/TestControlNames.h"
#include "common/core/MathUtil.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEffectsListEditor.h"
#include "ui/main/QorPresetListEditor.h"
#include "ui/main/QorRightSideBar.h"

#include <cmath>

namespace qor
{
namespace
{
// Used for the labels, the list rows and the measuring of the label column alike, so the measured
// widths match the drawn text. The fixed size serves when there is no application look-and-feel.
juce::Font effectPropertiesBaseFont()
{
    if (const auto* lf = cmn::getAppLookAndFeel())
        return lf->baseFont;
    return juce::Font (15.0f);
}

/** The row height: round (1.7 u). */
int effectPropertiesRowHeight()
{
    // A unit height of 20 gives rows of 34 pixels.
    return cmn::roundHalfEvenToInt (1.7f * (float) cmn::getLookAndFeelUnitHeight());
}
} // namespace

//==============================================================================
/** One of the window's actions, posted when its button is clicked and run after the call-out has
    closed, only while the editor screen still exists. */
class QorEffectPropertiesComp::HandleCallback final : public juce::CallbackMessage
{
public:
    HandleCallback (QorEditorManager* screen, int actionToRun, int argumentToUse)
        : editorManager (screen), action (actionToRun), argument (argumentToUse)
    {
    }

    void messageCallback() override
    {
        if (auto* screen = editorManager.get())
            runAction (screen, action, argument);
    }

private:
    // Weak, because the screen may be destroyed while the message waits in the queue.
    juce::WeakReference<QorEditorManager> editorManager;
    const int action, argument;
};

//==============================================================================
QorEffectPropertiesComp::QorEffectPropertiesComp (QorEditorManager* screen, std::shared_ptr<const QorEffectProperties> record)
    : editorManager (screen), properties (std::move (record))
{
    jassert (properties != nullptr);
    // The assertion is absent from release builds, so a null record is swapped for an empty one;
    // getProperties and getNumRows dereference the pointer without a check.
    if (properties == nullptr)
        properties = std::make_shared<const QorEffectProperties>();
    const auto& p = *properties;
    const int r = effectPropertiesRowHeight();

    // An opaque component must cover its whole area itself, so both branches of paint have to fill
    // it.
    setOpaque (true);

    // A row's label and its value are made together or not at all: the layout below tests the
    // label alone and then uses both.
    if (p.category.isNotEmpty())
    {
        categoryLabel = makeLabel (TRANS ("Category:"));
        categoryValue = makeLabel (p.category);
    }
    if (p.description.isNotEmpty())
    {
        descriptionLabel = makeLabel (p.description);
        descriptionLabel->setJustificationType (juce::Justification::centred);
        // A minimum scale of 1 keeps a long description from being squeezed horizontally to fit.
        descriptionLabel->setMinimumHorizontalScale (1.0f);
    }
    if (p.processing.isNotEmpty())
    {
        processingLabel = makeLabel (TRANS ("Processing:"));
        processingValue = makeLabel (p.processing);
    }

    usedInLabel.setText (TRANS ("Used in _NUM_PRS_ preset(s):").replace ("_NUM_PRS_", juce::String ((int) p.presets.size())),
                         juce::dontSendNotification);
    usedInLabel.setFont (effectPropertiesBaseFont());
    usedInLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (usedInLabel);

    if (p.favourite.isNotEmpty())
    {
        const auto tip = TRANS ("Effect marked as favorites will show up on the top of the 'Effects' list");
        favouriteLabel = makeLabel (TRANS ("Favorite:"));
        favouriteLabel->setTooltip (tip);
        favouriteSwitch = std::make_unique<cmn::SwitchButton> (juce::String());
        // Set silently and before the listener is added, so that showing the current state is not
        // taken for a click, which would close the bubble.
        favouriteSwitch->setToggleState (p.favourite == "yes", juce::dontSendNotification);
        favouriteSwitch->setTooltip (tip);
        favouriteSwitch->addListener (this);
        addAndMakeVisible (*favouriteSwitch);
    }

    // The list and its button exist together or not at all; the layout tests the list alone. The
    // model is this object, whose record is already in place by now.
    if (! p.presets.empty())
    {
        presetList = std::make_unique<cmn::AppListBox>();
        presetList->setModel (this);
        presetList->setOutlineThickness (1);
        presetList->setRowHeight (juce::jmax (1, r));
        // Not opaque: a list is opaque exactly while its background colour is.
        presetList->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        presetList->setOpaque (false);
        presetList->updateContent();
        addAndMakeVisible (*presetList);

        goToPresetButton = std::make_unique<juce::TextButton> (TRANS ("Go To Preset"));
        // Enabled by selectedRowsChanged once a row is selected.
        goToPresetButton->setEnabled (false);
        goToPresetButton->addListener (this);
        addAndMakeVisible (*goToPresetButton);

        cmn::TestControlNames::set (*presetList, "properties list");
        cmn::TestControlNames::set (*goToPresetButton, "properties go");
    }

    // The label column is as wide as the widest row label present, plus a row height.
    const auto font = effectPropertiesBaseFont();
    // Widths are rounded up so that a fraction of a pixel does not cut off the text.
    int widest = 0;
    for (auto* label : { categoryLabel.get(), processingLabel.get(), favouriteLabel.get() })
        if (label != nullptr)
            widest = juce::jmax (widest, (int) std::ceil (font.getStringWidthFloat (label->getText())));
    // With a widest label of 70 and rows of 34, labels take 104 pixels, values start at 116 and
    // are 252 wide, ending at 368, one margin short of 380. The cap keeps the value width from
    // going below 0.
    const int labelWidth = widest > 0 ? juce::jmin (widest + r, rowsWidth) : 0;
    const int valueX = labelWidth + margin, valueWidth = rowsWidth - labelWidth;

    // y is the top of the next free row. With r = 34 and all parts present: description at 8,
    // category at 76, processing at 110, favourite at 152, the usage line at 203, the list at 237,
    // the button at 390, and a total height of 441.
    int y = startY;
    if (descriptionLabel != nullptr)
    {
        descriptionLabel->setBounds (-4, startY, contentWidth + 8, 2 * r);
        y = startY + 2 * r;
    }
    if (categoryLabel != nullptr)
    {
        categoryLabel->setBounds (margin, y, labelWidth, r);
        categoryValue->setBounds (valueX, y, valueWidth, r);
        y += r;
    }
    if (processingLabel != nullptr)
    {
        processingLabel->setBounds (margin, y, labelWidth, r);
        processingValue->setBounds (valueX, y, valueWidth, r);
        y += r;
    }
    if (favouriteLabel != nullptr)
    {
        y += r / 4;
        favouriteLabel->setBounds (margin, y, labelWidth, r);
        favouriteSwitch->setBounds (valueX, y, 2 * r, r);
        y += r;
    }
    y += r / 2;
    usedInLabel.setBounds (margin, y, rowsWidth, r);
    y += r;
    if (presetList != nullptr)
    {
        // Four rows fit in view; a longer list scrolls.
        presetList->setBounds (margin, y, rowsWidth, 4 * r);
        y += 4 * r + r / 2;
        // An x of 130 centres the 120-pixel button in the 380-pixel content.
        goToPresetButton->setBounds (130, y, 120, r);
        y += r;
    }
    setSize (contentWidth, y + r / 2);
}

// Posts the stored action, if there is one; closing the bubble without a choice leaves
// pendingAction at 0 and posts nothing. The message carries its own copies of the action and
// argument, as this object is gone when it is delivered.
QorEffectPropertiesComp::~QorEffectPropertiesComp()
{
    // The call-out deletes its content as it goes: the chosen action runs after it.
    if (pendingAction != 0)
        (new HandleCallback (editorManager.get(), pendingAction, pendingArgument))->post();
    // The list and the buttons hold plain pointers to this object and are destroyed after this
    // body, so they are detached first.
    if (presetList != nullptr)
        presetList->setModel (nullptr);
    if (goToPresetButton != nullptr)
        goToPresetButton->removeListener (this);
    if (favouriteSwitch != nullptr)
        favouriteSwitch->removeListener (this);
}

// The label is already a visible child when it is returned. The caller has to keep the pointer,
// since destroying the label takes it off the content.
std::unique_ptr<cmn::AppLabel> QorEffectPropertiesComp::makeLabel (const juce::String& text)
{
    auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
    label->setFont (effectPropertiesBaseFont());
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*label);
    return label;
}

juce::String QorEffectPropertiesComp::rowText (const QorEffectProperties::PresetUse& use)
{
    return use.numberText + "  " + use.presetName;
}

int QorEffectPropertiesComp::newFavouriteRank (const QorEffectFactory* catalogue, int typeId)
{
    // Works from the catalogue's rank, not from the switch's position: rank 3 gives 0, while rank
    // 0, a negative rank or a null catalogue gives 1.
    const auto* entry = catalogue != nullptr ? catalogue->getEffect ((QorEffectTypeId) typeId).get() : nullptr;
    return entry == nullptr || entry->rank < 1 ? 1 : 0;
}

// The argument is a cell index for goToPresetAction and an effect type id for
// toggleFavouriteAction. Other action values do nothing.
void QorEffectPropertiesComp::runAction (QorEditorManager* screen, int action, int argument)
{
    if (screen == nullptr)
        return;
    if (action == goToPresetAction)
    {
        // With notification: the screen asks about unsaved edits and then moves to the cell.
        if (auto* list = screen->getPresetListEditor())
            list->setCurrentCell (argument, true);
    }
    else if (action == toggleFavouriteAction)
    {
        auto* bar = screen->getRightSideBar();
        // A missing side bar also yields a null page, so the one test below covers both.
        const auto& page = bar != nullptr ? bar->getEffectsPage() : nullptr;
        if (page == nullptr)
            return;
        if (const auto& catalogue = page->getEffectFactory())
            catalogue->setEffectRank (argument, newFavouriteRank (catalogue.get(), argument));
    }
}

//==============================================================================
void QorEffectPropertiesComp::paint (juce::Graphics& g)
{
    if (const auto* lf = cmn::getAppLookAndFeel())
        g.fillAll (lf->panelColour);
    else
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

int QorEffectPropertiesComp::getNumRows()
{
    return (int) properties->presets.size();
}

void QorEffectPropertiesComp::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver)
{
    // A list box may ask for rows beyond the last one, so the index is checked before it reaches
    // the vector.
    if (row < 0 || row >= getNumRows())
        return;
    const auto* lf = cmn::getAppLookAndFeel();
    if (lf != nullptr)
        lf->fillRowBackground (g, width, height, selected, mouseOver);
    g.setFont (effectPropertiesBaseFont());
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::black);
    g.drawFittedText (rowText (properties->presets[(size_t) row]), margin, 0, juce::jmax (0, width - 2 * margin), height,
                      juce::Justification::centredLeft, 1);
}

juce::String QorEffectPropertiesComp::getNameForRow (int row)
{
    return row >= 0 && row < getNumRows() ? rowText (properties->presets[(size_t) row]) : juce::String();
}

void QorEffectPropertiesComp::selectedRowsChanged (int lastRowSelected)
{
    // The list is made before the button, so the button may still be null here. A value of -1
    // means that no row is selected.
    if (goToPresetButton != nullptr)
        goToPresetButton->setEnabled (lastRowSelected >= 0);
}

juce::MouseCursor QorEffectPropertiesComp::getMouseCursorForRow (int)
{
    return juce::MouseCursor::PointingHandCursor;
}

// Stores the choice before asking for the close, because the destructor reads it.
void QorEffectPropertiesComp::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    if (button == goToPresetButton.get())
    {
        if (presetList == nullptr)
            return;
        const int row = presetList->getSelectedRow (0);
        // Without a valid row no action is stored, but the bubble still closes.
        if (row >= 0 && row < getNumRows())
        {
            pendingAction = goToPresetAction;
            pendingArgument = properties->presets[(size_t) row].cell;
        }
    }
    else if (button == favouriteSwitch.get())
    {
        // Only the type id is passed on; runAction works out the new rank when it runs.
        pendingAction = toggleFavouriteAction;
        pendingArgument = properties->typeId;
    }
    else
    {
        // Other buttons leave the bubble open.
        return;
    }
    // The action is posted when the call-out deletes this content, so that it runs once the
    // call-out has gone (a save question must not open under it).
    cmn::closeEnclosingDialog (this, 0);
}
} // namespace qor
