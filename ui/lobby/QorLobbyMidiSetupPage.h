#pragma once

#include "common/app/LobbyPageBase.h"
#include "ui/lobby/QorLobbyMidiSetupComp.h"

namespace qor
{
/**
    The lobby's "MIDI" page: the MIDI inputs and the controller assignments (QorLobbyMidiSetupComp)
    in a column that starts 2.5 unit widths from the left edge and is at most 48 unit widths
    wide. Message thread only.
*/
class QorLobbyMidiSetupPage : public cmn::LobbyPageBase
{
public:
    /** manager: the device manager whose MIDI inputs the page lists (the application's);
        midiCtrlManager: whose controller assignments it edits (the application's; may be null). */
    QorLobbyMidiSetupPage (cmn::LobbyViewBase* owningView, int id, juce::AudioDeviceManager& manager,
                           QorMidiCtrlManager* midiCtrlManager = nullptr);

    QorLobbyMidiSetupComp& getContent() noexcept { return content; }

    /** x rounded to the nearest integer, ties to even (the page's layout rounds this way). */
    static int roundHalfEven (double x) noexcept;

    void resized() override;

private:
    QorLobbyMidiSetupComp content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLobbyMidiSetupPage)
};
} // namespace qor
