#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as an arena with smooth, dense reverberation. Catalogued as "Arena Rvb". */
class QorReverbArena final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x003A0000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbArena (double sampleRate);
};
} // namespace qor
