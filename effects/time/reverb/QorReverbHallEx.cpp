/*
 * Supplies 22 default values and the table built from them; kDefaults must stay above kParams,
 * because statics within one file initialise in order.
 */
#include "effects/time/reverb/QorReverbHallEx.h"

namespace qor
{
const QorReverbBaseEx::Defaults QorReverbHallEx::kDefaults { 44.0f, 96.0f, 77.0f, 27.0f, 87.0f, 48.0f, 100.0f, 1.0f, 258.0f, 12.0f, -67.0f, 0.0f, 176.0f, 5.0f, 0.0f, 100.0f, 100.0f, 100.0f, 100.0f, 45.0f, 1.0f, 0.0f };

const QorReverbBaseEx::Table QorReverbHallEx::kParams = makeTable (kDefaults);

QorReverbHallEx::QorReverbHallEx (double sampleRate) : QorReverbBaseEx (sampleRate, kParams)
{
}
} // namespace qor
