#pragma once

#include "ui/tools/QorBaseIndicator.h"

#include <vector>

namespace qor
{
/** The backing track's position readout: minutes, seconds and tenths ("mm:ss.t") of the playhead
    of the loaded track. Hours are dropped, so the readout wraps after 59:59.9. [message] */
class QorPlayerIndicator : public QorBaseIndicator
{
public:
    QorPlayerIndicator();

    /** Shows the position; a negative one shows 00:00.0 and is kept. */
    void setPosition (double seconds);
    double getPosition() const noexcept { return position; }

    /** Writes the five digits of the position and asks for a repaint. */
    void updateDigits() override;
    void lookAndFeelChanged() override;

    /** The five digit values, read under the readout's lock. */
    std::vector<int> getDigits();
    int getMarginX() const noexcept { return marginX; }
    int getMarginY() const noexcept { return marginY; }

    /** The digits of a non-negative position: tens of minutes, minutes, tens of seconds, seconds
        and tenths. The tenths come from whole tenths counted with a tiny allowance, so that a
        time such as 2.3 s, which binary floating point holds as 2.2999..., shows its own tenth. */
    static std::vector<int> digitsFor (double seconds);

private:
    void setDigits (const std::vector<int>& values);

    double position = -1.0;
};
} // namespace qor
