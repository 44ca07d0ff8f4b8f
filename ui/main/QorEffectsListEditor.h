#pragma once

#include "common/ui/widgets/AppComboBox.h"
#include "effects/model/QorEffectFactory.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorEffectsPalette.h"

#include <array>
#include <memory>

namespace cmn
{
class AppToolbar;
class SvgDrawableButton;
}

namespace qor
{
/** The "Effects" page of the right side bar: six category buttons above a palette of effect
    items to drag into the chain. The categories are the catalogue's groups, the favourites and
    the recently used effects; the page follows the catalogue when those lists change, and the
    category shown is remembered in the settings ("vndvo_cat").

    The category list is a combo box that is never shown: it holds the offered categories and
    the selection, and its change notification selects the category. [message] */
class QorEffectsListEditor : public QorBaseEditor,
                             public juce::ComboBox::Listener,
                             public QorEffectFactory::Listener
{
public:
    /** The toolbar's buttons, left to right. */
    enum Button
    {
        stompsButton,
        ampsButton,
        cabinetsButton,
        racksButton,
        recentButton,
        favouritesButton,
        numButtons
    };

    /** Default category: the first catalogue group. Stored values below 2 read as it. */
    static constexpr int defaultCategory = 1;

    /** The remembered category's settings key: the preset file extension and "_cat". */
    static juce::String getCategoryKey();
    /** The height of the toolbar's row: round (round (1.7 u) + 0.03333 u) + 4. */
    static int getToolbarRowHeight();

    /** items makes the palette's items (the editor screen's createChainItem). */
    QorEffectsListEditor (QorDeviceManager& manager, QorEffectsPalette::ItemFactory items);
    ~QorEffectsListEditor() override;

    juce::String getEditorTitle() const override { return "Effects"; }
    void createComponents() override;

    /** Rebuilds the category list and selects categoryId (negative: the remembered one, falling
        back to the first category offered when it is not offered). */
    void fillCategories (int categoryId);
    /** Makes a new palette for the category, remembers it and sets the buttons' toggles. */
    void selectCategory (int categoryId);
    /** Brings the categories and the palette up to date after the favourites (1024) or the
        recently used list (1025) changed; list is the catalogue's current list. When the shown
        category becomes empty, the first category of the refilled list is selected. */
    void refreshCategory (const juce::Array<QorEffectTypeId>& list, int categoryId);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* box) override;
    void favoritesChanged() override;
    void recentlyUsedChanged() override;

    cmn::AppComboBox& getCategoryList() noexcept { return categoryList; }
    cmn::AppToolbar* getToolbar() const noexcept { return toolbar.get(); }
    cmn::SvgDrawableButton* getButton (Button which) const noexcept { return buttons[(size_t) which]; }
    /** The category a button selects. */
    static int getButtonCategory (Button which) noexcept;
    QorEffectsPalette* getPalette() const noexcept { return palette.get(); }
    const std::shared_ptr<QorEffectFactory>& getEffectFactory() const noexcept { return effectFactory; }

private:
    void updateButtonVisibility();
    void setButtonToggles (int categoryId);

    QorEffectsPalette::ItemFactory itemFactory;
    std::shared_ptr<QorEffectFactory> effectFactory;
    cmn::AppComboBox categoryList;
    std::unique_ptr<cmn::AppToolbar> toolbar;
    std::array<cmn::SvgDrawableButton*, numButtons> buttons {};
    std::shared_ptr<QorEffectsPalette> palette;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorEffectsListEditor)
};
} // namespace qor
