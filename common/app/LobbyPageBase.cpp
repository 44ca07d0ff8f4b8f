/*
 * Stores a lobby page's view and id, and fills its whole area, as a component marked opaque must.
 */
#include "common/app/LobbyPageBase.h"

namespace cmn
{
LobbyPageBase::LobbyPageBase (const juce::String& name, LobbyViewBase* owningView, int id)
    : juce::Component (name), lobbyView (owningView), pageId (id)
{
    setOpaque (true);
}

void LobbyPageBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::backgroundColourId));
}
} // namespace cmn
