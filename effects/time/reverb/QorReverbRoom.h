#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as a typical room with many early reflections. Catalogued as "Room Rvb". */
class QorReverbRoom final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00370000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbRoom (double sampleRate);
};
} // namespace qor
