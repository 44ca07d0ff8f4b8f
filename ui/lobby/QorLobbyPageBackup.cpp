/*
 * Lets the user export all presets, import them from a file, import again from a recently used
 * file, or reset them. Three of the buttons only post application commands; the fourth passes the
 * selected recent file to the device manager of the open editor. The page shows its own copy of
 * the application's recent list, rebuilt at construction and on each change message from the
 * settings. The page is also the list's model, so row numbers coming from the list are checked
 * against that copy before use, and the import button for the selected file is enabled only while
 * the selection names an entry.
 */
#include "ui/lobby/QorLobbyPageBackup.h"

#include "common/app/AppBase.h"
#include "common/app/ClientWndBase.h"
#include "common/app/RecentLists.h"
#include "common/app/TestControlNames.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/main/QorEditorManager.h"

#include <cmath>

namespace qor
{
const char* const QorLobbyPageBackup::recentKey = "qor.backup";

namespace
{
// Falls back to a 15-point font when no application look-and-feel exists, so measuring and
// painting text work without one.
juce::Font backupPageFont()
{
    if (const auto* lf = cmn::getAppLookAndFeel())
        return lf->baseFont;
    return juce::Font (15.0f);
}

// Takes a pointer to member so that the colour is read only after the null check; callers name the
// colour they want and a fallback for when there is no look-and-feel.
juce::Colour backupPageColour (juce::Colour cmn::BaseLookAndFeel::*member, juce::Colour fallback)
{
    const auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->*member : fallback;
}

// Replaces the whole content of the list. An empty array leaves it cleared; otherwise
// restoreFromString reads one entry per line and drops those past the list's maximum from the end,
// so the order of entries decides which survive.
void setBackupListEntries (juce::RecentlyOpenedFilesList& list, const juce::StringArray& entries)
{
    list.clear();
    if (! entries.isEmpty())
        list.restoreFromString (entries.joinIntoString ("\n"));
}

// Puts the file's text first, without an equal entry further down, and cuts the list to its
// maximum.
void putFirstInRecentList (juce::RecentlyOpenedFilesList& list, const cmn::FileURL& url)
{
    const auto text = url.toDecodedString();
    auto entries = cmn::RecentLists::entriesOf (list);
    // Comparison is by exact text, so two spellings of one path that differ in case stay as two
    // entries.
    entries.removeString (text);
    entries.insert (0, text);
    setBackupListEntries (list, entries);
}

// The entries of recent lists are file texts decoded once.
cmn::FileURL backupEntryURL (const juce::String& entry)
{
    return cmn::FileURL::fromDecodedText (entry);
}

void postBackupCommand (QorCommandId command)
{
    cmn::postAppCommand (toCommandID (command));
}

/** A row that the end-to-end tests find by its name, "backup-recent-<row>", while it shows an
    entry. */
class BackupRecentRow : public cmn::AppListBoxModel::RowComponent
{
public:
    using RowComponent::RowComponent;

    // Row components are reused for other rows, so the name has to follow the row on every update;
    // a row without an entry gets an empty name and cannot be found by a test.
    void update (int newRow, bool isSelected) override
    {
        RowComponent::update (newRow, isSelected);
        // The list also covers the empty space below its last entry with rows.
        const auto name = juce::isPositiveAndBelow (newRow, model.getNumRows()) ? "backup-recent-" + juce::String (newRow)
                                                                               : juce::String();
        if (cmn::TestControlNames::get (*this) != name)
            cmn::TestControlNames::set (*this, name);
    }
};
} // namespace

QorLobbyPageBackup::QorLobbyPageBackup (cmn::LobbyViewBase* owningView, int id)
    : cmn::LobbyPageBase (TRANS ("Backup/Restore"), owningView, id),
      exportGroup ({}, TRANS ("Export all presets to a file:")),
      exportButton (TRANS ("Browse for file") + "...", {}),
      importGroup ({}, TRANS ("Import presets from a file:")),
      importButton (TRANS ("Browse for file") + "...", {}),
      recentLabel ({}, TRANS ("Recent Imports:")),
      importSelectedButton (TRANS ("Import from the selected file"), {}),
      resetButton (TRANS ("Reset all presets to factory defaults"), {})
{
    // The maximum has to be set before the first refresh, which relies on it to cut the list.
    JUCE_ASSERT_MESSAGE_THREAD
    recentImports.setMaxNumberOfItems (maxRecentImports);

    exportGroup.setTextLabelPosition (juce::Justification::left);
    importGroup.setTextLabelPosition (juce::Justification::left);
    recentLabel.setFont (backupPageFont());
    recentLabel.setInterceptsMouseClicks (false, false);
    recentList.setOutlineThickness (1);
    // At least one pixel, even when the unit height rounds to nothing; a unit height of 20 gives
    // rows of 34.
    recentList.setRowHeight (juce::jmax (1, juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight())));

