#pragma once

#include "common/core/FileURL.h"
#include "common/ui/DelayedCall.h"
#include "common/ui/widgets/AppListBox.h"
#include "common/ui/widgets/AppTabbedComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace qor
{
/** A small picker of the recently used files and folders of one purpose key, on two tabs (the
    folders tab only when that list is not empty). Choosing a row tells the listeners which file
    or folder was picked and closes the dialog the selector sits in on the next turn of the
    message loop. The lists are read through references, never copied. [message] */
class RecentFileSelector : public juce::Component, public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void userHasSelectedRecentFile (const cmn::FileURL& file) = 0;
        virtual void userHasSelectedRecentFolder (const juce::File& folder) = 0;
    };

    /** One tab's page: a list box whose rows its owner paints and answers for. */
    class RecentFilesPage : public juce::Component, public juce::ListBoxModel
    {
    public:
        RecentFilesPage (RecentFileSelector& owner, int rowHeightFactor);

        void paint (juce::Graphics& g) override;
        void resized() override;
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
        void selectedRowsChanged (int lastRowSelected) override;

        cmn::AppListBox& getListBox() noexcept { return *listBox; }

    private:
        RecentFileSelector& owner;
        std::unique_ptr<cmn::AppListBox> listBox;

        JUCE_DECLARE_NON_COPYABLE (RecentFilesPage)
    };

    explicit RecentFileSelector (const juce::String& key);
    ~RecentFileSelector() override;

    /** A listener already there is not added again. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Called by either page when its selection changes; rows outside the list do nothing. */
    void selectedRowsChangedFilesList (juce::Component* page, int lastRowSelected);
    /** Called by either page to paint one of its rows. */
    void paintListBoxItemFilesList (juce::Component* page, int row, juce::Graphics& g, int width, int height,
                                    bool selected);
    /** Rows of a page: the files for the files page, the folders for the folders page, else 0. */
    int getNumRowsFor (const juce::Component* page) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    cmn::AppTabbedComponent& getTabs() noexcept { return *tabs; }
    RecentFilesPage* getFilesPage() const noexcept { return filesPage; }
    RecentFilesPage* getFoldersPage() const noexcept { return foldersPage; }
    const juce::String& getEmptyListText() const noexcept { return emptyListText; }

    /** The page sizes for the unit height and width (and, when there is one, the main client's
        size): width round(42 w), height round(26 u), limited by the client. */
    static juce::Point<int> preferredSize (int unitHeight, int unitWidth, const juce::Component* mainClient);

    /** Tab-bar depth round(1.8 u) and its accent strip, an eighth of it. */
    static int tabDepthFor (int unitHeight);
    static int accentThicknessFor (int unitHeight);

    /** How often a chosen row's dialog looks whether the mouse button is up, to close. */
    static constexpr int closeCheckMs = 20;

private:
    friend class RecentFilesPage;
    static void closeWhenMouseIsUp (RecentFileSelector* selector);

    juce::RecentlyOpenedFilesList& recentFiles;
    juce::RecentlyOpenedFilesList& recentFolders;
    RecentFilesPage* filesPage = nullptr;   // owned by tabs
    RecentFilesPage* foldersPage = nullptr; // owned by tabs; absent without folders
    cmn::DelayedCall closeCheck;            // looks whether the button is up, to close
    std::unique_ptr<cmn::AppTabbedComponent> tabs;
    juce::String emptyListText;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecentFileSelector)
    JUCE_DECLARE_NON_COPYABLE (RecentFileSelector)
};
} // namespace qor
