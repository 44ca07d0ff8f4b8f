/*
 * Runs the effects page: a toolbar of category buttons, a combo box of categories and a palette
 * showing the effects of the selected one. The combo box holds the current choice: buttons and
 * refills set its selected id, comboBoxChanged passes that to selectCategory, and this replaces
 * the palette, stores the id in the settings and updates the button toggles. Changes to the
 * favourites or recent lists arrive from the factory and go through refreshCategory, which refills
 * the combo box or just rebuilds the palette. createComponents makes the toolbar and does the
 * first fill.
 */
#include "ui/main/QorEffectsListEditor.h"

#include "common/app/AppBase.h"
#include "common/core/PresetConstants.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/AppToolbar.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/device/QorDevice.h"

namespace qor
{
namespace
{
/** One entry of the effects page's toolbar: spacers before the button, then the button. */
struct EffectsToolbarEntry
{
    QorEffectsListEditor::Button button;
    // Also the lookup key for TRANS, so a changed spelling looks up a different translation.
    const char* tooltip;
    int resource;
    // Serves as both the factory's category id and the combo box item id, so getSelectedId gives a
    // category directly.
    int category;
    bool separatorBefore; // the group of lists after the catalogue groups
};

// The order here is the order of the buttons in the toolbar.
constexpr EffectsToolbarEntry effectsToolbarEntries[] = {
    { QorEffectsListEditor::stompsButton, "Stomps", 1609, 1, false },
    { QorEffectsListEditor::ampsButton, "Amps", 1604, 2, false },
    { QorEffectsListEditor::cabinetsButton, "Cabinets", 1605, 3, false },
    { QorEffectsListEditor::racksButton, "Racks", 1607, 4, false },
    { QorEffectsListEditor::recentButton, "Recent", 1608, QorEffectFactory::recentlyUsedCategory, true },
    { QorEffectsListEditor::favouritesButton, "Favorits", 1606, QorEffectFactory::favouritesCategory, false },
};

void addEffectsToolbarSpacer (cmn::AppToolbar& toolbar, float factor, bool separator)
{
    auto* spacer = new cmn::AppToolbar::Spacer (factor);
    spacer->visible = separator;
    toolbar.addItem (spacer);
}
} // namespace

juce::String QorEffectsListEditor::getCategoryKey()
{
    // fillCategories reads this setting and selectCategory writes it, so both must use the same
    // key.
    return presetFileExtension + "_cat";
}

int QorEffectsListEditor::getToolbarRowHeight()
{
    const auto u = (float) cmn::getLookAndFeelUnitHeight();
    // Rounded in two steps: a unit height of 20 gives 34, then 34.67 rounded to 35, and 39 with
    // the 4 added.
    return roundHalfEven ((float) roundHalfEven (1.7f * u) + 0.03333f * u) + 4;
}

int QorEffectsListEditor::getButtonCategory (Button which) noexcept
{
    for (const auto& entry : effectsToolbarEntries)
        if (entry.button == which)
            return entry.category;
    // For a button that is not in the table.
    return 0;
}

QorEffectsListEditor::QorEffectsListEditor (QorDeviceManager& manager, QorEffectsPalette::ItemFactory items)
    : QorBaseEditor (manager), itemFactory (std::move (items))
{
    // Without a device the factory stays null; fillCategories, updateButtonVisibility and the
    // change callbacks then treat the catalogue as empty.
    if (device != nullptr)
        effectFactory = device->getEffectFactory();

    categoryList.setWantsKeyboardFocus (false);
    if (effectFactory != nullptr)
        effectFactory->addListener (this);
}

QorEffectsListEditor::~QorEffectsListEditor()
{
    // The factory can outlive this page and would go on calling a destroyed listener.
    if (effectFactory != nullptr)
        effectFactory->removeListener (this);
    categoryList.removeListener (this);
    if (palette != nullptr)
        removeChildComponent (palette.get());
    palette.reset();
}

void QorEffectsListEditor::createComponents()
{
    toolbar = std::make_unique<cmn::AppToolbar>();
    toolbar->setWantsKeyboardFocus (false);
    const auto thickness = getToolbarRowHeight();
    // Sized before the buttons are made, because their side is read from the toolbar's thickness:
    // 39 gives buttons of 38.
    toolbar->setSize (200, thickness);

    for (const auto& entry : effectsToolbarEntries)
    {
        if (entry.separatorBefore)
        {
            // The visible separator sits between two hidden spacers, 0.4 in total against the 0.2
            // before the other buttons.
            addEffectsToolbarSpacer (*toolbar, 0.15f, false);
            addEffectsToolbarSpacer (*toolbar, 0.1f, true);
            addEffectsToolbarSpacer (*toolbar, 0.15f, false);
        }
        else
        {
            addEffectsToolbarSpacer (*toolbar, 0.2f, false);
        }

        auto* button = new cmn::SvgDrawableButton (entry.resource, 0, false, 0.15f, 0.9f);
        const auto side = juce::jmax (0, toolbar->getThickness() - 1);
        button->setSize (side, side);
        button->setWantsKeyboardFocus (false);
        const auto category = entry.category;
        // A click only changes the combo box selection; the palette follows through
        // comboBoxChanged, the same way as for a choice made in the list itself.
        button->onClick = [this, category] { categoryList.setSelectedId (category, juce::sendNotificationAsync); };
        toolbar->addItem (button, TRANS (entry.tooltip));
        buttons[(size_t) entry.button] = button;
    }

    addAndMakeVisible (*toolbar);
    // Needs the toolbar and its buttons in place, since it also hides the buttons of empty lists.
    // The -1 asks for the category stored in the settings.
    fillCategories (-1);
    categoryList.setTooltip (TRANS ("Effect categories"));
}

void QorEffectsListEditor::fillCategories (int select)
{
    // Not listening while the items are replaced keeps half-filled states from reaching
    // selectCategory. The listener is added again before the final selection, which has to be
    // heard; on the first call this is also where it is first registered.
    categoryList.removeListener (this);
    categoryList.clear (juce::dontSendNotification);

    juce::Array<std::int32_t> ids;
    if (effectFactory != nullptr)
        effectFactory->getCategoryIds (ids);

    const bool favourites = effectFactory != nullptr && ! effectFactory->getFavourites().isEmpty();
    const bool recent = effectFactory != nullptr && ! effectFactory->getRecentlyUsed().isEmpty();
    if (favourites)
        categoryList.addItem (effectFactory->getCategoryName (QorEffectFactory::favouritesCategory),
                              QorEffectFactory::favouritesCategory);
    if (recent)
        categoryList.addItem (effectFactory->getCategoryName (QorEffectFactory::recentlyUsedCategory),
                              QorEffectFactory::recentlyUsedCategory);
    if (favourites || recent)
        categoryList.addSeparator();

    // Favourites and recent were placed at the top above, and item ids in a combo box must be
    // unique, so they are skipped here.
    for (const auto id : ids)
        if (id != QorEffectFactory::favouritesCategory && id != QorEffectFactory::recentlyUsedCategory)
            categoryList.addItem (effectFactory->getCategoryName (id), id);

    categoryList.addListener (this);

    auto chosen = select;
    if (chosen < 0)
    {
        // A stored value below defaultCategory, or no settings at all, gives defaultCategory.
        chosen = defaultCategory;
        if (auto* app = cmn::AppBase::getInstance())
            if (auto* settings = app->getSettings())
                chosen = juce::jmax (defaultCategory, settings->getIntValue (getCategoryKey(), defaultCategory));
    }
    // A category that is no longer offered (its list became empty) gives way to the first one.
    if (! ids.contains (chosen))
        chosen = ids.isEmpty() ? 0 : ids.getFirst();

    updateButtonVisibility();
    // Sent asynchronously, so the palette is replaced only after this method has returned. An id
    // of 0 means no selection.
    categoryList.setSelectedId (chosen, juce::sendNotificationAsync);
}

void QorEffectsListEditor::updateButtonVisibility()
{
    if (toolbar == nullptr)
        return;

    // A null factory counts as two empty lists, which hides both buttons.
    const bool noFavourites = effectFactory == nullptr || effectFactory->getFavourites().isEmpty();
    const bool noRecent = effectFactory == nullptr || effectFactory->getRecentlyUsed().isEmpty();
    if (auto* b = getButton (favouritesButton))
        toolbar->setItemHidden (b, noFavourites);
    if (auto* b = getButton (recentButton))
        toolbar->setItemHidden (b, noRecent);
}

void QorEffectsListEditor::selectCategory (int categoryId)
{
    if (palette != nullptr)
    {
        removeChildComponent (palette.get());
        palette.reset();
    }

    // A palette gets its category when it is constructed, so a change of category needs a new
    // object.
    palette = std::make_shared<QorEffectsPalette> (itemFactory, effectFactory, categoryId);
    palette->fill();
    addAndMakeVisible (*palette);
    // The page's own size has not changed, so JUCE would not call this; without it the new palette
    // would have no bounds.
    resized();

    if (auto* app = cmn::AppBase::getInstance())
    {
        if (auto* settings = app->getSettings())
        {
            settings->setValue (getCategoryKey(), categoryId);
            settings->saveIfNeeded();
        }
    }

    // JUCE expects a component to be showing when it takes the keyboard focus.
    if (isShowing())
        palette->grabKeyboardFocus();

    setButtonToggles (categoryId);
}

void QorEffectsListEditor::setButtonToggles (int categoryId)
{
    bool known = false;
    for (const auto& entry : effectsToolbarEntries)
        known = known || entry.category == categoryId;
    // A category without a button leaves the toggles as they were.
    if (! known)
        return;

    // Set without notification, since a toggle that notifies counts as a click and would select a
    // category again.
    for (const auto& entry : effectsToolbarEntries)
        if (auto* b = getButton (entry.button))
            b->setToggleState (entry.category == categoryId, juce::dontSendNotification);
}

void QorEffectsListEditor::refreshCategory (const juce::Array<QorEffectTypeId>& list, int categoryId)
{
    const auto selectedIndex = categoryList.getSelectedItemIndex();
    const auto selectedId = categoryList.getSelectedId();

    // The category to keep showing; an emptied category on show is no longer offered once the
    // list is refilled, and fillCategories then shows the first category offered instead.
    auto keep = selectedId;
    if (list.isEmpty() && categoryId == selectedId && categoryList.getNumItems() > 0)
        keep = categoryList.getItemId (juce::jlimit (0, categoryList.getNumItems() - 1, selectedIndex));

    // True when the combo box already has an item for the changed category.
    bool offered = false;
    for (int i = 0; i < categoryList.getNumItems(); ++i)
        offered = offered || categoryList.getItemId (i) == categoryId;

    // Equal in two cases: the category is listed but has just become empty, or it is not listed
    // and now has effects. Marking the first favourite is the second case (false == false) and
    // refills the list; going from two favourites to three is neither, and at most rebuilds the
    // palette.
    if (offered == list.isEmpty())
    {
        fillCategories (keep);
        return;
    }

    // Ranks show in every category's order, so any favourites change rebuilds the palette.
    if (categoryId == QorEffectFactory::favouritesCategory || selectedId == categoryId)
        comboBoxChanged (&categoryList);
}

// Also called directly by refreshCategory, to rebuild the palette at once while the selection
// stays the same.
void QorEffectsListEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &categoryList)
        selectCategory (categoryList.getSelectedId());
}

