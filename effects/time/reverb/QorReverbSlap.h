#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as a short slap-back space. Built by id only. */
class QorReverbSlap final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00380000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbSlap (double sampleRate);
};
} // namespace qor
