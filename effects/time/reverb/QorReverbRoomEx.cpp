/*
 * Turns one list of 22 defaults into the table the base constructor receives; makeTable reads
 * kDefaults, so that definition has to come first.
 */
#include "effects/time/reverb/QorReverbRoomEx.h"

namespace qor
{
const QorReverbBaseEx::Defaults QorReverbRoomEx::kDefaults { 77.0f, 60.0f, 66.0f, 65.0f, 85.0f, 41.0f, 100.0f, 1.0f, 54.0f, 20.0f, 16.0f, 1.0f, 250.0f, 19.0f, 18.0f, 26.0f, 68.0f, 64.0f, 19.0f, 106.0f, 1.0f, 0.0f };

const QorReverbBaseEx::Table QorReverbRoomEx::kParams = makeTable (kDefaults);

QorReverbRoomEx::QorReverbRoomEx (double sampleRate) : QorReverbBaseEx (sampleRate, kParams)
{
}
} // namespace qor
