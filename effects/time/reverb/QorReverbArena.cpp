/*
 * Supplies one model's fixed voicing and six parameter defaults; the constructor hands both to the
 * shared engine, which does all the setting and processing.
 */
#include "effects/time/reverb/QorReverbArena.h"

namespace qor
{
const ReverbVoicing QorReverbArena::kVoicing { kTypeId, 0.59289986f, 0.34848025f, 0.2348328f, 0.56057745f, 0.58331305f,
                                      { 1923, 1241, 807, 1923, 869, 2141, 3785, 4033 }, 0.5f, 0.25f, 1.0f };

const QorReverbBase::Table QorReverbArena::kParams = makeTable ({ 63.0f, 18.0f, 21.0f, 23.0f, 43.0f, 100.0f });

QorReverbArena::QorReverbArena (double sampleRate) : QorReverbBase (sampleRate, kVoicing, kParams)
{
}
} // namespace qor
