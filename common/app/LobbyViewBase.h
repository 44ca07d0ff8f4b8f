#pragma once

#include "common/app/AppAnimationsPause.h"
#include "common/ui/views/ViewBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class ClientWndBase;

/** The preferences lobby page as the main client sees it: a list of pages on the left, the Back
    button above it and the chosen page on the right. The client builds its pages, hands it the
    Back button and the animation pause, and selects the page to show.

    This is the frame without the lobby's own layout and drawing: pages are listed and switched,
    the quit page asks the client to quit, and the calls the client makes are counted. */
class LobbyViewBase : public ViewBase,
                      public juce::Button::Listener,
                      public juce::ListBoxModel
{
public:
    LobbyViewBase();
    ~LobbyViewBase() override;

    /** Creates the pages in list order (appending to `pages`); initialPageId is the page about
        to be shown. */
    virtual void createPages (int initialPageId, ClientWndBase& client) = 0;

    /** Leaves the lobby; nothing in the base. */
    virtual void backButtonPressed() {}

    /** The Back button's icon colour; fully transparent means the look-and-feel's text colour. */
    virtual juce::Colour getBackButtonColour() const { return juce::Colours::transparentWhite; }

    /** Selects the page with the id (the first page when none has it). subPage is kept for pages
        with sub-pages. */
    void selectPage (int pageId, int subPageId);

    /** Appends the quit page. */
    void addExitPage();

    /** Called by the client while it opens the lobby. */
    void buildPages (int initialPageId, ClientWndBase& client);
    void setBackButton (std::unique_ptr<juce::Button> button);
    void setAnimationsPause (std::unique_ptr<AppAnimationsPause> pause) { appAnimationsPause = std::move (pause); }

    juce::ListBox& getPageList() noexcept { return pageList; }
    juce::Button* getBackButton() const noexcept { return backButton.get(); }
    juce::Component* getCurrentLobbyPage() const noexcept { return currentPage; }
    bool hasAnimationsPause() const noexcept { return appAnimationsPause != nullptr; }
    int getNumPages() const noexcept { return pages.size(); }
    juce::Component* getPage (int index) const noexcept { return pages[index]; }

    /** How often the client built the pages and selected a page. */
    int getPageBuildCount() const noexcept { return pageBuilds; }
    int getSelectPageCount() const noexcept { return selectPageCalls; }

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    int getNumRows() override { return pages.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    juce::ListBox pageList;
    juce::OwnedArray<juce::Component> pages;

private:
    juce::Component* currentPage = nullptr;
    std::unique_ptr<juce::Button> backButton;
    std::unique_ptr<AppAnimationsPause> appAnimationsPause;
    int pageBuilds = 0;
    int selectPageCalls = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LobbyViewBase)
};
} // namespace cmn
