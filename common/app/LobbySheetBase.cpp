/*
 * Shows one of several sub-pages beside a list of their names. The sheet is the list's model: a
 * selection arrives in selectedRowsChanged, which swaps the attached sub-page and lays the sheet
 * out again. The array owns the sub-pages, while currentSubPage only points into it.
 */
#include "common/app/LobbySheetBase.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
LobbySheetBase::LobbySheetBase (const juce::String& name, LobbyViewBase* owningView, int id)
    : LobbyPageBase (name, owningView, id)
{
    subPageList.setModel (this);
    subPageList.setRowHeight (juce::jmax (1, juce::roundToInt (2.0 * getLookAndFeelUnitHeight())));
    addAndMakeVisible (subPageList);
}

LobbySheetBase::~LobbySheetBase()
{
    currentSubPage = nullptr;
    subPages.clear();
    subPageList.setModel (nullptr);
}

void LobbySheetBase::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* page = subPages[row];
    if (page == nullptr)
        return;
    if (const auto* lf = getAppLookAndFeel())
    {
        lf->fillRowBackground (g, width, height, selected, false);
        g.setColour (lf->textColour);
        g.setFont (lf->baseFont);
    }
    const int inset = getLookAndFeelUnitHeight() / 2;
    g.drawText (page->getName(), inset, 0, juce::jmax (0, width - 2 * inset), height, juce::Justification::centredLeft, true);
}

void LobbySheetBase::selectedRowsChanged (int lastRowSelected)
{
    // The array returns null for an index out of range, so a cleared selection (-1) leaves the
    // current sub-page in place.
    auto* page = subPages[lastRowSelected];
    if (page == nullptr)
        return;
    if (currentSubPage != nullptr)
    {
        currentSubPage->setVisible (false);
        removeChildComponent (currentSubPage);
    }
    currentSubPage = page;
    addAndMakeVisible (currentSubPage);
    // Only the current sub-page is ever given bounds, so a newly attached one needs this layout
    // pass.
    resized();
    repaint();
}

void LobbySheetBase::resized()
{
    const int listW = juce::jlimit (0, getWidth(), subListWidth);
    subPageList.setBounds (0, 0, listW, getHeight());
    if (currentSubPage != nullptr)
        currentSubPage->setBounds (listW, 0, getWidth() - listW, getHeight());
}
} // namespace cmn
