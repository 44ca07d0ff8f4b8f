#include "ui/lobby/QorLobbyMidiSetupComp.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "ui/lobby/QorLobbyMidiSetupPage.h"

namespace qor
{
namespace
{
// The MIDI-inputs mode of the audio devices page: two input channels at least, no audio
// section, the MIDI inputs section. Its page id is 0: it is a part of the page, not a page.
constexpr int midiModeMinInputChannels = 2;
constexpr int midiInputsPartId = 0;
} // namespace

QorLobbyMidiSetupComp::QorLobbyMidiSetupComp (cmn::LobbyViewBase* lobby, juce::AudioDeviceManager& manager,
                                              QorMidiCtrlManager* midiCtrlManager)
    : midiInputsPart ({}, midiInputsPartId, lobby, manager, midiModeMinInputChannels, false, true),
      assignLabel ({}, TRANS ("MIDI controller(s) assignments:")),
      assignTree (midiCtrlManager)
{
    addAndMakeVisible (midiInputsPart);

    if (auto* lookAndFeel = cmn::getAppLookAndFeel())
        assignLabel.setFont (lookAndFeel->baseFont);
    assignLabel.setJustificationType (juce::Justification::centredLeft);
    assignLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (assignLabel);
    addAndMakeVisible (assignTree);
}

QorLobbyMidiSetupComp::~QorLobbyMidiSetupComp() = default;

void QorLobbyMidiSetupComp::resized()
{
    const int w = getWidth(), h = getHeight();
    const int uh = cmn::getLookAndFeelUnitHeight(), uw = cmn::getLookAndFeelUnitWidth();
    const int gap = QorLobbyMidiSetupPage::roundHalfEven (0.4 * uh);
    const int captionHeight = QorLobbyMidiSetupPage::roundHalfEven (1.7 * uh);
    const int captionIndent = QorLobbyMidiSetupPage::roundHalfEven (0.52 * uw);

    // Every step takes at most what is left of the height.
    int y = 0;
    const auto take = [&] (int wanted) { const int taken = juce::jlimit (0, h - y, wanted); y += taken; return taken; };

    const int inputsTop = y;
    const int inputsHeight = take (midiInputsPart.getHeight());
    midiInputsPart.setBounds (0, inputsTop, w, inputsHeight);
    take (gap);

    const int captionX = juce::jmin (w, captionIndent);
    const int captionTop = y;
    assignLabel.setBounds (captionX, captionTop, w - captionX, take (captionHeight));
    take (gap);

    assignTreeArea = { 0, y, w, h - y };
    assignTree.setBounds (assignTreeArea);
}
} // namespace qor