    for (auto* child : std::initializer_list<juce::Component*> { &exportGroup, &exportButton, &importGroup, &importButton,
                                                                  &recentLabel, &recentList, &importSelectedButton, &resetButton })
        addAndMakeVisible (child);

    for (auto* button : { &exportButton, &importButton, &importSelectedButton, &resetButton })
        button->addListener (this);
    recentList.setModel (this);

    cmn::TestControlNames::set (exportButton, "backup-export");
    cmn::TestControlNames::set (importButton, "backup-import");
    cmn::TestControlNames::set (importSelectedButton, "backup-import-selected");
    cmn::TestControlNames::set (resetButton, "backup-reset");

    // Fills the list with nothing selected, so the button for the selected file starts out
    // disabled until the user picks a row.
    refreshRecentImports (true);

    if (auto* app = cmn::AppBase::getInstance())
    {
        // Kept as a member because the destructor needs it to unregister and
        // changeListenerCallback compares the message's source with it.
        settings = app->getSettings();
        if (settings != nullptr)
            settings->addChangeListener (this);
    }
}

// Ends both registrations that hold a pointer to this page: as listener of the settings, which can
// outlive it, and as model of the list.
QorLobbyPageBackup::~QorLobbyPageBackup()
{
    if (settings != nullptr)
        settings->removeChangeListener (this);
    recentList.setModel (nullptr);
}

//==============================================================================
void QorLobbyPageBackup::refreshRecentImports (bool selectNothing)
{
    // Rebuilds the page's copy from the application's list in three steps: drop entries whose file
    // no longer exists, write the shortened list back, then copy it. For entries A, B, C (newest
    // first) with B missing, the application's list becomes A, C; the copy takes C, then A in
    // front of it, and also ends as A, C. Without an application the copy stays empty.
    recentImports.clear();
    if (auto* app = cmn::AppBase::getInstance())
    {
        // Files deleted or moved since leave the application's list itself (in memory; the
        // settings get the list the next time it is stored).
        auto& applicationList = app->getRecentFiles (recentKey);
        auto entries = cmn::RecentLists::entriesOf (applicationList);
        bool pruned = false;
        // Counting down keeps the indexes still to be visited valid after a removal.
        for (int i = entries.size(); --i >= 0;)
        {
            if (! backupEntryURL (entries[i]).exists())
            {
                entries.remove (i);
                pruned = true;
            }
        }
        if (pruned)
            setBackupListEntries (applicationList, entries);

        // Oldest first, each put first: the newest ends on top, without duplicates.
        for (int i = entries.size(); --i >= 0;)
            putFirstInRecentList (recentImports, backupEntryURL (entries[i]));
    }

    // The list has to take over the new number of rows before a row is selected in it. Unless the
    // caller wants no selection, the newest entry is selected, whatever was selected before.
    recentList.updateContent();
    if (selectNothing || getNumRows() == 0)
        recentList.deselectAllRows();
    else
        recentList.selectRow (0);
    // The list reports only selections that changed; the button follows the list in any case.
    updateImportSelectedButton();
    recentList.repaint();
}

juce::StringArray QorLobbyPageBackup::getRecentImports() const
{
    return cmn::RecentLists::entriesOf (recentImports);
}

//==============================================================================
void QorLobbyPageBackup::buttonClicked (juce::Button* button)
{
    if (button == &resetButton)
        postBackupCommand (QorCommandId::ResetToFactoryDefaults);
    else if (button == &exportButton)
        postBackupCommand (QorCommandId::CreatePresetsBackup);
    else if (button == &importButton)
        postBackupCommand (QorCommandId::RestorePresetsBackup); // the device manager asks for the file
    else if (button == &importSelectedButton)
        restoreSelectedFile();
}

