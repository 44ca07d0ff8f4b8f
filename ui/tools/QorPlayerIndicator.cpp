/*
 * Turns a playhead position in seconds into five digits for the base indicator to draw. A new
 * position is stored first, because updateDigits reads it back from the member; digitsFor then
 * splits it, and setDigits swaps the vector in under the lock that getDigits also takes. The async
 * update is requested only after that lock is released.
 */
#include "ui/tools/QorPlayerIndicator.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "ui/tools/QorPaintHelpers.h"

#include <cmath>
#include <mutex>

namespace qor
{
QorPlayerIndicator::QorPlayerIndicator()
{
    setTooltip ("mm : ss");
    maskText = "--:--.-";
    sizingText = "--:--.-";
    setDigits ({ 0, 0, 0, 0, 0 });
    lookAndFeelChanged();
}

void QorPlayerIndicator::setPosition (double seconds)
{
    position = seconds;
    if (seconds >= 0.0)
        updateDigits();
    else
        setDigits ({ 0, 0, 0, 0, 0 });
}

std::vector<int> QorPlayerIndicator::digitsFor (double seconds)
{
    // The negated comparison also catches NaN, for which seconds >= 0.0 is false.
    if (! (seconds >= 0.0) || ! std::isfinite (seconds))
        return { 0, 0, 0, 0, 0 };
    const auto tenths = (long long) std::floor (seconds * 10.0 + 1.0e-6);
    // For 754.36 s there are 7543 whole tenths and s is 754, so the digits become 1, 2, 3, 4 and
    // 3, read as 12:34.3.
    const auto s = (int) ((tenths / 10) % 3600);
    return { s / 600, s / 60 - (s / 600) * 10, (s % 60) / 10, s % 60 % 10, (int) (tenths % 10) };
}

void QorPlayerIndicator::updateDigits()
{
    setDigits (digitsFor (position));
}

void QorPlayerIndicator::lookAndFeelChanged()
{
    QorBaseIndicator::lookAndFeelChanged();
    const auto* lf = cmn::getAppLookAndFeel();
    const auto unitWidth = lf != nullptr ? lf->unitWidth : cmn::getLookAndFeelUnitWidth();
    marginX = roundEven (0.33f * (float) unitWidth);
    marginY = 2;
}

std::vector<int> QorPlayerIndicator::getDigits()
{
    const std::scoped_lock scoped (lock);
    return digitValues;
}

void QorPlayerIndicator::setDigits (const std::vector<int>& values)
{
    {
        const std::scoped_lock scoped (lock);
        digitValues = values;
    }
    // A repaint request needs a message loop that still runs.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->hasStopMessageBeenSent())
        triggerAsyncUpdate();
}
} // namespace qor
