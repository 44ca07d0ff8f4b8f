/*
 * Supplies 22 defaults to QorReverbBaseEx by position in its Param order, so 84 lands on Size;
 * inserting a value shifts those after it.
 */
#include "effects/time/reverb/QorReverbChamberEx.h"

namespace qor
{
const QorReverbBaseEx::Defaults QorReverbChamberEx::kDefaults { 79.0f, 61.0f, 82.0f, 21.0f, 99.0f, 37.0f, 100.0f, 1.0f, 258.0f, 12.0f, -69.0f, 1.0f, 176.0f, 5.0f, -72.0f, 54.0f, 54.0f, 84.0f, 70.0f, 109.0f, 1.0f, 0.0f };

const QorReverbBaseEx::Table QorReverbChamberEx::kParams = makeTable (kDefaults);

QorReverbChamberEx::QorReverbChamberEx (double sampleRate) : QorReverbBaseEx (sampleRate, kParams)
{
}
} // namespace qor
