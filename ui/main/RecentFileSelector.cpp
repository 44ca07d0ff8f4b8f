/*
 * Shows the recently opened files, and the recent folders if there are some, as tabbed lists in a
 * dialog that closes after a choice. Each page is only a list box model: it passes row counts,
 * painting and selection to the selector, which tells the pages apart by pointer and reads the
 * matching list. Selecting a row starts a delayed check that closes the dialog once the mouse
 * button is up, and then tells the listeners. Colours and fonts come from the application's
 * look-and-feel, with fixed fallbacks when there is none.
 */
#include "ui/main/RecentFileSelector.h"

#include "common/app/AppBase.h"
#include "common/app/RecentLists.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace qor
{
namespace
{
// Stands in for the folders list of a key that has none; lives for the whole run.
juce::RecentlyOpenedFilesList& recentSelectorEmptyFolders()
{
    static juce::RecentlyOpenedFilesList none = [] {
        juce::RecentlyOpenedFilesList list;
        list.setMaxNumberOfItems (10);
        return list;
    }();
    return none;
}

// Returns a reference in every case, so callers need no null test: without an application, or
// without a folders list for the key, it is the shared empty list, whose count of 0 keeps the
// folders tab from being made.
juce::RecentlyOpenedFilesList& recentSelectorFolders (const juce::String& key)
{
    if (auto* app = cmn::AppBase::getInstance())
        if (auto* folders = app->getRecentFolders (key))
            return *folders;
    return recentSelectorEmptyFolders();
}

juce::RecentlyOpenedFilesList& recentSelectorFiles (const juce::String& key)
{
    auto* app = cmn::AppBase::getInstance();
    jassert (app != nullptr); // the selector lives inside the running application
    return app->getRecentFiles (key);
}

// The pointer to member lets the caller name a colour without having a look-and-feel at hand; it
// is applied only when one exists.
juce::Colour recentSelectorColour (juce::Colour cmn::BaseLookAndFeel::*member, juce::Colour fallback)
{
    auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->*member : fallback;
}

juce::Font recentSelectorBaseFont()
{
    auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->baseFont : juce::Font (15.0f);
}
} // namespace

//==============================================================================
RecentFileSelector::RecentFilesPage::RecentFilesPage (RecentFileSelector& ownerToUse, int rowHeightFactor)
    : owner (ownerToUse)
{
    listBox = std::make_unique<cmn::AppListBox>();
    // A clear background keeps the list box see-through whenever its colours are refreshed.
    listBox->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox->setOpaque (false);
    listBox->setOutlineThickness (0);
    // The factor counts look-and-feel units: with a unit of 20, factor 3 gives rows of 60 pixels.
    // The lower limit of 1 keeps the height positive for a tiny unit.
    listBox->setRowHeight (juce::jmax (1, juce::roundToInt ((float) cmn::getLookAndFeelUnitHeight() * (float) rowHeightFactor)));
    addAndMakeVisible (*listBox);
    setOpaque (true);
    // Setting the model makes the list box ask for its row count at once. The selector has not
    // stored this page's pointer yet, so the answer is 0 until it calls updateContent.
    listBox->setModel (this);
}

void RecentFileSelector::RecentFilesPage::paint (juce::Graphics& g)
{
    // The look-and-feel has no separate editor background: the field colour is the one text areas use.
    g.fillAll (recentSelectorColour (&cmn::BaseLookAndFeel::fieldColour, juce::Colours::white));
    // The message is drawn by the page behind the list box and shows through its clear background,
    // so it must be left out as soon as there are rows.
    if (owner.getNumRowsFor (this) > 0)
        return;
    g.setColour (recentSelectorColour (&cmn::BaseLookAndFeel::textColour, juce::Colours::black));
    g.setFont (recentSelectorBaseFont());
    g.drawFittedText (owner.emptyListText, 4, 4, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 8),
                      juce::Justification::centred, 10);
}

void RecentFileSelector::RecentFilesPage::resized()
{
    // The gap above the list is half a unit, but no more than the page's height, so the list's
    // height cannot become negative: at height 5 and unit 20 the gap is 5 and the list gets 0.
    const int gap = juce::jmin (getHeight(), juce::roundToInt ((float) cmn::getLookAndFeelUnitHeight() * 0.5f));
    listBox->setBounds (0, gap, getWidth(), getHeight() - gap);
}

int RecentFileSelector::RecentFilesPage::getNumRows()
{
    return owner.getNumRowsFor (this);
}

void RecentFileSelector::RecentFilesPage::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                            bool selected)
{
    owner.paintListBoxItemFilesList (this, row, g, width, height, selected);
}

// Nothing is left to do here, since the first press has already selected the row and so made the
// choice.
void RecentFileSelector::RecentFilesPage::listBoxItemDoubleClicked (int, const juce::MouseEvent&) {}

