/*
 * Runs the body of a wizard dialog: a timer steps the sliding panel through its pages, wrapping to
 * the first, until the panel reports a clicked dot. Button clicks close the enclosing dialog or
 * hand the toggle's state to the subclass. The constructor measures both buttons before the first
 * layout, which depends on those sizes. Destruction posts the finish callback to the message
 * thread.
 */
#include "common/ui/panels/QuickStartWizard.h"

#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
QuickStartWizard::QuickStartWizard (std::function<void()> onFinishedToUse)
    : closeButton (std::make_unique<juce::TextButton> (TRANS ("Close"))),
      dontShowAgainToggle (std::make_unique<juce::ToggleButton> (TRANS ("Don't show this window again"))),
      onFinished (std::move (onFinishedToUse))
{
    const auto u = getLookAndFeelUnitHeight();
    const auto w = getLookAndFeelUnitWidth();
    const auto rowHeight = juce::roundToInt (1.8 * u);

    setOpaque (true);

    addAndMakeVisible (*closeButton);
    closeButton->setSize (3 * rowHeight, rowHeight);
    closeButton->addListener (this);

    addAndMakeVisible (*dontShowAgainToggle);
    dontShowAgainToggle->setSize (20, rowHeight);
    dontShowAgainToggle->changeWidthToFitText();
    dontShowAgainToggle->addListener (this);

    addAndMakeVisible (slidingPanel);

    // Must come before setSize(), whose resized() call lays the buttons out from these two sizes;
    // left empty, they would clip both buttons to nothing.
    closeSize = closeButton->getLocalBounds();
    toggleSize = dontShowAgainToggle->getLocalBounds();

    setSize (juce::roundToInt (58.0 * w), juce::roundToInt (32.0 * u));
    startTimer (defaultAdvanceMs);
}

QuickStartWizard::~QuickStartWizard()
{
    stopTimer();
    closeButton.reset();
    // Posted, so that it runs once the wizard is gone.
    if (onFinished)
        juce::MessageManager::callAsync (onFinished);
}

void QuickStartWizard::setAdvanceInterval (int milliseconds)
{
    // After a dot click the request is dropped, so a new period can't bring the automatic advance
    // back.
    if (! slidingPanel.isDotClicked())
        startTimer (milliseconds);
}

void QuickStartWizard::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        closeEnclosingDialog (this, 0);
    else if (button == dontShowAgainToggle.get())
        dontShowAgainChanged (dontShowAgainToggle->getToggleState());
}

void QuickStartWizard::timerCallback()
{
    if (slidingPanel.isDotClicked())
    {
        stopTimer();
        return;
    }
    // With three pages, 3 follows 2, is past the end and becomes 0. With no pages it becomes 0 as
    // well, and setCurrentPage() returns at once if that is already current.
    auto next = slidingPanel.getCurrentPage() + 1;
    if (next >= slidingPanel.getNumPages())
        next = 0;
    slidingPanel.setCurrentPage (next, true);
}

void QuickStartWizard::paint (juce::Graphics& g)
{
    const auto* lf = getAppLookAndFeel();
    g.fillAll (lf != nullptr ? lf->altPanelColour : findColour (juce::ResizableWindow::backgroundColourId));
}

void QuickStartWizard::resized()
{
    const auto a = juce::roundToInt (0.6 * getLookAndFeelUnitHeight());
    const auto innerW = juce::jmax (0, getWidth() - 2 * a);
    auto g = juce::jmax (0, getHeight() - 2 * a);
    // Takes off one more margin, or what is left if that is less. With a unit height of 20, a is
    // 12 and the buttons are 36 high: a height of 640 gives g = 604, a row at 580 and a panel 568
    // high, 12 above the row.
    g -= juce::jmin (g, a);

    // The button row keeps its sizes, clipped to the room there is; clipped sizes never stick, so
    // the buttons get their sizes back when the wizard grows again.
    const auto bw = juce::jmin (innerW, closeSize.getWidth());
    const auto bh = juce::jmin (g, closeSize.getHeight());
    const auto rowY = a + g - bh;
    closeButton->setBounds (a + innerW - bw, rowY, bw, bh);
    dontShowAgainToggle->setBounds (a, rowY, juce::jmin (innerW - bw, toggleSize.getWidth()), bh);

    slidingPanel.setBounds (0, 0, juce::jmax (0, innerW + 2 * a), juce::jmax (0, juce::jmax (2 * a, g - bh)));
}
} // namespace cmn
