#include "common/app/LobbyViewBase.h"

#include "common/app/ClientWndBase.h"
#include "common/app/LobbyPageBase.h"

namespace cmn
{
LobbyViewBase::LobbyViewBase()
{
    setOpaque (true);
    pageList.setModel (this);
    addAndMakeVisible (pageList);
}

LobbyViewBase::~LobbyViewBase()
{
    masterReference.clear();
    appAnimationsPause.reset();
    backButton.reset();
    currentPage = nullptr;
    pages.clear();
    pageList.setModel (nullptr);
}

void LobbyViewBase::buildPages (int initialPageId, ClientWndBase& client)
{
    ++pageBuilds;
    createPages (initialPageId, client);
}

void LobbyViewBase::setBackButton (std::unique_ptr<juce::Button> button)
{
    backButton = std::move (button);
    if (backButton != nullptr)
    {
        backButton->addListener (this);
        addAndMakeVisible (*backButton);
        resized();
    }
}

void LobbyViewBase::addExitPage()
{
    pages.add (new LobbyPageBase (TRANS ("Quit"), this, LobbyPageBase::quitPageId));
}

void LobbyViewBase::selectPage (int pageId, int)
{
    ++selectPageCalls;
    int row = 0;
    for (int i = 0; i < pages.size(); ++i)
        if (auto* page = dynamic_cast<LobbyPageBase*> (pages[i]); page != nullptr && page->pageId == pageId)
        {
            row = i;
            break;
        }
    pageList.selectRow (row, true, true);
}

void LobbyViewBase::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == backButton.get())
        backButtonPressed();
}

void LobbyViewBase::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, pages.size()) || pages[row] == nullptr)
        return;
    if (selected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId));
    g.setColour (findColour (juce::ListBox::textColourId));
    g.drawText (pages[row]->getName(), 8, 0, juce::jmax (0, width - 16), height, juce::Justification::centredLeft, true);
}

void LobbyViewBase::selectedRowsChanged (int lastRowSelected)
{
    if (! juce::isPositiveAndBelow (lastRowSelected, pages.size()) || pages[lastRowSelected] == nullptr)
        return;

    auto* page = pages[lastRowSelected];
    if (auto* lobbyPage = dynamic_cast<LobbyPageBase*> (page); lobbyPage != nullptr && lobbyPage->pageId == LobbyPageBase::quitPageId)
    {
        juce::WeakReference<LobbyViewBase> weakThis (this);
        juce::MessageManager::callAsync ([weakThis] {
            auto* self = weakThis.get();
            if (self == nullptr)
                return;
            self->backButtonPressed();
            if (auto* client = self->findParentComponentOfClass<ClientWndBase>())
                client->handleLobbyExitCmd();
        });
        return;
    }

    if (currentPage != nullptr)
    {
        currentPage->setVisible (false);
        removeChildComponent (currentPage);
    }
    currentPage = page;
    addAndMakeVisible (currentPage);
    resized();
    repaint();
}

void LobbyViewBase::paint (juce::Graphics& g)
{
    // The view is opaque, so whatever the client showed before would stay in the header band.
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void LobbyViewBase::resized()
{
    constexpr int unit = 60;
    constexpr int listWidth = 240;
    const int top = juce::jmin (getHeight(), unit / 4);
    if (backButton != nullptr)
        backButton->setBounds (unit / 2, top, unit, unit);
    const int listTop = top + juce::jmin (getHeight() - top, unit * 5 / 4);
    pageList.setBounds (0, listTop, juce::jmin (getWidth(), listWidth), getHeight() - listTop);
    if (currentPage != nullptr)
        currentPage->setBounds (getLocalBounds().withTrimmedLeft (listWidth).withTrimmedTop (juce::jmin (getHeight(), unit * 6 / 4)));
}
} // namespace cmn