// Also called when the selection is cleared, with -1, which the selector's range check turns away.
void RecentFileSelector::RecentFilesPage::selectedRowsChanged (int lastRowSelected)
{
    owner.selectedRowsChangedFilesList (this, lastRowSelected);
}

//==============================================================================
RecentFileSelector::RecentFileSelector (const juce::String& key)
    : recentFiles (recentSelectorFiles (key)),
      recentFolders (recentSelectorFolders (key)),
      emptyListText (TRANS ("You haven't opened any file recently"))
{
    setOpaque (true);

    const int u = cmn::getLookAndFeelUnitHeight();
    const int w = cmn::getLookAndFeelUnitWidth();
    tabs = std::make_unique<cmn::AppTabbedComponent> (tabDepthFor (u));
    tabs->accentThickness = accentThicknessFor (u);
    tabs->setOpaque (true);

    const auto tabColour = recentSelectorColour (&cmn::BaseLookAndFeel::panelColour, juce::Colours::lightgrey);
    // The pages are made with new and handed over by the last argument of addTab, so the tabs
    // delete them and the pointers kept here only identify them. File rows are 3 units high for a
    // name and its folder; folder rows need 2 for one line.
    filesPage = new RecentFilesPage (*this, 3);
    tabs->addTab (TRANS ("Recent files"), tabColour, filesPage, true);
    if (recentFolders.getNumFiles() > 0)
    {
        foldersPage = new RecentFilesPage (*this, 2);
        tabs->addTab (TRANS ("Recent folders"), tabColour, foldersPage, true);
    }

    // The pages ask this selector for their rows, which it can tell only now that it knows them.
    filesPage->getListBox().updateContent();
    if (foldersPage != nullptr)
        foldersPage->getListBox().updateContent();

    tabs->setOutline (0);
    tabs->setTabBarDepth (tabDepthFor (u));
    // The false selects the first tab without sending a change message.
    tabs->getTabbedButtonBar().setCurrentTabIndex (0, false);
    addAndMakeVisible (*tabs);

    const juce::Component* client = nullptr;
    if (auto* app = cmn::AppBase::getInstance())
        client = app->getMainClient();
    const auto size = preferredSize (u, w, client);
    // Sizing calls resized, which lays out the tabs, so they must exist by now.
    setSize (size.x, size.y);
}

RecentFileSelector::~RecentFileSelector()
{
    // The tabbed component deletes the pages; they must go before the lists they read.
    tabs.reset();
}

// Wants 42 by 26 units, limited by the main client less 3 units of height. With units 20 high and
// 10 wide that is 420 by 520; a client of 800 by 500 reduces it to 420 by 440. Without a client no
// limit applies.
juce::Point<int> RecentFileSelector::preferredSize (int unitHeight, int unitWidth, const juce::Component* mainClient)
{
    int width = juce::roundToInt (42.0f * (float) unitWidth);
    int height = juce::roundToInt (26.0f * (float) unitHeight);
    if (mainClient != nullptr)
    {
        width = juce::jmin (width, mainClient->getWidth());
        height = juce::jmin (height, mainClient->getHeight() - juce::roundToInt (3.0f * (float) unitHeight));
    }
    return { width, height };
}

int RecentFileSelector::tabDepthFor (int unitHeight)
{
    return juce::roundToInt (1.8f * (float) unitHeight);
}

// An eighth of the tab depth: a unit of 40 gives a depth of 72 and a thickness of 9.
int RecentFileSelector::accentThicknessFor (int unitHeight)
{
    return juce::roundToInt ((float) tabDepthFor (unitHeight) / 8.0f);
}

void RecentFileSelector::addListener (Listener* listener)
{
    listeners.add (listener); // the list refuses a listener it already holds
}

void RecentFileSelector::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

int RecentFileSelector::getNumRowsFor (const juce::Component* page) const
{
    // Tested first because foldersPage can be null when there is no folders tab, and a null page
    // must not match it. A page still being constructed matches neither pointer and gets 0 rows.
    if (page == nullptr)
        return 0;
    if (page == filesPage)
        return recentFiles.getNumFiles();
    if (page == foldersPage)
        return recentFolders.getNumFiles();
    return 0;
}

void RecentFileSelector::paint (juce::Graphics& g)
{
    g.fillAll (recentSelectorColour (&cmn::BaseLookAndFeel::panelColour, juce::Colours::lightgrey));
}

