/*
 * Places the MIDI content in a column of limited width over the page's full height, worked out
 * from the look-and-feel's unit width on every resize.
 */
#include "ui/lobby/QorLobbyMidiSetupPage.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cmath>

namespace qor
{
QorLobbyMidiSetupPage::QorLobbyMidiSetupPage (cmn::LobbyViewBase* owningView, int id, juce::AudioDeviceManager& manager,
                                              QorMidiCtrlManager* midiCtrlManager)
    : cmn::LobbyPageBase (TRANS ("MIDI"), owningView, id),
      content (owningView, manager, midiCtrlManager)
{
    addAndMakeVisible (content);
}

int QorLobbyMidiSetupPage::roundHalfEven (double x) noexcept
{
    // The program never leaves the default rounding mode, to nearest with ties to even.
    return (int) std::nearbyint (x);
}

void QorLobbyMidiSetupPage::resized()
{
    const int w = getWidth();
    const int uw = cmn::getLookAndFeelUnitWidth();
    // With uw = 10, x is 25 and the column is up to 480 wide; a page 300 wide leaves 275, and one
    // 20 wide gives x = 20 and width 0.
    const int x = juce::jmin (w, roundHalfEven (2.5 * uw));
    const int width = juce::jmax (0, juce::jmin (roundHalfEven (48.0 * uw), w - x));
    content.setBounds (x, 0, width, getHeight());
}
} // namespace qor
