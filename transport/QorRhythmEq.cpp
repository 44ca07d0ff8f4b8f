/*
 * Sets up the drums equaliser's two shelves, bass first, in the order of bassBand 0 and trebleBand
 * 1.
 */
#include "transport/QorRhythmEq.h"

namespace qor
{
namespace
{
constexpr int rhythmEqLowShelf = 6;
constexpr int rhythmEqHighShelf = 7;
} // namespace

QorRhythmEq::QorRhythmEq() : cmn::MultiBandEQ (0)
{
    addBand (rhythmEqLowShelf, bassFrequencyHz);
    addBand (rhythmEqHighShelf, trebleFrequencyHz);
}

QorRhythmEq::~QorRhythmEq() = default;
} // namespace qor
