#pragma once

#include "ui/tools/QorBaseIndicator.h"

namespace qor
{
/** The recording time of the ideas recorder as minutes and seconds ("mm:ss"); an hour and more
    wraps round to 00:00, since a take of ideas rarely lasts that long. [message] */
class QorRecorderIndicator : public QorBaseIndicator
{
public:
    QorRecorderIndicator();

    /** Shows the whole seconds; the same value again does nothing, a negative one clears the
        digits. */
    void setSeconds (int newSeconds);
    int getSeconds() const noexcept { return seconds; }

    /** Writes the four digits of seconds modulo one hour and asks for a repaint. [any] */
    void updateDigits() override;
    /** All four digits 0, and a repaint. [any] */
    void clearDigits();

    /** The four digit values, read under the readout's lock. */
    std::vector<int> getDigits();

private:
    void setDigits (int minutesTens, int minutesUnits, int secondsTens, int secondsUnits);

    int seconds = -1;
};
} // namespace qor
