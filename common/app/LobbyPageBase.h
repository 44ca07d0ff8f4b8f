#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
class LobbyViewBase;

/** A page of the preferences lobby: its component name is its row text in the page list, its id
    is chosen by the product (quitPageId is the quit page). */
class LobbyPageBase : public juce::Component
{
public:
    static constexpr int quitPageId = -3;

    LobbyPageBase (const juce::String& name, LobbyViewBase* owningView, int id);

    LobbyViewBase* const lobbyView;
    const int pageId;

    void paint (juce::Graphics& g) override;
};
} // namespace cmn
