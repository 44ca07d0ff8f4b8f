#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as a canyon. Catalogued as "Canyon Rvb". */
class QorReverbCanyon final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00320000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbCanyon (double sampleRate);
};
} // namespace qor
