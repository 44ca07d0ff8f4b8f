#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model Tweed1X8 (cabinet simulator selector 0). */
class QorCabTweed1X8 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x118;

    explicit QorCabTweed1X8 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
