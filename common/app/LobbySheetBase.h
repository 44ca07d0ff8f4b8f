#pragma once

#include "common/app/LobbyPageBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A lobby page with sub-pages of its own, listed on its left. The lobby frame relies on three
    members only: the sub-page list, the sub-pages (each with its own id, in list order) and the
    width of the list, which the client makes the same for every sheet of a lobby. A selected
    sub-page shows right of the list, detached (not deleted) while another one shows. Message
    thread only. */
class LobbySheetBase : public LobbyPageBase,
                       public juce::Button::Listener,
                       public juce::ListBoxModel
{
public:
    LobbySheetBase (const juce::String& name, LobbyViewBase* owningView, int id);
    ~LobbySheetBase() override;

    juce::ListBox subPageList;
    juce::OwnedArray<LobbyPageBase> subPages;
    int subListWidth = 0;

    LobbyPageBase* getCurrentSubPage() const noexcept { return currentSubPage; }

    void buttonClicked (juce::Button*) override {}
    int getNumRows() override { return subPages.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void resized() override;

private:
    LobbyPageBase* currentSubPage = nullptr;
};
} // namespace cmn
