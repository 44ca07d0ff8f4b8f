#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as a springy room with a bright bounce. Built by id only. */
class QorReverbBounce final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00310000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbBounce (double sampleRate);
};
} // namespace qor
