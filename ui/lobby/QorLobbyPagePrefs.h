#pragma once

#include "common/app/LanguagePrefs.h"
#include "common/app/LobbyPageBase.h"
#include "common/app/LobbySwitchButton.h"
#include "common/ui/widgets/AppLabel.h"
#include "ui/lobby/QorBackupNameTemplate.h"
#include "ui/lobby/QorPresetNumberingFormat.h"

namespace cmn
{
class VendorSiteFinder;
}

namespace qor
{
/**
    The lobby's "Preferences" page: the general preferences (language, screen saver, the update
    check at start-up, the preset numbering, auto-save, the backup file name template) and those
    of the effects (tooltips, the splitters' bypass switch), each stored in the settings the
    moment it changes; there is no apply or cancel.

    The page reads every value when it is built and does not follow later changes of the
    settings (the language row follows language changes). The language row's download page lies
    on the vendor's web site as far as it is known without waiting for the start-up probe, so the
    page opens at once while the probe still runs. Message thread only.
*/
class QorLobbyPagePrefs : public cmn::LobbyPageBase,
                          public juce::Button::Listener
{
public:
    /** The settings keys of the switch rows. */
    static constexpr const char* preventScreensaverKey = "qor.prevent.screensaver";
    static constexpr const char* checkUpdatesKey = "qor.check.updates.on.startup";
    static constexpr const char* autoSaveKey = "qor.auto.save.changes";
    static constexpr const char* tooltipsKey = "qor.show.effect.tooltips";
    static constexpr const char* splitterBypassKey = "qor.show.splitter.bypass.switch";

    /** storeTemplate stores the backup file name template and saves the settings at once;
        vendorSite gives the base of the language download page. */
    QorLobbyPagePrefs (cmn::LobbyViewBase* owningView, int id, QorBackupNameTemplate::Store storeTemplate,
                       const cmn::VendorSiteFinder& vendorSite);
    /** The same on the process's vendor site. */
    QorLobbyPagePrefs (cmn::LobbyViewBase* owningView, int id, QorBackupNameTemplate::Store storeTemplate);
    ~QorLobbyPagePrefs() override;

    void resized() override;
    void buttonClicked (juce::Button*) override {}

    cmn::AppLabel& getGeneralLabel() noexcept { return generalLabel; }
    cmn::LanguagePrefs& getLanguagePrefs() noexcept { return languagePrefs; }
    cmn::LobbySwitchButton& getPreventScreensaverSwitch() noexcept { return preventScreensaverSwitch; }
    cmn::LobbySwitchButton& getCheckUpdatesSwitch() noexcept { return checkUpdatesSwitch; }
    cmn::LobbySwitchButton& getAutoSaveSwitch() noexcept { return autoSaveSwitch; }
    QorPresetNumberingFormat& getNumberingFormat() noexcept { return numberingFormat; }
    QorBackupNameTemplate& getBackupTemplate() noexcept { return backupTemplate; }
    cmn::AppLabel& getEffectsLabel() noexcept { return effectsLabel; }
    cmn::LobbySwitchButton& getTooltipsSwitch() noexcept { return tooltipsSwitch; }
    cmn::LobbySwitchButton& getSplitterBypassSwitch() noexcept { return splitterBypassSwitch; }

private:
    cmn::AppLabel generalLabel;
    cmn::LanguagePrefs languagePrefs;
    cmn::LobbySwitchButton preventScreensaverSwitch;
    cmn::LobbySwitchButton checkUpdatesSwitch;
    cmn::LobbySwitchButton autoSaveSwitch;
    QorPresetNumberingFormat numberingFormat;
    QorBackupNameTemplate backupTemplate;
    cmn::AppLabel effectsLabel;
    cmn::LobbySwitchButton tooltipsSwitch;
    cmn::LobbySwitchButton splitterBypassSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLobbyPagePrefs)
};
} // namespace qor
