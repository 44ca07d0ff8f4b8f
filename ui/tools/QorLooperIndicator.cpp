/*
 * Turns a whole number of seconds into four digits for the readout and asks for a repaint. A new
 * value is stored, split into digits and swapped in under the lock, which getDigits takes as well.
 */
#include "ui/tools/QorLooperIndicator.h"

#include <mutex>

namespace qor
{
QorLooperIndicator::QorLooperIndicator()
{
    maskText = "--:--";
    sizingText = "--:--";
    setTooltip ("mm : ss");
    setDigits ({ 0, 0, 0, 0 });
}

void QorLooperIndicator::setSeconds (int newSeconds)
{
    if (newSeconds == seconds)
        return;
    seconds = newSeconds;
    if (seconds >= 0)
        updateDigits();
    else
        setDigits ({ 0, 0, 0, 0 });
}

void QorLooperIndicator::updateDigits()
{
    const auto inHour = juce::jmax (0, seconds) % 3600;
    // 754 s gives 1, 2, 3, 4; the last digit needs no % 60, because 60 is a multiple of 10.
    setDigits ({ inHour / 600, (inHour / 60) % 10, (inHour % 60) / 10, inHour % 10 });
}

std::vector<int> QorLooperIndicator::getDigits()
{
    const std::scoped_lock scoped (lock);
    return digitValues;
}

void QorLooperIndicator::setDigits (std::vector<int> values)
{
    {
        const std::scoped_lock scoped (lock);
        digitValues = std::move (values);
    }
    // A repaint request needs a message loop that still runs; one already pending covers it.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->hasStopMessageBeenSent())
        triggerAsyncUpdate();
}
} // namespace qor
