#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as a hard-walled garage. Built by id only. */
class QorReverbGarage final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00340000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbGarage (double sampleRate);
};
} // namespace qor
