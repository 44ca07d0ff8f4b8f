#pragma once

#include "ui/tools/QorBaseIndicator.h"

#include <vector>

namespace qor
{
/** The loop station's time readout: the looper's position as minutes and seconds ("mm:ss").
    Hours are dropped, so the readout wraps after 59:59. [message] */
class QorLooperIndicator : public QorBaseIndicator
{
public:
    QorLooperIndicator();

    /** Shows the whole seconds; the same value again does nothing. A negative value shows 00:00
        and is kept, so that the next value is always drawn. */
    void setSeconds (int newSeconds);
    int getSeconds() const noexcept { return seconds; }

    /** Writes the four digits of the seconds modulo one hour and asks for a repaint. */
    void updateDigits() override;

    /** The colours of the digits and of their field, for what the page draws around them. */
    juce::Colour getTextColour() const noexcept { return juce::Colour (textColour); }
    juce::Colour getBackgroundColour() const noexcept { return juce::Colour (backgroundTopColour); }

    /** The four digit values, read under the readout's lock. */
    std::vector<int> getDigits();

private:
    void setDigits (std::vector<int> values);

    int seconds = -1;
};
} // namespace qor