// Works from the selection at the time of the call. A missing selection, or one past the last
// entry, does nothing.
void QorLobbyPageBackup::restoreSelectedFile()
{
    const int row = recentList.getSelectedRow (0); // the lowest selected row
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    // The call holds its own copy of the address: the list may change before it runs.
    const auto url = backupEntryURL (getRecentImports()[row]);
    // Runs after the current event has been handled. The lambda captures the address but not this
    // page, so it does not matter whether the page still exists by then. The editor is looked up
    // at that later moment, and each step may come out null: without an application, a main client
    // of the expected type or a QorEditorManager page with a device manager, nothing is restored.
    juce::MessageManager::callAsync ([url] {
        auto* app = cmn::AppBase::getInstance();
        auto* client = app != nullptr ? dynamic_cast<cmn::ClientWndBase*> (app->getMainClient()) : nullptr;
        auto* editor = client != nullptr ? dynamic_cast<QorEditorManager*> (client->getEditorPage().get()) : nullptr;
        if (auto* devices = editor != nullptr ? editor->getDeviceManager() : nullptr)
            devices->restoreDeviceBackup (url); // asks first, restores and reports
    });
}

//==============================================================================
int QorLobbyPageBackup::getNumRows()
{
    return recentImports.getNumFiles();
}

// Shows the file name without folder or extension, inset by 4 pixels on both sides. Selection wins
// over the mouse-over colour, and rows below the last entry are left unpainted.
void QorLobbyPageBackup::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    if (selected)
        g.fillAll (backupPageColour (&cmn::BaseLookAndFeel::buttonDownColour, juce::Colours::lightblue));
    else if (mouseOver)
        g.fillAll (backupPageColour (&cmn::BaseLookAndFeel::buttonOverColour, juce::Colours::lightgrey));

    g.setColour (backupPageColour (&cmn::BaseLookAndFeel::textColour, juce::Colours::black));
    g.setFont (backupPageFont());
    g.drawText (backupEntryURL (getRecentImports()[row]).getFileNameWithoutExtension(), 4, 0, juce::jmax (0, width - 8),
                height, juce::Justification::centredLeft, true);
}

// Gives the folder of the row's file, which the painted text leaves out, so files of the same name
// in different folders can be told apart.
juce::String QorLobbyPageBackup::getNameForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return {};
    return backupEntryURL (getRecentImports()[row]).getParentDirectory().getFullPathName();
}

// The row number is ignored: the click goes through the button's handler, which reads the
// selection itself, so both ways of importing obey the same enabled state.
void QorLobbyPageBackup::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    // isEnabled also asks the parents.
    if (importSelectedButton.isEnabled())
        buttonClicked (&importSelectedButton);
}

// The return key takes the same path as a double-click and is ignored while the button is
// disabled.
void QorLobbyPageBackup::returnKeyPressed (int)
{
    if (importSelectedButton.isEnabled())
        buttonClicked (&importSelectedButton);
}

void QorLobbyPageBackup::selectedRowsChanged (int)
{
    updateImportSelectedButton();
}

// Called both on selection changes and at the end of a refresh, since a refresh can change the
// number of rows under an unchanged selection. A row number of -1 fails the range test and
// disables the button.
void QorLobbyPageBackup::updateImportSelectedButton()
{
    importSelectedButton.setEnabled (juce::isPositiveAndBelow (recentList.getLastRowSelected(), getNumRows()));
}

void QorLobbyPageBackup::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The null test matters when the page has no settings: a null source would otherwise equal the
    // null member and start a refresh.
    if (source != nullptr && source == settings)
        refreshRecentImports (false);
}

cmn::AppListBoxModel::RowComponent* QorLobbyPageBackup::createRowComponent()
{
    return new BackupRecentRow (*this);
}

//==============================================================================
int QorLobbyPageBackup::fileButtonWidth (const juce::Font& font, const juce::StringArray& captions)
{
    int widest = 0;
    for (const auto& caption : captions)
        widest = juce::jmax (widest, (int) std::ceil (font.getStringWidthFloat (caption)));
    return 3 * widest / 2;
}

