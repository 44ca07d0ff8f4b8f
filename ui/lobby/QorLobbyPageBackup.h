#pragma once

#include "common/app/LobbyPageBase.h"
#include "common/ui/widgets/AppGroupComp.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/AppListBox.h"
#include "common/ui/widgets/AppListBoxModel.h"
#include "common/ui/widgets/AppTextButton.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace qor
{
/**
    The lobby's "Backup/Restore" page: exports all presets to a backup file, restores one chosen
    in a file dialog or one of the ten most recent backups listed on the page, and resets all
    presets to the factory set.

    The page reads and writes no preset data: its buttons post the application's commands, and
    a chosen recent file goes to the device manager of the editor page the main client holds,
    which asks, restores and reports. It lists the application's recent backups ("qor.backup"),
    dropping those whose files are gone, and lists them again, with the newest selected, whenever
    the settings file changes (a backup or a restore puts its file first there).

    Built only in a lobby opened from the editor page with a device open. Message thread only.
*/
class QorLobbyPageBackup : public cmn::LobbyPageBase,
                           public juce::Button::Listener,
                           public cmn::AppListBoxModel,
                           public juce::ChangeListener
{
public:
    static constexpr int defaultPageId = 4;
    /** How many recent backups the page lists. */
    static constexpr int maxRecentImports = 10;
    /** The application's recent-files key of the backups. */
    static const char* const recentKey;

    /** Listens to the settings file of the application's service object (none: the page lists
        nothing and hears no changes). After construction no row is selected. */
    explicit QorLobbyPageBackup (cmn::LobbyViewBase* owningView, int id = defaultPageId);
    ~QorLobbyPageBackup() override;

    /** Rebuilds the list from the application's recent backups, first removing from that list
        the entries whose files no longer exist; then selects nothing (selectNothing, or an empty
        list) or the most recent file. */
    void refreshRecentImports (bool selectNothing);

    /** The entries the list shows, most recent first, as the recent list keeps them. */
    juce::StringArray getRecentImports() const;

    //==============================================================================
    void buttonClicked (juce::Button* button) override;

    int getNumRows() override;
    using cmn::AppListBoxModel::paintListBoxItem;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver) override;
    /** The folder of the row's file; empty outside the list. */
    juce::String getNameForRow (int row) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

    /** A change of the application's settings file lists the backups again with the newest
        selected; other sources are ignored. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void resized() override;

    //==============================================================================
    /** The common width of the three file buttons: 3/2 of the widest of their captions (each
        caption's width in the font rounded up). */
    static int fileButtonWidth (const juce::Font& font, const juce::StringArray& captions);

    cmn::AppGroupComp& getExportGroup() noexcept { return exportGroup; }
    cmn::AppTextButton& getExportButton() noexcept { return exportButton; }
    cmn::AppGroupComp& getImportGroup() noexcept { return importGroup; }
    cmn::AppTextButton& getImportButton() noexcept { return importButton; }
    cmn::AppLabel& getRecentLabel() noexcept { return recentLabel; }
    cmn::AppListBox& getRecentList() noexcept { return recentList; }
    cmn::AppTextButton& getImportSelectedButton() noexcept { return importSelectedButton; }
    cmn::AppTextButton& getResetButton() noexcept { return resetButton; }

protected:
    /** Rows that carry their test name ("backup-recent-<row>") for the end-to-end tests. */
    RowComponent* createRowComponent() override;

private:
    /** Posts the restore of the lowest selected row's file; nothing without a row in the list. */
    void restoreSelectedFile();
    void updateImportSelectedButton();

    cmn::AppGroupComp exportGroup;
    cmn::AppTextButton exportButton;
    cmn::AppGroupComp importGroup;
    cmn::AppTextButton importButton;
    cmn::AppLabel recentLabel;
    cmn::AppListBox recentList;
    cmn::AppTextButton importSelectedButton;
    cmn::AppTextButton resetButton;
    juce::RecentlyOpenedFilesList recentImports;
    juce::PropertiesFile* settings = nullptr; // the application's, listened to while the page lives

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLobbyPageBackup)
};
} // namespace qor
