#pragma once

#include "common/dsp/MultiBandEQ.h"

namespace qor
{
/** The rhythm player's drums equaliser: a bass band (low shelf at 250 Hz) and a treble band
    (high shelf at 1200 Hz), both flat at first. The player switches it on only for drum grooves. */
class QorRhythmEq : public cmn::MultiBandEQ
{
public:
    static constexpr int bassBand = 0;
    static constexpr int trebleBand = 1;
    static constexpr float bassFrequencyHz = 250.0f;
    static constexpr float trebleFrequencyHz = 1200.0f;

    QorRhythmEq();
    ~QorRhythmEq() override;
};
} // namespace qor