void RecentFileSelector::resized()
{
    const int u = cmn::getLookAndFeelUnitHeight();
    const int w = cmn::getLookAndFeelUnitWidth();
    const int marginX = juce::roundToInt ((float) w * 0.5f);
    const int marginY = juce::roundToInt ((float) u * 0.5f);
    // The margins are half a unit on each side: with units 20 high and 10 wide, a selector of 420
    // by 520 leaves the tabs 410 by 500. The limits at 0 cover a selector smaller than its
    // margins.
    tabs->setBounds (marginX, marginY, juce::jmax (0, getWidth() - 2 * marginX), juce::jmax (0, getHeight() - 2 * marginY));
}

void RecentFileSelector::buttonClicked (juce::Button*)
{
    // The selector has no close button of its own; the call-out's controls close it.
}

void RecentFileSelector::paintListBoxItemFilesList (juce::Component* page, int row, juce::Graphics& g, int width,
                                                    int height, bool selected)
{
    if (selected)
        g.fillAll (recentSelectorColour (&cmn::BaseLookAndFeel::buttonOverColour, juce::Colours::lightblue));

    const auto font = recentSelectorBaseFont();
    const auto text = recentSelectorColour (&cmn::BaseLookAndFeel::textColour, juce::Colours::black);
    const int textWidth = juce::jmax (0, width - 8);

    if (page != nullptr && page == filesPage)
    {
        // A list box may ask for rows past the end of the list, so the index is checked before an
        // entry is read.
        if (! juce::isPositiveAndBelow (row, recentFiles.getNumFiles()))
            return;
        // Both text lines get the same height, and about half a font height stays free at the
        // bottom: a row of 60 with a font of 16 gives 52 / 2 = 26 for each line and leaves 8.
        const int nameHeight = juce::roundToInt ((float) height - 0.5f * font.getHeight()) / 2;
        const auto url = cmn::FileURL::fromDecodedText (cmn::RecentLists::entriesOf (recentFiles)[row]);
        g.setColour (text);
        g.setFont (font);
        g.drawText (url.getFileNameWithoutExtension(), 4, 0, textWidth, juce::jmax (0, nameHeight),
                    juce::Justification::centredLeft, true);
        // The cast picks the overload that takes alpha from 0 to 255; 0x8c is 140, about 55
        // percent, so the folder looks fainter than the name above it.
        g.setColour (text.withAlpha ((juce::uint8) 0x8c));
        g.setFont (font.withHeight (font.getHeight() * 0.8f));
        g.drawText (url.getParentDirectory().getFullPathName(), 4, nameHeight, textWidth, juce::jmax (0, nameHeight),
                    juce::Justification::centredLeft, true);
    }
    else if (page != nullptr && page == foldersPage)
    {
        if (! juce::isPositiveAndBelow (row, recentFolders.getNumFiles()))
            return;
        g.setColour (text);
        g.setFont (font);
        g.drawText (cmn::RecentLists::entriesOf (recentFolders)[row], 4, 0, textWidth, juce::jmax (0, height),
                    juce::Justification::centredLeft, true);
    }
}

void RecentFileSelector::closeWhenMouseIsUp (RecentFileSelector* selector)
{
    // A row is chosen on the press: the dialog goes only once the button is up again, so that
    // the release still reaches a window and the next click counts as a click. The check is the
    // selector's own delayed call, which goes with it.
    selector->closeCheck.start (closeCheckMs, [selector] {
        // Either sign of a held button starts the same check again, so the dialog closes at the
        // first check that finds both clear.
        if (juce::Desktop::getInstance().getMainMouseSource().isDragging()
            || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            closeWhenMouseIsUp (selector);
        else
            cmn::closeEnclosingDialog (selector, 0);
    });
}

void RecentFileSelector::selectedRowsChangedFilesList (juce::Component* page, int lastRowSelected)
{
    const bool isFiles = page != nullptr && page == filesPage;
    const bool isFolders = page != nullptr && page == foldersPage;
    if (! isFiles && ! isFolders)
        return;
    auto& list = isFiles ? recentFiles : recentFolders;
    // Rejects the -1 of a cleared selection as well as a row the list no longer has, before the
    // dialog is told to close.
    if (! juce::isPositiveAndBelow (lastRowSelected, list.getNumFiles()))
        return;

    // Entries are kept decoded once: they are read as they stand.
    const auto entry = cmn::RecentLists::entriesOf (list)[lastRowSelected];

    // This only starts the delayed check, so the selector still exists when the listeners are
    // called below.
    closeWhenMouseIsUp (this);

    if (isFiles)
    {
        const auto url = cmn::FileURL::fromDecodedText (entry);
        // Capturing by reference is enough because the listeners are called before this returns;
        // one that needs the value later must copy it.
        listeners.call ([&url] (Listener& l) { l.userHasSelectedRecentFile (url); });
    }
    else
    {
        const juce::File folder (entry);
        listeners.call ([&folder] (Listener& l) { l.userHasSelectedRecentFolder (folder); });
    }
}
} // namespace qor
