#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as the spring pan of a guitar amplifier. Catalogued as "Spring Rvb". */
class QorReverbSpring final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00300000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbSpring (double sampleRate);
};
} // namespace qor
