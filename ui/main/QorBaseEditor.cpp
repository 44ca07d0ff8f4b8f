/*
 * Supplies what the framed panels share: the background and frame, the measurements derived from
 * the look and feel's unit height, the popup click and the guarded change message. A mouse press
 * goes through isPopupClick() and readCurrentCell() to the virtual showPresetMenu(), which a
 * subclass can replace. Sizes are computed on each call, so they follow a changed unit height at
 * the next layout or paint.
 */
#include "ui/main/QorBaseEditor.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "ui/main/QorPopupMenus.h"

#include <cmath>

namespace qor
{
// For example 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and 4.
int roundHalfEven (float value) noexcept
{
    return (int) std::nearbyintf (value); // the default rounding mode rounds halves to even
}

QorBaseEditor::QorBaseEditor (QorDeviceManager& manager)
    : deviceManager (manager), device (manager.getDevice())
{
    setOpaque (true);
}

QorBaseEditor::~QorBaseEditor() = default;

bool QorBaseEditor::isPopupClick (const juce::ModifierKeys& mods) noexcept
{
    return mods.isRightButtonDown() || (mods.isCtrlDown() && mods.isAnyMouseButtonDown());
}

int QorBaseEditor::readCurrentCell() const
{
    if (device == nullptr)
        return -1;

    // Held until the return value has been read.
    QorScopedDeviceLock lock (&deviceManager);
    return device->getCurrentCell();
}

void QorBaseEditor::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
        showPresetMenu (readCurrentCell() == QorDevice::scratchCell);
}

void QorBaseEditor::showPresetMenu (bool scratchCell)
{
    QorPopupMenus::showPresetPopupMenu (scratchCell, nullptr, false, false);
}

void QorBaseEditor::sendEditMessage()
{
    if (! notificationsSuppressed)
        sendChangeMessage();
}

void QorBaseEditor::paint (juce::Graphics& g)
{
    fillBackground (g, getLocalBounds(), true);
}

int QorBaseEditor::getPanelGap()
{
    return roundHalfEven ((float) cmn::getLookAndFeelUnitHeight() / 3.3f);
}

int QorBaseEditor::getBarHeight()
{
    return roundHalfEven (1.7f * (float) cmn::getLookAndFeelUnitHeight());
}

int QorBaseEditor::getStripHeight()
{
    // At a unit height of 20 the gap is 6 and the bar 34, so the strip is 34 + 12 + 54 = 100.
    const auto bar = getBarHeight();
    return bar + 2 * getPanelGap() + roundHalfEven (1.6f * (float) bar);
}

juce::Rectangle<int> QorBaseEditor::getFrameOutline (juce::Rectangle<int> area)
{
    return { area.getX() + 3, area.getY() + 3, juce::jmax (0, area.getWidth() - 6),
             juce::jmax (0, area.getHeight() - 6) };
}

void QorBaseEditor::drawFrame (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto* lf = cmn::getAppLookAndFeel();
    g.setColour (lf != nullptr ? lf->frameColour : juce::Colours::grey);
    g.drawRoundedRectangle (getFrameOutline (area).toFloat(), (float) getFrameCornerSize(), 1.0f);
}

void QorBaseEditor::fillBackground (juce::Graphics& g, juce::Rectangle<int> area, bool withFrame)
{
    const auto* lf = cmn::getAppLookAndFeel();
    g.setColour (lf != nullptr ? lf->panelColour : juce::Colours::darkgrey);
    // Fills right to the edges, beyond the inset frame, because the constructor declares the
    // component opaque.
    g.fillRect (area);

    if (withFrame)
        drawFrame (g, area);
}
} // namespace qor