// Shares out the height from a budget: each part takes its wanted size or what is left, whichever
// is less, so heights shrink to 0 on a low page instead of turning negative. The fixed parts are
// served first and the recent list gets the remainder. The numbers below are for a unit height of
// 20, a unit width of 10 and a page 600 high: top 12, rowUnit 34, buttonHeight 36, budget 576.
void QorLobbyPageBackup::resized()
{
    const double u = cmn::getLookAndFeelUnitHeight();
    const double w = cmn::getLookAndFeelUnitWidth();
    const auto n = [] (double x) { return juce::roundToInt (x); };

    const int top = n (0.6 * u);
    const int groupWidth = juce::jmax (0, n (40.0 * w));
    const int x = n (1.7 * u);
    const int rowUnit = x;
    const int buttonHeight = n (1.8 * u);
    const int margin = n (0.8 * w);
    const int fileButton = fileButtonWidth (backupPageFont(), { exportButton.getButtonText(), importButton.getButtonText(),
                                                                importSelectedButton.getButtonText() });
    int budget = juce::jmax (0, getHeight() - 2 * top);

    // The export group, its button in the middle below the caption band.
    const int exportHeight = juce::jmin (budget, 3 * rowUnit);
    budget -= exportHeight;
    exportGroup.setBounds (x, top, groupWidth, exportHeight);
    {
        // The export group is 102 high here; the 17 of the caption band are kept free and the
        // button is centred in the other 85, at y = 12 + 17 + 24 = 53.
        const int band = juce::jmin (exportHeight, rowUnit / 2);
        const int h = juce::jmin (buttonHeight, exportHeight - band);
        exportButton.setBounds (x + (groupWidth - fileButton) / 2, top + band + (exportHeight - band - h) / 2, fileButton, h);
    }

    const int gap = juce::jmin (budget, rowUnit);
    budget -= gap;
    // In the example y0 is 148 and area 440, which the import group and the reset button share.
    const int y0 = top + exportHeight + gap;
    const int area = budget;

    // The reset button at the bottom, as wide as its caption needs.
    const int bottomMargin = juce::jmin (area, rowUnit / 3);
    // The reset button is placed from the bottom up, before the import group, so on a low page it
    // keeps its height longer: here a margin of 11 and a height of 36 put it at y = 541.
    const int resetHeight = juce::jmin (area - bottomMargin, buttonHeight);
    resetButton.setBounds (x, y0 + area - bottomMargin - resetHeight,
                           juce::jmin (groupWidth, resetButton.getBestWidthForHeight (buttonHeight)), resetHeight);

    // The import group above it, a third of a row apart.
    const int above = area - bottomMargin - resetHeight;
    // The space between the groups is taken from what remains above the reset button: 393 - 11 =
    // 382.
    const int importHeight = above - juce::jmin (above, rowUnit / 3);
    importGroup.setBounds (x, y0, groupWidth, importHeight);

    const int innerX = x + margin;
    const int inner = juce::jmax (0, groupWidth - 2 * margin);
    const int buttonX = innerX + (inner - fileButton) / 2;
    const int captionBand = juce::jmin (importHeight, rowUnit / 2);
    // From here y and rest move together: each part placed is added to y and taken from rest, so
    // the parts fill the import group exactly, from 165 to 530 in the example.
    int y = y0 + captionBand;
    int rest = importHeight - captionBand;

    // The band is twice the button's height, which leaves half a button height free above and
    // below the centred button.
    const int importBand = juce::jmin (rest, 2 * buttonHeight);
    {
        const int h = juce::jmin (buttonHeight, importBand);
        importButton.setBounds (buttonX, y + (importBand - h) / 2, fileButton, h);
    }
    y += importBand;
    rest -= importBand;

    const int labelHeight = juce::jmin (rest, buttonHeight);
    recentLabel.setBounds (innerX, y, inner, labelHeight);
    y += labelHeight;
    rest -= labelHeight;

    const int selectedBand = juce::jmin (rest, 2 * buttonHeight);
    // The band of the lower button is reserved before the list gets its height: of the 257 left
    // here, 72 go to the button and 185 to the list, which is the first to vanish when space runs
    // out.
    const int listHeight = rest - selectedBand;
    recentList.setBounds (innerX, y, inner, listHeight);
    y += listHeight;
    {
        const int h = juce::jmin (buttonHeight, selectedBand);
        importSelectedButton.setBounds (buttonX, y + (selectedBand - h) / 2, fileButton, h);
    }
}
} // namespace qor