void QorEffectsListEditor::favoritesChanged()
{
    if (effectFactory != nullptr)
        refreshCategory (effectFactory->getFavourites(), QorEffectFactory::favouritesCategory);
}

void QorEffectsListEditor::recentlyUsedChanged()
{
    if (effectFactory != nullptr)
        refreshCategory (effectFactory->getRecentlyUsed(), QorEffectFactory::recentlyUsedCategory);
}

void QorEffectsListEditor::paint (juce::Graphics& g)
{
    fillBackground (g, getLocalBounds(), false);
}

void QorEffectsListEditor::resized()
{
    const auto W = getWidth(), H = getHeight();
    // Each step is limited to the height that is left. With a height of 30, a gap of 5 and a
    // toolbar row of 39, the toolbar gets 25 and the palette 0, never a negative height.
    auto y = juce::jmin (getPanelGap(), H);

    // A missing or hidden toolbar takes no space, and the palette moves up.
    if (toolbar != nullptr && toolbar->isVisible())
    {
        const auto row = juce::jmin (getToolbarRowHeight(), H - y);
        toolbar->setBounds (0, y, W, row);
        y += row;
    }

    y += juce::jmin (2, H - y);
    if (palette != nullptr)
        palette->setBounds (0, y, W, H - y);
}
} // namespace qor
