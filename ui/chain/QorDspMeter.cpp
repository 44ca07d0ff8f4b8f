/*
 * Shows a load percentage as text over a bar and keeps it current by polling. The timer reads the
 * load, stores it and asks for a repaint; paint draws from the stored value. Painting also
 * restarts a timer that was stopped for a minimised window, which closes the cycle.
 */
#include "ui/chain/QorDspMeter.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "engine/device/QorDeviceManager.h"

namespace qor
{
QorDspMeter::QorDspMeter (QorPresetEffectsEditor* host, QorDeviceManager* manager)
    : hostEditor (host), deviceManager (manager)
{
    // An opaque component must cover its whole area, which paint does with fillAll.
    setOpaque (true);
    setWantsKeyboardFocus (false);
    setTooltip (TRANS ("DSP load"));
    backgroundImage = cmn::loadResourceImage (backgroundPicture);
    fillImage = cmn::loadResourceImage (fillPicture);
    startTimer (pollIntervalMs);
}

QorDspMeter::~QorDspMeter()
{
    stopTimer();
}

int QorDspMeter::readLoad() const
{
    // One atomic read of the figure the audio thread writes per block.
    return deviceManager != nullptr ? deviceManager->getCpuLoad() : 0;
}

void QorDspMeter::timerCallback()
{
    const int load = readLoad();
    if (load == loadPercent)
        return;
    // Stored before the minimised check, so the paint after restoring shows this value although no
    // repaint was asked for.
    loadPercent = load;
    // A minimised window paints nothing: the poll rests until it is restored and painted whole,
    // with the last load, which resumes it.
    if (auto* peer = getPeer(); peer != nullptr && peer->isMinimised())
    {
        stopTimer();
        return;
    }
    repaint();
}

void QorDspMeter::paint (juce::Graphics& g)
{
    if (! isTimerRunning())
        startTimer (pollIntervalMs);

    const int w = getWidth();
    const int h = getHeight();
    const int percent = juce::jlimit (0, 100, loadPercent);
    auto* lf = cmn::getAppLookAndFeel();

    g.fillAll (lf != nullptr ? lf->panelColour : findColour (juce::ResizableWindow::backgroundColourId));

    const int barHeight = h / 4;
    const juce::Rectangle<int> textArea (0, 0, w, h - barHeight);
    g.setColour ((lf != nullptr ? lf->textColour : juce::Colours::white).withAlpha ((juce::uint8) 0xbf));
    g.setFont (lf != nullptr ? lf->baseFont : juce::Font (15.0f));
    g.drawText (juce::String (percent) + " %", textArea, juce::Justification::centred, true);

    // Below a height of 4 the integer division leaves no bar, only text.
    if (barHeight <= 0)
        return;
    const float barTop = (float) (h - barHeight);
    // Scaled first, then moved down to the bar; the other order would scale the offset too.
    if (backgroundImage.isValid() && ! g.isClipEmpty())
        g.drawImageTransformed (backgroundImage,
                                juce::AffineTransform::scale ((float) w / (float) backgroundImage.getWidth(),
                                                              (float) barHeight / (float) backgroundImage.getHeight())
                                    .translated (0.0f, barTop));

    // The fill grows from the left with the load: the picture's left part, stretched.
    const int fillWidth = juce::roundToInt ((double) w * percent / 100.0);
    // At 37 % an 80 wide meter with a 200 wide picture stretches the left 74 columns over 30
    // pixels (29.6 rounded). Near 0 % either width can round to 0, and then no fill is drawn.
    const int sourceWidth = fillImage.isValid() ? juce::roundToInt ((double) fillImage.getWidth() * percent / 100.0) : 0;
    if (fillWidth > 0 && sourceWidth > 0)
        g.drawImage (fillImage, 0, h - barHeight, fillWidth, barHeight, 0, 0, sourceWidth, fillImage.getHeight());
}
} // namespace qor
