/*
 * Keeps a whole number of seconds and turns it into four digits for the base indicator. setSeconds
 * stores a changed value and then calls updateDigits or clearDigits. Both end in setDigits, which
 * writes under the lock that getDigits takes and requests the async update after releasing it.
 */
#include "ui/tools/QorRecorderIndicator.h"

#include <mutex>

namespace qor
{
QorRecorderIndicator::QorRecorderIndicator()
{
    maskText = "--:--";
    sizingText = "--:--";
    setTooltip ("mm : ss");
    {
        const std::scoped_lock scoped (lock);
        digitValues.assign (4, 0);
    }
    triggerAsyncUpdate();
}

void QorRecorderIndicator::setSeconds (int newSeconds)
{
    if (newSeconds == seconds)
        return;
    seconds = newSeconds;
    if (seconds >= 0)
        updateDigits();
    else
        clearDigits();
}

void QorRecorderIndicator::updateDigits()
{
    // For 3725 the hour is dropped and 125 remains, which is 2 minutes and 5 seconds: digits 0, 2,
    // 0, 5.
    const auto inHour = juce::jmax (0, seconds) % 3600;
    const auto minutes = inHour / 60, secs = inHour % 60;
    setDigits (minutes / 10, minutes % 10, secs / 10, secs % 10);
}

void QorRecorderIndicator::clearDigits()
{
    // Only the digits change; the seconds member keeps its last value.
    setDigits (0, 0, 0, 0);
}

std::vector<int> QorRecorderIndicator::getDigits()
{
    const std::scoped_lock scoped (lock);
    return digitValues;
}

void QorRecorderIndicator::setDigits (int minutesTens, int minutesUnits, int secondsTens, int secondsUnits)
{
    {
        const std::scoped_lock scoped (lock);
        digitValues = { minutesTens, minutesUnits, secondsTens, secondsUnits };
    }
    // A repaint request needs a message loop that still runs.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->hasStopMessageBeenSent())
        triggerAsyncUpdate();
}
} // namespace qor
