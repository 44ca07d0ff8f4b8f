#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as a concert hall. Catalogued as "Hall Rvb". */
class QorReverbHall final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00350000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbHall (double sampleRate);
};
} // namespace qor
