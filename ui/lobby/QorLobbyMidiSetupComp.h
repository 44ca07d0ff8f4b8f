#pragma once

#include "common/ui/widgets/AppLabel.h"
#include "ui/lobby/LobbyAudioDevicesPage.h"
#include "ui/lobby/QorLobbyMidiAssign.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
class LobbyViewBase;
}

namespace qor
{
/**
    The content of the lobby's "MIDI" page, from the top: the list of MIDI inputs (the audio
    devices page in its MIDI-inputs mode, which sets its own height from its rows), the caption
    "MIDI controller(s) assignments:" and, below it, the controller assignment tree
    (QorLobbyMidiAssign), which takes the rest of the height. Message thread only.
*/
class QorLobbyMidiSetupComp : public juce::Component
{
public:
    /** lobby: the owning lobby view (may be null); manager: whose MIDI inputs are listed;
        midiCtrlManager: whose controller assignments the tree edits (may be null). */
    QorLobbyMidiSetupComp (cmn::LobbyViewBase* lobby, juce::AudioDeviceManager& manager,
                           QorMidiCtrlManager* midiCtrlManager = nullptr);
    ~QorLobbyMidiSetupComp() override;

    cmn::LobbyAudioDevicesPage& getMidiInputsPart() noexcept { return midiInputsPart; }
    juce::Label& getAssignLabel() noexcept { return assignLabel; }
    QorLobbyMidiAssign& getAssignTree() noexcept { return assignTree; }
    /** Where the assignment tree goes, in this component's coordinates. */
    juce::Rectangle<int> getAssignTreeArea() const noexcept { return assignTreeArea; }

    void resized() override;

private:
    cmn::LobbyAudioDevicesPage midiInputsPart;
    cmn::AppLabel assignLabel;
    QorLobbyMidiAssign assignTree;
    juce::Rectangle<int> assignTreeArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLobbyMidiSetupComp)
};
} // namespace qor
