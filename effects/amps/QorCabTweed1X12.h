#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model Tweed1X12 (cabinet simulator selector 1). */
class QorCabTweed1X12 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x119;

    explicit QorCabTweed1X12 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
