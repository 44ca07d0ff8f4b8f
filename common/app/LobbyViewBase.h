#pragma once

#include "common/app/AppAnimationsPause.h"
#include "common/ui/views/ViewBase.h"
#include "common/ui/widgets/AppListBoxModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class ClientWndBase;

/** The preferences lobby page as the main client sees it: a list of page names on the left under
    the Back button, the chosen page on the right under a title band that repeats its name. The
    client builds its pages, hands it the Back button and the animation pause, and selects the
    page to show.

    Pages are detached, not deleted, while another one shows, so each keeps its state for the
    life of the view. Escape and Backspace leave the lobby unless a text field has the keyboard
    focus. The destructor stores the audio device state first, so that what the audio pages
    changed survives. Escape and Backspace also leave when they reach the window without passing
    through the lobby: after a message box over the lobby has closed, the window or the client
    holds the keyboard focus, not the lobby. Message thread only. */
class LobbyViewBase : public ViewBase,
                      public juce::Button::Listener,
                      public AppListBoxModel
{
public:
    /** The list of page names. Backspace goes on to the view (which leaves the lobby) instead of
        being taken as a row deletion. */
    class SheetListBox : public juce::ListBox
    {
    public:
        SheetListBox();
        bool keyPressed (const juce::KeyPress& key) override;
    };

    /** Size of the Back button and the base of the frame's margins, in pixels. */
    static constexpr int layoutUnit = 60;

    LobbyViewBase();
    ~LobbyViewBase() override;

    /** Creates the pages in list order (appending to `pages`); initialPageId is the page about
        to be shown. */
    virtual void createPages (int initialPageId, ClientWndBase& client) = 0;

    /** Leaves the lobby; nothing in the base. */
    virtual void backButtonPressed() {}

    /** Fills the page-list side of the view. */
    virtual void paintListBackground (juce::Graphics& g, juce::Rectangle<int> area);

    /** The Back button's icon colour; fully transparent means the look-and-feel's text colour. */
    virtual juce::Colour getBackButtonColour() const { return juce::Colours::transparentWhite; }

    /** Told after another page became the shown one; nothing in the base. */
    virtual void currentPageChanged() {}

    /** Selects the page with the id (the first page when none has it), without scrolling the list;
        for a page with sub-pages, a positive subPageId also selects that sub-page. */
    void selectPage (int pageId, int subPageId);

    /** Appends the quit page. */
    void addExitPage();

    /** Called by the client while it opens the lobby. */
    void buildPages (int initialPageId, ClientWndBase& client);
    void setBackButton (std::unique_ptr<juce::Button> button);
    void setAnimationsPause (std::unique_ptr<AppAnimationsPause> pause) { appAnimationsPause = std::move (pause); }

    juce::ListBox& getPageList() noexcept { return *pageList; }
    juce::Button* getBackButton() const noexcept { return backButton.get(); }
    juce::Component* getCurrentLobbyPage() const noexcept { return currentPage; }
    bool hasAnimationsPause() const noexcept { return appAnimationsPause != nullptr; }
    int getNumPages() const noexcept { return pages.size(); }
    juce::Component* getPage (int index) const noexcept { return pages[index]; }
    int getListWidth() const noexcept { return listWidth; }

    /** The row height of the page list: 2.8 units, at least one pixel. */
    static int getRowHeightForUnit (int unitHeight) noexcept;

    /** How often the client built the pages and selected a page. */
    int getPageBuildCount() const noexcept { return pageBuilds; }
    int getSelectPageCount() const noexcept { return selectPageCalls; }

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    int getNumRows() override { return pages.size(); }
    using AppListBoxModel::paintListBoxItem;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

    /** The page list takes the keyboard focus once the lobby is in place, so that its keys work
        without a first click. */
    void viewSwitchFinished() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentHierarchyChanged() override;

protected:
    juce::OwnedArray<juce::Component> pages;

private:
    class WindowKeys;

    std::unique_ptr<SheetListBox> pageList;
    std::unique_ptr<WindowKeys> windowKeys; // listens on the window that holds the view
    juce::Component* currentPage = nullptr;
    int listWidth = 240;
    std::unique_ptr<juce::Button> backButton;
    std::unique_ptr<AppAnimationsPause> appAnimationsPause;
    int pageBuilds = 0;
    int selectPageCalls = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LobbyViewBase)
};
} // namespace cmn
